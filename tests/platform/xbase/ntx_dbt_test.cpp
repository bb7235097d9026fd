// The dBase III side: DBT memos and Clipper NTX orders.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <cstdint>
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

// A dBase IV table with memos (version 0x8B): its DBT keeps the block size
// in header bytes 20-21, and each memo begins with FF FF 08 00 and its
// length, these 8 bytes included (little-endian); the text need not end in
// 0x1A. Read as such (here a file built by hand as Perl's XBase module
// writes it), and written so.
TEST_F(TableTest, DbaseFourMemosAreReadAndWrittenInTheirOwnForm) {
    for (const int blockSize : {512, 1024}) {
        SCOPED_TRACE("block size " + std::to_string(blockSize));
        const std::string path = dir.file("D4.DBF");
        const std::string dbtPath = dir.file("D4.DBT");
        Table::create(path, {{"NAME", 'C', 10}, {"INFO", 'M', 10}}, "DBFNTX");
        {
            Table t(path, kNtxExclusive);
            t.append();
            t.put("NAME", Value::text("one"));
        }
        std::string dbf = readAll(path);
        dbf[0] = '\x8B';
        const std::size_t headerLength = static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8);
        dbf.replace(headerLength + 1 + 10, 10, "         1");
        xbasetest::writeAll(path, dbf);
        std::string dbt(2 * blockSize, '\0');
        dbt[0] = 2; // the next free block
        dbt[20] = static_cast<char>(blockSize & 0xFF);
        dbt[21] = static_cast<char>(blockSize >> 8);
        const std::string text = "first memo text";
        dbt.replace(blockSize, 4, "\xFF\xFF\x08\x00", 4);
        dbt[blockSize + 4] = static_cast<char>(8 + text.size());
        dbt.replace(blockSize + 8, text.size(), text);
        dbt[blockSize + 8 + text.size()] = '\x1A'; // some writers end the text so
        xbasetest::writeAll(dbtPath, dbt);
        const std::string longText(blockSize + 100, 'x');
        {
            Table t(path, kNtxShared);
            t.goTop();
            EXPECT_EQ(t.get("INFO").asText(), text);
            ASSERT_TRUE(t.lockRecord());
            t.put("INFO", Value::memo(longText));
            t.unlock();
        }
        const std::string written = readAll(dbtPath);
        ASSERT_EQ(written.size(), 4u * blockSize) << "the long text in two fresh blocks";
        EXPECT_EQ(written.substr(2 * blockSize, 4), std::string("\xFF\xFF\x08\x00", 4));
        const std::uint32_t length = static_cast<unsigned char>(written[2 * blockSize + 4]) |
                                     (static_cast<unsigned char>(written[2 * blockSize + 5]) << 8);
        EXPECT_EQ(length, longText.size() + 8);
        EXPECT_EQ(written.substr(2 * blockSize + 8, longText.size()), longText);
        EXPECT_EQ(static_cast<unsigned char>(written[0]), 4u) << "the next free block";
        Table t(path, {true, true, "DBFNTX"});
        t.goTop();
        EXPECT_EQ(t.get("INFO").asText(), longText);
        t.close();
        Table::erase(path);
    }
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

// Equal keys in NTX files written by another program: six records named
// B A B C B A and a hand-built order on NAME holding them in a given order.
const char* const kNames[] = {"B", "A", "B", "C", "B", "A"};
const std::string kCatalogueMark = "KATALOG1"; // what a catalogue tool keeps in bytes 1008-1015

void put16At(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void put32At(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}
std::uint32_t le16At(const std::string& s, std::size_t at) {
    return std::uint32_t(static_cast<unsigned char>(s[at])) | std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 8;
}

// An NTX file on NAME (C 10) whose entries are the records `recnos` in this
// order, built from the format: the header page, then a root page whose
// items stand between leaf pages of two entries (the last leaf takes the
// rest). A page: item count, the offsets of max items + 1 items, the items
// (left page, record number, key); the last item of a page that has
// children is only the pointer to its rightmost child.
std::string ntxFile(std::uint16_t signature, const std::vector<std::uint32_t>& recnos) {
    constexpr std::size_t kPage = 1024, kKeySize = 10, kItemSize = kKeySize + 8, kMaxItems = 50;
    struct Item {
        std::uint32_t left, recno;
    };
    std::vector<Item> root;
    std::vector<std::vector<Item>> leaves;
    for (std::size_t i = 0; i < recnos.size();) {
        const std::size_t n = recnos.size() - i <= 3 ? recnos.size() - i : 2;
        leaves.emplace_back();
        for (std::size_t k = 0; k < n; ++k)
            leaves.back().push_back({0, recnos[i++]});
        const auto left = static_cast<std::uint32_t>(kPage * (leaves.size() + 1)); // the root is page 1
        root.push_back({left, i < recnos.size() ? recnos[i++] : 0});
    }
    std::string file(kPage * (leaves.size() + 2), '\0');
    put16At(file, 0, signature);
    put16At(file, 2, 7); // version counter
    put32At(file, 4, kPage); // root page
    put16At(file, 12, kItemSize);
    put16At(file, 14, kKeySize);
    put16At(file, 18, kMaxItems);
    put16At(file, 20, kMaxItems / 2);
    file.replace(22, 4, "NAME");
    file.replace(1008, kCatalogueMark.size(), kCatalogueMark);
    auto writePage = [&](std::size_t page, const std::vector<Item>& items, std::size_t count) {
        const std::size_t at = kPage * page;
        put16At(file, at, std::uint32_t(count));
        for (std::size_t i = 0; i <= kMaxItems; ++i)
            put16At(file, at + 2 + 2 * i, std::uint32_t(2 + 2 * (kMaxItems + 1) + i * kItemSize));
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::size_t item = at + 2 + 2 * (kMaxItems + 1) + i * kItemSize;
            put32At(file, item, items[i].left);
            if (i < count) {
                put32At(file, item + 4, items[i].recno);
                std::string key = kNames[items[i].recno - 1];
                key.resize(kKeySize, ' ');
                file.replace(item + 8, kKeySize, key);
            }
        }
    };
    writePage(1, root, root.size() - 1);
    for (std::size_t l = 0; l < leaves.size(); ++l)
        writePage(l + 2, leaves[l], leaves[l].size());
    return file;
}

class NtxEqualKeysTest : public TableTest {
protected:
    void SetUp() override {
        Table::create(path, {{"NAME", 'C', 10}}, "DBFNTX");
        Table t(path, kNtxExclusive);
        for (const char* n : kNames) {
            t.append();
            t.put("NAME", Value::text(n));
        }
    }
    void writeOrder(std::uint16_t signature, const std::vector<std::uint32_t>& recnos) {
        std::ofstream(ntx, std::ios::binary) << ntxFile(signature, recnos);
    }
    const std::string path = dir.file("T.DBF");
    const std::string ntx = dir.file("NAME.NTX");
};

std::vector<std::uint32_t> walk(Table& t, bool forward) {
    std::vector<std::uint32_t> recnos;
    for (forward ? t.goTop() : t.goBottom(); !t.eof() && !t.bof(); t.skip(forward ? 1 : -1))
        recnos.push_back(t.recNo());
    if (!forward)
        std::reverse(recnos.begin(), recnos.end());
    return recnos;
}

void rename(Table& t, std::uint32_t recno, const char* name) {
    t.goTo(recno);
    ASSERT_TRUE(t.lockRecord());
    t.put("NAME", Value::text(name));
    t.unlock();
}

// The order holds `entries` under `signature` (0x0100: record order).
// Record `changed` is renamed `newName`; the order then reads `after`.
struct EqualKeysCase {
    const char* name;
    std::uint16_t signature;
    std::vector<std::uint32_t> entries;
    std::uint32_t changed;
    const char* newName;
    std::vector<std::uint32_t> after;
};

void PrintTo(const EqualKeysCase& c, std::ostream* os) {
    *os << c.name;
}

class NtxEqualKeys : public NtxEqualKeysTest, public ::testing::WithParamInterface<EqualKeysCase> {};

TEST_P(NtxEqualKeys, AreReadSoughtSkippedAndChangedInTheFilesOrder) {
    const EqualKeysCase& c = GetParam();
    writeOrder(c.signature, c.entries);
    const std::string original = readAll(ntx);
    Table t(path, kNtxShared);
    t.addIndex(ntx);
    EXPECT_EQ(walk(t, true), c.entries);
    EXPECT_EQ(walk(t, false), c.entries);
    // A seek finds the first entry of the run; skips go on from there.
    std::vector<std::uint32_t> runB;
    std::copy_if(c.entries.begin(), c.entries.end(), std::back_inserter(runB),
                 [](std::uint32_t r) { return kNames[r - 1][0] == 'B'; });
    ASSERT_TRUE(t.seek(Value::text("B")));
    EXPECT_EQ(t.recNo(), runB[0]);
    t.skip();
    EXPECT_EQ(t.recNo(), runB[1]);
    t.skip(-1);
    EXPECT_EQ(t.recNo(), runB[0]);

    rename(t, c.changed, c.newName);
    EXPECT_EQ(walk(t, true), c.after);
    t.close();
    const std::string written = readAll(ntx);
    EXPECT_EQ(le16At(written, 0), c.signature);
    EXPECT_EQ(le16At(written, 2), le16At(original, 2) + 1); // the version counter
    EXPECT_EQ(written.substr(1008, kCatalogueMark.size()), kCatalogueMark);
    Table again(path, kNtxShared);
    again.addIndex(ntx);
    EXPECT_EQ(walk(again, true), c.after);
    EXPECT_EQ(walk(again, false), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, NtxEqualKeys,
    ::testing::Values(
        // Record 1 goes to the end of the run of "A", after records that came before it.
        EqualKeysCase{"ArrivalOrder", 0x0006, {6, 2, 5, 1, 3, 4}, 1, "A", {6, 2, 1, 5, 3, 4}},
        // Record 2 goes between records 1 and 3 of the run of "B".
        EqualKeysCase{"RecordOrder", 0x0106, {2, 6, 1, 3, 5, 4}, 2, "B", {6, 1, 2, 3, 5, 4}}),
    [](const ::testing::TestParamInfo<EqualKeysCase>& info) { return std::string(info.param.name); });

TEST_F(NtxEqualKeysTest, StepFromAnEntryAnotherUserRemovedGoesOnFromWhereItStood) {
    writeOrder(0x0006, {6, 2, 5, 1, 3, 4});
    Table reader(path, kNtxShared), writer(path, kNtxShared);
    reader.addIndex(ntx);
    writer.addIndex(ntx);
    ASSERT_TRUE(reader.seek(Value::text("B")));
    reader.skip();
    ASSERT_EQ(reader.recNo(), 1u);
    rename(writer, 1, "A"); // B: 5 3
    reader.skip(-1);
    EXPECT_EQ(reader.recNo(), 5u);
    reader.skip();
    ASSERT_EQ(reader.recNo(), 3u);
    rename(writer, 3, "A"); // B: 5
    reader.skip();
    EXPECT_EQ(reader.recNo(), 4u);
    EXPECT_EQ(walk(reader, true), (std::vector<std::uint32_t>{6, 2, 1, 3, 5, 4}));
}

TEST_F(NtxEqualKeysTest, KeySmallerThanItsPredecessorIsRefused) {
    writeOrder(0x0006, {2, 1, 6, 3, 5, 4}); // A B A
    Table t(path, kNtxShared);
    try {
        t.addIndex(ntx);
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        EXPECT_NE(std::string(e.what()).find(ntx + ": keys out of order"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.orderCount(), 0u);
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
