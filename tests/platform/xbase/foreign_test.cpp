// Index files another xBase program writes beside us: we keep the format's
// header as we find it, and a table it appended to (records and index
// both kept by it) is no stale table to us.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

using namespace xbase;
using xbasetest::TableTest;

namespace {

using xbasetest::readAll;

void patch(const std::string& path, std::size_t offset, const std::string& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ForeignIndex : public TableTest {
public:
    void SetUp() override {
        path = dir.file("P.DBF");
        cdx = dir.file("P.CDX");
        Table::create(path, {{"NAME", 'C', 12}, {"NR", 'N', 5}});
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(NAME)");
        t.createOrder("NR", "NR");
        for (int i = 1; i <= 5; ++i) {
            t.append();
            t.put("NAME", Value::text("name" + std::to_string(i)));
            t.put("NR", Value::number(i));
        }
    }

    void append(const OpenOptions& options, const std::string& name) {
        Table t(path, options);
        t.append();
        t.put("NAME", Value::text(name));
        t.put("NR", Value::number(static_cast<double>(t.recNo())));
        t.goTo(2);
        ASSERT_TRUE(t.lockRecord());
        t.put("NAME", Value::text(name + "-2"));
        t.close();
    }

    std::string path;
    std::string cdx;
};

// Bytes 16-27 of the file header as other programs fill them (header and
// page length, a collation word): our updates leave them as they are.
TEST_F(ForeignIndex, OurUpdatesKeepBytes16To27OfTheFileHeader) {
    const std::string foreign("\x00\x04\x00\x02" "ABCD" "\x01\x02\x03\x04", 12);
    patch(cdx, 16, foreign);
    append({true}, "shared");
    EXPECT_EQ(readAll(cdx).substr(16, 12), foreign);
    append({false}, "exclusive");
    EXPECT_EQ(readAll(cdx).substr(16, 12), foreign);
    Table t(path);
    t.verifyIndexes();
    EXPECT_TRUE(t.seek(Value::text("EXCLUSIVE")));
    EXPECT_EQ(t.recNo(), 7u);
}

// Earlier versions of the engine kept a marker, the record count and a flag
// there; the next update clears them.
TEST_F(ForeignIndex, OurOldMarkerInThoseBytesIsClearedByTheNextUpdate) {
    patch(cdx, 16, std::string("CVX1\x05\x00\x00\x00\x00\x00\x00\x00", 12));
    append({true}, "shared");
    EXPECT_EQ(readAll(cdx).substr(16, 12), std::string(12, '\0'));
    Table t(path);
    t.verifyIndexes();
}

// Another program appends and changes records and keeps the index, but
// leaves the index header as it found it (here: whatever count it held).
// The table opens read-only, and a writable open rebuilds nothing.
TEST_F(ForeignIndex, ATableAnotherProgramAppendedToOpensWithoutARebuild) {
    const std::string before = readAll(cdx).substr(16, 12);
    append({true}, "other");
    append({true}, "another");
    patch(cdx, 16, before);
    const std::string written = readAll(cdx);
    {
        Table t(path, {true, true});
        EXPECT_EQ(t.recCount(), 7u);
        EXPECT_TRUE(t.seek(Value::text("ANOTHER")));
        EXPECT_EQ(t.recNo(), 7u);
        t.verifyIndexes();
    }
    {
        Table t(path);
        EXPECT_TRUE(t.seek(Value::text("OTHER")));
        EXPECT_EQ(t.recNo(), 6u);
    }
    EXPECT_EQ(readAll(cdx), written) << "the index was written again";
}

// Every rebuild writes the file header anew: of it only what the format
// gives the tag directory (bytes 0-15) and the mark are ours, and every
// other byte stays as found (other programs use 16-23, 68-93, 118-121 and
// 494-501 among them).
struct Rebuild {
    const char* name;
    std::function<void(ForeignIndex& t)> run;
};

void PrintTo(const Rebuild& c, std::ostream* os) { *os << c.name; }

class ForeignHeaderBytes : public ForeignIndex, public ::testing::WithParamInterface<Rebuild> {
protected:
    void rebuild() { GetParam().run(*this); }
};

const Rebuild kRebuilds[] = {
    {"RepairOfAMarkedFile",
     [](ForeignIndex& t) {
         patch(t.cdx, 256, "CVXW"); // a writer that stopped half-way
         Table table(t.path);
     }},
    {"Reindex",
     [](ForeignIndex& t) {
         Table table(t.path, {false});
         table.reindex();
     }},
    {"Pack",
     [](ForeignIndex& t) {
         Table table(t.path, {false});
         table.goTo(2);
         table.deleteRecord();
         table.pack();
     }},
    {"NewOrder",
     [](ForeignIndex& t) {
         Table table(t.path, {false});
         table.createOrder("NAME2", "NAME");
     }},
};

TEST_P(ForeignHeaderBytes, StayAsFoundThroughARebuild) {
    std::string theirs = readAll(cdx).substr(0, 1024);
    for (const auto& [at, bytes] : std::vector<std::pair<std::size_t, std::string>>{
             {16, std::string("\x00\x04\x00\x02" "ABCD" "\x01\x02\x03\x04", 12)},
             {68, std::string(26, 'L')},
             {118, "MACH"},
             {300, "elsewhere"},
             {494, std::string("\x01\x00\x00\x00\x00\x00\x00\x02", 8)}}) {
        patch(cdx, at, bytes);
        theirs.replace(at, bytes.size(), bytes);
    }
    rebuild();
    const std::string after = readAll(cdx);
    EXPECT_EQ(after.substr(256, 4), std::string(4, '\0')) << "still marked";
    EXPECT_EQ(after.substr(16, 240), theirs.substr(16, 240));
    EXPECT_EQ(after.substr(260, 1024 - 260), theirs.substr(260, 1024 - 260));
    Table t(path);
    t.verifyIndexes();
}

INSTANTIATE_TEST_SUITE_P(Rebuilds, ForeignHeaderBytes, ::testing::ValuesIn(kRebuilds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
