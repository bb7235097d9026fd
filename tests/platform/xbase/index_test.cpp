// Orders: CDX files, seek modes, scopes, filters, relations, index upkeep.
#include "platform/xbase/cdxindex.h"
#include "platform/xbase/keyindex.h"
#include "platform/xbase/ntxindex.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <random>
#include <set>

using namespace xbase;
using xbasetest::TableTest;

namespace {

// Opens small tables in a temporary directory and checks which records their index orders visit,
// find and hold. OrderTest's SetUp writes seven records under four orders and closes the table, so
// a test starts from files on disk and opens its own Table, shared or exclusive. The navigation
// tests compare walks and seeks with lists written out by hand, while the random test compares
// them with a model kept in memory. Other tests change the table or index files behind the engine
// and expect a rebuild on opening or an Error from verifyIndexes(). The last tests check number
// and date key encodings without a table.
class OrderTest : public TableTest {
protected:
    // The orders are created while the table is still empty, so their keys arrive one by one
    // through append and put and not through a build. Their sequence here fixes their numbers:
    // PROJEKTE is 1, PROJ_NR 2, DATUM 3 and NUM 4. Tests rely on both the record numbers and these
    // positions.
    void SetUp() override {
        path = dir.file("PROJEKTE.DBF");
        Table::create(path, {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 20}, {"DATUM", 'D', 8}, {"INFO", 'M', 10}});
        Table t(path, {false});
        t.createOrder("PROJEKTE", "UPPER(P_NAME)");
        t.createOrder("PROJ_NR", "STR(P_NR,8,0)");
        t.createOrder("DATUM", "DATUM");
        t.createOrder("NUM", "P_NR");
        const std::vector<std::pair<int, std::string>> rows = {
            {30, "Bebauungsplan Süd"}, {10, "alpha"},   {20, "Alpenblick"}, {40, "Bebauungsplan Nord"},
            {-5, "Zentrum"},           {25, "Alpha 2"}, {15, "ÄUSSERES"},
        };
        // Gives the records the dates 20240101 to 20240107 in record order, so the DATUM order
        // visits them as they were appended.
        int day = 1;
        for (const auto& [nr, name] : rows) {
            t.append();
            t.put("P_NR", Value::number(nr));
            t.put("P_NAME", Value::text(name));
            t.put("DATUM", Value::date("202401" + std::string(day < 10 ? "0" : "") + std::to_string(day)));
            ++day;
        }
        t.close();
    }

    // Lists the names as the current order, scope, filter and deleted setting show them. It moves
    // the table and leaves it at end of file, so a caller that needs a position must set it again.
    std::vector<std::string> walk(Table& t) {
        std::vector<std::string> out;
        for (t.goTop(); !t.eof(); t.skip())
            out.push_back(t.get("P_NAME").trimmed());
        return out;
    }

    std::vector<std::string> walkBack(Table& t) {
        std::vector<std::string> out;
        // The bof test is what ends a normal walk: stepping back past the first record sets bof
        // but leaves the table on that record, which would otherwise be listed again.
        for (t.goBottom(); !t.bof() && !t.eof(); t.skip(-1))
            out.push_back(t.get("P_NAME").trimmed());
        return out;
    }

    // Each seek of a text key: whether it found one and where it stands.
    struct SeekCase {
        const char* key;
        SeekMode mode;
        bool found;
        const char* positioned; // "" for end of file
    };
    // Runs the cases in turn on one table, so each also shows that a seek does not depend on where
    // the one before it ended. The return value and found() must agree, and at end of file the
    // field reads as blanks, which trim to the "" of the case.
    static void expectSeeks(Table& t, const std::vector<SeekCase>& cases) {
        for (const SeekCase& c : cases) {
            EXPECT_EQ(t.seek(Value::text(c.key), c.mode), c.found) << c.key;
            EXPECT_EQ(t.found(), c.found) << c.key;
            EXPECT_EQ(t.get("P_NAME").trimmed(), c.positioned) << c.key;
            EXPECT_EQ(t.eof(), std::string(c.positioned).empty()) << c.key;
        }
    }

    std::string path;
};

// A key with a letter Windows-1252 lacks finds nothing, not even a key that
// holds "?" where the letter is (two names differing only in such a letter
// would meet there); a soft seek stops where the part before it would.
TEST_F(OrderTest, ASeekKeyWithALetterWindows1252LacksFindsNothing) {
    {
        Table t(path);
        for (const char* name : {"Gy?r", "Gy?r Nord"}) {
            t.append();
            t.put("P_NAME", Value::text(name));
        }
        t.close();
    }
    Table t(path);
    // For "GYŐR" the part before the missing letter is "GY", and the first key from there on is
    // "GY?R". "ŁÓDŹ" fails at its first letter, so nothing is left before it and the soft seek
    // stops at the first key of the order. The last case shows that a real question mark is still
    // found.
    expectSeeks(t, {
                       {"GYŐR", SeekMode::Exact, false, ""},
                       {"GYŐR", SeekMode::Prefix, false, ""},
                       {"GYŐR NORD", SeekMode::Prefix, false, ""},
                       {"GYŐR", SeekMode::Soft, false, "Gy?r"},
                       {"ŁÓDŹ", SeekMode::Soft, false, "Alpenblick"},
                       {"GY?R", SeekMode::Exact, true, "Gy?r"},
                   });
}

TEST_F(OrderTest, ProductionIndexOpensWithTheTableAndItsFirstOrderControls) {
    Table t(path);
    EXPECT_EQ(t.orderCount(), 4u);
    EXPECT_EQ(t.order(), 1);
    EXPECT_EQ(t.orderName(), "PROJEKTE");
    EXPECT_EQ(t.orderKey(), "UPPER(P_NAME)");
    EXPECT_EQ(t.orderName(2), "PROJ_NR");
    EXPECT_EQ(t.orderKey(2), "STR(P_NR,8,0)");
    // Byte order of the upper-cased Windows-1252 keys: Ä (0xC4) after Z.
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Alpenblick", "alpha", "Alpha 2", "Bebauungsplan Nord",
                                                 "Bebauungsplan Süd", "Zentrum", "ÄUSSERES"}));
    // Order names are matched without regard to case.
    t.setOrder("proj_nr");
    EXPECT_EQ(t.order(), 2);
    // STR() of a negative number sorts by its text.
    EXPECT_EQ(walk(t).front(), "Zentrum");
    // A numeric key sorts by value, so the numbers run -5, 10, 15, 20, 25, 30, 40.
    t.setOrder("NUM");
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Zentrum", "alpha", "ÄUSSERES", "Alpenblick", "Alpha 2",
                                                 "Bebauungsplan Süd", "Bebauungsplan Nord"}));
    EXPECT_EQ(walkBack(t).front(), "Bebauungsplan Nord");
    t.setOrder("DATUM");
    EXPECT_EQ(walk(t).back(), "ÄUSSERES");
    // Order 0 means record order, where record 1 comes first whatever its key.
    t.setOrder(0);
    EXPECT_EQ(walk(t).front(), "Bebauungsplan Süd");
    EXPECT_THROW(t.setOrder("NOSUCH"), Error);
    EXPECT_THROW(t.setOrder(9), Error);
    t.addIndex(dir.file("PROJEKTE.CDX")); // already open: nothing changes
    EXPECT_EQ(t.orderCount(), 4u);
    EXPECT_THROW(t.addIndex(dir.file("NOSUCH.CDX")), Error);
}

TEST_F(OrderTest, SeekModes) {
    Table t(path);
    // Keys are padded to the field's 20 characters, so "ALPHA" sorts before "ALPHA 2" and a prefix
    // seek meets it first. A failed Exact or Prefix seek goes to end of file. A failed Soft seek
    // stops at the next greater key but still returns false.
    expectSeeks(t, {
        {"ALPHA", SeekMode::Prefix, true, "alpha"},         // a shorter key matches the first key beginning with it
        {"ALPHA", SeekMode::Exact, true, "alpha"},          // whole key "ALPHA" + blanks
        {"ALPHA 2", SeekMode::Exact, true, "Alpha 2"},
        {"ALP", SeekMode::Prefix, true, "Alpenblick"},
        {"ALP", SeekMode::Exact, false, ""},                // no key is exactly "ALP"
        {"BEBAUUNGSPLAN S", SeekMode::Prefix, true, "Bebauungsplan Süd"},
        {"ALPX", SeekMode::Prefix, false, ""},
        {"ALPX", SeekMode::Soft, false, "Bebauungsplan Nord"}, // next greater key
        {"ALPHA", SeekMode::Soft, true, "alpha"},
        {"ZZZ", SeekMode::Soft, false, "ÄUSSERES"},
        {"\xC3\x9F", SeekMode::Soft, false, ""},            // "ß" (0xDF) beyond every key
        {"ÄUSSERES", SeekMode::Exact, true, "ÄUSSERES"},
    });
    t.setOrder("NUM");
    EXPECT_TRUE(t.seek(Value::number(25)));
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Alpha 2");
    // No record has 26, so the soft seek reports false and stands on the next number, 30.
    EXPECT_FALSE(t.seek(Value::number(26), SeekMode::Soft));
    EXPECT_EQ(t.get("P_NR").asNumber(), 30);
    EXPECT_THROW(t.seek(Value::text("25")), Error); // a text for a numeric order
    t.setOrder("DATUM");
    EXPECT_TRUE(t.seek(Value::date("20240103")));
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Alpenblick");
    // Record order has no keys, so a seek there is an error and not merely a miss.
    t.setOrder(0);
    EXPECT_THROW(t.seek(Value::text("A")), Error);
}

TEST_F(OrderTest, SeekSkipsDeletedAndFilteredRecords) {
    Table t(path);
    ASSERT_TRUE(t.seek(Value::text("ALPHA")));
    ASSERT_TRUE(t.lockRecord());
    t.deleteRecord();
    t.unlock();
    // The seek passes over the deleted "alpha" and goes on to the next key with the same front,
    // "Alpha 2". An exact seek has no second candidate and fails.
    EXPECT_TRUE(t.seek(Value::text("ALPHA")));
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Alpha 2");
    EXPECT_FALSE(t.seek(Value::text("ALPHA"), SeekMode::Exact));
    // Alpha 2 has the number 25 and just misses the condition, which leaves the records with 30
    // and 40.
    t.setFilter("P_NR > 25");
    EXPECT_FALSE(t.seek(Value::text("ALPHA")));
    EXPECT_TRUE(t.seek(Value::text("BEB")));
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Bebauungsplan Nord");
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Bebauungsplan Nord", "Bebauungsplan Süd"}));
    EXPECT_EQ(t.filter(), "P_NR > 25");
    t.setFilter("");
    // Deleting did not take the key out of the order: once deleted records are shown, the same
    // exact seek finds it again.
    t.setShowDeleted(true);
    EXPECT_TRUE(t.seek(Value::text("ALPHA"), SeekMode::Exact));
    // A filter must give a logical value, so a numeric expression is refused, as is a field the
    // table lacks.
    EXPECT_THROW(t.setFilter("P_NR + 1"), Error);
    EXPECT_THROW(t.setFilter("NOFIELD = 1"), Error);
}

TEST_F(OrderTest, ScopesLimitNavigationAndReturnTheScopeTheyReplace) {
    Table t(path);
    // setScope returns the bound it replaces, or nothing if there was none. A bound is compared
    // over its own length, so "ALP" as both top and bottom takes in every key beginning with it,
    // although "ALPHA 2" is greater than "ALP" as a string.
    EXPECT_FALSE(t.setScope(ScopeEnd::Top, Value::text("ALP")).has_value());
    EXPECT_FALSE(t.setScope(ScopeEnd::Bottom, Value::text("ALP")).has_value());
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Alpenblick", "alpha", "Alpha 2"}));
    EXPECT_EQ(walkBack(t), (std::vector<std::string>{"Alpha 2", "alpha", "Alpenblick"}));
    // The key exists in the order but lies outside the scope, and a seek treats it as absent.
    EXPECT_FALSE(t.seek(Value::text("BEB")));
    EXPECT_TRUE(t.seek(Value::text("ALPE")));

    // The longer bottom bound ends between the two plans: "BEBAUUNGSPLAN NORD" begins with it,
    // "BEBAUUNGSPLAN SÜD" lies beyond it. The replaced bound comes back as it was given, without
    // padding.
    const auto old = t.setScope(ScopeEnd::Bottom, Value::text("BEBAUUNGSPLAN N"));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, "ALP");
    EXPECT_EQ(walk(t).back(), "Bebauungsplan Nord");
    EXPECT_EQ(t.scope(ScopeEnd::Top).value(), "ALP");

    // A raw 0xFF byte is the highest key byte: everything from "B" on.
    t.setScope(ScopeEnd::Top, std::optional<std::string>("B"));
    t.setScope(ScopeEnd::Bottom, std::optional<std::string>("\xFF"));
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Bebauungsplan Nord", "Bebauungsplan Süd", "Zentrum", "ÄUSSERES"}));
    // No key reaches this top bound, so the scope is empty and goTop ends at end of file.
    t.setScope(ScopeEnd::Top, std::optional<std::string>("\xFF"));
    t.goTop();
    EXPECT_TRUE(t.eof());
    t.clearScope();
    EXPECT_EQ(walk(t).size(), 7u);

    // Scopes belong to their order.
    t.setOrder("NUM");
    // Both bounds belong to the scope: 15, 20 and 25 are visited. The bounds stay with NUM, so
    // PROJEKTE shows all seven records again below.
    t.setScope(ScopeEnd::Top, Value::number(15));
    t.setScope(ScopeEnd::Bottom, Value::number(25));
    EXPECT_EQ(walk(t), (std::vector<std::string>{"ÄUSSERES", "Alpenblick", "Alpha 2"}));
    t.setOrder("PROJEKTE");
    EXPECT_EQ(walk(t).size(), 7u);
    t.setOrder(0);
    EXPECT_THROW(t.setScope(ScopeEnd::Top, Value::text("A")), Error);
}

TEST_F(OrderTest, SkipFromTheMiddleAndBeyondBothEnds) {
    Table t(path);
    // The order runs Alpenblick, alpha, Alpha 2, Bebauungsplan Nord, Bebauungsplan Süd, Zentrum,
    // ÄUSSERES. From Nord two steps on is Zentrum, and three back from there is Alpha 2.
    ASSERT_TRUE(t.seek(Value::text("BEBAUUNGSPLAN N")));
    t.skip(2);
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Zentrum");
    t.skip(-3);
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Alpha 2");
    t.skip(10);
    EXPECT_TRUE(t.eof());
    // One step back from end of file lands on the last record of the order, however far the skip
    // before it overshot.
    t.skip(-1);
    EXPECT_EQ(t.get("P_NAME").trimmed(), "ÄUSSERES");
    // Going back too far sets bof but keeps the table on the first record, so its fields can still
    // be read.
    t.skip(-10);
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Alpenblick");
}

TEST_F(OrderTest, KeysFollowEveryChangeOfTheRecord) {
    Table t(path);
    ASSERT_TRUE(t.seek(Value::text("ZENTRUM")));
    ASSERT_TRUE(t.lockRecord());
    t.put("P_NAME", Value::text("Altstadt"));
    t.put("P_NR", Value::number(99));
    t.skip(); // moving on writes the record and its keys; skip goes on from the new key
    // "ALTSTADT" sorts between "ALPHA 2" and "BEBAUUNGSPLAN NORD". Had the skip gone on from the
    // old key "ZENTRUM", it would have reached ÄUSSERES.
    EXPECT_EQ(t.get("P_NAME").trimmed(), "Bebauungsplan Nord");
    t.unlock();
    EXPECT_FALSE(t.seek(Value::text("ZENTRUM")));
    EXPECT_TRUE(t.seek(Value::text("ALTSTADT")));
    t.setOrder("PROJ_NR");
    // The key is the text of STR(P_NR,8,0), so the number must be sought right-aligned in eight
    // characters.
    EXPECT_TRUE(t.seek(Value::text("      99")));
    EXPECT_FALSE(t.seek(Value::text("      -5")));
    t.append();
    t.put("P_NR", Value::number(1));
    t.put("P_NAME", Value::text("Neu"));
    t.unlock();
    EXPECT_TRUE(t.seek(Value::text("       1")));
    t.setOrder("PROJEKTE");
    EXPECT_TRUE(t.seek(Value::text("NEU")));
    t.verifyIndexes();

    Table other(path); // another user sees the same keys
    EXPECT_TRUE(other.seek(Value::text("NEU")));
    EXPECT_TRUE(other.seek(Value::text("ALTSTADT")));
}

TEST_F(OrderTest, CreateOrderReplacesAnOrderOfTheSameNameAndNeedsExclusiveUse) {
    {
        Table shared(path);
        EXPECT_THROW(shared.createOrder("X", "P_NAME"), Error);
        EXPECT_THROW(shared.reindex(), Error);
    }
    Table t(path, {false});
    // A table opened for shared use refuses createOrder and reindex, so the table is opened again
    // exclusively. The new PROJEKTE takes the place of the old one as order 1, and the number of
    // orders stays at four.
    t.createOrder("PROJEKTE", "STR(P_NR,8,0)");
    EXPECT_EQ(t.orderCount(), 4u);
    EXPECT_EQ(t.orderName(1), "PROJEKTE");
    EXPECT_EQ(t.orderKey(1), "STR(P_NR,8,0)");
    EXPECT_EQ(t.order(), 1);
    // STR turns -5 into "      -5", and the minus sign (0x2D) sorts before the digits in that
    // column.
    EXPECT_EQ(walk(t).front(), "Zentrum");
    // Refused are an unknown field, a name of twelve characters and a key of length zero. The
    // count afterwards shows that no failed attempt leaves an order behind.
    EXPECT_THROW(t.createOrder("BAD", "NOFIELD"), Error);
    EXPECT_THROW(t.createOrder("TOOLONGNAME1", "P_NAME"), Error);
    EXPECT_THROW(t.createOrder("EMPTY", "TRIM(' ')"), Error);
    EXPECT_EQ(t.orderCount(), 4u);
}

TEST_F(OrderTest, ReindexBuildsEveryOrderAgainInItsPlace) {
    Table t(path, {false});
    for (int i = 0; i < 400; ++i) {
        t.append();
        // 7 and 400 share no factor, so i * 7 % 400 gives each number from 0 to 399 once but not
        // in ascending order. Keys therefore arrive all over the order, and "Plan 217" is sure to
        // exist.
        t.put("P_NAME", Value::text("Plan " + std::to_string(i * 7 % 400)));
        t.put("P_NR", Value::number(1000 + i));
    }
    // Committed first, so that the size taken next is that of a file holding all 400 new records.
    t.commit();
    const auto grown = std::filesystem::file_size(dir.file("PROJEKTE.CDX"));
    t.reindex(); // packed pages: no larger than the file grown page by page
    EXPECT_LE(std::filesystem::file_size(dir.file("PROJEKTE.CDX")), grown);
    ASSERT_EQ(t.orderCount(), 4u);
    EXPECT_EQ(t.orderName(1), "PROJEKTE");
    EXPECT_EQ(t.orderName(4), "NUM");
    EXPECT_EQ(t.order(), 1);
    EXPECT_TRUE(t.seek(Value::text("PLAN 217"), SeekMode::Exact));
    t.setOrder("NUM");
    EXPECT_TRUE(t.seek(Value::number(1399)));
    t.verifyIndexes();
}

TEST_F(OrderTest, ConditionalOrderHoldsOnlyMatchingRecords) {
    Table t(path, {false});
    // The new order takes control at once, which is why walk() follows it without a setOrder. The
    // numbers 25, 30 and 40 meet the condition.
    t.createOrder("BIG", "UPPER(P_NAME)", {}, "P_NR >= 25");
    EXPECT_EQ(walk(t), (std::vector<std::string>{"Alpha 2", "Bebauungsplan Nord", "Bebauungsplan Süd"}));
    t.goTop();
    t.put("P_NR", Value::number(1)); // leaves the order
    t.commit();
    EXPECT_EQ(walk(t).size(), 2u);
    t.close();
    Table again(path);
    again.setOrder("BIG");
    EXPECT_EQ(walk(again).size(), 2u);
}

TEST_F(OrderTest, RelationPositionsTheChildOnEveryMove) {
    const std::string child = dir.file("ZEICHN.DBF");
    Table::create(child, {{"P_NR", 'N', 8, 0}, {"DATEI", 'C', 20}});
    {
        Table c(child, {false});
        c.createOrder("P_NR", "STR(P_NR,8,0)");
        // Number 10 comes twice. Among equal keys the lower record number is first, so the
        // relation finds a.dwg (record 1) and not b.dwg (record 3).
        for (auto [nr, file] : std::vector<std::pair<int, const char*>>{{10, "a.dwg"}, {30, "c.dwg"}, {10, "b.dwg"}}) {
            c.append();
            c.put("P_NR", Value::number(nr));
            c.put("DATEI", Value::text(file));
        }
    }
    Table parent(path);
    Table c(child);
    parent.setOrder("PROJ_NR");
    // On each move of the parent the expression is evaluated there and its value sought in the
    // child's current order. It must give keys of the same form as the child's, here eight
    // characters of STR.
    parent.setRelation(c, "STR(P_NR,8,0)");
    ASSERT_TRUE(parent.seek(Value::text("      10")));
    EXPECT_TRUE(c.found());
    EXPECT_EQ(c.get("DATEI").trimmed(), "a.dwg");
    parent.skip(); // 15: no drawing
    EXPECT_FALSE(c.found());
    EXPECT_TRUE(c.eof());
    ASSERT_TRUE(parent.seek(Value::text("      30")));
    EXPECT_EQ(c.get("DATEI").trimmed(), "c.dwg");
    // The last number is 40, which no child record has, and beyond the last parent record there is
    // nothing to seek. In both cases the child stands at end of file.
    parent.goBottom();
    EXPECT_TRUE(c.eof());
    parent.skip();
    EXPECT_TRUE(c.eof());
    parent.clearRelations();
    parent.goTop();
    EXPECT_TRUE(c.eof());

    // Without an order the child follows by record number.
    Table byNumber(child);
    byNumber.setOrder(0);
    parent.setOrder(0);
    // With the child in record order the value of the expression is taken as a record number.
    parent.setRelation(byNumber, "RECNO()");
    parent.goTo(2);
    EXPECT_EQ(byNumber.recNo(), 2u);
    EXPECT_EQ(byNumber.get("DATEI").trimmed(), "c.dwg");
}

// Building the index again is repair, not a change of data: a table opened
// read-only does it too when the files are writable (see
// ConcurrencyTest... for files that are not).
TEST_F(OrderTest, StaleIndexIsRebuiltWhenOpened) {
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        // Bytes 8 to 11 of a DBF header hold the header length and the record length, two bytes
        // each, low byte first.
        const int headerLength = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
        const int recordLength = static_cast<unsigned char>(bytes[10]) | (static_cast<unsigned char>(bytes[11]) << 8);
        std::string rec = bytes.substr(headerLength, recordLength);
        // The name starts at byte 9 of a record, after the deletion flag (1 byte) and P_NR (8
        // bytes), and fills 20 bytes.
        std::memcpy(rec.data() + 9, "Nachtrag            ", 20);
        // The copy goes directly behind the seven records. Byte 4 is the low byte of the record
        // count and has to follow, or the table would still end at record 7.
        bytes.insert(std::size_t(headerLength) + 7 * recordLength, rec);
        bytes[4] = 8;
        // A file stream has to be repositioned between reading and writing.
        f.seekp(0);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    {
        Table withoutIndex(path, {true, true, "DBFCDX", false}); // records only: no complaint
        EXPECT_EQ(withoutIndex.orderCount(), 0u);
        EXPECT_EQ(withoutIndex.recCount(), 8u);
    }
    // The read-only opening comes first because the first opening is the one that meets the stale
    // index. A writable one before it would already have repaired the file.
    for (const bool readOnly : {true, false}) {
        Table t(path, {true, readOnly});
        EXPECT_TRUE(t.seek(Value::text("NACHTRAG")));
        EXPECT_EQ(t.recNo(), 8u);
        t.verifyIndexes();
    }
}

// A writer that stops in the middle of an update leaves the index marked
// (bytes 256-259 of the file header; an earlier version of the engine set a
// flag in bytes 24-27 behind "CVX1"). Opened, it is built again, unmarked.
TEST_F(OrderTest, AnInterruptedIndexUpdateIsRebuiltOnOpen) {
    const std::string cdx = dir.file("PROJEKTE.CDX");
    // The second mark contains zero bytes, so its length of 12 is given; without it the string
    // would end at the first of them. Starting at offset 16, its flag falls on byte 24.
    for (const auto& [offset, mark] : std::vector<std::pair<int, std::string>>{
             {256, "CVXW"}, {16, std::string("CVX1\x07\x00\x00\x00\x01\x00\x00\x00", 12)}}) {
        SCOPED_TRACE(offset);
        {
            std::fstream f(cdx, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(offset);
            f.write(mark.data(), static_cast<std::streamsize>(mark.size()));
        }
        const auto before = std::filesystem::file_size(cdx);
        Table t(path);
        EXPECT_EQ(walk(t).size(), 7u);
        t.verifyIndexes();
        std::ifstream f(cdx, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(f)), {});
        // The rebuild must leave zeros where the mark was. The larger file is the sign that the
        // index was really built again and the mark not just wiped.
        EXPECT_EQ(bytes.substr(static_cast<std::size_t>(offset), mark.size()), std::string(mark.size(), '\0'));
        EXPECT_GT(bytes.size(), before) << "not built again";
    }
}

// verifyIndexes() compares every order with the records: an index changed
// behind the table's back is found out, naming the record and the order.
struct IndexFault {
    const char* name;
    const char* driver; // DBFCDX: the order in V.CDX; DBFNTX: in NAME.NTX
    // Called between beginWrite and endWrite on the order itself, past the table that would
    // otherwise keep keys and records in step.
    std::function<void(KeyIndex& order)> damage;
    const char* fault;
};

// Googletest finds this function by its name and uses it to show the parameter in messages, in
// place of a dump of its bytes.
void PrintTo(const IndexFault& c, std::ostream* os) { *os << c.name; }

class IndexFaults : public TableTest, public ::testing::WithParamInterface<IndexFault> {};

TEST_P(IndexFaults, AreFoundByVerifyIndexes) {
    const IndexFault& c = GetParam();
    const bool ntx = std::string(c.driver) == "DBFNTX";
    const std::string path = dir.file("V.DBF");
    const std::string bagPath = dir.file(ntx ? "NAME.NTX" : "V.CDX");
    Table::create(path, {{"NAME", 'C', 10}}, c.driver);
    {
        Table t(path, {false, false, c.driver});
        t.createOrder("NAME", "UPPER(NAME)");
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            t.append();
            t.put("NAME", Value::text(name));
        }
        t.verifyIndexes();
    }
    {
        // The bag is opened without its table, so the caller has to supply the type of a key
        // expression. The one key here is a text.
        auto keyType = [](const std::string&) { return 'C'; };
        std::unique_ptr<IndexBag> bag;
        if (ntx)
            bag = NtxBag::open(bagPath, true, keyType);
        else
            bag = CdxBag::open(bagPath, true, keyType);
        ASSERT_TRUE(bag->beginWrite());
        // The bag counts its orders from 0, while Table counts from 1 and keeps 0 for record
        // order.
        c.damage(bag->order(0));
        bag->endWrite();
    }
    // The bag is closed by now, so the table reads the damaged file from disk. A CDX named like
    // the table opens with it, but the NTX file has to be added by name.
    Table t(path, {true, false, c.driver});
    if (ntx)
        t.addIndex(bagPath);
    try {
        t.verifyIndexes();
        FAIL() << "no fault found";
    } catch (const Error& e) {
        // The message must name the index file as well as the fault, so that a user with several
        // files knows which one is meant.
        EXPECT_NE(std::string(e.what()).find(bagPath + ": "), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << e.what();
    }
}

// At this level keys are given in full width: one letter and nine blanks for the ten characters of
// NAME. Record 3 is the one with "c".
void addC3Again(KeyIndex& o) { o.insert("C         ", 3); }
void removeC3(KeyIndex& o) { ASSERT_TRUE(o.remove("C         ", 3)); }
void moveC3ToX(KeyIndex& o) {
    ASSERT_TRUE(o.remove("C         ", 3));
    o.insert("X         ", 3);
}
// Key "A" of record 9 sorts directly after "A" of record 1, so the keys stay in order and the
// record number alone is wrong.
void addRecord9(KeyIndex& o) { o.insert("A         ", 9); }

INSTANTIATE_TEST_SUITE_P(
    Cases, IndexFaults,
    ::testing::Values(
        // A CDX page holds each (key, record) once: its page check finds a second one.
        IndexFault{"RecordTwice", "DBFCDX", addC3Again, "keys out of order"},
        IndexFault{"RecordTwiceNtx", "DBFNTX", addC3Again, "record 3 is in order NAME 2 times"},
        IndexFault{"RecordMissing", "DBFCDX", removeC3, "record 3 is missing from order NAME"},
        IndexFault{"RecordMissingNtx", "DBFNTX", removeC3, "record 3 is missing from order NAME"},
        IndexFault{"WrongKey", "DBFCDX", moveC3ToX, "order NAME holds record 3 under a key that is not its own"},
        IndexFault{"RecordBeyondTheTable", "DBFCDX", addRecord9,
                   "order NAME holds record 9, beyond the 5 records of the table"}),
    [](const auto& info) { return std::string(info.param.name); });

// A unique order (as other programs build one: FoxPro's INDEX ... UNIQUE)
// holds one record per key: a record whose key another one holds there is
// rightly missing from it, while one whose key nobody holds is missed.
TEST_F(TableTest, VerifyIndexesKnowsWhatAUniqueOrderLeavesOut) {
    const std::string path = dir.file("V.DBF");
    const std::string cdx = dir.file("V.CDX");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(NAME)");
        for (const char* name : {"a", "b", "a", "c"}) {
            t.append();
            t.put("NAME", Value::text(name));
        }
    }
    {
        std::fstream f(cdx, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(1024 + 14); // the order's header follows the file header
        char options = 0;
        f.read(&options, 1);
        // Back to the same byte, since the read moved past it. Only bit 0, which marks the order
        // as unique, is added; the other options stay as they were.
        f.seekp(1024 + 14);
        options |= 0x01;
        f.write(&options, 1);
    }
    auto remove = [&](const char* key, std::uint32_t recno) {
        auto bag = CdxBag::open(cdx, true, [](const std::string&) { return 'C'; });
        ASSERT_TRUE(bag->beginWrite());
        ASSERT_TRUE(bag->order(0).remove(key, recno));
        bag->endWrite();
    };
    // Records 1 and 3 both have the key "A". With record 3 taken out, the file looks as a unique
    // order would have built it, and the check must accept that.
    remove("A         ", 3);
    {
        Table t(path);
        ASSERT_TRUE(t.seek(Value::text("A")));
        EXPECT_NO_THROW(t.verifyIndexes());
    }
    // Record 4 is the sole one with "C", so no other record stands for that key and its absence is
    // a fault.
    remove("C         ", 4);
    Table t(path);
    try {
        t.verifyIndexes();
        ADD_FAILURE() << "record 4 is not found missing";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("record 4 is missing from order NAME"), std::string::npos) << e.what();
    }
}

// Random appends and key changes against a model of the expected order;
// checks the tree through page splits, emptied pages and a tree that
// shrinks to one key, for short compressible keys and for long keys that
// leave room for two entries per interior page; long keys with long shared
// fronts make a leaf's size change with its neighbours.
enum class KeyStyle {
    Short,    // 1 to 12 of few letters: many duplicates and shared prefixes
    Full,     // every byte random: nothing to compress
    LongFront // nearly the whole width one letter, a few letters after it
};

struct RandomCase {
    int width;
    KeyStyle style;
    int steps;
    // True opens the table for shared use during the changes, so a record must be locked before it
    // is changed.
    bool shared = false;
};

// The result becomes part of a test name, where googletest allows no blanks or hyphens.
const char* styleName(KeyStyle s) {
    return s == KeyStyle::Short ? "short" : (s == KeyStyle::Full ? "full" : "longfront");
}

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.width << ' ' << styleName(c.style) << (c.shared ? " shared" : "");
}

class RandomChanges : public TableTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomChanges, IndexStaysCorrect) {
    const RandomCase& c = GetParam();
    const std::string path = dir.file("RAND.DBF");
    Table::create(path, {{"K", 'C', c.width}, {"N", 'N', 10, 2}});
    {
        // Creating orders needs exclusive use, so this table is closed before the one under test
        // opens, perhaps shared.
        Table creator(path, {false});
        creator.createOrder("K", "UPPER(K)");
        creator.createOrder("N", "N");
    }
    Table t(path, {c.shared});
    // The fixed seed gives the same changes on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Maps a record number to the key without padding and the number the record should hold.
    std::map<std::uint32_t, std::pair<std::string, double>> model;
    auto randomKey = [&]() {
        std::string s;
        if (c.style == KeyStyle::LongFront) {
            const int tail = 1 + static_cast<int>(rng() % 4);
            // The whole key is up to two characters shorter than the field: at width 200 with a
            // tail of 4 the front has 194 to 196 letters, the key 198 to 200.
            s.assign(static_cast<std::size_t>(c.width - tail - static_cast<int>(rng() % 3)), static_cast<char>('A' + rng() % 3));
            for (int i = 0; i < tail; ++i)
                s += static_cast<char>('A' + rng() % 3);
            return s;
        }
        const int len = c.style == KeyStyle::Full ? c.width : 1 + static_cast<int>(rng() % std::min(c.width, 12));
        // Just the capitals A to F are used, so UPPER(K) equals K and the model can be compared
        // with the field itself.
        for (int i = 0; i < len; ++i)
            s += static_cast<char>('A' + rng() % 6);
        return s;
    };
    auto check = [&](Table& table) {
        table.verifyIndexes();
        std::vector<std::pair<std::string, std::uint32_t>> expected;
        for (const auto& [r, v] : model) {
            std::string k = v.first;
            k.resize(static_cast<std::size_t>(c.width), ' ');
            expected.emplace_back(k, r);
        }
        // Pairs sort by key and then by record number, which is also how the order must arrange
        // equal keys.
        std::sort(expected.begin(), expected.end());
        std::vector<std::pair<std::string, std::uint32_t>> actual;
        table.setOrder("K");
        for (table.goTop(); !table.eof(); table.skip())
            actual.emplace_back(table.get("K").asText(), table.recNo());
        EXPECT_EQ(actual, expected);
        std::vector<double> numbers;
        table.setOrder("N");
        // The number order is walked backwards to test that direction too, so the values arrive
        // falling and are checked from the rear.
        for (table.goBottom(); !table.bof() && !table.eof(); table.skip(-1))
            numbers.push_back(table.get("N").asNumber());
        ASSERT_EQ(numbers.size(), model.size());
        EXPECT_TRUE(std::is_sorted(numbers.rbegin(), numbers.rend()));
        table.setOrder("K");
        for (const auto& [r, v] : model) {
            // Seeking about one record in a hundred keeps the check short.
            if (r % 97 != 0)
                continue;
            ASSERT_TRUE(table.seek(Value::text(v.first), SeekMode::Exact)) << v.first;
            // Several records may share the key and the seek stops at one of them, so the key is
            // compared and not the record number.
            EXPECT_EQ(table.get("K").trimmed(), v.first);
        }
    };
    auto randomSteps = [&](int steps) {
        for (int step = 0; step < steps; ++step) {
            // Half of the steps append (0 to 4) and half change a key (5 to 9). A 9 also turns the
            // sign of N, which moves the record to the other side of the number order.
            const unsigned op = rng() % 10;
            if (op < 5 || model.empty()) {
                t.append();
                const std::string k = randomKey();
                const double n = static_cast<double>(static_cast<int>(rng() % 20000) - 10000) / 100;
                t.put("K", Value::text(k));
                t.put("N", Value::number(n));
                model[t.recNo()] = {k, n};
            } else {
                // No record is ever removed, so each number from 1 to recCount() is in the model.
                const std::uint32_t r = 1 + rng() % t.recCount();
                t.goTo(r);
                // Needed in the shared cases; an appended record is already locked.
                ASSERT_TRUE(t.lockRecord());
                const std::string k = randomKey();
                t.put("K", Value::text(k));
                model[r].first = k;
                if (op == 9) {
                    t.put("N", Value::number(-model[r].second));
                    model[r].second = -model[r].second;
                }
            }
            t.unlock();
            // Checks after steps 999, 1999 and so on, so that damage shows near the change that
            // caused it. The shorter runs rely on the full check at the end.
            if (step % 1000 == 999) {
                t.commit();
                t.verifyIndexes();
            }
        }
    };
    randomSteps(c.steps);
    t.commit();
    check(t);
    // Every key the same: the old pages empty one after the other.
    EXPECT_EQ(t.replaceAll("K", Value::text("ZZZ")), model.size());
    EXPECT_EQ(t.replaceAll("N", Value::number(1)), model.size());
    for (auto& [r, v] : model)
        v = {"ZZZ", 1};
    check(t);
    // Lets the tree grow again from the state with a single key value, where pages were emptied.
    randomSteps(c.steps / 3);
    t.close();
    // Opened exclusively after the close, so the final check reads what was written to the files.
    Table reopened(path, {false});
    check(reopened);
}

INSTANTIATE_TEST_SUITE_P(Keys, RandomChanges,
                         ::testing::Values(RandomCase{12, KeyStyle::Short, 6000}, RandomCase{200, KeyStyle::Full, 1500},
                                           RandomCase{60, KeyStyle::Full, 3000}, RandomCase{12, KeyStyle::Short, 3000, true},
                                           RandomCase{200, KeyStyle::LongFront, 1500},
                                           RandomCase{200, KeyStyle::LongFront, 600, true}),
                         [](const auto& info) {
                             // Test names must differ, so the suffix is needed to tell the shared
                             // runs from the others of the same width and style.
                             return "width" + std::to_string(info.param.width) + styleName(info.param.style) +
                                    (info.param.shared ? "shared" : "");
                         });

} // namespace

namespace {

TEST(KeyEncoding, NumberKeysSortByValueAndDecodeAgain) {
    const std::vector<double> values = {-1e12, -1234.5, -1, -0.001, 0, 0.001, 1, 2.5, 1234.5, 1e12};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = encodeNumberKey(values[i]);
        ASSERT_EQ(key.size(), 8u);
        EXPECT_EQ(decodeNumberKey(key), values[i]);
        if (i > 0) {
            // Index pages compare keys byte by byte, so the encoded strings must sort as the
            // numbers do, also across zero. std::string compares its bytes as unsigned values,
            // which matches that.
            EXPECT_LT(encodeNumberKey(values[i - 1]), key) << values[i - 1] << " < " << values[i];
        }
    }
    // The two zeros are equal as numbers but differ in their sign bit. With different keys, a seek
    // for 0 could miss a record that holds -0.
    EXPECT_EQ(encodeNumberKey(-0.0), encodeNumberKey(0.0));
}

TEST(KeyEncoding, DatesBecomeJulianDayNumbers) {
    EXPECT_EQ(julianDay("20000101"), 2451545);
    // An empty date becomes day 0 and so sorts before all real dates.
    EXPECT_EQ(julianDay(""), 0);
    // The dates lie around leap days: 1900 had no 29 February, while 2000 and 2024 did.
    for (const char* d : {"19000228", "19000301", "20000229", "20240229", "20241231", "99991231"})
        EXPECT_EQ(dateFromJulian(julianDay(d)), d);
    // Two days, because 29 February 2024 lies between them.
    EXPECT_EQ(julianDay("20240301") - julianDay("20240228"), 2);
}

} // namespace
