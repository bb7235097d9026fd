// Several processes on one table: locks, shared index upkeep, visibility of
// committed writes, exclusive opens.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/tempdir.h"
#include "tests/support/forked.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using xbasetest::TableTest;

namespace {

// Runs `body` in a child process; the child's exit code says whether it succeeded.
pid_t spawn(const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        bool ok = false;
        try {
            ok = body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child %d: %s\n", getpid(), e.what());
        }
        _exit(ok ? 0 : 1);
    }
    return pid;
}

::testing::AssertionResult waitOk(pid_t pid) { return testsupport::childSucceeds(pid, "child " + std::to_string(pid)); }

// A pipe to hand one byte from one process to the other.
struct Signal : testsupport::Handoff {
    Signal() : Handoff("the other process's signal") {}
};

TEST_F(TableTest, LockedCounterLosesNoUpdateAcrossProcesses) {
    const std::string path = dir.file("AUTOINC.DBF");
    Table::create(path, {{"COUNTER", 'N', 10, 0}, {"SEARCHKEY", 'C', 10}});
    {
        Table t(path, {false});
        t.createOrder("AUTOINC", "UPPER(SEARCHKEY)");
        t.append();
        t.put("SEARCHKEY", Value::text("P_NR"));
        t.put("COUNTER", Value::number(1000));
    }
    constexpr int kProcesses = 4;
    constexpr int kRounds = 150;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(spawn([&]() {
            Table t(path);
            for (int i = 0; i < kRounds; ++i) {
                if (!t.seek(Value::text("p_nr"), SeekMode::Prefix) && !t.seek(Value::text("P_NR")))
                    return false;
                while (!t.lockRecord())
                    usleep(100);
                const double next = t.get("COUNTER").asNumber() + 1; // read under the lock
                t.put("COUNTER", Value::number(next));
                t.unlock();
            }
            return true;
        }));
    }
    for (pid_t pid : children)
        EXPECT_TRUE(waitOk(pid));
    Table t(path);
    ASSERT_TRUE(t.seek(Value::text("P_NR")));
    EXPECT_EQ(t.get("COUNTER").asNumber(), 1000 + kProcesses * kRounds);
}

TEST_F(TableTest, AppendsFromSeveralProcessesKeepTableAndIndexWhole) {
    const std::string path = dir.file("LOG.DBF");
    Table::create(path, {{"WHO", 'N', 3}, {"SEQ", 'N', 5}, {"TEXT", 'C', 12}, {"NOTE", 'M', 10}});
    {
        Table t(path, {false});
        t.createOrder("TEXT", "UPPER(TEXT)");
        t.createOrder("WHOSEQ", "STR(WHO,3)+STR(SEQ,5)");
    }
    constexpr int kProcesses = 4;
    constexpr int kAppends = 200;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        children.push_back(spawn([&, p]() {
            Table t(path);
            for (int i = 0; i < kAppends; ++i) {
                t.append();
                t.put("WHO", Value::number(p));
                t.put("SEQ", Value::number(i));
                t.put("TEXT", Value::text("k" + std::to_string((i * 31 + p * 7) % 997)));
                t.put("NOTE", Value::memo("note " + std::to_string(p) + "/" + std::to_string(i)));
                t.unlock();
            }
            return true;
        }));
    }
    for (pid_t pid : children)
        EXPECT_TRUE(waitOk(pid));
    Table t(path);
    EXPECT_EQ(t.recCount(), static_cast<std::uint32_t>(kProcesses * kAppends));
    t.verifyIndexes();
    std::set<std::pair<int, int>> seen;
    t.setOrder("WHOSEQ");
    for (t.goTop(); !t.eof(); t.skip()) {
        const int who = static_cast<int>(t.get("WHO").asNumber());
        const int seq = static_cast<int>(t.get("SEQ").asNumber());
        EXPECT_EQ(t.get("NOTE").asText(), "note " + std::to_string(who) + "/" + std::to_string(seq));
        seen.insert({who, seq});
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kAppends));
    t.setOrder("TEXT");
    std::size_t count = 0;
    for (t.goTop(); !t.eof(); t.skip())
        ++count;
    EXPECT_EQ(count, seen.size());
}

TEST_F(TableTest, SharedReaderSeesWritesCommittedByAnotherProcess) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "NAME");
        t.append();
        t.put("NAME", Value::text("alt"));
    }
    Table reader(path);
    reader.goTop();
    EXPECT_EQ(reader.get("NAME").trimmed(), "alt");
    const pid_t child = spawn([&]() {
        Table t(path);
        t.goTop();
        if (!t.lockRecord())
            return false;
        t.put("NAME", Value::text("neu"));
        t.append();
        t.put("NAME", Value::text("zwei"));
        t.unlock();
        return true;
    });
    ASSERT_TRUE(waitOk(child));
    EXPECT_EQ(reader.recCount(), 2u);
    EXPECT_TRUE(reader.seek(Value::text("neu")));
    EXPECT_TRUE(reader.seek(Value::text("zwei")));
    EXPECT_FALSE(reader.seek(Value::text("alt")));
    reader.goTo(1);
    EXPECT_EQ(reader.get("NAME").trimmed(), "neu");
}

TEST_F(TableTest, ReaderWalkingTheTableSeesARecordChangedAheadOfIt) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NR", 'N', 5}});
    {
        Table t(path, {false});
        for (int i = 1; i <= 50; ++i) {
            t.append();
            t.put("NR", Value::number(i));
        }
    }
    Table reader(path);
    reader.goTop();
    reader.skip(9); // reading on in record order: the records ahead are read ahead
    ASSERT_EQ(reader.get("NR").asNumber(), 10);
    const pid_t child = spawn([&]() {
        Table t(path);
        t.goTo(20);
        if (!t.lockRecord())
            return false;
        t.put("NR", Value::number(2000));
        t.unlock();
        return true;
    });
    ASSERT_TRUE(waitOk(child));
    double seen = 0;
    for (int i = 0; i < 10; ++i) {
        reader.skip();
        seen = reader.get("NR").asNumber();
    }
    EXPECT_EQ(reader.recNo(), 20u);
    EXPECT_EQ(seen, 2000);
}

TEST_F(TableTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    for (const bool childExclusive : {false, true}) {
        Signal opened, release;
        const pid_t child = spawn([&]() {
            Table t(path, {!childExclusive});
            opened.send();
            release.wait();
            return true;
        });
        opened.wait();
        EXPECT_THROW(Table(path, {false}), Error) << "child exclusive: " << childExclusive;
        if (childExclusive)
            EXPECT_THROW(Table(path, {true}), Error);
        else
            EXPECT_NO_THROW(Table(path, {true}));
        release.send();
        EXPECT_TRUE(waitOk(child));
        EXPECT_NO_THROW(Table(path, {false})); // free again once the child is gone
    }
}

TEST_F(TableTest, ATableHoldIsRefusedWhileTheTableIsOpenAndKeepsOthersOut) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    Signal opened, release;
    const pid_t child = spawn([&]() {
        Table t(path);
        opened.send();
        release.wait();
        return true;
    });
    opened.wait();
    EXPECT_FALSE(TableHold(path).held()) << "open shared in another process";
    release.send();
    EXPECT_TRUE(waitOk(child));
    const TableHold hold(path);
    ASSERT_TRUE(hold.held());
    const pid_t other = spawn([&]() {
        try {
            Table t(path);
            return false;
        } catch (const Error&) {
            return true; // kept out while held
        }
    });
    EXPECT_TRUE(waitOk(other));
    EXPECT_FALSE(TableHold(dir.file("FEHLT.DBF")).held());
}

TEST_F(TableTest, AChildProcessTakesItsOwnLocksOnTablesItsParentHasOpen) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    Table parent(path); // open before the fork
    Signal opened, release;
    const pid_t child = spawn([&]() {
        Table t(path, {true});
        opened.send();
        release.wait();
        return true;
    });
    opened.wait();
    parent.close();
    EXPECT_THROW(Table(path, {false}), Error); // the child's shared open still counts
    release.send();
    EXPECT_TRUE(waitOk(child));
    EXPECT_NO_THROW(Table(path, {false}));
}

TEST_F(TableTest, AProcessDyingWhileWritingLeavesTheCommittedStateReadable) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 12}, {"NOTE", 'M', 10}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "UPPER(NAME)");
    }
    const pid_t child = fork();
    if (child == 0) {
        try {
            Table t(path, {false});
            for (int i = 0; i < 5000; ++i) {
                t.append();
                t.put("NAME", Value::text("n" + std::to_string(i)));
                if (i % 10 == 0)
                    t.put("NOTE", Value::memo("note " + std::to_string(i)));
                if (i == 1999)
                    t.commit();
            }
            t.goTo(3);
            t.put("NAME", Value::text("changed"));
            t.goTo(4); // written, its key pending in memory
            _exit(0);  // dies with the table open: no commit, no index flush
        } catch (...) {
            _exit(1);
        }
    }
    ASSERT_TRUE(waitOk(child));
    Table t(path);
    EXPECT_EQ(t.recCount(), 2000u);
    t.verifyIndexes();
    std::size_t keys = 0;
    for (t.goTop(); !t.eof(); t.skip())
        ++keys;
    EXPECT_EQ(keys, 2000u);
    EXPECT_TRUE(t.seek(Value::text("N1999"), SeekMode::Exact));
    EXPECT_FALSE(t.seek(Value::text("N2000"), SeekMode::Exact));
    EXPECT_TRUE(t.seek(Value::text("CHANGED"), SeekMode::Exact)); // the record was written, so is its key now
    EXPECT_EQ(t.recNo(), 3u);
    t.goTo(1991);
    EXPECT_EQ(t.get("NOTE").asText(), "note 1990");
}

TEST_F(TableTest, RecordAndFileLocksHoldBetweenProcesses) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path);
        t.append();
        t.append();
        t.unlock();
    }
    Signal locked, release;
    const pid_t child = spawn([&]() {
        Table t(path);
        if (!t.lockRecord(2))
            return false;
        locked.send();
        release.wait();
        return true;
    });
    locked.wait();
    Table t(path);
    EXPECT_FALSE(t.lockRecord(2));
    EXPECT_TRUE(t.lockRecord(1));
    EXPECT_FALSE(t.lockFile());
    release.send();
    EXPECT_TRUE(waitOk(child));
    EXPECT_TRUE(t.lockRecord(2));
    EXPECT_TRUE(t.lockFile());
}

} // namespace
