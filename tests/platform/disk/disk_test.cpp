// Waiting for the disk once per operation, and putting a file in place whole.
#include "platform/disk/disk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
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

} // namespace
