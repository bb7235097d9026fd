// The kill harness itself: it finds a file written in place half-way, passes
// one put in place whole, and reads the order of syncs and renames.
#include "tests/support/killharness.h"

#include <QFile>
#include <algorithm>
#include <gmock/gmock.h>

#include "platform/wholefile/wholefile.h"

namespace killtest = testsupport::killtest;

namespace {

// Runs underKills() on two ways of saving one small settings file, and syncedInOrder() on logs
// written by hand. settingsCase() supplies what both saves share, so the two tests differ in the
// save alone: one has to be reported, the other has to pass. Old and new text are both 52 bytes
// long, four lines of 13.
const QByteArray kOld = QByteArray("old settings\n").repeated(4);
const QByteArray kNew = QByteArray("new settings\n").repeated(4);

// Leaves `accept` at allOldOrNew and `start` empty, so the file is judged just as the kill left
// it. The operation keeps its own copy of `save`, since the case outlives this call.
killtest::Case settingsCase(std::function<void(const QString& path)> save) {
  killtest::Case c;
  c.prepare = [](const QString& folder) {
    QFile file(folder + QStringLiteral("/settings.txt"));
    if (!file.open(QIODevice::WriteOnly) || file.write(kOld) != kOld.size()) throw std::runtime_error("no fixture");
  };
  c.operation = [save](const QString& folder) { save(folder + QStringLiteral("/settings.txt")); };
  c.look = [](const QString& folder) {
    QFile file(folder + QStringLiteral("/settings.txt"));
    file.open(QIODevice::ReadOnly);
    return killtest::State{{QStringLiteral("settings.txt"), {QString::fromUtf8(file.readAll())}}};
  };
  c.points = 100; // every call
  return c;
}

TEST(KillHarness, FindsAFileWrittenInPlaceHalfWay) {
  const auto result = killtest::underKills(settingsCase([](const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) throw std::runtime_error("cannot open");
    // Offsets 0, 13, 26 and 39. Unbuffered, the lines go out as separate writes; a kill before the
    // second leaves one new line, which is neither text.
    for (int line = 0; line < 4; ++line) file.write(kNew.mid(line * 13, 13));
  }));
  ASSERT_FALSE(result);
  EXPECT_THAT(result.message(), ::testing::HasSubstr("neither as before nor as after"));
}

TEST(KillHarness, PassesAFilePutInPlaceWhole) {
  EXPECT_TRUE(killtest::underKills(settingsCase([](const QString& path) {
    if (!wholefile::save(path, kNew)) throw std::runtime_error("not saved");
  })));
  // A rename in the log shows that the library saw the save, so the pass above does not come from
  // calls that went unnoticed.
  EXPECT_TRUE(std::any_of(killtest::lastLog().begin(), killtest::lastLog().end(),
                          [](const QString& line) { return line.startsWith(QLatin1String("R ")); }))
      << killtest::lastLog().join(QLatin1Char('\n')).toStdString();
}

TEST(KillHarness, ReadsTheOrderOfSyncsAndRenames) {
  const QStringList whole = {"C /w/.a.1", "W /w/.a.1", "S /w/.a.1", "R /w/.a.1\t/w/a", "S /w"};
  EXPECT_TRUE(killtest::syncedInOrder(whole));
  QStringList unsynced = whole;
  unsynced.removeAt(2);
  EXPECT_THAT(killtest::syncedInOrder(unsynced).message(), ::testing::HasSubstr("not synced since it was last written"));
  QStringList writtenAfterSync = whole;
  // Index 3 lies between the file's sync and its rename, so the earlier sync no longer covers the
  // last write.
  writtenAfterSync.insert(3, "W /w/.a.1");
  EXPECT_FALSE(killtest::syncedInOrder(writtenAfterSync));
  QStringList folderNotSynced = whole;
  folderNotSynced.removeLast();
  EXPECT_THAT(killtest::syncedInOrder(folderNotSynced).message(), ::testing::HasSubstr("folder was not synced"));
}

} // namespace
