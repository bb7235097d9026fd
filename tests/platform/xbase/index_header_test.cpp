// An index's header (its change counter and update mark) is read and
// written through the mapping of the file's first page on a local file
// system, with read and write calls elsewhere. Processes of either kind on
// one table see each other's index changes at once.
#include "platform/xbase/sharedfile.h"
#include "platform/xbase/table.h"
#include "tests/platform/xbase/processes.h"
#include "tests/platform/xbase/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

using namespace xbase;

namespace {

using testsupport::childSucceeds;
using testsupport::Handoff;
using xbasetest::Deadline;
using xbasetest::spawn;

struct HeaderAccess {
    const char* name;
    bool parentMapped;
    bool childMapped;
};

void PrintTo(const HeaderAccess& access, std::ostream* out) {
    *out << access.name;
}

class IndexHeaders : public xbasetest::TableTest, public ::testing::WithParamInterface<HeaderAccess> {
protected:
    ~IndexHeaders() override { setMappedHeaders(true); }
};

// Locks record r, gives it `key` and commits.
bool changeKey(Table& t, std::uint32_t r, const std::string& key) {
    t.goTo(r);
    if (!t.lockRecord())
        return false;
    t.put("NAME", Value::text(key));
    t.unlock();
    return true;
}

bool foundAt(Table& t, const std::string& key, std::uint32_t r) {
    return t.seek(Value::text(key), SeekMode::Exact) && t.recNo() == r;
}

// The two processes take turns, each with the pages of the order in memory
// from its turn before: one changes a key, the other finds the record under
// the new key at once, then changes another one. A process that missed the
// other's change (its counter) would search the pages it holds and not find
// the key, or write its own change over the other's pages.
TEST_P(IndexHeaders, ChangesOfOneProcessAreFoundByTheOtherAtOnce) {
    const HeaderAccess access = GetParam();
    const std::string path = dir.file("H.DBF");
    constexpr int kRecords = 400; // several leaves, which the changes split
    constexpr int kTurns = 60;
    Table::create(path, {{"NAME", 'C', 20}});
    {
        Table t(path, {false});
        t.createOrder("NAME", "NAME");
        for (int i = 1; i <= kRecords; ++i) {
            t.append();
            t.put("NAME", Value::text("start" + std::to_string(i)));
        }
    }
    auto parentRecord = [](int turn) { return static_cast<std::uint32_t>(1 + (turn * 37) % kRecords); };
    auto childRecord = [](int turn) { return static_cast<std::uint32_t>(1 + (turn * 53 + 7) % kRecords); };
    const Deadline bound; // the turns and the child's end together
    Handoff toChild("the parent's change"), toParent("the child's change");
    const pid_t child = spawn([&]() {
        setMappedHeaders(access.childMapped);
        Table t(path);
        for (int turn = 0; turn < kTurns; ++turn) {
            if (!toChild.wait(bound.left()))
                return false;
            if (!foundAt(t, "P" + std::to_string(turn), parentRecord(turn))) {
                std::fprintf(stderr, "child: the parent's change of turn %d is not found\n", turn);
                return false;
            }
            if (!changeKey(t, childRecord(turn), "C" + std::to_string(turn)))
                return false;
            toParent.send();
        }
        return true;
    });
    setMappedHeaders(access.parentMapped);
    std::string failure;
    {
        Table t(path);
        for (int turn = 0; turn < kTurns && failure.empty(); ++turn) {
            const std::string at = " in turn " + std::to_string(turn);
            if (!changeKey(t, parentRecord(turn), "P" + std::to_string(turn)))
                failure = "the parent could not lock its record" + at;
            else if (toChild.send(), !toParent.wait(bound.left()))
                failure = "no word from the child" + at;
            else if (!foundAt(t, "C" + std::to_string(turn), childRecord(turn)))
                failure = "the child's change is not found" + at;
        }
    }
    if (!failure.empty())
        kill(child, SIGKILL);
    const ::testing::AssertionResult childOk = childSucceeds(child, "the child changing keys", bound.left());
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(childOk);
    Table t(path);
    t.verifyIndexes();
    EXPECT_TRUE(foundAt(t, "C" + std::to_string(kTurns - 1), childRecord(kTurns - 1)));
}

INSTANTIATE_TEST_SUITE_P(Access, IndexHeaders,
                         ::testing::Values(HeaderAccess{"BothMapped", true, true},
                                           HeaderAccess{"MappedBesideCalls", true, false},
                                           HeaderAccess{"CallsBesideMapped", false, true},
                                           HeaderAccess{"BothCalls", false, false}),
                         [](const ::testing::TestParamInfo<HeaderAccess>& info) { return info.param.name; });

} // namespace
