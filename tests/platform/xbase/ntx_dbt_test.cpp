// The dBase III side: DBT memos and Clipper NTX orders.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace xbase;
using xbasetest::TableTest;

namespace {

using xbasetest::readAll;

const OpenOptions kNtxShared{true, false, "DBFNTX"};
const OpenOptions kNtxExclusive{false, false, "DBFNTX"};

TEST_F(TableTest, DbaseThreeTableKeepsMemosInADbtFile) {
    const std::string path = dir.file("ALT.DBF");
    Table::create(path, {{"NAME", 'C', 30}, {"TEXT", 'M', 10}}, "DBFNTX");
    EXPECT_EQ(static_cast<unsigned char>(readAll(path)[0]), 0x83);
    ASSERT_TRUE(std::filesystem::exists(dir.file("ALT.DBT")));
    const std::string longText(1500, 'x'); // more than one 512-byte block
    {
        Table t(path, kNtxShared);
        t.append();
        t.put("NAME", Value::text("Böschung"));
        t.put("TEXT", Value::memo("Überschwemmungsgebiet"));
        t.append();
        t.put("TEXT", Value::memo(longText));
        t.append();
        t.put("TEXT", Value::memo("kurz"));
    }
    const std::string dbt = readAll(dir.file("ALT.DBT"));
    EXPECT_EQ(dbt.size() % 512, 0u);
    EXPECT_NE(dbt.find("\xDC" "berschwemmungsgebiet\x1A\x1A"), std::string::npos);

    Table t(path, kNtxShared);
    t.goTop();
    EXPECT_EQ(t.get("NAME").trimmed(), "Böschung");
    EXPECT_EQ(t.get("TEXT").asText(), "Überschwemmungsgebiet");
    t.skip();
    EXPECT_EQ(t.get("TEXT").asText(), longText);
    t.skip();
    EXPECT_EQ(t.get("TEXT").asText(), "kurz");
    // A table without memo fields is a plain dBase III table.
    Table::create(dir.file("PLAIN.DBF"), {{"A", 'N', 3}}, "DBFNTX");
    EXPECT_EQ(readAll(dir.file("PLAIN.DBF"))[0], 0x03);
    EXPECT_FALSE(std::filesystem::exists(dir.file("PLAIN.DBT")));
}

TEST_F(TableTest, NtxOrderIsWrittenReadAndKeptUpToDate) {
    const std::string path = dir.file("PUNKTE.DBF");
    Table::create(path, {{"PKT", 'C', 12}, {"X", 'N', 12, 3}}, "DBFNTX");
    std::vector<std::string> keys;
    {
        Table t(path, kNtxExclusive);
        for (int i = 0; i < 2500; ++i) { // several levels of pages
            t.append();
            const std::string k = "P" + std::to_string((i * 7717) % 2500);
            t.put("PKT", Value::text(k));
            t.put("X", Value::number(i * 1.5));
            keys.push_back(k);
        }
        t.createOrder("PKT", "UPPER(PKT)");
        EXPECT_EQ(t.orderCount(), 1u);
        EXPECT_EQ(t.orderName(), "PKT");
    }
    ASSERT_TRUE(std::filesystem::exists(dir.file("PKT.NTX")));
    const std::string ntx = readAll(dir.file("PKT.NTX"));
    EXPECT_EQ(ntx[0], 6);              // signature
    EXPECT_EQ(ntx[14], 12);            // key size
    EXPECT_EQ(ntx[12], 20);            // item size: key + 8
    EXPECT_EQ(ntx.substr(22, 10), "UPPER(PKT)");
    EXPECT_EQ(ntx.size() % 1024, 0u);

    std::sort(keys.begin(), keys.end());
    Table t(path, kNtxShared);
    EXPECT_EQ(t.orderCount(), 0u); // NTX orders are opened by name
    t.addIndex(dir.file("PKT.NTX"));
    ASSERT_EQ(t.orderCount(), 1u);
    EXPECT_EQ(t.orderKey(), "UPPER(PKT)");
    std::vector<std::string> walked;
    for (t.goTop(); !t.eof(); t.skip())
        walked.push_back(t.get("PKT").trimmed());
    EXPECT_EQ(walked, keys);

    ASSERT_TRUE(t.seek(Value::text("P1234"), SeekMode::Exact));
    EXPECT_EQ(t.get("PKT").trimmed(), "P1234");
    ASSERT_TRUE(t.lockRecord());
    t.put("PKT", Value::text("A-ERSTER"));
    t.unlock();
    t.goTop();
    EXPECT_EQ(t.get("PKT").trimmed(), "A-ERSTER");
    t.append();
    t.put("PKT", Value::text("ZZ-LETZTER"));
    t.unlock();
    t.close();

    // Another program opening the file sees the changes.
    Table again(path, kNtxShared);
    again.addIndex(dir.file("PKT.NTX"));
    again.goBottom();
    EXPECT_EQ(again.get("PKT").trimmed(), "ZZ-LETZTER");
    EXPECT_FALSE(again.seek(Value::text("P1234"), SeekMode::Exact));
    EXPECT_TRUE(again.seek(Value::text("A-ERSTER"), SeekMode::Exact));
}

TEST_F(TableTest, NtxWithNumericAndDateKeysSortsByValue) {
    const std::string path = dir.file("N.DBF");
    Table::create(path, {{"V", 'N', 8, 2}, {"D", 'D', 8}}, "DBFNTX");
    Table t(path, kNtxExclusive);
    for (double v : {5.5, -2.25, 100.0, -40.0, 0.0}) {
        t.append();
        t.put("V", Value::number(v));
    }
    EXPECT_THROW(t.createOrder("W", "V", {}, "V > 0"), Error); // the file has no room for a condition
    t.createOrder("V", "V");
    std::vector<double> values;
    for (t.goTop(); !t.eof(); t.skip())
        values.push_back(t.get("V").asNumber());
    EXPECT_EQ(values, (std::vector<double>{-40.0, -2.25, 0.0, 5.5, 100.0}));
    EXPECT_TRUE(t.seek(Value::number(5.5)));
}

TEST_F(TableTest, OldTableIsReadForConversionInItsNtxOrder) {
    // An old project table of the dBase III driver: .DBF + .DBT + an .NTX order.
    const std::string path = dir.file("PROJEKTE.DBF");
    Table::create(path, {{"NAME", 'C', 40}, {"INFO", 'M', 10}}, "DBFNTX");
    {
        Table t(path, kNtxExclusive);
        for (const char* n : {"Ortsmitte", "Gewerbegebiet", "Am Bach"}) {
            t.append();
            t.put("NAME", Value::text(n));
            t.put("INFO", Value::memo(std::string("Info zu ") + n));
        }
        t.createOrder("PROJEKTE", "UPPER(NAME)", "PROJEKTE");
    }
    Table old(path, {false, true, "DBFNTX"});
    old.addIndex(dir.file("PROJEKTE.NTX"));
    Table::create(dir.file("NEU.DBF"), {{"P_NAME", 'C', 200}, {"INFO", 'M', 10}});
    Table neu(dir.file("NEU.DBF"), {false});
    for (old.goTop(); !old.eof(); old.skip()) {
        neu.append();
        neu.put("P_NAME", old.get("NAME"));
        neu.put("INFO", old.get("INFO"));
    }
    neu.commit();
    std::vector<std::string> names;
    for (neu.goTop(); !neu.eof(); neu.skip())
        names.push_back(neu.get("P_NAME").trimmed() + "|" + neu.get("INFO").asText());
    EXPECT_EQ(names, (std::vector<std::string>{"Am Bach|Info zu Am Bach", "Gewerbegebiet|Info zu Gewerbegebiet",
                                               "Ortsmitte|Info zu Ortsmitte"}));
}

TEST_F(TableTest, StaleNtxIsRebuiltWhenAdded) {
    const std::string path = dir.file("S.DBF");
    Table::create(path, {{"K", 'C', 5}}, "DBFNTX");
    {
        Table t(path, kNtxExclusive);
        t.append();
        t.put("K", Value::text("b"));
        t.createOrder("K", "K");
    }
    {
        Table t(path, kNtxShared); // appends without the index open
        t.append();
        t.put("K", Value::text("a"));
    }
    Table t(path, kNtxShared);
    t.addIndex(dir.file("K.NTX"));
    t.goTop();
    EXPECT_EQ(t.get("K").trimmed(), "a");
}

} // namespace
