// Several processes on one table: locks, shared index upkeep, visibility of
// committed writes, exclusive opens.
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"

#include "platform/xbase/sharedfile.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xbase;
using xbasetest::TableTest;

namespace {

using testsupport::childSucceeds;
using testsupport::Handoff;
using xbasetest::Deadline;
using xbasetest::spawn;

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
    const Deadline bound; // they run side by side: one bound for them all
    for (pid_t pid : children)
        EXPECT_TRUE(childSucceeds(pid, "an incrementing process", bound.left()));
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
    const Deadline bound;
    for (pid_t pid : children)
        EXPECT_TRUE(childSucceeds(pid, "an appending process", bound.left()));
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
    ASSERT_TRUE(childSucceeds(child, "the writing process"));
    EXPECT_EQ(reader.recCount(), 2u);
    EXPECT_TRUE(reader.seek(Value::text("neu")));
    EXPECT_TRUE(reader.seek(Value::text("zwei")));
    EXPECT_FALSE(reader.seek(Value::text("alt")));
    reader.goTo(1);
    EXPECT_EQ(reader.get("NAME").trimmed(), "neu");
}

// A reader walking the table in record order reads blocks ahead; a record
// changed meanwhile shows as soon as the reader goes to it (goTo, skip(0),
// a lock, a new pass), while the pass under way may still hand out the
// version it read.
TEST_F(TableTest, ReaderWalkingTheTableSeesARecordChangedAheadOfItWhenItGoesThere) {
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
    const Deadline bound;
    auto change = [&](int to) {
        return childSucceeds(spawn([&]() {
            Table t(path);
            t.goTo(20);
            if (!t.lockRecord())
                return false;
            t.put("NR", Value::number(to));
            t.unlock();
            return true;
        }), "the process changing record 20 to " + std::to_string(to), bound.left());
    };
    ASSERT_TRUE(change(2000));
    reader.skip(10);
    ASSERT_EQ(reader.recNo(), 20u);
    reader.skip(0);
    EXPECT_EQ(reader.get("NR").asNumber(), 2000);
    ASSERT_TRUE(change(3000));
    reader.goTo(20);
    EXPECT_EQ(reader.get("NR").asNumber(), 3000);
    for (reader.goTop(); reader.recNo() < 19; reader.skip()) {
    }
    ASSERT_TRUE(change(4000));
    ASSERT_TRUE(reader.lockRecord(20));
    reader.skip();
    EXPECT_EQ(reader.get("NR").asNumber(), 4000) << "a record locked after it was read ahead is read again";
    reader.unlock();
    ASSERT_TRUE(change(5000));
    for (reader.goTop(); !reader.eof() && reader.recNo() < 20; reader.skip()) {
    }
    EXPECT_EQ(reader.get("NR").asNumber(), 5000) << "a new pass reads afresh";
}

TEST_F(TableTest, ExclusiveOpenFailsWhileAnotherProcessHasTheTableOpen) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    const Deadline bound;
    for (const bool childExclusive : {false, true}) {
        Handoff opened("the child opening the table"), release("the test letting the child go");
        const pid_t child = spawn([&]() {
            Table t(path, {!childExclusive});
            opened.send();
            release.wait();
            return true;
        });
        opened.wait(bound.left());
        EXPECT_THROW(Table(path, {false}), Error) << "child exclusive: " << childExclusive;
        if (childExclusive)
            EXPECT_THROW(Table(path, {true}), Error);
        else
            EXPECT_NO_THROW(Table(path, {true}));
        release.send();
        EXPECT_TRUE(childSucceeds(child, "the child with the table open", bound.left()));
        EXPECT_NO_THROW(Table(path, {false})); // free again once the child is gone
    }
}

TEST_F(TableTest, ATableHoldIsRefusedWhileTheTableIsOpenAndKeepsOthersOut) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    const Deadline bound;
    Handoff opened("the child opening the table"), release("the test letting the child go");
    const pid_t child = spawn([&]() {
        Table t(path);
        opened.send();
        release.wait();
        return true;
    });
    opened.wait(bound.left());
    EXPECT_FALSE(TableHold(path).held()) << "open shared in another process";
    release.send();
    EXPECT_TRUE(childSucceeds(child, "the child with the table open", bound.left()));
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
    EXPECT_TRUE(childSucceeds(other, "another process opening the held table", bound.left()));
    EXPECT_FALSE(TableHold(dir.file("FEHLT.DBF")).held());
}

TEST_F(TableTest, AChildProcessTakesItsOwnLocksOnTablesItsParentHasOpen) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    Table parent(path); // open before the fork
    const Deadline bound;
    Handoff opened("the child opening the table"), release("the test letting the child go");
    const pid_t child = spawn([&]() {
        Table t(path, {true});
        opened.send();
        release.wait();
        return true;
    });
    opened.wait(bound.left());
    parent.close();
    EXPECT_THROW(Table(path, {false}), Error); // the child's shared open still counts
    release.send();
    EXPECT_TRUE(childSucceeds(child, "the child with the table open", bound.left()));
    EXPECT_NO_THROW(Table(path, {false}));
}

// A child process that goes on with a Table object its parent opened
// before the fork shares the parent's open file, and with it the parent's
// locks: it takes and lets go of locks of its own (its file opened anew),
// never the parent's.
TEST_F(TableTest, AChildUsingItsParentsTableLeavesTheParentsLocksAlone) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path, {false});
        t.append();
        t.append();
    }
    Table parent(path);
    ASSERT_TRUE(parent.lockRecord(1));
    const Deadline bound;
    const pid_t child = spawn([&]() {
        parent.lockRecord(2);
        parent.unlock();
        return true;
    });
    ASSERT_TRUE(childSucceeds(child, "the child unlocking its copy of the table", bound.left()));
    const pid_t other = spawn([&]() {
        Table o(path);
        return !o.lockRecord(1);
    });
    EXPECT_TRUE(childSucceeds(other, "another process trying record 1", bound.left()))
        << "the child let go of the parent's lock on record 1";
}

// Locks belong to the table's open file, not to the process: a descriptor
// of the table file opened and closed elsewhere in the process (a copy, a
// look at the header, QFile) leaves every lock as it was.
struct HeldLock {
    const char* name;
    // Takes the lock; what it returns keeps it.
    std::function<std::shared_ptr<void>(const std::string& path)> take;
    // In another process: true when it is kept out.
    std::function<bool(const std::string& path)> keptOut;
};

void PrintTo(const HeldLock& c, std::ostream* os) { *os << c.name; }

bool openRefused(const std::string& path) {
    try {
        Table t(path);
        return false;
    } catch (const Error&) {
        return true;
    }
}

bool record1Refused(const std::string& path) {
    Table t(path);
    return !t.lockRecord(1);
}

const HeldLock kHeldLocks[] = {
    {"RecordLock",
     [](const std::string& path) {
         auto t = std::make_shared<Table>(path);
         EXPECT_TRUE(t->lockRecord(1));
         return std::shared_ptr<void>(t);
     },
     record1Refused},
    {"FileLock",
     [](const std::string& path) {
         auto t = std::make_shared<Table>(path);
         EXPECT_TRUE(t->lockFile());
         return std::shared_ptr<void>(t);
     },
     record1Refused},
    {"ExclusiveOpen",
     [](const std::string& path) { return std::shared_ptr<void>(std::make_shared<Table>(path, OpenOptions{false})); },
     openRefused},
    {"TableHold",
     [](const std::string& path) {
         auto hold = std::make_shared<TableHold>(path);
         EXPECT_TRUE(hold->held());
         return std::shared_ptr<void>(hold);
     },
     openRefused},
};

class LockBesideAnotherDescriptor : public TableTest, public ::testing::WithParamInterface<HeldLock> {};

TEST_P(LockBesideAnotherDescriptor, SurvivesItsClose) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"INFO", 'M', 10}});
    {
        Table t(path, {false});
        t.append();
    }
    const std::shared_ptr<void> held = GetParam().take(path);
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    char header[32];
    ASSERT_EQ(::pread(fd, header, sizeof header, 0), static_cast<ssize_t>(sizeof header));
    ::close(fd);
    const pid_t other = spawn([&]() { return GetParam().keptOut(path); });
    EXPECT_TRUE(childSucceeds(other, "another process trying the lock")) << "another process got past the lock";
}

INSTANTIATE_TEST_SUITE_P(Locks, LockBesideAnotherDescriptor, ::testing::ValuesIn(kHeldLocks),
                         [](const auto& info) { return std::string(info.param.name); });

// Where the system has no open-file-description locks, closing any other
// descriptor of the table file would let go of a hold: a file replaced
// under a hold is written through the hold itself.
TEST_F(TableTest, AFileReplacedThroughItsHoldStaysHeldWithClassicLocks) {
    const std::string path = dir.file("T.DBF");
    const std::string source = dir.file("NEW.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    Table::create(source, {{"NAME", 'C', 10}, {"NR", 'N', 4}});
    {
        Table t(source, {false});
        t.append();
        t.put("NAME", Value::text("copied"));
    }
    setClassicLocks(true);
    {
        TableHold hold(path);
        setClassicLocks(false);
        ASSERT_TRUE(hold.held());
        hold.overwrite(source);
        const pid_t other = spawn([&]() { return openRefused(path); });
        EXPECT_TRUE(childSucceeds(other, "another process opening the table")) << "the hold was let go";
    }
    setClassicLocks(false);
    EXPECT_EQ(xbasetest::readAll(path), xbasetest::readAll(source));
    Table t(path);
    t.goTop();
    EXPECT_EQ(t.get("NAME").trimmed(), "copied");
}

// A change whose key cannot be built (an order whose key expression gives
// another type for some records) is refused at commit: reported once and
// dropped, the record as committed. The table goes on: unlock() lets go of
// the lock, moves and commits work.
TEST_F(TableTest, AChangeRefusedForItsKeyIsReportedOnceAndDropped) {
    const std::string path = dir.file("T.DBF");
    Table::create(path, {{"NAME", 'C', 10}, {"FLAG", 'L', 1}});
    {
        Table t(path, {false});
        t.createOrder("ODD", "IIF(FLAG, 1, NAME)");
        for (int i = 0; i < 3; ++i) {
            t.append();
            t.put("NAME", Value::text("n" + std::to_string(i)));
        }
    }
    Table t(path);
    t.goTo(2);
    ASSERT_TRUE(t.lockRecord());
    t.put("NAME", Value::text("changed"));
    t.put("FLAG", Value::logical(true));
    EXPECT_THROW(t.commit(), Error);
    EXPECT_NO_THROW(t.commit());
    EXPECT_EQ(t.get("NAME").trimmed(), "n1");
    EXPECT_FALSE(t.get("FLAG").asLogical());
    EXPECT_NO_THROW(t.unlock());
    const pid_t other = spawn([&]() {
        Table o(path);
        return o.lockRecord(2);
    });
    EXPECT_TRUE(childSucceeds(other, "another process locking record 2")) << "record 2 stays locked";
    EXPECT_NO_THROW(t.goTo(1));
    t.verifyIndexes();
    // Refused in unlock() itself: reported, and the lock let go all the same.
    t.goTo(3);
    ASSERT_TRUE(t.lockRecord());
    t.put("FLAG", Value::logical(true));
    EXPECT_THROW(t.unlock(), Error);
    EXPECT_FALSE(t.isLocked(3));
    EXPECT_FALSE(t.get("FLAG").asLogical());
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
    ASSERT_TRUE(childSucceeds(child, "the process dying with the table open"));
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
    const Deadline bound;
    Handoff locked("the child locking record 2"), release("the test letting the child go");
    const pid_t child = spawn([&]() {
        Table t(path);
        if (!t.lockRecord(2))
            return false;
        locked.send();
        release.wait();
        return true;
    });
    locked.wait(bound.left());
    Table t(path);
    EXPECT_FALSE(t.lockRecord(2));
    EXPECT_TRUE(t.lockRecord(1));
    EXPECT_FALSE(t.lockFile());
    release.send();
    EXPECT_TRUE(childSucceeds(child, "the child holding record 2", bound.left()));
    EXPECT_TRUE(t.lockRecord(2));
    EXPECT_TRUE(t.lockFile());
}

// A table another process holds with a file lock takes no new record: the
// blank record would stand there unlockable, for nobody to fill.
TEST_F(TableTest, AppendingWhileAnotherProcessHoldsTheFileLockAppendsNothing) {
    const std::string path = dir.file("P.DBF");
    Table::create(path, {{"NAME", 'C', 10}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "NAME");
        t.append();
    }
    const Deadline bound;
    Handoff locked("the child locking the file"), release("the test letting the child go");
    const pid_t child = spawn([&]() {
        Table t(path);
        if (!t.lockFile())
            return false;
        locked.send();
        release.wait();
        return true;
    });
    locked.wait(bound.left());
    {
        Table t(path);
        try {
            t.append();
            ADD_FAILURE() << "append went through beside another process's file lock";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), Error::Kind::Locked) << e.what();
        }
        EXPECT_EQ(t.recCount(), 1u);
        release.send();
        EXPECT_TRUE(childSucceeds(child, "the child holding the file lock", bound.left()));
        t.append(); // the index was not left for rebuilding
        t.put("NAME", Value::text("NEU"));
        t.unlock();
        EXPECT_EQ(t.recCount(), 2u);
        t.verifyIndexes();
    }
}

// --- Writes start from what is committed ---------------------------------

// A new table with these orders (name, key), filled by `fill` while it is
// open exclusively.
void makeTable(const std::string& path, const std::vector<FieldDef>& fields,
               const std::vector<std::pair<std::string, std::string>>& orders,
               const std::function<void(Table&)>& fill = {}) {
    Table::create(path, fields);
    Table t(path, {false});
    for (const auto& [name, key] : orders)
        t.createOrder(name, key);
    if (fill)
        fill(t);
}

// A process that stops at its first write of a record of `path` until told
// to go on (the hook of the engine's writes, in that process only).
struct PauseAtRecordWrite {
    static inline std::string path;
    static inline std::uint64_t recordsFrom = 0;
    static inline Handoff* paused = nullptr;
    static inline Handoff* resume = nullptr;
    static void hook(const std::string& file, std::uint64_t offset, std::size_t) {
        if (file != path || offset < recordsFrom || !paused)
            return;
        setWriteHook(nullptr);
        paused->send();
        resume->wait();
    }
};

// The smallest lost update: a process has read the table and stands on
// record 1; while it writes record 3, another process adds 1 to record 2.
// It then locks record 2 by number, goes there and adds 1: both additions
// count, and the order on the counter holds each record once.
TEST_F(TableTest, LockingByNumberAndGoingThereStartsFromTheCommittedRecord) {
    const std::string path = dir.file("C.DBF");
    makeTable(path, {{"NUM", 'N', 5}, {"NAME", 'C', 10}}, {{"NUM", "NUM"}}, [](Table& t) {
        for (const char* name : {"a", "b", "c"}) {
            t.append();
            t.put("NUM", Value::number(0));
            t.put("NAME", Value::text(name));
        }
    });
    auto addOneToRecord2 = [&](Table& t) {
        t.goTo(1);
        if (!t.lockRecord(2))
            return false;
        t.goTo(2);
        t.put("NUM", Value::number(t.get("NUM").asNumber() + 1));
        t.unlock();
        return true;
    };
    const Deadline bound;
    Handoff paused("the process writing record 3 to stop in the middle"), resume("the test letting it go on");
    const pid_t a = spawn([&]() {
        Table t(path);
        t.goTop();
        PauseAtRecordWrite::path = path;
        PauseAtRecordWrite::recordsFrom = 32 + 2 * 32 + 1;
        PauseAtRecordWrite::paused = &paused;
        PauseAtRecordWrite::resume = &resume;
        setWriteHook(&PauseAtRecordWrite::hook);
        if (!t.lockRecord(3))
            return false;
        t.goTo(3);
        t.put("NAME", Value::text("changed"));
        t.unlock(); // stops in the middle, while the other process adds 1
        return addOneToRecord2(t);
    });
    paused.wait(bound.left());
    EXPECT_TRUE(childSucceeds(spawn([&]() {
        Table t(path);
        return addOneToRecord2(t);
    }), "another process adding 1 to record 2", bound.left()));
    resume.send();
    ASSERT_TRUE(childSucceeds(a, "the process that wrote record 3 adding 1 to record 2", bound.left()));
    Table t(path);
    t.goTo(2);
    EXPECT_EQ(t.get("NUM").asNumber(), 2);
    std::vector<std::uint32_t> visited;
    for (t.goTop(); !t.eof(); t.skip())
        visited.push_back(t.recNo());
    EXPECT_EQ(visited, (std::vector<std::uint32_t>{1, 3, 2}));
    t.verifyIndexes();
}

// Another program writes records without telling us in any header field.
// A goTo, a seek and a lock show its record, and our write keeps its change.
TEST_F(TableTest, ARecordAnotherProgramChangedIsSeenAtGoToSeekAndLock) {
    const std::string path = dir.file("P.DBF");
    makeTable(path, {{"NAME", 'C', 10}, {"NUM", 'N', 5}}, {{"NAME", "NAME"}}, [](Table& t) {
        for (int i = 1; i <= 20; ++i) {
            t.append();
            t.put("NAME", Value::text("orig" + std::to_string(i)));
            t.put("NUM", Value::number(i));
        }
    });
    Table a(path);
    a.setOrder(0);
    for (a.goTop(); !a.eof(); a.skip())
        a.get("NAME");
    char header[32];
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_EQ(std::fread(header, 1, 32, f), 32u);
        std::fclose(f);
    }
    ASSERT_TRUE(childSucceeds(spawn([&]() {
        Table b(path);
        b.goTo(5);
        if (!b.lockRecord())
            return false;
        b.put("NAME", Value::text("CHANGED"));
        b.commit();
        b.unlock();
        return true;
    }), "another process changing record 5"));
    {
        // The other program keeps the header as it found it (the count did not change).
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, header + 12, 20, 12), 20);
        ::close(fd);
    }
    a.goTo(5);
    EXPECT_EQ(a.get("NAME").trimmed(), "CHANGED");
    a.setOrder("NAME");
    ASSERT_TRUE(a.seek(Value::text("CHANGED")));
    EXPECT_EQ(a.recNo(), 5u);
    EXPECT_EQ(a.get("NAME").trimmed(), "CHANGED");
    a.setOrder(0);
    a.goTo(1);
    ASSERT_TRUE(a.lockRecord(5));
    a.goTo(5);
    a.put("NUM", Value::number(99));
    a.commit();
    a.unlock();
    Table c(path);
    c.goTo(5);
    EXPECT_EQ(c.get("NAME").trimmed(), "CHANGED");
    EXPECT_EQ(c.get("NUM").asNumber(), 99);
    EXPECT_FALSE(c.seek(Value::text("orig5"), SeekMode::Exact));
    c.verifyIndexes();
}

// A reader holding a record reads the memo of that version, not the text a
// writer stored after it.
TEST_F(TableTest, AReaderReadsTheMemoOfTheVersionItHolds) {
    const std::string path = dir.file("M.DBF");
    const std::string filler(40, 'x');
    makeTable(path, {{"VER", 'N', 5}, {"NOTE", 'M', 10}}, {}, [&](Table& t) {
        t.append();
        t.put("VER", Value::number(1));
        t.put("NOTE", Value::memo("version 1 " + filler));
    });
    Table reader(path);
    reader.goTop();
    ASSERT_EQ(reader.get("VER").asNumber(), 1);
    ASSERT_TRUE(childSucceeds(spawn([&]() {
        Table t(path);
        t.goTop();
        if (!t.lockRecord())
            return false;
        t.put("VER", Value::number(2));
        t.put("NOTE", Value::memo("version 2 " + filler)); // fits the blocks of version 1
        t.unlock();
        return true;
    }), "another process writing version 2"));
    EXPECT_EQ(reader.get("NOTE").asText(), "version 1 " + filler);
    reader.goTop();
    EXPECT_EQ(reader.get("VER").asNumber(), 2);
    EXPECT_EQ(reader.get("NOTE").asText(), "version 2 " + filler);
}

// Counters incremented under a lock by several processes, each round
// locking in one of the ways a program does: on the record after a seek,
// by number while standing elsewhere and then going there, by a file lock
// and then going there, after going there. The counter is a key of an
// order, so a write that started from an old copy also leaves the order
// wrong.
TEST_F(TableTest, LockedIncrementsLoseNothingWhicheverWayTheRecordIsLocked) {
    const std::string path = dir.file("COUNTERS.DBF");
    constexpr int kCounters = 8;
    makeTable(path, {{"NR", 'N', 3}, {"COUNT", 'N', 10}}, {{"NR", "NR"}, {"COUNT", "COUNT"}}, [](Table& t) {
        for (int i = 1; i <= kCounters; ++i) {
            t.append();
            t.put("NR", Value::number(i));
            t.put("COUNT", Value::number(0));
        }
    });
    const int processes = 6;
    const int rounds = xbasetest::longRuns() ? 5000 : 800;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        children.push_back(spawn([&, p]() {
            Table t(path);
            std::mt19937 rng(1000 + p);
            for (int i = 0; i < rounds; ++i) {
                const std::uint32_t r = 1 + rng() % kCounters;
                const int way = (i + p) % 4;
                for (;;) {
                    bool locked = false;
                    switch (way) {
                    case 0: // seek, then lock the record found
                        t.setOrder("NR");
                        if (!t.seek(Value::number(r)) || t.recNo() != r)
                            return false;
                        locked = t.lockRecord();
                        break;
                    case 1: // by number while on another record, then go there
                        t.setOrder(0);
                        t.goTo(r % kCounters + 1);
                        locked = t.lockRecord(r);
                        if (locked)
                            t.goTo(r);
                        break;
                    case 2: // the file, then go there
                        locked = t.lockFile();
                        if (locked)
                            t.goTo(r);
                        break;
                    default: // go there, then lock it
                        t.goTo(r);
                        locked = t.lockRecord();
                        break;
                    }
                    if (locked)
                        break;
                    usleep(50);
                }
                t.put("COUNT", Value::number(t.get("COUNT").asNumber() + 1));
                t.unlock();
            }
            return true;
        }));
    }
    const Deadline bound(xbasetest::runWaitMs()); // they run side by side: one bound for them all
    for (pid_t pid : children)
        EXPECT_TRUE(childSucceeds(pid, "an incrementing process", bound.left()));
    Table t(path);
    t.setOrder(0);
    double total = 0;
    for (t.goTop(); !t.eof(); t.skip())
        total += t.get("COUNT").asNumber();
    EXPECT_EQ(total, processes * rounds);
    t.setOrder("COUNT");
    std::multiset<std::uint32_t> inOrder;
    for (t.goTop(); !t.eof(); t.skip())
        inOrder.insert(t.recNo());
    EXPECT_EQ(inOrder.size(), static_cast<std::size_t>(kCounters));
    EXPECT_EQ(std::set<std::uint32_t>(inOrder.begin(), inOrder.end()).size(), static_cast<std::size_t>(kCounters));
    t.verifyIndexes();
}

std::uint32_t checksum(std::string_view s) {
    std::uint32_t h = 2166136261u;
    for (char c : s)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h % 1000000000u;
}

// Readers scan, seek and go to records while writers rewrite them: every
// record read is whole (its checksum matches its text) and its memo is the
// memo of that very version.
TEST_F(TableTest, ReadersBesideWritersSeeWholeRecordsWithTheirOwnMemos) {
    const std::string path = dir.file("R.DBF");
    const std::string stop = dir.file("STOP");
    constexpr int kRecords = 12;
    auto fill = [](Table& t, int id, int ver, std::mt19937& rng) {
        std::string text(200, ' ');
        for (char& c : text)
            c = static_cast<char>('a' + rng() % 26);
        t.put("ID", Value::number(id));
        t.put("VER", Value::number(ver));
        t.put("TEXT", Value::text(text));
        t.put("SUM", Value::number(checksum(text)));
        const std::string note = std::to_string(id) + "/" + std::to_string(ver) + ":" + text.substr(0, 20 + rng() % 150);
        t.put("NOTE", Value::memo(note));
    };
    makeTable(path, {{"ID", 'N', 4}, {"VER", 'N', 8}, {"TEXT", 'C', 200}, {"SUM", 'N', 10}, {"NOTE", 'M', 10}},
              {{"ID", "ID"}}, [&](Table& t) {
                  std::mt19937 rng(1);
                  for (int i = 1; i <= kRecords; ++i) {
                      t.append();
                      fill(t, i, 0, rng);
                  }
              });
    const int writes = xbasetest::longRuns() ? 20000 : 600;
    std::vector<pid_t> writers, readers;
    for (int w = 0; w < 2; ++w) {
        writers.push_back(spawn([&, w]() {
            Table t(path);
            std::mt19937 rng(100 + w);
            for (int i = 0; i < writes; ++i) {
                const std::uint32_t r = 1 + rng() % kRecords;
                t.goTo(r);
                while (!t.lockRecord())
                    usleep(20);
                fill(t, static_cast<int>(r), static_cast<int>(t.get("VER").asNumber()) + 1, rng);
                t.unlock();
            }
            return true;
        }));
    }
    for (int rd = 0; rd < 2; ++rd) {
        readers.push_back(spawn([&, rd]() {
            Table t(path);
            std::mt19937 rng(200 + rd);
            long bad = 0, reads = 0;
            auto check = [&]() {
                ++reads;
                const std::string text = t.get("TEXT").asText();
                const int id = static_cast<int>(t.get("ID").asNumber());
                const int ver = static_cast<int>(t.get("VER").asNumber());
                const std::string note = t.get("NOTE").asText();
                const std::string head = std::to_string(id) + "/" + std::to_string(ver) + ":";
                const bool whole = static_cast<std::uint32_t>(t.get("SUM").asNumber()) == checksum(text) &&
                                   id == static_cast<int>(t.recNo()) && note.compare(0, head.size(), head) == 0 &&
                                   text.compare(0, note.size() - head.size(), note, head.size()) == 0;
                if (!whole && ++bad <= 3)
                    std::fprintf(stderr, "reader %d: record %u version %d is not whole\n", rd, t.recNo(), ver);
            };
            for (int round = 0; !std::filesystem::exists(stop) || round < 3; ++round) {
                t.setOrder(0);
                for (t.goTop(); !t.eof(); t.skip())
                    check();
                t.setOrder("ID");
                for (int i = 0; i < kRecords; ++i) {
                    if (t.seek(Value::number(1 + rng() % kRecords)))
                        check();
                    t.goTo(1 + rng() % kRecords);
                    check();
                }
            }
            std::fprintf(stderr, "reader %d: %ld reads, %ld not whole\n", rd, reads, bad);
            return bad == 0;
        }));
    }
    const Deadline bound(xbasetest::runWaitMs());
    for (pid_t pid : writers)
        EXPECT_TRUE(childSucceeds(pid, "a writing process", bound.left()));
    std::FILE* f = std::fopen(stop.c_str(), "w");
    std::fclose(f);
    for (pid_t pid : readers)
        EXPECT_TRUE(childSucceeds(pid, "a reading process told to stop", bound.left()));
    Table t(path);
    t.verifyIndexes();
}

// One thread appends while two others walk an order, each with a Table of
// its own on the same file: all finish.
TEST_F(TableTest, AnAppendingAndAWalkingThreadDoNotDeadlock) {
    const std::string path = dir.file("T.DBF");
    makeTable(path, {{"NAME", 'C', 12}, {"NR", 'N', 6}}, {{"NAME", "UPPER(NAME)"}, {"NR", "NR"}});
    const int appends = xbasetest::longRuns() ? 20000 : 8000;
    const pid_t child = spawn([&]() {
        std::atomic<bool> done{false};
        std::atomic<bool> failed{false};
        auto walk = [&]() {
            try {
                Table t(path);
                t.setOrder("NR");
                for (long round = 0; !done; ++round) {
                    // From the newest key back: it may belong to a record
                    // appended after this table last read the count.
                    t.goBottom();
                    for (int i = 0; i < 20 && !t.bof(); ++i)
                        t.skip(-1);
                    if (round % 50 == 0)
                        for (t.goTop(); !t.eof(); t.skip()) {
                        }
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "walker: %s\n", e.what());
                failed = true;
            }
        };
        std::thread walkers[] = {std::thread(walk), std::thread(walk)};
        try {
            Table t(path);
            for (int i = 0; i < appends; ++i) {
                t.append();
                t.put("NAME", Value::text("n" + std::to_string(i)));
                t.put("NR", Value::number(i));
                t.unlock();
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "appender: %s\n", e.what());
            failed = true;
        }
        done = true;
        for (std::thread& walker : walkers)
            walker.join();
        return !failed;
    });
    EXPECT_TRUE(childSucceeds(child, "the appending and the walking threads", xbasetest::runWaitMs()));
    Table t(path);
    EXPECT_EQ(t.recCount(), static_cast<std::uint32_t>(appends));
    t.verifyIndexes();
}

} // namespace
