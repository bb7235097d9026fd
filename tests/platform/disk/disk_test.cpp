// Waiting for the disk once per operation, putting a file in place whole,
// and the temporary files of makers at work and of killed ones.
#include "platform/disk/disk.h"

#include "tests/support/forked.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A file that notes when it is synced into a shared journal.
struct Noted : disk::Syncable {
    Noted(std::string name, std::vector<std::string>& journal) : name(std::move(name)), journal(journal) {}
    void syncNow() override {
        journal.push_back(name);
        if (fails)
            throw disk::Error(name + ": cannot write to the disk", 5);
    }
    std::string name;
    std::vector<std::string>& journal;
    bool fails = false;
};

using Journal = std::vector<std::string>;

TEST(DiskOperation, OutsideAnOperationASyncIsMadeAtOnce) {
    Journal journal;
    auto file = std::make_shared<Noted>("table", journal);
    disk::sync(file);
    disk::sync(file);
    EXPECT_EQ(journal, (Journal{"table", "table"}));
    EXPECT_FALSE(disk::underOperation());
}

TEST(DiskOperation, InsideOneEachFileWaitsOnceAtTheEndInTheOrderFirstAskedFor) {
    Journal journal;
    auto counter = std::make_shared<Noted>("counter", journal);
    auto table = std::make_shared<Noted>("table", journal);
    {
        disk::Operation operation;
        for (int record = 0; record < 100; ++record) {
            disk::sync(counter);
            disk::sync(table);
        }
        {
            disk::Operation part; // a part of the planner's operation waits with it
            disk::sync(table);
            part.finish();
        }
        EXPECT_TRUE(journal.empty());
        operation.finish();
        EXPECT_EQ(journal, (Journal{"counter", "table"}));
    }
    EXPECT_EQ(journal.size(), 2u) << "an operation finished waits no more when it ends";
}

TEST(DiskOperation, OneLeftByAnExceptionStillWaits) {
    Journal journal;
    auto table = std::make_shared<Noted>("table", journal);
    try {
        disk::Operation operation;
        disk::sync(table);
        throw std::runtime_error("the import stopped");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(journal, Journal{"table"});
}

TEST(DiskOperation, AFailureIsThrownAfterEveryFileWasTried) {
    Journal journal;
    auto first = std::make_shared<Noted>("first", journal);
    auto second = std::make_shared<Noted>("second", journal);
    first->fails = true;
    disk::Operation operation;
    disk::sync(first);
    disk::sync(second);
    try {
        operation.finish();
        ADD_FAILURE() << "the failed sync was not reported";
    } catch (const disk::Error& e) {
        EXPECT_STREQ(e.what(), "first: cannot write to the disk");
    }
    EXPECT_EQ(journal, (Journal{"first", "second"}));
}

TEST(DiskOperation, WorkAtTheEndRunsAfterTheFilesAndItsOwnSyncsAreMadeBeforeTheEndReturns) {
    Journal journal;
    auto table = std::make_shared<Noted>("table", journal);
    auto counter = std::make_shared<Noted>("counter", journal);
    {
        disk::Operation operation;
        disk::sync(table);
        disk::atEnd([&] {
            journal.push_back("give back");
            disk::sync(counter);
        });
        operation.finish();
    }
    EXPECT_EQ(journal, (Journal{"table", "give back", "counter"}));
    disk::atEnd([&] { journal.push_back("at once"); });
    EXPECT_EQ(journal.back(), "at once") << "without an operation the work runs at once";
}

TEST(DiskOperation, AtOnceWaitsInsideAnOperation) {
    Journal journal;
    auto counter = std::make_shared<Noted>("counter", journal);
    auto table = std::make_shared<Noted>("table", journal);
    disk::Operation operation;
    disk::sync(table);
    {
        const disk::AtOnce now;
        disk::sync(counter);
    }
    EXPECT_EQ(journal, Journal{"counter"});
    EXPECT_TRUE(disk::underOperation());
    operation.finish();
    EXPECT_EQ(journal, (Journal{"counter", "table"}));
}

class DiskPlace : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("disk-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const std::string& name) const { return (folder / name).string(); }
    static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::filesystem::path folder;
};

TEST_F(DiskPlace, WhatTheOperationHeldBackGoesToTheDiskBeforeTheFileTakesItsName) {
    write(path("new.tmp"), "new");
    write(path("T.DBF"), "old");
    Journal journal;
    struct Memo : Noted {
        using Noted::Noted;
        void syncNow() override {
            Noted::syncNow();
            placedBefore = std::filesystem::exists(where);
        }
        std::string where;
        bool placedBefore = true;
    };
    auto memo = std::make_shared<Memo>("memo", journal);
    memo->where = path("new.tmp");
    disk::Operation operation;
    disk::sync(memo);
    const auto syncs = disk::syncCount();
    disk::place(path("new.tmp"), path("T.DBF"));
    EXPECT_EQ(journal, Journal{"memo"});
    EXPECT_TRUE(memo->placedBefore) << "the held back file was synced after the rename";
    EXPECT_EQ(read(path("T.DBF")), "new");
    EXPECT_FALSE(std::filesystem::exists(path("new.tmp")));
    EXPECT_EQ(disk::syncCount() - syncs, 2u) << "the file and its folder";
}

TEST_F(DiskPlace, AFileThatCannotBePlacedStaysWhereItWas) {
    write(path("new.tmp"), "new");
    EXPECT_THROW(disk::place(path("new.tmp"), path("missing/T.DBF")), disk::Error);
    EXPECT_EQ(read(path("new.tmp")), "new");
    EXPECT_THROW(disk::place(path("gone.tmp"), path("T.DBF")), disk::Error);
    EXPECT_FALSE(std::filesystem::exists(path("T.DBF")));
}

// --- temporary files of makers at work and of killed ones -------------------

// Makes a temporary file beside `target` with its folder and a file in it,
// as a table built beside its name has them.
std::string makeBuild(const std::string& target) {
    std::string name;
    const int fd = disk::makeTemporary(target, &name);
    if (fd < 0 || ::mkdir(disk::folderFor(name).c_str(), 0777) != 0)
        return {};
    std::ofstream(disk::folderFor(name) + "/T.DBF") << "half";
    return name;
}

// The names in `folder`, hidden ones included.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// What a child wrote to the pipe `fd` before it closed it, waited for at
// most the suite's bound.
std::string readFromChild(int fd, const char* what) {
    std::string got;
    char buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, testsupport::kWaitMs) <= 0) {
            ADD_FAILURE() << "gave up waiting for " << what << " after " << testsupport::kWaitMs << " ms";
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        got.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return got;
}

// What a killed maker left goes with its folder; what a maker at work (in
// another process, or this one) holds stays, and so does every name that
// only looks alike. A folder whose file is gone goes too.
TEST_F(DiskPlace, LeftoversOfKilledMakersGoThoseOfMakersAtWorkStay) {
    const std::string target = path("T.DBF");
    // A maker killed at work.
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const std::string name = makeBuild(target);
        (void)!::write(told[1], name.data(), name.size());
        ::kill(::getpid(), SIGKILL);
    }
    ::close(told[1]);
    const std::string left = readFromChild(told[0], "the name of the killed maker's file");
    ASSERT_FALSE(left.empty()) << "the killed maker made nothing";
    int status = 0;
    ASSERT_EQ(testsupport::waitChild(killed, testsupport::kWaitMs, status), killed);
    ASSERT_TRUE(WIFSIGNALED(status));
    // A maker at work in another process (another workstation): it ends
    // when its pipe closes, without removing what it made.
    int made[2], hold[2];
    ASSERT_EQ(::pipe(made), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t working = ::fork();
    ASSERT_GE(working, 0);
    if (working == 0) {
        ::close(hold[1]);
        ::close(made[0]);
        const std::string name = makeBuild(target);
        (void)!::write(made[1], name.data(), name.size());
        ::close(made[1]);
        char c;
        (void)!::read(hold[0], &c, 1);
        ::_exit(0);
    }
    ::close(made[1]);
    ::close(hold[0]);
    const std::string otherAtWork = readFromChild(made[0], "the name of the working maker's file");
    ASSERT_FALSE(otherAtWork.empty()) << "the maker at work made nothing";
    // One of this process at work, a folder without its file, and names
    // that only look alike.
    const std::string ownAtWork = makeBuild(target);
    ASSERT_FALSE(ownAtWork.empty());
    std::filesystem::create_directory(path(".T.DBF.0123456789abc.d"));
    for (const char* alike : {".T.DBF.jrn", ".T.DBF.lock", "T.DBF~", ".T.DBF.0123456789ab", ".X.DBF.0123456789abc"})
        write(path(alike), "");

    EXPECT_EQ(disk::removeLeftovers(target), 1);
    std::vector<std::string> expected{nameOf(otherAtWork), nameOf(disk::folderFor(otherAtWork)), nameOf(ownAtWork),
                                      nameOf(disk::folderFor(ownAtWork)), ".T.DBF.jrn", ".T.DBF.lock", "T.DBF~",
                                      ".T.DBF.0123456789ab", ".X.DBF.0123456789abc"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected) << "left by the killed maker: " << nameOf(left);

    // The other maker ends without removing its files (as a kill does).
    ::close(hold[1]);
    ASSERT_EQ(testsupport::waitChild(working, testsupport::kWaitMs, status), working);
    EXPECT_EQ(disk::removeLeftovers(target), 1);
    EXPECT_FALSE(std::filesystem::exists(disk::folderFor(otherAtWork)));
    EXPECT_TRUE(std::filesystem::exists(disk::folderFor(ownAtWork)));
}

} // namespace
