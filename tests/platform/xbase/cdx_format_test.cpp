// CDX files at the edges of the format: long keys whose compression
// changes as neighbours come and go, and tag headers as other xBase
// programs write and read them.
#include "platform/xbase/keylist.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace xbase;
using xbasetest::readAll;
using xbasetest::TableTest;
using xbasetest::writeAll;

namespace {

void put16(std::string& b, std::size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

unsigned le16At(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

// --- long keys ---------------------------------------------------------------

// Keys of a C(200) order whose shared fronts and trailing blanks make a
// leaf's size depend on its neighbours: a page split by count, or a key
// removed before a key that shared its front, leaves a page too full to
// write unless pages are split by their encoded size.
struct LongKeyCase {
    const char* name;
    std::vector<std::string> keys; // appended in this order
    int leaving; // index of the key whose record then fails the order's condition FOR IN, -1: none
};

void PrintTo(const LongKeyCase& c, std::ostream* os) { *os << c.name; }

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

const LongKeyCase kLongKeyCases[] = {
    {"FiveAppends",
     {repeat('A', 200), repeat('A', 199) + "B", repeat('A', 199) + "C", repeat('B', 200), repeat('C', 200)},
     -1},
    // Without "AB" the key after it shares one byte with "A"x200 instead of 192.
    {"KeyLeavesByCondition",
     {repeat('A', 200), "AB", "AB" + repeat(' ', 190) + "CDEFGHIJ", repeat('B', 200), repeat('B', 199) + "C"},
     1},
};

class LongKeys : public TableTest, public ::testing::WithParamInterface<LongKeyCase> {};

TEST_P(LongKeys, EveryPageFitsAndTheOrderStaysWhole) {
    const LongKeyCase& c = GetParam();
    const std::string path = dir.file("LANG.DBF");
    Table::create(path, {{"K", 'C', 200}, {"IN", 'L', 1}});
    std::vector<std::string> expected;
    {
        Table t(path, {false});
        t.createOrder("K", "K", {}, "IN");
        for (const std::string& k : c.keys) {
            t.append();
            t.put("K", Value::text(k));
            t.put("IN", Value::logical(true));
            t.commit();
            t.verifyIndexes();
        }
        expected = c.keys;
        if (c.leaving >= 0) {
            t.goTo(static_cast<std::uint32_t>(c.leaving + 1));
            t.put("IN", Value::logical(false));
            expected.erase(expected.begin() + c.leaving);
            t.commit();
            t.verifyIndexes();
        }
    }
    for (std::string& k : expected)
        k.resize(200, ' ');
    std::sort(expected.begin(), expected.end());
    for (int pass = 0; pass < 3; ++pass) {
        const bool shared = pass == 1;
        Table t(path, {shared});
        if (pass == 2)
            t.reindex(); // the same order built at once from the records
        t.verifyIndexes();
        std::vector<std::string> walked;
        for (t.goTop(); !t.eof(); t.skip())
            walked.push_back(t.get("K").asText());
        EXPECT_EQ(walked, expected);
        for (const std::string& k : expected)
            EXPECT_TRUE(t.seek(Value::text(k), SeekMode::Exact)) << k.substr(0, 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongKeys, ::testing::ValuesIn(kLongKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many records under keys so long that an interior page holds two of
// them (keys of 159 to 240 bytes): appended in key order, in reverse, at
// random and all under one key, the tree must stay a B-tree of small depth
// (an earlier version added a level with every leaf it cut, and a seek
// then gave up on a "tree too deep"), every key be found, and a rebuild
// from the records give the same order.
struct ManyKeysCase {
    const char* name;
    int records;
    std::function<std::string(int i, std::mt19937& rng)> key;
};

void PrintTo(const ManyKeysCase& c, std::ostream* os) { *os << c.name; }

std::string projectName(int n) {
    char b[32];
    std::snprintf(b, sizeof b, "Projekt %05d", n);
    return b;
}

const ManyKeysCase kManyKeysCases[] = {
    {"DistinctAscending", 9500, [](int i, std::mt19937&) { return projectName(i); }},
    {"DistinctDescending", 4000, [](int i, std::mt19937&) { return projectName(100000 - i); }},
    {"DistinctRandom", 9500,
     [](int, std::mt19937& rng) {
         std::string k(20 + rng() % 181, ' ');
         for (char& c : k)
             c = static_cast<char>('a' + rng() % 26);
         return k;
     }},
    // No trailing blanks to drop: a leaf holds two keys or three.
    {"FullLengthKeys", 3000, [](int i, std::mt19937&) { return std::string(192, 'x') + projectName(i).substr(0, 8) + std::to_string(i % 10); }},
    {"AllEqual", 4000, [](int, std::mt19937&) { return std::string("Bebauungsplan Nord"); }},
};

class ManyLongKeys : public TableTest, public ::testing::WithParamInterface<ManyKeysCase> {};

// The levels of the tree of the one order of a CDX the engine built (its
// tag header follows the file header), counted down its first children.
int treeDepth(const std::string& cdx, int keyLength) {
    std::uint32_t page = le16At(cdx, 1024) | (std::uint32_t(le16At(cdx, 1026)) << 16);
    for (int depth = 1; depth < 1000; ++depth) {
        if (page + 512 > cdx.size())
            return -1;
        if (le16At(cdx, page) & 2)
            return depth;
        const std::size_t child = page + 12 + std::size_t(keyLength) + 4; // big-endian
        page = (std::uint32_t(static_cast<unsigned char>(cdx[child])) << 24) |
               (std::uint32_t(static_cast<unsigned char>(cdx[child + 1])) << 16) |
               (std::uint32_t(static_cast<unsigned char>(cdx[child + 2])) << 8) |
               std::uint32_t(static_cast<unsigned char>(cdx[child + 3]));
    }
    return -1;
}

TEST_P(ManyLongKeys, TheTreeStaysShallowAndEveryKeyIsFound) {
    const ManyKeysCase& c = GetParam();
    const std::string path = dir.file("PROJEKTE.DBF");
    Table::create(path, {{"P_NAME", 'C', 200}, {"P_NR", 'N', 6}});
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    {
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(P_NAME)");
        // Most records appended exclusively, the last ones shared, where
        // every key goes to the file at once.
        const int exclusive = c.records - c.records / 10;
        for (int i = 0; i < exclusive; ++i) {
            t.append();
            const std::string k = c.key(i, rng);
            t.put("P_NAME", Value::text(k));
            t.put("P_NR", Value::number(i));
            expected.emplace_back(k, t.recNo());
        }
        t.commit();
    }
    {
        Table t(path, {true});
        for (int i = c.records - c.records / 10; i < c.records; ++i) {
            t.append();
            const std::string k = c.key(i, rng);
            t.put("P_NAME", Value::text(k));
            t.put("P_NR", Value::number(i));
            t.commit();
            expected.emplace_back(k, t.recNo());
        }
    }
    for (auto& [k, recno] : expected) {
        for (char& ch : k)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        k.resize(200, ' ');
    }
    std::sort(expected.begin(), expected.end());
    // A B-tree of pages that hold two entries: at most twice the levels of
    // a binary tree over the records (the fault made one per leaf cut).
    const int depthBound = 2 * static_cast<int>(std::ceil(std::log2(c.records))) + 1;
    for (int pass = 0; pass < 3; ++pass) {
        const bool rebuilt = pass == 2;
        Table t(path, {pass == 1});
        if (rebuilt)
            t.reindex();
        t.verifyIndexes();
        std::vector<std::pair<std::string, std::uint32_t>> walked;
        for (t.goTop(); !t.eof(); t.skip())
            walked.emplace_back(t.currentKey(), t.recNo());
        EXPECT_EQ(walked, expected) << "pass " << pass;
        for (std::size_t i = 0; i < expected.size(); i += 37) {
            ASSERT_TRUE(t.seek(Value::text(expected[i].first), SeekMode::Exact)) << "pass " << pass << ", key " << i;
            EXPECT_EQ(t.currentKey(), expected[i].first);
        }
        // Backwards from the end, too.
        std::size_t back = expected.size();
        for (t.goBottom(); !t.bof() && back > expected.size() - 200; t.skip(-1))
            EXPECT_EQ(t.recNo(), expected[--back].second) << "pass " << pass;
        t.close();
        const int depth = treeDepth(readAll(dir.file("PROJEKTE.CDX")), 200);
        EXPECT_GT(depth, 0);
        EXPECT_LE(depth, depthBound) << "pass " << pass;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ManyLongKeys, ::testing::ValuesIn(kManyKeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the expression pool of a tag header ------------------------------------

// The words of a tag header's expression pool (offsets 502-511): the FOR
// expression's offset and length in the pool, the key expression's offset
// and length; lengths count the terminating zero.
struct PoolLayout {
    const char* name;
    unsigned forOffset, forLength, keyOffset, keyLength; // 504, 506, 508, 510
    unsigned forAt, keyAt;                               // where the texts lie in the pool
};

void PrintTo(const PoolLayout& c, std::ostream* os) { *os << c.name; }

// Key "UPPER(NAME)" (12 with its zero), condition "NR >= 25" (9).
const PoolLayout kPoolLayouts[] = {
    // As FoxPro and the other xBase programs write it: the key first, the
    // condition after it, each named by its offset.
    {"Standard", 12, 9, 0, 12, 12, 0},
    // The same words with room kept after the key expression.
    {"StandardWithSpareRoom", 40, 9, 0, 40, 40, 0},
    // The condition before the key.
    {"ConditionFirst", 0, 9, 9, 12, 0, 9},
    // As this engine wrote it before: 504 held both lengths added.
    {"OldEngineWords", 21, 9, 0, 12, 12, 0},
};

class TagHeaderPool : public TableTest, public ::testing::WithParamInterface<PoolLayout> {};

// Leaf page of a compact index holding keys of `keyLength` bytes, written
// without compression (no shared fronts, no trailing counts), which every
// reader must accept: 16 bits record number, 4 + 4 bits counts, 3 bytes
// an entry.
std::string leafPage(unsigned attr, int keyLength, const std::vector<std::pair<std::string, std::uint32_t>>& entries) {
    std::string p(512, '\0');
    put16(p, 0, attr);
    put16(p, 2, static_cast<unsigned>(entries.size()));
    put32(p, 4, 0xFFFFFFFFu);
    put32(p, 8, 0xFFFFFFFFu);
    put32(p, 14, 0xFFFF);
    p[18] = 0x0F;
    p[19] = 0x0F;
    p[20] = 16;
    p[21] = 4;
    p[22] = 4;
    p[23] = 3;
    std::size_t keyEnd = 512;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [key, recno] = entries[i];
        keyEnd -= static_cast<std::size_t>(keyLength);
        p.replace(keyEnd, static_cast<std::size_t>(keyLength), key);
        p[24 + 3 * i] = static_cast<char>(recno & 0xFF);
        p[24 + 3 * i + 1] = static_cast<char>((recno >> 8) & 0xFF);
        p[24 + 3 * i + 2] = 0;
    }
    put16(p, 12, static_cast<unsigned>(keyEnd - 24 - 3 * entries.size()));
    return p;
}

// A CDX written by hand: the file header (0), the tag directory's leaf
// (1024), the header of the one tag BIG (1536) and its leaf (2560).
std::string handBuiltCdx(const PoolLayout& layout, const std::vector<std::pair<std::string, std::uint32_t>>& keys) {
    std::string cdx(3072, '\0');
    put32(cdx, 0, 1024);
    put32(cdx, 4, 0xFFFFFFFFu);
    put16(cdx, 12, 10);
    cdx[14] = static_cast<char>(0xE0);
    cdx[15] = 1;
    put16(cdx, 504, 1);
    put16(cdx, 506, 1);
    put16(cdx, 510, 1);
    cdx.replace(1024, 512, leafPage(3, 10, {{"BIG       ", 1536}}));
    put32(cdx, 1536, 2560);
    put32(cdx, 1536 + 4, 0xFFFFFFFFu);
    put16(cdx, 1536 + 12, 10);
    cdx[1536 + 14] = static_cast<char>(0x60 | 0x08);
    cdx[1536 + 15] = 1;
    put16(cdx, 1536 + 504, layout.forOffset);
    put16(cdx, 1536 + 506, layout.forLength);
    put16(cdx, 1536 + 508, layout.keyOffset);
    put16(cdx, 1536 + 510, layout.keyLength);
    cdx.replace(1536 + 512 + layout.keyAt, 11, "UPPER(NAME)");
    cdx.replace(1536 + 512 + layout.forAt, 8, "NR >= 25");
    cdx.replace(2560, 512, leafPage(3, 10, keys));
    return cdx;
}

TEST_P(TagHeaderPool, TheConditionIsReadWhereTheWordsPlaceIt) {
    const PoolLayout& layout = GetParam();
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NR", 'N', 5}});
    {
        Table t(path, {false});
        for (auto [name, nr] : std::vector<std::pair<const char*, int>>{{"delta", 40}, {"alpha", 10}, {"gamma", 30}}) {
            t.append();
            t.put("NAME", Value::text(name));
            t.put("NR", Value::number(nr));
        }
    }
    writeAll(dir.file("OTHER.CDX"), handBuiltCdx(layout, {{"DELTA     ", 1}, {"GAMMA     ", 3}}));
    Table t(path, {false});
    t.addIndex(dir.file("OTHER.CDX"));
    ASSERT_EQ(t.orderCount(), 1u);
    EXPECT_EQ(t.orderKey(1), "UPPER(NAME)");
    // Records failing the condition stay out of the order; those meeting it enter.
    for (auto [name, nr] : std::vector<std::pair<const char*, int>>{{"beta", 5}, {"epsilon", 50}}) {
        t.append();
        t.put("NAME", Value::text(name));
        t.put("NR", Value::number(nr));
    }
    t.commit();
    t.verifyIndexes();
    std::vector<std::string> walked;
    for (t.goTop(); !t.eof(); t.skip())
        walked.push_back(t.get("NAME").trimmed());
    EXPECT_EQ(walked, (std::vector<std::string>{"delta", "epsilon", "gamma"}));
}

INSTANTIATE_TEST_SUITE_P(Layouts, TagHeaderPool, ::testing::ValuesIn(kPoolLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// What other programs read of an order this engine writes: the key
// expression at the offset word 508 names, the condition at the offset
// word 504 names, each with its length.
TEST_F(TableTest, TagHeadersCarryTheExpressionPoolWordsOtherProgramsRead) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NR", 'N', 5}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(NAME)");
        t.createOrder("BIG", "UPPER(NAME)", {}, "NR >= 25");
    }
    const std::string cdx = readAll(dir.file("T.CDX"));
    ASSERT_GE(cdx.size(), 1024u);
    // The tag directory: no key expression, no condition.
    EXPECT_EQ(le16At(cdx, 504), 1u);
    EXPECT_EQ(le16At(cdx, 506), 1u);
    EXPECT_EQ(le16At(cdx, 508), 0u);
    EXPECT_EQ(le16At(cdx, 510), 1u);
    int headers = 0;
    for (std::size_t at = 1024; at + 1024 <= cdx.size(); at += 512) {
        if (cdx.compare(at + 512, 12, std::string("UPPER(NAME)") + '\0') != 0)
            continue;
        ++headers;
        const bool conditional = cdx[at + 14] & 0x08;
        const unsigned forAt = le16At(cdx, at + 504), forLength = le16At(cdx, at + 506);
        const unsigned keyAt = le16At(cdx, at + 508), keyLength = le16At(cdx, at + 510);
        EXPECT_EQ(le16At(cdx, at + 502), 0u);
        EXPECT_EQ(keyAt, 0u);
        EXPECT_EQ(keyLength, 12u);
        EXPECT_EQ(forAt, 12u);
        ASSERT_LE(forAt + forLength, 512u);
        const std::string condition = cdx.substr(at + 512 + forAt, forLength);
        EXPECT_EQ(condition, conditional ? std::string("NR >= 25") + '\0' : std::string(1, '\0'));
    }
    EXPECT_EQ(headers, 2);
}

// The expressions share the 512 bytes after a tag's header fields; longer
// ones are refused and leave the index file as it was.
TEST_F(TableTest, ExpressionsTooLongForTheTagHeaderAreRefused) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NR", 'N', 5}});
    Table t(path, {false});
    t.append();
    t.put("NAME", Value::text("alpha"));
    t.createOrder("NAME", "UPPER(NAME)");
    const std::string before = readAll(dir.file("T.CDX"));
    std::string condition = "NR >= 0";
    while (condition.size() < 520)
        condition += " .AND. NR >= 0";
    EXPECT_THROW(t.createOrder("BIG", "UPPER(NAME)", {}, condition), Error);
    EXPECT_EQ(readAll(dir.file("T.CDX")), before);
    t.close();
    Table again(path, {false});
    again.verifyIndexes();
    EXPECT_EQ(again.orderCount(), 1u);
    EXPECT_TRUE(again.seek(Value::text("ALPHA")));
}

// --- sorting the keys of an order being built ------------------------------

struct SortCase {
    const char* name;
    int keyLength;
    int count;
    std::function<std::string(std::mt19937&, int i)> key;
    bool shuffledRecords; // record numbers not in ascending order
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << c.name; }

const SortCase kSortCases[] = {
    {"FewValues", 1, 5000, [](std::mt19937& r, int) { return std::string(1, static_cast<char>('a' + r() % 3)); }, false},
    {"RunningNumbers", 8, 5000,
     [](std::mt19937&, int i) {
         std::string k(8, '\0');
         for (int b = 0; b < 4; ++b)
             k[7 - b] = static_cast<char>((i >> (8 * b)) & 0xFF);
         return k;
     },
     false},
    {"RandomText", 10, 20000,
     [](std::mt19937& r, int) {
         std::string k(10, ' ');
         for (char& c : k)
             c = static_cast<char>('A' + r() % 26);
         return k;
     },
     true},
    {"LongFronts", 200, 3000,
     [](std::mt19937& r, int) {
         std::string k(150 + r() % 50, static_cast<char>('A' + r() % 2));
         k += static_cast<char>('A' + r() % 3);
         k.resize(200, ' ');
         return k;
     },
     true},
    {"AllEqual", 240, 2000, [](std::mt19937&, int) { return std::string(240, 'Q'); }, true},
    {"EveryByteValue", 3, 30000,
     [](std::mt19937& r, int) {
         std::string k(3, '\0');
         for (char& c : k)
             c = static_cast<char>(r() & 0xFF);
         return k;
     },
     false},
};

class KeySort : public ::testing::TestWithParam<SortCase> {};

TEST_P(KeySort, OrdersByKeyBytesThenRecordNumber) {
    const SortCase& c = GetParam();
    std::mt19937 rng(99);
    std::vector<std::uint32_t> recnos(static_cast<std::size_t>(c.count));
    for (std::size_t i = 0; i < recnos.size(); ++i)
        recnos[i] = static_cast<std::uint32_t>(i + 1) * 7;
    if (c.shuffledRecords)
        std::shuffle(recnos.begin(), recnos.end(), rng);
    KeyList list(c.keyLength);
    std::vector<std::pair<std::string, std::uint32_t>> expected;
    for (int i = 0; i < c.count; ++i) {
        const std::string k = c.key(rng, i);
        list.append(k, recnos[static_cast<std::size_t>(i)]);
        expected.emplace_back(k, recnos[static_cast<std::size_t>(i)]);
    }
    std::sort(expected.begin(), expected.end());
    list.sort();
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(std::string(list.key(i), static_cast<std::size_t>(c.keyLength)), expected[i].first) << i;
        ASSERT_EQ(list.recno(i), expected[i].second) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeySort, ::testing::ValuesIn(kSortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Orders built at once from the records (REINDEX) hold exactly the keys the
// orders kept up to date record by record hold, whichever way a key is
// taken from its record.
TEST_F(TableTest, BuiltOrdersHoldTheKeysOfOrdersKeptUpToDate) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 12}, {"NR", 'N', 8, 2}, {"D", 'D', 8}});
    const std::vector<std::pair<std::string, std::string>> orders = {
        {"NAME", "NAME"},          {"UNAME", "UPPER(NAME)"}, {"SPACED", " upper( name ) "},
        {"NR", "NR"},              {"STRNR", "STR(NR,8,2)"}, {"D", "D"},
        {"MIXED", "UPPER(NAME)+DTOS(D)"},
    };
    std::vector<std::vector<std::uint32_t>> kept;
    auto walkAll = [&](Table& t) {
        std::vector<std::vector<std::uint32_t>> all;
        for (int o = 1; o <= static_cast<int>(t.orderCount()); ++o) {
            t.setOrder(o);
            std::vector<std::uint32_t> walked;
            for (t.goTop(); !t.eof(); t.skip())
                walked.push_back(t.recNo());
            all.push_back(walked);
        }
        return all;
    };
    {
        Table t(path, {false});
        for (const auto& [name, expression] : orders)
            t.createOrder(name, expression);
        t.createOrder("POS", "UPPER(NAME)", {}, "NR > 0");
        std::mt19937 rng(3);
        const char* const names[] = {"Müller", "mueller", "ÄRGER", "ärger", "zeta", "Zeta", "", "  blank", "ÿ", "ß"};
        for (int i = 0; i < 600; ++i) {
            t.append();
            t.put("NAME", Value::text(names[rng() % 10] + std::to_string(rng() % 7)));
            if (rng() % 8 != 0)
                t.put("NR", Value::number(static_cast<double>(static_cast<int>(rng() % 20001) - 10000) / 100));
            if (rng() % 4 != 0)
                t.put("D", Value::date("2024" + std::string(rng() % 2 ? "01" : "11") + "1" + std::to_string(rng() % 10)));
        }
        t.commit();
        kept = walkAll(t);
        t.reindex();
        t.verifyIndexes();
        EXPECT_EQ(walkAll(t), kept);
    }
    Table again(path, {false});
    again.verifyIndexes();
    EXPECT_EQ(walkAll(again), kept);
}

// --- the full check ---------------------------------------------------------

std::uint32_t le32At(const std::string& b, std::size_t at) {
    return le16At(b, at) | (std::uint32_t(le16At(b, at + 2)) << 16);
}

// Damage that leaves every leaf readable and the leaf chain in order, so
// that walking the leaves finds nothing wrong.
struct TreeDamage {
    const char* name;
    std::function<void(std::string& cdx)> damage;
    const char* fault;
};

void PrintTo(const TreeDamage& c, std::ostream* os) { *os << c.name; }

// The pages of the one order of T.CDX (they follow the tag directory).
std::vector<std::size_t> pagesOfType(const std::string& cdx, unsigned attr) {
    std::vector<std::size_t> out;
    for (std::size_t at = 2048 + 512; at + 512 <= cdx.size(); at += 512)
        if (le16At(cdx, at) == attr)
            out.push_back(at);
    return out;
}

const TreeDamage kTreeDamages[] = {
    {"InteriorKeyBelowItsChild",
     [](std::string& cdx) {
         const auto roots = pagesOfType(cdx, 1);
         ASSERT_EQ(roots.size(), 1u);
         cdx.replace(roots[0] + 12, 10, "AAAAAAAAAA"); // lower than every key of its first child
     },
     "key above its parent's entry"},
    {"LeafLeftOutOfTheChain",
     [](std::string& cdx) {
         const auto leaves = pagesOfType(cdx, 2);
         ASSERT_GE(leaves.size(), 3u);
         const std::uint32_t second = le32At(cdx, leaves[0] + 8);
         put32(cdx, leaves[0] + 8, le32At(cdx, second + 8));
     },
     "leaf chain does not follow the tree"},
};

class TreeCheck : public TableTest, public ::testing::WithParamInterface<TreeDamage> {};

TEST_P(TreeCheck, VerifyFindsWhatAWalkOfTheLeavesMisses) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path, {false});
        for (int i = 0; i < 400; ++i) {
            t.append();
            t.put("NAME", Value::text("Name " + std::to_string(1000 + i)));
        }
        t.createOrder("NAME", "UPPER(NAME)");
        t.verifyIndexes();
    }
    std::string cdx = readAll(dir.file("T.CDX"));
    GetParam().damage(cdx);
    writeAll(dir.file("T.CDX"), cdx);
    Table t(path, {false});
    try {
        t.verifyIndexes();
        FAIL() << "the damage went unnoticed";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), Error::Kind::Damaged);
        EXPECT_NE(std::string(e.what()).find(GetParam().fault), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("T.CDX"), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TreeCheck, ::testing::ValuesIn(kTreeDamages),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
