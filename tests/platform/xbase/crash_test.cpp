// Writers killed in the middle of a write, at every write they make and at
// random moments, while another process keeps the table open and writes on:
// every committed record and memo stays as committed, and an index left
// half-changed is built again from the records.
#include "platform/xbase/sharedfile.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <tuple>
#include <random>
#include <set>

using namespace xbase;
using xbasetest::spawn;
using xbasetest::TableTest;
using xbasetest::waitEnded;

namespace {

// Kills the process at its n-th write to any file (1: the next write).
struct KillAtWrite {
    static inline int countdown = 0;
    static void hook(const std::string&, std::uint64_t, std::size_t) {
        if (countdown > 0 && --countdown == 0)
            raise(SIGKILL);
    }
    static void arm(int n) {
        countdown = n;
        setWriteHook(&hook);
    }
};

std::string noteOf(const std::string& name) {
    return name.empty() ? std::string() : "note of " + name + " " + std::string(30, '.');
}

// NAME C(20), NR N(5), NOTE M; orders NAME (UPPER(NAME)), NR and, in a
// CDX, BIG (NAME for NR > 2); records name1..name6 with NR 1..6 and their
// notes. DBFNTX: the orders in NAME.NTX and NR.NTX.
void makeTable(const std::string& path, const std::string& driver) {
    Table::create(path, {{"NAME", 'C', 20}, {"NR", 'N', 5}, {"NOTE", 'M', 10}}, driver);
    Table t(path, {false, false, driver});
    t.createOrder("NAME", "UPPER(NAME)");
    t.createOrder("NR", "NR");
    if (driver == "DBFCDX")
        t.createOrder("BIG", "NAME", {}, "NR > 2");
    for (int i = 1; i <= 6; ++i) {
        t.append();
        const std::string name = "name" + std::to_string(i);
        t.put("NAME", Value::text(name));
        t.put("NR", Value::number(i));
        t.put("NOTE", Value::memo(noteOf(name)));
    }
}

std::unique_ptr<Table> openTable(const std::string& path, const std::string& driver) {
    auto t = std::make_unique<Table>(path, OpenOptions{true, false, driver});
    if (driver == "DBFNTX") {
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        t->addIndex(folder + "NAME.NTX");
        t->addIndex(folder + "NR.NTX");
    }
    return t;
}

// Every record in each order exactly once (the conditional order: those
// that meet its condition), found by its own key, its memo its own.
void expectWhole(Table& t, const std::string& when) {
    SCOPED_TRACE(when);
    t.verifyIndexes();
    const int saved = t.order();
    std::set<std::uint32_t> all, big;
    std::vector<std::string> orders;
    for (std::size_t o = 1; o <= t.orderCount(); ++o)
        orders.push_back(t.orderName(static_cast<int>(o)));
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip()) {
        all.insert(t.recNo());
        if (t.get("NR").asNumber() > 2)
            big.insert(t.recNo());
        EXPECT_EQ(t.get("NOTE").asText(), noteOf(t.get("NAME").trimmed())) << "record " << t.recNo();
    }
    for (const std::string& order : orders) {
        t.setOrder(order);
        std::multiset<std::uint32_t> visited;
        for (t.goTop(); !t.eof(); t.skip())
            visited.insert(t.recNo());
        const std::set<std::uint32_t>& expected = order == "BIG" ? big : all;
        EXPECT_EQ(visited, std::multiset<std::uint32_t>(expected.begin(), expected.end())) << "order " << order;
    }
    t.setOrder("NAME");
    for (std::uint32_t r : all) {
        t.setOrder(0);
        t.goTo(r);
        const std::string name = t.get("NAME").trimmed();
        t.setOrder("NAME");
        bool found = false;
        std::string key = name;
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (bool hit = t.seek(Value::text(key), SeekMode::Exact); hit && !t.eof() && t.get("NAME").trimmed() == name;
             t.skip())
            found = found || t.recNo() == r;
        EXPECT_TRUE(found) << "record " << r << " is not found under its key \"" << name << "\"";
    }
    t.setOrder(saved);
}

// The survivor writes on: a record changes its keys and one is appended.
void writeOn(Table& t, int round) {
    t.setOrder(0);
    t.goTo(4);
    ASSERT_TRUE(t.lockRecord());
    const std::string name = "four" + std::to_string(round);
    t.put("NAME", Value::text(name));
    t.put("NR", Value::number(40 + round));
    t.put("NOTE", Value::memo(noteOf(name)));
    t.unlock();
}

// One write of a child process, which it has killed at its n-th write to
// any file, and what a survivor may find of it.
struct WriteCase {
    const char* name;
    std::function<bool(Table&, int n)> write;
    std::function<void(Table& survivor)> check;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

const WriteCase kChange{
    "Change",
    [](Table& t, int n) {
        t.goTo(2);
        if (!t.lockRecord())
            return false;
        t.put("NAME", Value::text("renamed2"));
        t.put("NR", Value::number(20));
        t.put("NOTE", Value::memo(noteOf("renamed2")));
        KillAtWrite::arm(n);
        t.unlock();
        return true;
    },
    [](Table& survivor) {
        survivor.setOrder(0);
        survivor.goTo(2);
        const std::string name = survivor.get("NAME").trimmed();
        EXPECT_TRUE(name == "name2" || name == "renamed2") << name;
        EXPECT_EQ(survivor.get("NR").asNumber(), name == "name2" ? 2 : 20);
        EXPECT_EQ(survivor.get("NOTE").asText(), noteOf(name));
    }};

const WriteCase kAppend{
    "Append",
    [](Table& t, int n) {
        KillAtWrite::arm(n);
        t.append();
        t.put("NAME", Value::text("added"));
        t.put("NR", Value::number(7));
        t.put("NOTE", Value::memo(noteOf("added")));
        t.unlock();
        return true;
    },
    [](Table& survivor) {
        const std::uint32_t count = survivor.recCount();
        ASSERT_TRUE(count == 6 || count == 7) << count;
        if (count == 7) {
            survivor.setOrder(0);
            survivor.goTo(7);
            const std::string name = survivor.get("NAME").trimmed();
            EXPECT_TRUE(name.empty() || name == "added") << name;
        }
    }};

class KilledAtWrite : public TableTest, public ::testing::WithParamInterface<std::tuple<std::string, WriteCase>> {};

// Killed at its first write, then at its second, and so on until the write
// runs through: every write is a kill point once. The survivor keeps the
// table open throughout and writes on.
TEST_P(KilledAtWrite, LeavesTheCommittedStateWhileASurvivorWritesOn) {
    const auto& [driver, c] = GetParam();
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        makeTable(path, driver);
        auto survivor = openTable(path, driver);
        survivor->goTop();
        const pid_t child = spawn([&]() {
            const bool ok = c.write(*openTable(path, driver), n);
            setWriteHook(nullptr);
            return ok;
        });
        const xbasetest::Ended ended = waitEnded(child, 60, "the writer");
        ASSERT_TRUE(ended.ok() || ended.killed());
        c.check(*survivor);
        writeOn(*survivor, n);
        expectWhole(*survivor, "the survivor after writing on");
        expectWhole(*openTable(path, driver), "a table opened afterwards");
        if (ended.ok())
            break;
        ASSERT_LT(n, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledAtWrite,
                         ::testing::Combine(::testing::Values("DBFCDX", "DBFNTX"), ::testing::Values(kChange, kAppend)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

class KilledWriter : public TableTest, public ::testing::WithParamInterface<std::string> {};

// Writers killed at random moments in a loop of appends and changes, each
// telling the test (through a pipe) which write it begins and when it is
// done; the survivor checks and writes on after each kill. Every write
// reported done is there; the one under way when the writer died is there
// whole or not at all.
TEST_P(KilledWriter, AtRandomMomentsLeavesNothingHalfDone) {
    const std::string driver = GetParam();
    const std::string path = dir.file("T.DBF");
    makeTable(path, driver);
    auto owner = openTable(path, driver);
    Table& survivor = *owner;
    const int kills = xbasetest::longRuns() ? 400 : 15;
    std::mt19937 rng(77);
    std::map<std::uint32_t, std::string> done; // record -> the name last written there
    for (std::uint32_t r = 1; r <= 6; ++r)
        if (r != 4) // written by the survivor
            done[r] = "name" + std::to_string(r);
    long operations = 0, losses = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const unsigned seed = rng();
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        const pid_t child = spawn([&]() -> bool {
            close(pipeFd[0]);
            auto table = openTable(path, driver);
            Table& t = *table;
            std::mt19937 r(seed);
            auto tell = [&](const std::string& line) {
                return write(pipeFd[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
            };
            for (long i = 0;; ++i) {
                const std::string name = "w" + std::to_string(seed % 1000) + "_" + std::to_string(i);
                if (r() % 3 == 0) {
                    t.append();
                } else {
                    t.setOrder(0);
                    const std::uint32_t target = 1 + r() % t.recCount();
                    if (target == 4)
                        continue;
                    t.goTo(target);
                    if (!t.lockRecord())
                        continue;
                }
                if (!tell("B " + std::to_string(t.recNo()) + " " + name + "\n"))
                    return false;
                t.put("NAME", Value::text(name));
                t.put("NR", Value::number(static_cast<double>(r() % 100)));
                t.put("NOTE", Value::memo(noteOf(name)));
                t.unlock();
                if (!tell("D\n"))
                    return false;
            }
        });
        close(pipeFd[1]);
        usleep(2000 + rng() % 30000);
        kill(child, SIGKILL);
        const xbasetest::Ended ended = waitEnded(child, 30, "a writer");
        std::string told;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, static_cast<std::size_t>(n));
        close(pipeFd[0]);
        ASSERT_TRUE(ended.killed());
        std::istringstream lines(told);
        std::uint32_t pendingRecord = 0;
        std::string pendingName, word;
        while (lines >> word) {
            if (word == "B") {
                lines >> pendingRecord >> pendingName;
            } else if (word == "D" && pendingRecord != 0) {
                done[pendingRecord] = pendingName;
                pendingRecord = 0;
                ++operations;
            }
        }
        survivor.setOrder(0);
        for (auto& [r, name] : done) {
            survivor.goTo(r);
            const std::string now = survivor.get("NAME").trimmed();
            if (r == pendingRecord && now == pendingName)
                name = now; // the write under way made it whole
            else if (now != name && ++losses <= 5)
                ADD_FAILURE() << "record " << r << " holds \"" << now << "\" instead of \"" << name << "\"";
        }
        if (pendingRecord != 0 && !done.count(pendingRecord)) {
            // An append under way: the blank record or the whole write.
            survivor.goTo(pendingRecord);
            const std::string now = survivor.get("NAME").trimmed();
            EXPECT_TRUE(now.empty() || now == pendingName) << now;
            done[pendingRecord] = now;
        }
        for (std::uint32_t r = 7; r <= survivor.recCount(); ++r)
            if (!done.count(r)) {
                survivor.goTo(r);
                done[r] = survivor.get("NAME").trimmed(); // appended blank, killed before the values
            }
        writeOn(survivor, k);
        expectWhole(survivor, "the survivor");
    }
    expectWhole(*openTable(path, driver), "a table opened afterwards");
    EXPECT_EQ(losses, 0);
    std::fprintf(stderr, "%s: %d writers killed, %ld writes done, %u records, %ld writes lost\n", driver.c_str(), kills,
                 operations, survivor.recCount(), losses);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledWriter, ::testing::Values("DBFCDX", "DBFNTX"),
                         [](const auto& info) { return info.param; });

} // namespace
