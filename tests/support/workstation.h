#pragma once
// A second workstation on the same work folder, for tests of what two
// planners do to one shared folder at once.
//
// The test program is started again as a process of its own, with its own
// CIVITECT_HOME (registry hives, per-user stores), its own session bus and
// its own computer name (CIVITECT_COMPUTERNAME), standing in the work
// folder. It runs on its own Qt event loop and does nothing but the steps
// the test sends it, one at a time; each step is a function the test
// program registers (WORKSTATION_STEP) and drives windows as the test
// process does. Its message boxes are answered from the answers sent with
// the step (then with their default button) and come back with the
// step's result, as does every failure of a GoogleTest assertion in it.
//
//   WORKSTATION_STEP(openObjects) { ...; return {QString::number(count)}; }
//
//   testsupport::Workstation b(QStringLiteral("PLATZ-B"), dbk);
//   b.run("openObjects");                      // waits for the step
//   b.start("storeName", {"Weg"});              // runs it beside the test
//   ASSERT_TRUE(b.waitForNote("paused"));       // the step said so
//   ...                                         // this workstation's part
//   const auto done = b.finish();
//
// A step that must stop half-way (inside a lock, before a write) calls
// workstationNote() and then workstationWait(ms): it goes on when the test
// calls release() or when `ms` have passed, whichever comes first.
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace testsupport {

// A message box a step showed: its caption, text and the answer it took.
struct StepBox {
  QString caption;
  QString text;
  int answer = 0;
};

struct StepResult {
  bool ok = false;
  QStringList values; // what the step returned
  QList<StepBox> boxes;
  QStringList texts() const;
};

class Workstation {
public:
  // Starts the workstation `computer` on `workFolder` (native) and waits
  // until it is ready; fails the test when it does not start.
  Workstation(const QString& computer, const QString& workFolder);
  // Ends it: its input closes, and a process that does not end is killed.
  ~Workstation();
  Workstation(const Workstation&) = delete;
  Workstation& operator=(const Workstation&) = delete;

  // Runs `step` there with `args`, its boxes answered by `answers` in turn,
  // and waits for its answer. A step that fails, or no answer within the
  // bound of every wait, fails the test naming the step.
  StepResult run(const QString& step, const QStringList& args = {}, const QList<int>& answers = {});
  // Starts `step` without waiting for it; finish() waits for its answer.
  void start(const QString& step, const QStringList& args = {}, const QList<int>& answers = {});
  StepResult finish();
  // Waits until the running step has said `note` (workstationNote).
  bool waitForNote(const QString& note);
  // Lets a step that waits in workstationWait() go on.
  void release();
  QString computer() const { return m_computer; }

private:
  bool readLine(QString& line, const QString& what);
  QProcess m_process;
  QString m_computer;
  QString m_step; // the step started and not finished
  QByteArray m_pending;   // read, not yet a whole line
  QStringList m_lines;    // protocol lines read and put back
};

// In a step: tells the test `note` (it waits for it with waitForNote()).
void workstationNote(const QString& note);
// In a step: waits until the test calls release(), at most `ms`; false when
// `ms` passed first.
bool workstationWait(int ms);

using WorkstationStep = std::function<QStringList(const QStringList& args)>;
// Registers `step` under `name` (at static initialisation, WORKSTATION_STEP).
int registerWorkstationStep(const char* name, WorkstationStep step);

// The main of a workstation process (test_main.cpp starts it when the
// program is called with kWorkstationSwitch): serves steps until its input
// closes. `argv`: the switch, the computer name, the work folder.
inline constexpr char kWorkstationSwitch[] = "--civitect-workstation";
int runWorkstation(const QString& workFolder);

} // namespace testsupport

#define WORKSTATION_STEP(name)                                                                                      \
  static QStringList workstationStep_##name(const QStringList& args);                                             \
  [[maybe_unused]] static const int workstationStepRegistered_##name =                                            \
      testsupport::registerWorkstationStep(#name, workstationStep_##name);                                         \
  static QStringList workstationStep_##name([[maybe_unused]] const QStringList& args)
