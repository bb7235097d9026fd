// Every test process gets its own CIVITECT_HOME (registry hives, per-user
// stores), removed at the end, and runs Qt on the offscreen platform under
// the suite's application class (platform/ui/application.h). A
// message box nobody answers ends it, naming the box (ui::kAbortSwitch), and
// an automation call gives up after CIVITECT_TEST_CALL_TIMEOUT_MS
// (automation::kCallTimeoutSwitch); the programs a test starts inherit both
// switches. ctest sets the same (see civitect_test); this covers a test
// program started by hand.
//
// A process started without a session bus (plain ctest, an IDE, the program
// by hand) starts a bus of its own for itself and the programs it starts;
// scripts/test runs every test on one private bus instead.
#include <QApplication>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/automation/calltimeout.h"
#include "platform/ui/application.h"
#include "platform/ui/messagebox.h"
#include "tests/support/workstation.h"

namespace {

// A dbus-daemon of this process: it ends with the process, also when the
// process dies (the kernel sends it SIGTERM). At the regular end whatever
// still runs on the bus ends first (a server the test left behind, or one
// caught in its start when the test ended, which would wait for its bus
// forever), as scripts/test ends what carries its run's mark.
class PrivateBus {
public:
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  PrivateBus() = default;
  ~PrivateBus() {
    if (m_pid <= 0) return;
    endProcessesOnBus();
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }

  // Starts the daemon and puts its address into DBUS_SESSION_BUS_ADDRESS;
  // false with the reason on standard error.
  bool start() {
    int address[2];
    if (::pipe(address) != 0) return fail("no pipe");
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0) return fail("no fork");
    if (m_pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(1); // the test ended before prctl
      ::close(address[0]);
      ::dup2(address[1], STDOUT_FILENO);
      // dbus-daemon's notes (it cannot raise the file limit without root) stay out of the test's output
      if (FILE* null = std::fopen("/dev/null", "w")) ::dup2(fileno(null), STDERR_FILENO);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(address[1]);
    std::string line;
    char c = 0;
    while (::read(address[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(address[0]);
    if (line.empty()) return fail("dbus-daemon --session gave no address (is dbus-daemon installed?)");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
    m_address = line;
    return true;
  }

private:
  // Every other process whose environment names this bus.
  void endProcessesOnBus() const {
    const std::string mark = "DBUS_SESSION_BUS_ADDRESS=" + m_address;
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    while (const dirent* entry = ::readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0 || pid == ::getpid() || pid == m_pid) continue;
      std::ifstream environment(std::string("/proc/") + entry->d_name + "/environ", std::ios::binary);
      for (std::string variable; std::getline(environment, variable, '\0');)
        if (variable == mark) {
          ::kill(pid, SIGTERM);
          break;
        }
    }
    ::closedir(proc);
  }

  static bool fail(const char* why) {
    std::fprintf(stderr, "test_main: no session bus of its own: %s\n", why);
    return false;
  }
  pid_t m_pid = -1;
  std::string m_address;
};

// The suite names the sibling folders of a work folder (SYS, PRG, GFK ...)
// by replacing every "DBK" in its upper-cased path, so a work folder below
// the test home finds them only when the home's path holds no "DBK" in any
// case. The home's random name holds it about once in 4,000 processes: such
// a name is drawn anew. A temporary folder whose own path holds it is
// refused, naming the cause. Empty when no home could be made.
std::unique_ptr<QTemporaryDir> makeHome() {
  const QString temp = QDir::tempPath();
  if (temp.toUpper().contains(QLatin1String("DBK"))) {
    std::fprintf(stderr, "test_main: the temporary folder %s holds \"DBK\", which the suite replaces in the paths "
                         "of work folders: set TMPDIR to another folder\n", qPrintable(temp));
    return nullptr;
  }
  for (;;) {
    auto home = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/civitect-test-XXXXXX"));
    if (!home->isValid()) return nullptr;
    if (!home->path().toUpper().contains(QLatin1String("DBK"))) return home;
  }
}

} // namespace

// A second workstation of a test (tests/support/workstation.h): the test
// program again, with a home, a session bus and a computer name of its own,
// serving the steps of the test on `workFolder`.
int workstationMain(int argc, char** argv) {
  const std::unique_ptr<QTemporaryDir> home = makeHome();
  if (!home || argc < 4) return 2;
  PrivateBus bus;
  if (!bus.start()) return 2;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  qputenv("CIVITECT_COMPUTERNAME", argv[2]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv(ui::kAbortSwitch, "1");
  if (!qEnvironmentVariableIsSet(automation::kCallTimeoutSwitch))
    qputenv(automation::kCallTimeoutSwitch, QByteArray::number(CIVITECT_TEST_CALL_TIMEOUT_MS));
  int qtArgc = 1;
  ui::Application app(qtArgc, argv);
  return testsupport::runWorkstation(QString::fromLocal8Bit(argv[3]));
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == testsupport::kWorkstationSwitch) return workstationMain(argc, argv);
  const std::unique_ptr<QTemporaryDir> home = makeHome();
  if (!home) return 2;
  // (listing the tests, as ctest does to find them, needs none)
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing |= std::string(argv[i]) == "--gtest_list_tests";
  PrivateBus bus;
  if (!listing && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") && !bus.start()) return 2;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!qEnvironmentVariableIsSet(ui::kAbortSwitch)) qputenv(ui::kAbortSwitch, "1");
  if (!qEnvironmentVariableIsSet(automation::kCallTimeoutSwitch))
    qputenv(automation::kCallTimeoutSwitch, QByteArray::number(CIVITECT_TEST_CALL_TIMEOUT_MS));
  ::testing::InitGoogleTest(&argc, argv);
  ui::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
