// Every test process gets its own CIVITECT_HOME (registry hives, per-user
// stores), removed at the end, and runs Qt on the offscreen platform. A
// message box nobody answers ends it, naming the box (ui::kAbortSwitch), and
// an automation call gives up after CIVITECT_TEST_CALL_TIMEOUT_MS
// (automation::kCallTimeoutSwitch); the programs a test starts inherit both
// switches. ctest sets the same (see civitect_test); this covers a test
// program started by hand.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/automation/calltimeout.h"
#include "platform/ui/messagebox.h"

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/civitect-test-XXXXXX"));
  if (!home.isValid()) return 2;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet(ui::kAbortSwitch)) qputenv(ui::kAbortSwitch, "1");
  if (!qEnvironmentVariableIsSet(automation::kCallTimeoutSwitch))
    qputenv(automation::kCallTimeoutSwitch, QByteArray::number(CIVITECT_TEST_CALL_TIMEOUT_MS));
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
