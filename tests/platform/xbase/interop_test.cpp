// Tables the engine writes are read by python3-dbfread; tables python3-dbf
// writes are read by the engine; CDX orders the engine writes are read by
// Perl's XBase module (libdbd-xbase-perl). Debian's interpreters are called
// by their full paths; the tests skip when the module is missing.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"
#include "tests/support/waitbound.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>

using namespace xbase;
using xbasetest::TableTest;

namespace {

const char* const kPython = "/usr/bin/python3";
const char* const kPerl = "/usr/bin/perl";

// What a program gave: its standard output and error, and how it ended
// when it did not run through.
struct Output {
    std::string text;
    bool ok = false; // exit status 0
};

// Runs `command` through the shell, bounded like every wait of the suite: a
// program still running after `ms` is ended, and the test fails naming it.
Output run(const std::string& command, int ms = testsupport::kWaitMs) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", std::max(ms, 1) / 1000.0); // timeout 0 would wait for ever
    Output out;
    FILE* p = popen(("timeout " + std::string(seconds) + " " + command + " 2>&1").c_str(), "r");
    if (!p) {
        out.text = "popen failed";
        return out;
    }
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p))
        out.text.append(buf.data(), n);
    const int status = pclose(p);
    out.ok = status == 0;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 124)
        ADD_FAILURE() << "gave up waiting for " << command << " after " << ms << " ms";
    else if (!out.ok)
        out.text += "\n(exit status " + std::to_string(status) + ")";
    return out;
}

bool hasModule(const std::string& module) {
    return run(std::string(kPython) + " -c 'import " + module + "'").ok;
}

// Runs a script of `interpreter` with `arg` as argument, at most `ms`;
// returns its standard output.
std::string runScript(const xbasetest::TempDir& dir, const char* interpreter, const std::string& script,
                      const std::string& arg, int ms = testsupport::kWaitMs) {
    const std::string file = dir.file("script");
    std::ofstream(file) << script;
    return run(std::string(interpreter) + " " + file + " " + arg, ms).text;
}

std::string runPython(const xbasetest::TempDir& dir, const std::string& script, const std::string& arg) {
    return runScript(dir, kPython, script, "'" + arg + "'");
}

const char* const kDbfreadScript = R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')
print('fields', ','.join(f.name + ':' + f.type for f in t.fields))
for r in t:
    print('|'.join(repr(r[f.name]) for f in t.fields))
print('deleted', len(list(t.deleted)))
)";

class DbfreadReads : public TableTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DbfreadReads, TablesWithMemosAndUmlauts) {
    if (!hasModule("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    const std::string driver = GetParam();
    const std::string path = dir.file("EXPORT.DBF");
    Table::create(path,
                  {{"NAME", 'C', 20}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8}, {"OK", 'L', 1}, {"INFO", 'M', 10}},
                  driver);
    {
        Table t(path, {false, false, driver});
        t.append();
        t.put("NAME", Value::text("Jürgen Größe"));
        t.put("BETRAG", Value::number(-1234.5));
        t.put("DATUM", Value::date("20240229"));
        t.put("OK", Value::logical(true));
        t.put("INFO", Value::memo("Straße\r\nÜberschwemmung " + std::string(600, 'x')));
        t.append();
        t.put("NAME", Value::text("gelöscht"));
        t.deleteRecord();
        t.append();
        t.put("NAME", Value::text("Ärger"));
        t.put("OK", Value::logical(false));
    }
    const std::string out = runPython(dir, kDbfreadScript, path);
    EXPECT_NE(out.find("fields NAME:C,BETRAG:N,DATUM:D,OK:L,INFO:M"), std::string::npos) << out;
    EXPECT_NE(out.find("'Jürgen Größe'|-1234.5|datetime.date(2024, 2, 29)|True|'Straße\\r\\nÜberschwemmung xxxx"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("'Ärger'|None|None|False|None"), std::string::npos) << out;
    EXPECT_EQ(out.find("gelöscht"), std::string::npos) << out;
    EXPECT_NE(out.find("deleted 1"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Drivers, DbfreadReads, ::testing::Values("DBFCDX", "DBFNTX"),
                         [](const auto& info) { return std::string(info.param); });

const char* const kDbfWriteScript = R"(
import sys, datetime, dbf
kind = sys.argv[1].split('|')[0]
path = sys.argv[1].split('|')[1]
t = dbf.Table(path, 'NAME C(20); NR N(8,2); D D; OK L; INFO M', dbf_type=kind, codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append({'name': 'Jürgen', 'nr': -12.5, 'd': datetime.date(2024, 2, 29), 'ok': True, 'info': 'Straße über ' + 'y' * 700})
t.append({'name': 'Zweiter', 'nr': 3})
t.append({'name': 'Weg'})
dbf.delete(t[2])
t.close()
print('ok')
)";

class EngineReads : public TableTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(EngineReads, TablesWrittenByPythonDbf) {
    if (!hasModule("dbf"))
        GTEST_SKIP() << "python3-dbf is not installed";
    const std::string kind = GetParam();
    const std::string path = dir.file("PY.DBF");
    const std::string out = runPython(dir, kDbfWriteScript, kind + "|" + path);
    ASSERT_NE(out.find("ok"), std::string::npos) << out;
    Table t(path, {true, true, kind == "db3" ? "DBFNTX" : "DBFCDX"});
    ASSERT_EQ(t.recCount(), 3u);
    ASSERT_EQ(t.fieldCount(), 5);
    t.goTop();
    EXPECT_EQ(t.get("NAME").trimmed(), "Jürgen");
    EXPECT_DOUBLE_EQ(t.get("NR").asNumber(), -12.5);
    EXPECT_EQ(t.get("D").asText(), "20240229");
    EXPECT_TRUE(t.get("OK").asLogical());
    EXPECT_EQ(t.get("INFO").asText(), "Straße über " + std::string(700, 'y'));
    t.skip();
    EXPECT_EQ(t.get("NAME").trimmed(), "Zweiter");
    EXPECT_EQ(t.get("NR").asNumber(), 3);
    EXPECT_EQ(t.get("D").asText(), "");
    EXPECT_EQ(t.get("INFO").asText(), "");
    t.skip();
    EXPECT_TRUE(t.eof()); // the third record is deleted
    t.setShowDeleted(true);
    t.goTo(3);
    EXPECT_TRUE(t.deleted());
    EXPECT_EQ(t.get("NAME").trimmed(), "Weg");
}

INSTANTIATE_TEST_SUITE_P(Kinds, EngineReads, ::testing::Values("fp", "db3"),
                         [](const auto& info) { return std::string(info.param); });

// The record numbers of one order of a CDX, in its order.
const char* const kPerlOrderScript = R"(
use XBase::Index;
my ($file, $tag) = @ARGV;
my $idx = new XBase::Index($file, tag => $tag, type => 'C') or die XBase::Index->errstr;
$idx->prepare_select;
while (my ($key, $recno) = $idx->fetch) { print "$recno\n"; }
)";

// Orders of long keys (C(200)) whose pages were split and emptied by many
// changes, then the same orders built at once: Perl's reader walks them as
// the engine does.
TEST_F(TableTest, PerlXBaseReadsOrdersOfLongKeys) {
    if (!run(std::string(kPerl) + " -MXBase::Index -e 1").ok)
        GTEST_SKIP() << "Perl's XBase module (libdbd-xbase-perl) is not installed";
    const std::string path = dir.file("LANG.DBF");
    Table::create(path, {{"K", 'C', 200}, {"IN", 'L', 1}});
    Table t(path, {false});
    t.createOrder("K", "K", {}, "IN");
    t.createOrder("U", "UPPER(K)");
    // Five keys whose leaf overflowed when halved by count.
    for (const std::string& k : {std::string(200, 'a'), std::string(199, 'a') + "b", std::string(199, 'a') + "c",
                                 std::string(200, 'b'), std::string(200, 'c')}) {
        t.append();
        t.put("K", Value::text(k));
        t.put("IN", Value::logical(true));
    }
    t.commit();
    std::mt19937 rng(1);
    for (int i = 5; i < 1500; ++i) {
        t.append();
        std::string k(150 + rng() % 50, static_cast<char>('a' + rng() % 2));
        k += std::string(rng() % 4, static_cast<char>('a' + rng() % 3));
        t.put("K", Value::text(k));
        t.put("IN", Value::logical(rng() % 3 != 0));
    }
    for (int i = 0; i < 800; ++i) {
        t.goTo(1 + rng() % 1500);
        t.put("IN", Value::logical(rng() % 2));
        if (rng() % 2)
            t.put("K", Value::text(std::string(190 + rng() % 10, 'b') + "x"));
    }
    t.commit();
    const xbasetest::Deadline bound; // Perl's reader runs four times: one bound for them all
    for (bool built : {false, true}) {
        if (built)
            t.reindex();
        t.verifyIndexes();
        for (const char* order : {"K", "U"}) {
            t.setOrder(order);
            std::string walked;
            for (t.goTop(); !t.eof(); t.skip())
                walked += std::to_string(t.recNo()) + "\n";
            EXPECT_EQ(runScript(dir, kPerl, kPerlOrderScript, dir.file("LANG.CDX") + " " + order, bound.left()), walked)
                << order << (built ? " built" : " changed");
        }
    }
}

// Orders of long keys (two to an interior page) over thousands of records
// (4,500 of them under one key, which an earlier version put past the 64
// levels a seek goes down),
// whose interior pages gave entries to their neighbours as keys came in
// order: Perl's reader walks them as the engine does.
TEST_F(TableTest, PerlXBaseReadsManyRecordsOfLongKeys) {
    if (!run(std::string(kPerl) + " -MXBase::Index -e 1").ok)
        GTEST_SKIP() << "Perl's XBase module (libdbd-xbase-perl) is not installed";
    const std::string path = dir.file("LANG.DBF");
    Table::create(path, {{"K", 'C', 200}});
    {
        Table t(path, {false});
        t.createOrder("U", "UPPER(K)");
        for (int i = 0; i < 6000; ++i) {
            t.append();
            t.put("K", Value::text(i < 1500 ? "Projekt " + std::to_string(100000 + i) : std::string("Gleich")));
        }
    }
    Table t(path, {true});
    for (int i = 0; i < 300; ++i) {
        t.append();
        t.put("K", Value::text(i % 2 ? "Gleich" : "Projekt " + std::to_string(200000 + i)));
        t.commit();
    }
    t.verifyIndexes();
    std::string walked;
    for (t.goTop(); !t.eof(); t.skip())
        walked += std::to_string(t.recNo()) + "\n";
    EXPECT_EQ(runScript(dir, kPerl, kPerlOrderScript, dir.file("LANG.CDX") + " U"), walked);
}

} // namespace
