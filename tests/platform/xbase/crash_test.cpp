// Writers killed in the middle of a write, at every write they make and at
// random moments, while another process keeps the table open and writes on:
// every committed record and memo stays as committed, and an index left
// half-changed is built again from the records.
#include "platform/xbase/cdxindex.h"
#include "platform/xbase/sharedfile.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <tuple>
#include <random>
#include <set>

using namespace xbase;
using testsupport::childSucceeds;
using testsupport::Handoff;
using xbasetest::Deadline;
using xbasetest::spawn;
using xbasetest::TableTest;
using xbasetest::KillAtWrite;
using xbasetest::waitEnded;

namespace {

std::string noteOf(const std::string& name) {
    return name.empty() ? std::string() : "note of " + name + " " + std::string(30, '.');
}

// NAME C(20), NR N(5), NOTE M; orders NAME (UPPER(NAME)), NR and, in a
// CDX, BIG (NAME for NR > 2); records name1..name6 with NR 1..6 and their
// notes. DBFNTX: the orders in NAME.NTX and NR.NTX. `withOrders` false:
// no index at all.
void makeTable(const std::string& path, const std::string& driver, bool withOrders = true) {
    Table::create(path, {{"NAME", 'C', 20}, {"NR", 'N', 5}, {"NOTE", 'M', 10}}, driver);
    Table t(path, {false, false, driver});
    if (withOrders) {
        t.createOrder("NAME", "UPPER(NAME)");
        t.createOrder("NR", "NR");
        if (driver == "DBFCDX")
            t.createOrder("BIG", "NAME", {}, "NR > 2");
    }
    for (int i = 1; i <= 6; ++i) {
        t.append();
        const std::string name = "name" + std::to_string(i);
        t.put("NAME", Value::text(name));
        t.put("NR", Value::number(i));
        t.put("NOTE", Value::memo(noteOf(name)));
    }
}

std::unique_ptr<Table> openTable(const std::string& path, const std::string& driver, bool shared = true) {
    auto t = std::make_unique<Table>(path, OpenOptions{shared, false, driver});
    if (driver == "DBFNTX") {
        const std::string folder = path.substr(0, path.find_last_of('/') + 1);
        t->addIndex(folder + "NAME.NTX");
        t->addIndex(folder + "NR.NTX");
    }
    return t;
}

// Runs `work` in a child process, which arms KillAtWrite where it is to be
// killed, and waits for it until `bound`, the bound of all the rounds of the
// test (naming `what` when it gives up); `work` says whether it did its
// part. The child ends killed or having run through.
xbasetest::Ended killedOrThrough(const std::function<bool()>& work, const std::string& what, const Deadline& bound) {
    const pid_t child = spawn([&]() {
        const bool ok = work();
        setWriteHook(nullptr);
        return ok;
    });
    return waitEnded(child, what, bound.left());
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
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        makeTable(path, driver);
        auto survivor = openTable(path, driver);
        survivor->goTop();
        const xbasetest::Ended ended =
            killedOrThrough([&]() { return c.write(*openTable(path, driver), n); }, "the writer", bound);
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
    const Deadline bound(xbasetest::runWaitMs());
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        const unsigned seed = rng();
        int pipeFd[2];
        ASSERT_EQ(pipe(pipeFd), 0);
        Handoff running("the writer opening the table");
        const pid_t child = spawn([&]() -> bool {
            close(pipeFd[0]);
            auto table = openTable(path, driver);
            Table& t = *table;
            running.send();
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
        const bool started = running.wait(bound.left()); // a kill before that would test nothing
        usleep(2000 + rng() % 30000);                     // a random moment of its writes
        kill(child, SIGKILL);
        const xbasetest::Ended ended = waitEnded(child, "a writer", bound.left());
        std::string told;
        char buffer[4096];
        for (ssize_t n; (n = read(pipeFd[0], buffer, sizeof buffer)) > 0;)
            told.append(buffer, static_cast<std::size_t>(n));
        close(pipeFd[0]);
        ASSERT_TRUE(started);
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

// --- Kills in index page splits and in exclusive work ----------------------

// Opens the table (shared, writable) and checks every order against the
// records; a failure names what the table said.
void expectOpensWhole(const std::string& path, std::size_t orders = 0) {
    try {
        Table t(path);
        if (orders) {
            EXPECT_EQ(t.orderCount(), orders);
        }
        t.verifyIndexes();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the table afterwards: " << e.what();
    }
}

// The keys of the first order of the CDX at `path`, read as a reader that
// cannot build it again reads a file left marked: as it stands.
std::vector<IndexEntry> keysAsTheyStand(const std::string& path) {
    auto bag = CdxBag::open(path, true, [](const std::string&) { return 'C'; });
    bag->readMarkedAsFound();
    std::vector<IndexEntry> keys;
    if (!bag->beginRead())
        throw Error(Error::Kind::Damaged, path + ": refused to be read as it stands");
    IndexEntry e;
    for (bool got = bag->order(0).first(e); got; got = bag->order(0).next(e))
        keys.push_back(e);
    bag->endRead();
    return keys;
}

// A key that splits a page of a small order: the root (a leaf that becomes
// an interior page under a new root), or a child of the root (the root
// gains an entry for the new page). A writer killed at any write leaves a
// table that opens, its order built again from the records (a marked file
// is not walked at open, only its order definitions are read), and, as it
// stands, a tree that can be walked, each record in it at most once and
// every record that was there before in it (new pages are written before
// anything names them).
struct SplitCase {
    const char* name;
    int keyLength;
    int records;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class KilledWhileAPageSplits : public TableTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(KilledWhileAPageSplits, LeavesATableThatOpensWithItsOrder) {
    const std::size_t kl = static_cast<std::size_t>(GetParam().keyLength);
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        Table::create(path, {{"P_NAME", 'C', GetParam().keyLength}});
        {
            Table t(path, {false});
            t.createOrder("NAME", "P_NAME");
            for (int i = 0; i < GetParam().records; ++i) {
                t.append();
                t.put("P_NAME", Value::text(std::string(kl, static_cast<char>('A' + 2 * i))));
            }
            t.reindex(); // leaves built full
        }
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                Table t(path);
                t.append();
                t.put("P_NAME", Value::text(std::string(kl, 'B')));
                KillAtWrite::arm(n);
                t.unlock();
                return true;
            },
            "the writer", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        try {
            std::set<std::uint32_t> records;
            for (const IndexEntry& e : keysAsTheyStand(folder.file("T.CDX")))
                EXPECT_TRUE(records.insert(e.recno).second) << "record " << e.recno << " twice";
            for (std::uint32_t r = 1; r <= static_cast<std::uint32_t>(GetParam().records); ++r)
                EXPECT_TRUE(records.count(r)) << "record " << r << " is missing";
        } catch (const Error& e) {
            ADD_FAILURE() << "the index as it stands: " << e.what();
        }
        expectOpensWhole(path, 1);
        if (ended.ok())
            break;
        ASSERT_LT(n, 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, KilledWhileAPageSplits,
                         ::testing::Values(SplitCase{"TheRootLeaf", 200, 2}, SplitCase{"AChildOfTheRoot", 100, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// P_NAME C(200), NR N(8), CNT N(10), NOTE M; orders NAME (UPPER(P_NAME)),
// NR and BIG (P_NAME for NR > 50, not deleted); 200-byte names sharing long
// fronts, so that leaves hold few keys.
std::string longName(int i, std::mt19937& rng) {
    std::string s(150 + rng() % 40, static_cast<char>('A' + rng() % 3));
    s += "-" + std::to_string(i);
    return s;
}

void makeLongTable(const std::string& path, int records) {
    Table::create(path, {{"P_NAME", 'C', 200}, {"NR", 'N', 8}, {"CNT", 'N', 10}, {"NOTE", 'M', 10}});
    Table t(path, {false});
    t.createOrder("NAME", "UPPER(P_NAME)");
    t.createOrder("NR", "NR");
    t.createOrder("BIG", "P_NAME", {}, "NR > 50 .AND. .NOT. DELETED()");
    std::mt19937 rng(1);
    for (int i = 1; i <= records; ++i) {
        t.append();
        t.put("P_NAME", Value::text(longName(i, rng)));
        t.put("NR", Value::number(i % 100));
        t.put("CNT", Value::number(0));
        t.put("NOTE", Value::memo("note " + std::to_string(i)));
    }
    t.commit();
}

struct LongImage {
    std::string name;
    double nr = 0;
    std::string note;
    bool operator==(const LongImage& o) const { return name == o.name && nr == o.nr && note == o.note; }
};

LongImage longImageOf(Table& t, std::uint32_t r) {
    t.setOrder(0);
    t.goTo(r);
    return {t.get("P_NAME").trimmed(), t.get("NR").asNumber(), t.get("NOTE").asText()};
}

// Every order holds each record it should once, and a seek of a record's
// key finds it.
void expectLongOrdersWhole(Table& t) {
    t.verifyIndexes();
    for (std::uint32_t r = 1; r <= t.recCount(); r += 7) {
        t.setOrder(0);
        t.goTo(r);
        std::string key = t.get("P_NAME").asText();
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        t.setOrder("NAME");
        bool found = false;
        for (bool hit = t.seek(Value::text(key), SeekMode::Exact); hit && !t.eof() && !found; t.skip())
            found = t.recNo() == r;
        EXPECT_TRUE(found) << "record " << r << " not found under its key";
    }
}

// A writer killed at each of its writes while it changes a long key (the
// leaf splits), crosses an order's condition and grows the memo, then a
// second process killed at each write of the rebuild it starts; a survivor
// keeps the table open throughout, reads the record whole (old or new, memo
// with it) and writes on.
TEST_F(TableTest, KilledInALongKeyChangeAndInTheRebuildThatFollows) {
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("writer killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        makeLongTable(path, 120);
        Table survivor(path);
        const LongImage before = longImageOf(survivor, 17);
        const LongImage after{std::string(199, 'A'), 77, std::string(5000, 'm')};
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                Table t(path);
                t.goTo(17);
                if (!t.lockRecord())
                    return false;
                t.put("P_NAME", Value::text(after.name));
                t.put("NR", Value::number(after.nr));
                t.put("NOTE", Value::memo(after.note));
                KillAtWrite::arm(n);
                t.unlock();
                return true;
            },
            "the writer", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        for (int m = 1; ended.killed(); ++m) {
            const xbasetest::Ended r = killedOrThrough(
                [&]() {
                    KillAtWrite::arm(m); // the open finds the mark and rebuilds
                    Table t(path);
                    t.setOrder("NAME");
                    t.goTop();
                    return true;
                },
                "the repairer", bound);
            ASSERT_TRUE(r.ok() || r.killed());
            if (r.ok())
                break;
            ASSERT_LT(m, 100);
        }
        const LongImage now = longImageOf(survivor, 17);
        EXPECT_TRUE(now == before || now == after) << "record 17 is neither as it was nor as written: " << now.name;
        survivor.setOrder(0);
        survivor.goTo(18);
        ASSERT_TRUE(survivor.lockRecord());
        survivor.put("P_NAME", Value::text(std::string(199, 'A') + "B"));
        survivor.put("NR", Value::number(99));
        survivor.unlock();
        expectLongOrdersWhole(survivor);
        {
            Table fresh(path);
            expectLongOrdersWhole(fresh);
        }
        if (ended.ok())
            break;
        ASSERT_LT(n, 200);
    }
}

// Appends in exclusive mode reach the file at commit: the records, the
// header's count, then the index (its mark cleared last). Killed anywhere,
// the index holds no key of a record the header does not count (the next
// append would take that number, and the order hold it twice).
TEST_F(TableTest, KilledInAnExclusiveCommitLeavesNoKeyOfAnUncountedRecord) {
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        Table::create(path, {{"NAME", 'C', 20}});
        {
            Table t(path, {false});
            t.createOrder("NAME", "NAME");
            t.append();
            t.put("NAME", Value::text("kept"));
        }
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                Table t(path, {false});
                for (int i = 0; i < 3; ++i) {
                    t.append();
                    t.put("NAME", Value::text("new" + std::to_string(i)));
                }
                KillAtWrite::arm(n);
                t.commit();
                return true;
            },
            "the writer", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        try {
            Table t(path);
            t.append();
            t.put("NAME", Value::text("after"));
            t.unlock();
            t.verifyIndexes();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "afterwards: " << e.what();
        }
        if (ended.ok())
            break;
        ASSERT_LT(n, 50);
    }
}

// REINDEX, PACK and ZAP (exclusive) killed at each of their writes and
// renames: the table opens with its orders (their definitions live only in
// the index file), every order whole, and the records with their memos
// either as before or as the operation leaves them. PACK builds the packed
// table and memo file beside and puts them in place; ZAP marks the indexes
// and counts nothing before it cuts the files.
struct ReorganisationCase {
    const char* name;
    std::function<void(Table&)> run;
    std::vector<std::string> after; // the names the table holds afterwards
};

void PrintTo(const ReorganisationCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kAllNames{"name1", "name2", "name3", "name4", "name5", "name6", "name7", "name8"};

const ReorganisationCase kReorganisations[] = {
    {"Reindex", [](Table& t) { t.reindex(); }, kAllNames},
    {"Pack", [](Table& t) { t.pack(); }, {"name1", "name2", "name4", "name5", "name7", "name8"}},
    {"Zap", [](Table& t) { t.zap(); }, {}},
};

class KilledInAReorganisation
    : public TableTest,
      public ::testing::WithParamInterface<std::tuple<std::string, ReorganisationCase>> {};

TEST_P(KilledInAReorganisation, LeavesTheTableAsItWasOrAsItBecomes) {
    const auto& [driver, c] = GetParam();
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        makeTable(path, driver);
        {
            auto opened = openTable(path, driver, false);
            Table& t = *opened;
            for (int i = 7; i <= 8; ++i) {
                t.append();
                const std::string name = "name" + std::to_string(i);
                t.put("NAME", Value::text(name));
                t.put("NR", Value::number(i));
                t.put("NOTE", Value::memo("first " + name)); // given up below: the memo file holds garbage
                t.commit();
                t.put("NOTE", Value::memo(noteOf(name)));
            }
            for (std::uint32_t r : {3u, 6u}) {
                t.goTo(r);
                t.deleteRecord();
            }
        }
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                auto t = openTable(path, driver, false);
                KillAtWrite::arm(n);
                c.run(*t);
                return true;
            },
            "the reorganising process", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        try {
            auto opened = openTable(path, driver);
            Table& t = *opened;
            Table::setDefaultShowDeleted(true);
            std::vector<std::string> names;
            for (t.goTop(); !t.eof(); t.skip()) {
                names.push_back(t.get("NAME").trimmed());
                EXPECT_EQ(t.get("NOTE").asText(), noteOf(names.back())) << "record " << t.recNo();
            }
            Table::setDefaultShowDeleted(false);
            EXPECT_TRUE(names == kAllNames || names == c.after) << names.size() << " records";
            EXPECT_EQ(t.orderCount(), driver == "DBFCDX" ? 3u : 2u);
            expectWhole(t, "afterwards");
        } catch (const std::exception& e) {
            Table::setDefaultShowDeleted(false);
            ADD_FAILURE() << "the table afterwards: " << e.what();
        }
        if (ended.ok()) {
            EXPECT_FALSE(std::filesystem::exists(path + "~"));
            break;
        }
        ASSERT_LT(n, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, KilledInAReorganisation,
                         ::testing::Combine(::testing::Values("DBFCDX", "DBFNTX"),
                                            ::testing::ValuesIn(kReorganisations)),
                         [](const auto& info) {
                             return std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

// A table's first order, killed at each write and rename of its building:
// the index file's name holds nothing until it holds the whole order, so
// the table opens afterwards, without an index or with its order whole (a
// 0-byte CDX under the name would keep it from opening at all).
class KilledCreatingTheFirstOrder : public TableTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(KilledCreatingTheFirstOrder, LeavesNoIndexOrAWholeOne) {
    const std::string driver = GetParam();
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        const std::string index = folder.file(driver == "DBFCDX" ? "T.CDX" : "NAME.NTX");
        makeTable(path, driver, false);
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                Table t(path, {false, false, driver});
                KillAtWrite::arm(n);
                t.createOrder("NAME", "UPPER(NAME)");
                return true;
            },
            "the process building the order", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        try {
            Table t(path, {true, false, driver});
            if (std::filesystem::exists(index)) {
                if (driver == "DBFNTX")
                    t.addIndex(index);
                ASSERT_EQ(t.orderCount(), 1u);
                expectWhole(t, "afterwards");
            } else {
                EXPECT_FALSE(ended.ok()) << "run through, it left no index";
                EXPECT_EQ(t.orderCount(), 0u);
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the table afterwards: " << e.what();
        }
        if (ended.ok()) {
            EXPECT_FALSE(std::filesystem::exists(index + "~"));
            break;
        }
        ASSERT_LT(n, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledCreatingTheFirstOrder, ::testing::Values("DBFCDX", "DBFNTX"));

// A table put in place of another as one set (putInPlace, and copyTo, which
// builds its copy beside and puts it in place), killed at each write and
// rename: the next open finds the table as it was, its memos its own (its
// index erased, from the moment before the new table takes the name), or
// the new one with the new memos, never the new table file with the old
// memo file.
struct PlacingCase {
    const char* name;
    std::function<void(const std::string& source, const std::string& target)> run;
};

void PrintTo(const PlacingCase& c, std::ostream* os) { *os << c.name; }

// The caller of putInPlace holds the table in place.
void heldPutInPlace(const std::string& source, const std::string& target, bool move) {
    const TableHold hold(target);
    if (!hold.held())
        throw std::runtime_error("the table in place is not held");
    Table::putInPlace(source, target, move);
}

const PlacingCase kPlacings[] = {
    {"Copied", [](const std::string& source, const std::string& target) { heldPutInPlace(source, target, false); }},
    {"Moved", [](const std::string& source, const std::string& target) { heldPutInPlace(source, target, true); }},
    {"CopyTo",
     [](const std::string& source, const std::string& target) {
         Table t(source, {true, true, "DBFCDX"});
         t.copyTo(target);
     }},
};

class KilledPuttingATableInPlace : public TableTest, public ::testing::WithParamInterface<PlacingCase> {};

TEST_P(KilledPuttingATableInPlace, LeavesTheOldTableOrTheNewOneWithItsOwnMemos) {
    const PlacingCase& c = GetParam();
    const Deadline bound;
    // old: NAME and NOTE, names old1..old5; new: one field more, new1..new7,
    // its memos written twice, so that its memo file holds them elsewhere
    const auto fill = [](const std::string& path, const std::vector<FieldDef>& fields, const char* prefix, int count) {
        Table::create(path, fields, "DBFCDX");
        Table t(path, {false, false, "DBFCDX"});
        for (int i = 1; i <= count; ++i) {
            t.append();
            const std::string name = prefix + std::to_string(i);
            t.put("NAME", Value::text(name));
            t.put("NOTE", Value::memo("first"));
            t.commit();
            t.put("NOTE", Value::memo(noteOf(name)));
        }
    };
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string target = folder.file("T.DBF");
        const std::string source = folder.file("N.DBF");
        fill(target, {{"NAME", 'C', 20}, {"NOTE", 'M', 10}}, "old", 5);
        {
            Table t(target, {false, false, "DBFCDX"});
            t.createOrder("NAME", "UPPER(NAME)");
        }
        fill(source, {{"NAME", 'C', 20}, {"NOTE", 'M', 10}, {"NR", 'N', 5}}, "new", 7);
        const xbasetest::Ended ended = killedOrThrough(
            [&]() {
                KillAtWrite::arm(n);
                c.run(source, target);
                return true;
            },
            "the process putting the table in place", bound);
        ASSERT_TRUE(ended.ok() || ended.killed());
        try {
            Table t(target, {true, false, "DBFCDX"});
            std::vector<std::string> names;
            for (t.goTop(); !t.eof(); t.skip()) {
                names.push_back(t.get("NAME").trimmed());
                EXPECT_EQ(t.get("NOTE").asText(), noteOf(names.back())) << "record " << t.recNo();
            }
            const bool old = t.fieldCount() == 2;
            EXPECT_EQ(names.size(), old ? 5u : 7u);
            for (const std::string& name : names)
                EXPECT_EQ(name.substr(0, 3), old ? "old" : "new");
            // the old index is erased before the new table takes the name
            if (old)
                t.verifyIndexes();
            else
                EXPECT_EQ(t.orderCount(), 0u) << "no index of the old table over the new one";
            if (ended.ok())
                EXPECT_FALSE(old) << "run through, the table is the new one";
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the table afterwards: " << e.what();
        }
        if (ended.ok()) {
            for (const char* beside : {"T.DBF~", "T.FPT~"})
                EXPECT_FALSE(std::filesystem::exists(folder.file(beside))) << beside;
            EXPECT_EQ(std::filesystem::exists(source), std::string(c.name) != "Moved");
            break;
        }
        ASSERT_LT(n, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledPuttingATableInPlace, ::testing::ValuesIn(kPlacings),
                         [](const auto& info) { return std::string(info.param.name); });

// A viewer has the table open read-only while a writer dies half-way
// through an index update (the index marked, the record written, the pages
// not). Building the index again is repair, not a change of data: a viewer
// that may write the files does it and goes on; one that may not says so
// once (Damaged, naming the index) and then reads the index as it stands.
class ViewerBesideADeadWriter : public TableTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ViewerBesideADeadWriter, GoesOnThroughTheOrder) {
    const bool filesWritable = GetParam();
    const std::string path = dir.file("T.DBF");
    makeLongTable(path, 30);
    const Deadline bound;
    Handoff opened("the writer opening the table"), viewerReady("the viewer standing in the order"),
        writerDied("the test telling the viewer that the writer died");
    const pid_t writer = spawn([&]() {
        Table t(path);
        opened.send();
        viewerReady.wait();
        t.goTo(3);
        if (!t.lockRecord())
            return false;
        t.put("P_NAME", Value::text("ZZZ"));
        KillAtWrite::arm(3); // the mark, the record, then killed before the pages
        t.unlock();
        return true;
    });
    opened.wait(bound.left());
    if (!filesWritable) {
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
        for (const char* name : {"T.DBF", "T.FPT", "T.CDX"})
            std::filesystem::permissions(dir.file(name), std::filesystem::perms(0444));
    }
    const pid_t viewer = spawn([&]() {
        if (!filesWritable && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            return false; // root writes whatever the permissions say
        Table v(path, {true, true});
        v.setOrder("NAME");
        v.goTop();
        viewerReady.send();
        writerDied.wait();
        int refusals = 0;
        for (int pass = 0; pass < 2; ++pass) {
            try {
                std::size_t visited = 0;
                for (v.goTop(); !v.eof(); v.skip())
                    ++visited;
                if (visited != 30)
                    return false;
            } catch (const Error& e) {
                std::fprintf(stderr, "viewer: %s\n", e.what());
                if (e.kind() != Error::Kind::Damaged || std::string(e.what()).find("T.CDX") == std::string::npos)
                    return false;
                ++refusals;
            }
        }
        return refusals == (filesWritable ? 0 : 1);
    });
    ASSERT_TRUE(waitEnded(writer, "the writer", bound.left()).killed());
    ASSERT_EQ(xbasetest::readAll(dir.file("T.CDX")).substr(256, 4), "CVXW");
    writerDied.send();
    EXPECT_TRUE(childSucceeds(viewer, "the viewer walking the order", bound.left()));
}

INSTANTIATE_TEST_SUITE_P(Files, ViewerBesideADeadWriter, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Writable" : "ReadOnly"; });

// --- Writes that fail --------------------------------------------------------

// The index pages of a key change cannot be written (the disk full: here
// the file size limit stops the CDX from growing by the page a split needs).
// The record is written and committed, the error reported, the index left
// marked; trying again (space freed) writes nothing twice: the next session
// builds the index again from the records, each record once in each order.
// A record that crosses a page of the file, its writer killed while the
// kernel has copied the first page of it and not the second: the record is
// found whole, as its writer meant it, by a reader that had the table open,
// by a read-only table opened afterwards (which cannot mend it) and by a
// writable one (which mends the file). Shared and exclusive writers, with
// the journal mapped and read with pread.
struct TornCase {
    const char* name;
    bool shared;
    bool mapped;
};

void PrintTo(const TornCase& c, std::ostream* os) { *os << c.name; }

class KilledInTheMiddleOfARecord : public TableTest, public ::testing::WithParamInterface<TornCase> {
protected:
    ~KilledInTheMiddleOfARecord() override { setMappedHeaders(true); }

    // Ten fields of 250 characters: record 2 lies at 2,854–5,354, across
    // the page edge at 4,096.
    static constexpr int kFields = 10;
    static constexpr std::uint64_t kRecord2 = 32 + 32 * kFields + 1 + 2501;
    static constexpr std::size_t kLength = 2501;

    static std::string fieldName(int i) { return "F" + std::to_string(i); }
    static std::string textOf(const std::string& word, int i) { return word + std::string(200, char('a' + i)); }
    static std::string rawOf(const std::string& word) {
        std::string raw = " ";
        for (int i = 0; i < kFields; ++i) {
            std::string f = textOf(word, i);
            f.resize(250, ' ');
            raw += f;
        }
        return raw;
    }
    static void put(Table& t, const std::string& word) {
        for (int i = 0; i < kFields; ++i)
            t.put(fieldName(i), Value::text(textOf(word, i)));
    }
    // Whether record 2 reads as one of the two images, all of its fields.
    static std::string wordOf(Table& t) {
        t.setOrder(0);
        t.goTo(2);
        std::string word;
        for (int i = 0; i < kFields; ++i) {
            const std::string text = t.get(fieldName(i)).trimmed();
            const std::string w = text.substr(0, 3);
            if (text != textOf(w, i) || (!word.empty() && w != word))
                return "torn";
            word = w;
        }
        return word;
    }
    static std::string onDisk(const std::string& path) {
        std::string raw(kLength, '\0');
        const int fd = ::open(path.c_str(), O_RDONLY);
        const ssize_t got = ::pread(fd, raw.data(), raw.size(), kRecord2);
        ::close(fd);
        return got == static_cast<ssize_t>(kLength) ? raw : std::string();
    }

    static inline std::string tornPath;
    // What the kernel leaves of a write it stops at the page edge.
    static void tearAtPageEdge(const std::string& path, std::uint64_t offset, std::size_t length) {
        if (path != tornPath || offset != kRecord2 || length != kLength)
            return;
        const std::string image = rawOf("new");
        const int fd = ::open(path.c_str(), O_WRONLY);
        (void)!::pwrite(fd, image.data(), 4096 - kRecord2, static_cast<off_t>(kRecord2));
        ::close(fd);
        raise(SIGKILL);
    }

    static std::vector<FieldDef> wideFields() {
        std::vector<FieldDef> fields;
        for (int i = 0; i < kFields; ++i)
            fields.push_back({fieldName(i), 'C', 250});
        return fields;
    }
    // WIDE.DBF with three records of "old".
    std::string createOld() {
        const std::string path = dir.file("WIDE.DBF");
        Table::create(path, wideFields());
        Table t(path, {false});
        for (int r = 0; r < 3; ++r) {
            t.append();
            put(t, "old");
        }
        return path;
    }
    // A writer that writes "new" into record 2 and is killed at the page edge.
    void killWriterOfRecord2(const std::string& path, bool shared) {
        tornPath = path;
        const pid_t writer = spawn([&] {
            Table t(path, {shared});
            t.goTo(2);
            if (!t.lockRecord())
                return false;
            put(t, "new");
            setWriteHook(&tearAtPageEdge);
            t.unlock();
            return true;
        });
        const xbasetest::Ended ended = waitEnded(writer, "the writer killed in the middle of record 2");
        ASSERT_TRUE(ended.killed()) << "the writer was not killed at its write of record 2";
    }
};

TEST_P(KilledInTheMiddleOfARecord, LeavesItWholeForReadersAndWriters) {
    const TornCase c = GetParam();
    setMappedHeaders(c.mapped);
    const std::string path = createOld();
    ASSERT_EQ(onDisk(path), rawOf("old"));
    std::unique_ptr<Table> reader;
    if (c.shared) {
        reader = std::make_unique<Table>(path);
        ASSERT_EQ(wordOf(*reader), "old");
    }
    killWriterOfRecord2(path, c.shared);
    if (HasFatalFailure())
        return;
    const std::string torn = onDisk(path);
    ASSERT_EQ(torn.substr(0, 4096 - kRecord2), rawOf("new").substr(0, 4096 - kRecord2));
    ASSERT_EQ(torn.substr(4096 - kRecord2), rawOf("old").substr(4096 - kRecord2)) << "the write was not torn";

    if (reader) {
        EXPECT_EQ(wordOf(*reader), "new") << "the reader that had the table open";
    }
    {
        Table viewer(path, {true, true});
        EXPECT_EQ(wordOf(viewer), "new") << "a read-only table opened afterwards";
    }
    {
        Table t(path, {c.shared});
        EXPECT_EQ(wordOf(t), "new") << "a writable table opened afterwards";
    }
    EXPECT_EQ(onDisk(path), rawOf("new")) << "the file is not mended";
    if (reader) {
        reader->goTo(2);
        ASSERT_TRUE(reader->lockRecord());
        put(*reader, "end");
        reader->unlock();
    }
    Table t(path, {c.shared});
    EXPECT_EQ(wordOf(t), c.shared ? "end" : "new");
}

// The table created anew over the file of the killed writer: the journal's
// image of the earlier record 2 is never laid over the new table's record 2.
TEST_P(KilledInTheMiddleOfARecord, LeavesNothingForATableCreatedAnewInItsPlace) {
    const TornCase c = GetParam();
    setMappedHeaders(c.mapped);
    const std::string path = createOld();
    killWriterOfRecord2(path, c.shared);
    if (HasFatalFailure())
        return;

    Table::create(path, wideFields());
    const auto created = std::filesystem::file_size(path);
    {
        Table t(path, {c.shared});
        EXPECT_EQ(t.recCount(), 0u);
    }
    EXPECT_EQ(std::filesystem::file_size(path), created) << "an image of the earlier table was written into the new one";
    {
        Table t(path, {c.shared});
        for (int r = 0; r < 3; ++r) {
            t.append();
            put(t, "fre");
        }
    }
    EXPECT_EQ(onDisk(path), rawOf("fre"));
    Table t(path, {c.shared});
    EXPECT_EQ(wordOf(t), "fre");
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledInTheMiddleOfARecord,
                         ::testing::Values(TornCase{"SharedMapped", true, true}, TornCase{"SharedRead", true, false},
                                           TornCase{"ExclusiveMapped", false, true},
                                           TornCase{"ExclusiveRead", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableTest, AnIndexWriteThatFailsIsReportedAndTheRecordStaysOnceInEachOrder) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"P_NAME", 'C', 200}, {"NR", 'N', 8}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "P_NAME");
        for (int i = 0; i < 8; ++i) {
            t.append();
            t.put("P_NAME", Value::text(std::string(190, static_cast<char>('A' + i))));
            t.put("NR", Value::number(i));
        }
        t.reindex(); // leaves built full
    }
    const std::uintmax_t cdxSize = std::filesystem::file_size(dir.file("T.CDX"));
    ASSERT_GT(cdxSize, std::filesystem::file_size(path));
    const pid_t child = spawn([&]() {
        Table t(path);
        t.goTo(8);
        if (!t.lockRecord())
            return false;
        const std::string name = std::string(1, 'A') + std::string(189, 'Z'); // into the first, full leaf
        t.put("P_NAME", Value::text(name));
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit saved = limit;
        limit.rlim_cur = cdxSize;
        setrlimit(RLIMIT_FSIZE, &limit);
        bool reported = false;
        try {
            t.unlock();
        } catch (const Error& e) {
            reported = true;
        }
        setrlimit(RLIMIT_FSIZE, &saved); // space freed
        t.unlock();                      // the program tries again
        t.goTo(8);
        try {
            t.verifyIndexes();
        } catch (const Error& e) {
            std::fprintf(stderr, "after trying again: %s\n", e.what());
            return false;
        }
        return reported && t.get("P_NAME").trimmed() == name && !t.isLocked(8);
    });
    EXPECT_TRUE(childSucceeds(child, "the writer"));
    expectOpensWhole(path, 1);
}

// An append that cannot write its record (the disk full: here the file
// size limit) appends nothing and reports it, and leaves no lock behind
// that keeps other users from appending (they take the same number).
TEST_F(TableTest, AFailedAppendLeavesNoLockThatBlocksOtherAppends) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 100}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "NAME");
        t.append();
        t.put("NAME", Value::text("one"));
    }
    const Deadline bound;
    Handoff failed("the writer's failed append"), done("the test letting the writer end");
    const pid_t writer = spawn([&]() {
        Table t(path);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = std::filesystem::file_size(path);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        bool reported = false;
        try {
            t.append();
        } catch (const Error&) {
            reported = true;
        }
        const bool nothingAppended = t.recCount() == 1;
        failed.send();
        done.wait();
        return reported && nothingAppended;
    });
    failed.wait(bound.left());
    const pid_t other = spawn([&]() {
        Table t(path);
        try {
            t.append();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the other append: %s\n", e.what());
            return false;
        }
        t.put("NAME", Value::text("two"));
        t.unlock();
        return t.recNo() == 2;
    });
    EXPECT_TRUE(childSucceeds(other, "the other process appending", bound.left()))
        << "the failed append left its record lock";
    done.send();
    EXPECT_TRUE(childSucceeds(writer, "the writer", bound.left()));
    Table t(path);
    EXPECT_EQ(t.recCount(), 2u);
    t.verifyIndexes();
}

// --- An append stopped at each of its writes ---------------------------------

// One line from `fd` (a process the test started), or "" when none came
// within the bound.
std::string lineFrom(int fd, const Deadline& bound) {
    std::string line;
    for (char c = 0; c != '\n';) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, bound.left()) <= 0 || read(fd, &c, 1) != 1)
            return {};
        if (c != '\n')
            line += c;
    }
    return line;
}

// python3-dbfread, started once and asked again for each look: it reads a
// table as other programs do, record after record up to the end-of-file
// byte, whatever the header counts. Answers "<header count>|<names of the
// records read>", or "error ...".
class Dbfread {
public:
    Dbfread() {
        int ends[2]; // a socket, not pipes: a python that ended is no SIGPIPE (MSG_NOSIGNAL)
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(ends[1], 0);
            dup2(ends[1], 1);
            execl("/usr/bin/python3", "python3", "-u", "-c", kScript, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        m_socket = ends[0];
        m_ready = ask("") == "ready";
    }
    ~Dbfread() {
        close(m_socket);
        if (m_pid > 0) {
            int status = 0;
            testsupport::waitChild(m_pid, testsupport::kWaitMs, status);
        }
    }
    bool ready() const { return m_ready; }
    std::string look(const std::string& path) {
        std::string answer = ask(path);
        if (answer.empty())
            ADD_FAILURE() << "dbfread gave no answer for " << path;
        return answer;
    }

private:
    // The answer to `path` ("": is it ready?), "" when none came.
    std::string ask(const std::string& path) {
        const std::string line = path + "\n";
        if (m_pid <= 0 || send(m_socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return {};
        return lineFrom(m_socket, Deadline(testsupport::kWaitMs));
    }

    static constexpr const char* kScript = R"(
import sys
from dbfread import DBF
for line in sys.stdin:
    path = line.rstrip('\n')
    if not path:
        print('ready')
        continue
    try:
        t = DBF(path, encoding='cp1252')
        print(str(t.header.numrecords) + '|' + ','.join(r['NAME'].strip() for r in t))
    except Exception as e:
        print('error ' + repr(e).replace('\n', ' '))
)";
    pid_t m_pid = -1;
    int m_socket = -1;
    bool m_ready = false;
};

// Stops the process at its n-th write to any file: tells the test of each
// write before it (a line "W <file> <offset> <length>"), and at the n-th
// says "P", waits until the test lets it go on, and then is killed there
// or has that write fail.
struct StopAtWrite {
    static inline int countdown = 0;
    static inline bool fail = false;
    static inline int tell = -1;
    static inline Handoff* go = nullptr;
    static void hook(const std::string& path, std::uint64_t offset, std::size_t length) {
        if (countdown <= 0)
            return;
        const std::string line = "W " + path.substr(path.find_last_of('/') + 1) + " " + std::to_string(offset) +
                                 " " + std::to_string(length) + "\n";
        (void)!write(tell, line.data(), line.size());
        if (--countdown > 0)
            return;
        (void)!write(tell, "P\n", 2);
        go->wait();
        if (!fail)
            raise(SIGKILL);
        throw Error(path + ": write failed (as a full disk makes it)");
    }
};

std::string namesOf(std::uint32_t count) {
    std::string names;
    for (std::uint32_t r = 1; r <= count; ++r)
        names += (r > 1 ? "," : "") + (r <= 6 ? "name" + std::to_string(r) : std::string());
    return names;
}

class AppendStopped : public TableTest, public ::testing::WithParamInterface<std::tuple<std::string, bool>> {};

// An append (blank record) stopped at each of its writes in turn: the
// table header locked, the indexes marked, the record written, its keys,
// the count and the deletion flag that makes it a record. Killed there, or
// the write failing (a full disk): while it is stopped, a reader that has
// the table open and dbfread see the six records, never the blank one; and
// afterwards the table is as before, for dbfread (its records and the
// header's count), in the file (the end-of-file byte after the sixth
// record) and for the engine (the count, the orders verified), and no lock
// is left: another user's append takes number 7. Only a writer killed after
// the flag has appended its record. The survivor keeps the table open.
TEST_P(AppendStopped, LeavesTheTableAsBeforeForEveryReader) {
    const auto& [driver, fail] = GetParam();
    Dbfread dbfread;
    if (!dbfread.ready())
        GTEST_SKIP() << "python3-dbfread is not installed";
    const Deadline bound;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("stopped at write " + std::to_string(n));
        xbasetest::TempDir folder;
        const std::string path = folder.file("T.DBF");
        makeTable(path, driver);
        const std::string before = xbasetest::readAll(path);
        const std::size_t headerLength = static_cast<unsigned char>(before[8]) | static_cast<unsigned char>(before[9]) << 8;
        const std::size_t recordLength = static_cast<unsigned char>(before[10]) | static_cast<unsigned char>(before[11]) << 8;
        const std::string flagWrite = "W T.DBF " + std::to_string(headerLength + 6 * recordLength) + " 1";
        auto survivor = openTable(path, driver);
        survivor->setOrder(0);
        survivor->goTop();

        int told[2];
        ASSERT_EQ(pipe(told), 0);
        Handoff go("the test letting the writer go on"), end("the test letting the writer end");
        const pid_t writer = spawn([&]() {
            close(told[0]);
            auto t = openTable(path, driver);
            StopAtWrite::countdown = n;
            StopAtWrite::fail = fail;
            StopAtWrite::tell = told[1];
            StopAtWrite::go = &go;
            setWriteHook(&StopAtWrite::hook);
            std::string outcome;
            try {
                t->append();
                outcome = "D\n";
            } catch (const Error& e) {
                setWriteHook(nullptr);
                // The writer that failed reads the table back itself.
                t->verifyIndexes();
                outcome = "F " + std::to_string(t->recCount()) + " " + std::to_string(t->isLocked(7)) + "\n";
            }
            setWriteHook(nullptr);
            (void)!write(told[1], outcome.data(), outcome.size());
            end.wait();
            return true;
        });
        close(told[1]);
        bool flagged = false; // the flag was written: the append is done
        std::string line, last;
        while ((line = lineFrom(told[0], bound)).rfind("W ", 0) == 0) {
            flagged = flagged || last == flagWrite;
            last = line;
        }
        const bool stopped = line == "P"; // before its last write
        flagged = flagged || (!stopped && last == flagWrite);
        ASSERT_TRUE(stopped || line == "D") << "the writer said \"" << line << "\"";
        if (stopped) {
            SCOPED_TRACE("while the writer is stopped");
            const std::uint32_t seen = flagged ? 7 : 6;
            EXPECT_EQ(survivor->recCount(), seen);
            std::uint32_t visited = 0;
            for (survivor->goTop(); !survivor->eof(); survivor->skip())
                ++visited;
            EXPECT_EQ(visited, seen);
            const std::string read = dbfread.look(path);
            EXPECT_EQ(read.substr(read.find('|') + 1), namesOf(seen)) << read;
            go.send();
            if (fail) {
                line = lineFrom(told[0], bound);
                EXPECT_EQ(line, "F 6 0") << "the failed writer's count and lock of record 7";
            }
        }
        close(told[0]);
        const bool appended = !stopped || (flagged && !fail);
        const std::uint32_t expected = appended ? 7 : 6;
        {
            SCOPED_TRACE(appended ? "appended" : "as before");
            const std::string read = dbfread.look(path);
            EXPECT_EQ(read.substr(read.find('|') + 1), namesOf(expected)) << read;
            const std::string bytes = xbasetest::readAll(path);
            ASSERT_GT(bytes.size(), headerLength + expected * recordLength);
            EXPECT_EQ(bytes[headerLength + expected * recordLength], '\x1A') << "the end-of-file byte";
            EXPECT_EQ(survivor->recCount(), expected) << "the survivor";
            survivor->verifyIndexes();
            {
                auto fresh = openTable(path, driver);
                EXPECT_EQ(fresh->recCount(), expected) << "a table opened afterwards";
                fresh->verifyIndexes();
            }
            EXPECT_EQ(dbfread.look(path), std::to_string(expected) + "|" + namesOf(expected)) << "the header's count";
        }
        {
            SCOPED_TRACE("another user appends");
            survivor->append();
            EXPECT_EQ(survivor->recNo(), expected + 1);
            survivor->put("NAME", Value::text("next"));
            survivor->put("NR", Value::number(8));
            survivor->put("NOTE", Value::memo(noteOf("next")));
            survivor->unlock();
            const std::string names = namesOf(expected) + ",next";
            EXPECT_EQ(dbfread.look(path), std::to_string(expected + 1) + "|" + names);
            expectWhole(*survivor, "after the next append");
        }
        end.send();
        const xbasetest::Ended ended = waitEnded(writer, "the writer", bound.left());
        EXPECT_TRUE(stopped && !fail ? ended.killed() : ended.ok());
        if (!stopped)
            break;
        ASSERT_LT(n, 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AppendStopped,
                         ::testing::Combine(::testing::Values("DBFCDX", "DBFNTX"), ::testing::Bool()),
                         [](const auto& info) {
                             return std::get<0>(info.param) + (std::get<1>(info.param) ? "_Failed" : "_Killed");
                         });

} // namespace
