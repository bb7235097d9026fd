// Damaged files: every case gives an error naming the file and the fault,
// and nothing is written to the files that failed their checks.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>

using namespace xbase;

namespace {

using xbasetest::readAll;

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void patch(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::string all = readAll(path);
    all.replace(offset, bytes.size(), bytes);
    writeAll(path, all);
}

std::uint32_t le32At(const std::string& path, std::size_t offset) {
    const std::string b = readAll(path).substr(offset, 4);
    return std::uint32_t(static_cast<unsigned char>(b[0])) | (std::uint32_t(static_cast<unsigned char>(b[1])) << 8) |
           (std::uint32_t(static_cast<unsigned char>(b[2])) << 16) | (std::uint32_t(static_cast<unsigned char>(b[3])) << 24);
}

// Makes every leaf page of the order with key expression `expression`
// impossible to read (its pages follow its header when built at once).
void corruptLeavesOfOrder(const std::string& cdxPath, const std::string& expression) {
    std::string cdx = readAll(cdxPath);
    std::size_t header = 1024;
    while (header + 1024 <= cdx.size() && cdx.compare(header + 512, expression.size() + 1, expression + '\0') != 0)
        header += 512;
    ASSERT_LT(header + 1024, cdx.size());
    for (std::size_t off = header + 1024; off + 512 <= cdx.size(); off += 512)
        if (cdx[off] == 2 && cdx[off + 1] == 0)
            cdx[off + 23] = 9; // bytes per entry: impossible
    writeAll(cdxPath, cdx);
}

struct DamageCase {
    const char* name;
    const char* file;                                  // the file damaged (and named in the error)
    std::function<void(const xbasetest::TempDir&)> damage;
    const char* fault;                                 // what the message says is wrong
    bool atOpen;                                       // fails when opening, else when reading
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// T.DBF: NAME C(10), NR N(5), INFO M; 300 records, production index with
// the orders NAME and NR.
void makeTable(const xbasetest::TempDir& dir) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"NR", 'N', 5}, {"INFO", 'M', 10}});
    Table t(path, {false});
    for (int i = 0; i < 300; ++i) {
        t.append();
        t.put("NAME", Value::text("Name " + std::to_string(i)));
        t.put("NR", Value::number(i));
        t.put("INFO", Value::memo("Notiz " + std::to_string(i)));
    }
    // Built at once, each order's pages follow its header.
    t.createOrder("NAME", "UPPER(NAME)");
    t.createOrder("NR", "NR");
}

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, GivesAClearErrorAndWritesNothing) {
    const DamageCase& c = GetParam();
    xbasetest::TempDir dir;
    makeTable(dir);
    c.damage(dir);
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        before[entry.path().string()] = readAll(entry.path().string());

    std::string message;
    bool opened = false;
    try {
        Table t(dir.file("T.DBF"));
        opened = true;
        for (t.goTop(); !t.eof(); t.skip())
            t.get("INFO");
        t.setOrder("NR");
        t.seek(Value::number(150));
        t.verifyIndexes();
    } catch (const Error& e) {
        message = e.what();
    }
    ASSERT_FALSE(message.empty()) << c.name << ": no error";
    EXPECT_EQ(opened, !c.atOpen) << message;
    EXPECT_NE(message.find(dir.file(c.file)), std::string::npos) << message;
    EXPECT_NE(message.find(c.fault), std::string::npos) << message;

    for (const auto& [path, bytes] : before)
        EXPECT_EQ(readAll(path), bytes) << path << " changed";
}

const std::vector<DamageCase> kCases = {
    {"TruncatedHeader", "T.DBF", [](const auto& d) { writeAll(d.file("T.DBF"), readAll(d.file("T.DBF")).substr(0, 20)); },
     "header is truncated", true},
    {"HeaderLongerThanFile", "T.DBF", [](const auto& d) { writeAll(d.file("T.DBF"), readAll(d.file("T.DBF")).substr(0, 100)); },
     "header is truncated", true},
    {"UnknownVersion", "T.DBF", [](const auto& d) { patch(d.file("T.DBF"), 0, "\x42"); }, "unknown table version 0x42", true},
    {"UnknownFieldType", "T.DBF", [](const auto& d) { patch(d.file("T.DBF"), 32 + 32 + 11, "X"); },
     "field NR has unknown type 'X'", true},
    {"FieldListNotTerminated", "T.DBF", [](const auto& d) { patch(d.file("T.DBF"), 32 + 3 * 32, "A"); },
     "not terminated", true},
    {"RecordLengthMismatch", "T.DBF", [](const auto& d) { patch(d.file("T.DBF"), 10, "\x09"); },
     "does not match the fields", true},
    {"RecordCountBeyondFile", "T.DBF", [](const auto& d) { patch(d.file("T.DBF"), 4, std::string("\x10\x27\x00\x00", 4)); },
     "header counts 10000 records but the file holds only 300", true},
    {"MemoFileMissing", "T.DBF", [](const auto& d) { std::filesystem::remove(d.file("T.FPT")); }, "memo file", true},
    {"MemoHeaderTruncated", "T.FPT", [](const auto& d) { writeAll(d.file("T.FPT"), "abc"); }, "memo file header is truncated", true},
    {"MemoPointerBeyondFile", "T.FPT",
     [](const auto& d) {
         const std::string dbf = readAll(d.file("T.DBF"));
         const std::size_t header = static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8);
         patch(d.file("T.DBF"), header + 1 + 10 + 5, "    999999");
     },
     "memo pointer 999999 lies outside the memo file", false},
    {"MemoLengthBeyondFile", "T.FPT", [](const auto& d) { patch(d.file("T.FPT"), 512 + 4, std::string("\x7F\x00\x00\x00", 4)); },
     "beyond the end of the file", false},
    {"IndexTruncated", "T.CDX", [](const auto& d) { writeAll(d.file("T.CDX"), readAll(d.file("T.CDX")).substr(0, 700)); },
     "index file is truncated", true},
    {"IndexRootPageCorrupt", "T.CDX",
     [](const auto& d) { patch(d.file("T.CDX"), le32At(d.file("T.CDX"), 1024), std::string("\x09\x00", 2)); },
     "corrupt index page", true},
    {"IndexRootPointerOutside", "T.CDX", [](const auto& d) { patch(d.file("T.CDX"), 1024, std::string("\x00\x00\x00\x7F", 4)); },
     "root page pointer", true},
    {"IndexKeyExpressionUnknownField", "T.CDX", [](const auto& d) { patch(d.file("T.CDX"), 1024 + 512, "UPPER(NOPE)"); },
     "unknown field NOPE", true},
    {"LeafOfFirstOrderCorrupt", "T.CDX",
     [](const auto& d) { patch(d.file("T.CDX"), 2048 + 23, "\x09"); }, // bytes per entry: impossible
     "order NAME: corrupt index page at offset 2048: invalid leaf layout", true},
    {"PageSharedByTwoOrders", "T.CDX",
     [](const auto& d) {
         // The second order's root pointer aimed at the first order's root.
         const std::string cdx = readAll(d.file("T.CDX"));
         std::size_t header = 2048;
         while (cdx.compare(header + 512, 3, std::string("NR\0", 3)) != 0)
             header += 512;
         patch(d.file("T.CDX"), header, cdx.substr(1024, 4));
     },
     "page is reached from two orders", true},
    {"LeafOfSecondOrderCorrupt", "T.CDX", [](const auto& d) { corruptLeavesOfOrder(d.file("T.CDX"), "NR"); },
     "order NR: corrupt index page", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An update that fails half-way (here on a damaged page) leaves its index
// marked; the next use of the index builds it again from the records.
TEST(DamagedIndex, AnUpdateThatMeetsADamagedPageLeavesTheIndexToBeRebuilt) {
    xbasetest::TempDir dir;
    makeTable(dir);
    const std::string path = dir.file("T.DBF");
    {
        Table t(path);
        corruptLeavesOfOrder(dir.file("T.CDX"), "NR");
        t.goTo(5);
        ASSERT_TRUE(t.lockRecord());
        t.put("NR", Value::number(777));
        EXPECT_THROW(t.unlock(), Error); // the record is written, its NR key cannot be
        t.setOrder("NAME");
        EXPECT_TRUE(t.seek(Value::text("NAME 4")));
        t.setOrder("NR");
        ASSERT_TRUE(t.seek(Value::number(777)));
        EXPECT_EQ(t.recNo(), 5u);
        t.verifyIndexes();
    }
    Table t(path);
    t.setOrder("NR");
    ASSERT_TRUE(t.seek(Value::number(777)));
    EXPECT_EQ(t.recNo(), 5u);
    EXPECT_FALSE(t.seek(Value::number(4)));
    t.verifyIndexes();
}

TEST(DamagedNtx, BadSignatureIsNamed) {
    xbasetest::TempDir dir;
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}}, "DBFNTX");
    {
        Table t(path, {false, false, "DBFNTX"});
        t.createOrder("NAME", "NAME");
    }
    patch(dir.file("NAME.NTX"), 0, "XX");
    Table t(path, {true, false, "DBFNTX"});
    try {
        t.addIndex(dir.file("NAME.NTX"));
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("NAME.NTX") + ": not an NTX index"), std::string::npos) << e.what();
    }
    EXPECT_EQ(t.orderCount(), 0u);
}

} // namespace
