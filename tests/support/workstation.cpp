/*
 * Runs both ends of a line protocol between a test and a second process of the same program. The
 * test writes one JSON command per line, or "go", to the process's standard input; the process
 * answers on standard output with marked JSON lines: first "ready", then notes and one reply per
 * step. In the process, a socket notifier feeds g_input, serveInput() takes commands from it and
 * runStep() runs them. In the test, start() sends a step and finish() must collect its reply
 * before the next one starts.
 */
#include "tests/support/workstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <chrono>
#include <exception>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <utility>
#include <unistd.h>

#include "platform/ui/messagebox.h"
#include "tests/support/wait.h"

namespace testsupport {

namespace {

// Lines of the protocol on the workstation's standard output carry this
// mark; whatever else a program prints there is passed over.
const QByteArray kMark = QByteArrayLiteral("CIVITECT-WS ");
// The one command that is not JSON: it ends a workstationWait().
const QByteArray kGo = QByteArrayLiteral("go");

// Built at first use, because steps register during static initialisation, whose order across
// source files is not fixed.
QHash<QString, WorkstationStep>& steps() {
  static QHash<QString, WorkstationStep> registered;
  return registered;
}

// ---- the workstation's side

std::string g_input;      // what came on standard input and is not yet taken
// Keeps a second step from starting inside the event loop of the first.
bool g_stepRunning = false;
// The boxes shown since the last answer to the test (also between steps,
// by work a step left queued), and the answers for the step's boxes.
QJsonArray g_boxes;
QList<int> g_answers;

void say(const QJsonObject& message) {
  // Compact JSON escapes line breaks inside strings, so one message is one line.
  const QByteArray line = kMark + QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
  for (qsizetype done = 0; done < line.size();) {
    // write() may take only part of the line, so the rest is offered again; on an error the
    // message is dropped.
    const ssize_t n = ::write(STDOUT_FILENO, line.constData() + done, size_t(line.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

// Reads what is there on standard input into g_input, waiting at most `ms`;
// false at its end.
bool readInput(int ms) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  // A time-out or an interrupted poll counts as nothing there yet, not as the end of input.
  if (::poll(&in, 1, ms) <= 0) return true;
  char buffer[4096];
  const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (n <= 0) return false;
  g_input.append(buffer, size_t(n));
  return true;
}

bool takeLine(QByteArray& line) {
  // A line that has only partly arrived stays in g_input until its line break comes.
  const size_t end = g_input.find('\n');
  if (end == std::string::npos) return false;
  line = QByteArray::fromStdString(g_input.substr(0, end));
  g_input.erase(0, end + 1);
  return true;
}

int firstButton(ui::BoxButtons buttons) {
  switch (buttons) {
  case ui::BoxButtons::YesNo:
  case ui::BoxButtons::YesNoCancel: return ui::IDYES;
  case ui::BoxButtons::RetryCancel: return ui::IDRETRY;
  case ui::BoxButtons::AbortRetryIgnore: return ui::IDABORT;
  default: return ui::IDOK;
  }
}

// Runs one step and sends exactly one reply, also for an unknown name or an exception derived from
// std::exception, because finish() waits for that reply.
void runStep(const QJsonObject& command) {
  const QString name = command.value(QStringLiteral("step")).toString();
  QStringList args;
  for (const QJsonValue& v : command.value(QStringLiteral("args")).toArray()) args << v.toString();
  // Answers the step before did not use must not reach the boxes of this one.
  g_answers.clear();
  for (const QJsonValue& v : command.value(QStringLiteral("answers")).toArray()) g_answers << v.toInt();
  QJsonObject reply{{QStringLiteral("reply"), name}};
  QStringList failures;
  {
    ::testing::TestPartResultArray results;
    // While this reporter lives, failed assertions, also those of other threads, land in results
    // instead of this process's own test result, so they can travel to the test as text.
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
    g_stepRunning = true;
    try {
      const auto it = steps().constFind(name);
      if (it == steps().constEnd()) {
        failures << QStringLiteral("there is no step ") + name;
      } else {
        const QStringList values = (*it)(args);
        reply.insert(QStringLiteral("values"), QJsonArray::fromStringList(values));
      }
    } catch (const std::exception& e) {
      failures << QStringLiteral("the step threw: ") + QString::fromLocal8Bit(e.what());
    }
    g_stepRunning = false;
    for (int i = 0; i < results.size(); ++i)
      if (results.GetTestPartResult(i).failed())
        failures << QString::fromLocal8Bit(results.GetTestPartResult(i).message());
  }
  // The list is emptied as it is sent, so a box shown later goes into the next reply and none is
  // told twice.
  reply.insert(QStringLiteral("boxes"), std::exchange(g_boxes, QJsonArray()));
  reply.insert(QStringLiteral("ok"), failures.isEmpty());
  reply.insert(QStringLiteral("error"), failures.join(QStringLiteral("\n")));
  say(reply);
}

// Runs the commands that came, one after the other; "go" outside a wait is
// late and passed over.
void serveInput() {
  QByteArray line;
  // A step that runs an event loop comes back here through the notifier. The guard then leaves new
  // commands in g_input, and the outer loop takes them once the step has ended.
  while (!g_stepRunning && takeLine(line)) {
    if (line.trimmed() == kGo || line.trimmed().isEmpty()) continue;
    runStep(QJsonDocument::fromJson(line).object());
  }
}

// ---- the test's side

QByteArray commandLine(const QString& step, const QStringList& args, const QList<int>& answers) {
  QJsonArray given;
  for (int a : answers) given.append(a);
  return QJsonDocument(QJsonObject{{QStringLiteral("step"), step},
                                   {QStringLiteral("args"), QJsonArray::fromStringList(args)},
                                   {QStringLiteral("answers"), given}})
             .toJson(QJsonDocument::Compact) +
         '\n';
}

} // namespace

QStringList StepResult::texts() const {
  QStringList out;
  for (const StepBox& b : boxes) out << b.text;
  return out;
}

int registerWorkstationStep(const char* name, WorkstationStep step) {
  // A second step of the same name replaces the first. The number returned only gives
  // WORKSTATION_STEP a value to initialise its static with.
  steps().insert(QString::fromLatin1(name), std::move(step));
  return int(steps().size());
}

void workstationNote(const QString& note) { say(QJsonObject{{QStringLiteral("note"), note}}); }

bool workstationWait(int ms) {
  // The end is fixed once, so other input does not prolong the wait: if a command arrives after
  // 100 of 250 ms, the next poll lasts at most 150 ms.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // a command that came meanwhile stays for later; only "go" is taken
    const size_t go = g_input.find("go\n");
    // "go" counts only as a whole line, at the start of the input or after a line break. Cutting
    // its 3 characters leaves the commands around it whole.
    if (go != std::string::npos && (go == 0 || g_input[go - 1] == '\n')) {
      g_input.erase(go, 3);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readInput(int(left.count()))) return false;
  }
}

int runWorkstation(const QString& workFolder) {
  if (!QDir::setCurrent(workFolder)) {
    say(QJsonObject{{QStringLiteral("ready"), false},
                    {QStringLiteral("error"), QStringLiteral("no work folder ") + workFolder}});
    return 2;
  }
  // Every box is answered and told, also one that work a step left queued
  // shows after the step: it comes with the next step's answer.
  ui::setMessageBoxResponder([](const ui::MessageBoxRequest& r) {
    // With answers {2} and two boxes, the first gets 2 and the second its default button, or the
    // first button of its kind when it names no default.
    const int answer = !g_answers.isEmpty() ? g_answers.takeFirst() : r.defaultButton ? r.defaultButton : firstButton(r.buttons);
    g_boxes.append(QJsonObject{{QStringLiteral("caption"), r.caption}, {QStringLiteral("text"), r.text},
                               {QStringLiteral("answer"), answer}});
    return answer;
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&input] {
    if (!readInput(0)) {
      input.setEnabled(false);
      if (!g_stepRunning) QCoreApplication::quit();
      return;
    }
    serveInput();
  });
  // Said only once the responder and the notifier stand, since the test may send a step as soon as
  // it reads this.
  say(QJsonObject{{QStringLiteral("ready"), true}});
  return QCoreApplication::exec();
}

Workstation::Workstation(const QString& computer, const QString& workFolder) : m_computer(computer) {
  m_process.setProgram(QCoreApplication::applicationFilePath());
  m_process.setArguments({QString::fromLatin1(kWorkstationSwitch), computer, workFolder});
  // Standard error goes straight to the test's own, while standard output stays piped for
  // readLine().
  m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  m_process.start();
  QString line;
  if (!readLine(line, QStringLiteral("the workstation ") + computer + QStringLiteral(" to start"))) return;
  const QJsonObject ready = QJsonDocument::fromJson(line.toUtf8()).object();
  if (!ready.value(QStringLiteral("ready")).toBool())
    ADD_FAILURE() << "the workstation " << computer.toStdString()
                  << " did not start: " << ready.value(QStringLiteral("error")).toString().toStdString();
}

Workstation::~Workstation() {
  // The closed channel is the end of input for the process, which quits its event loop when no
  // step runs.
  m_process.closeWriteChannel();
  if (!waitForEnd(m_process, QStringLiteral("the workstation ") + m_computer, 10000)) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

// Gives the next marked line without its mark, first from the lines put back, then from the
// process. Fails the test and returns false when the bound passes or the process ends first.
bool Workstation::readLine(QString& line, const QString& what) {
  if (!m_lines.isEmpty()) {
    line = m_lines.takeFirst();
    return true;
  }
  bool found = false;
  const auto result = waitUntil(what, [&] {
    // Output is read before the state is asked, so a line written just before the process ended is
    // still found. An incomplete line waits in m_pending for its rest.
    m_pending += m_process.readAllStandardOutput();
    for (qsizetype end; (end = m_pending.indexOf('\n')) >= 0;) {
      const QByteArray raw = m_pending.left(end);
      m_pending.remove(0, end + 1);
      if (!raw.startsWith(kMark)) continue;
      line = QString::fromUtf8(raw.mid(kMark.size()));
      return found = true;
    }
    // An ended process stops the wait at once instead of using up the bound; found tells the two
    // cases apart.
    return m_process.state() == QProcess::NotRunning;
  });
  if (found) return true;
  if (!result) ADD_FAILURE() << result.message();
  else ADD_FAILURE() << "gave up waiting for " << what.toStdString() << ": the workstation ended (exit code "
                     << m_process.exitCode() << ")";
  return false;
}

void Workstation::start(const QString& step, const QStringList& args, const QList<int>& answers) {
  if (!m_step.isEmpty()) {
    // (a test that stopped half-way): the step before ends first
    ADD_FAILURE() << "the step " << m_step.toStdString() << " still runs when " << step.toStdString() << " starts";
    finish();
  }
  m_step = step;
  m_process.write(commandLine(step, args, answers));
}

StepResult Workstation::finish() {
  StepResult result;
  // Emptied before the wait, so that a step whose reply never came does not count as running at
  // the next start().
  const QString step = std::exchange(m_step, QString());
  QString line;
  while (readLine(line, QStringLiteral("the step ") + step + QStringLiteral(" at the workstation ") + m_computer)) {
    const QJsonObject message = QJsonDocument::fromJson(line.toUtf8()).object();
    if (!message.contains(QStringLiteral("reply"))) continue; // a note nobody waited for
    result.ok = message.value(QStringLiteral("ok")).toBool();
    for (const QJsonValue& v : message.value(QStringLiteral("values")).toArray()) result.values << v.toString();
    for (const QJsonValue& v : message.value(QStringLiteral("boxes")).toArray()) {
      const QJsonObject box = v.toObject();
      result.boxes.append({box.value(QStringLiteral("caption")).toString(), box.value(QStringLiteral("text")).toString(),
                           box.value(QStringLiteral("answer")).toInt()});
    }
    if (!result.ok)
      ADD_FAILURE() << "the step " << step.toStdString() << " at the workstation " << m_computer.toStdString()
                    << " failed:\n"
                    << message.value(QStringLiteral("error")).toString().toStdString();
    return result;
  }
  // No reply came: readLine() has already failed the test, and ok is still false.
  return result;
}

StepResult Workstation::run(const QString& step, const QStringList& args, const QList<int>& answers) {
  start(step, args, answers);
  return finish();
}

bool Workstation::waitForNote(const QString& note) {
  QString line;
  // Other notes that come before the wanted one are dropped, so notes must be awaited in the order
  // the step says them.
  while (readLine(line, QStringLiteral("the step ") + m_step + QStringLiteral(" to say ") + note)) {
    const QJsonObject message = QJsonDocument::fromJson(line.toUtf8()).object();
    if (message.value(QStringLiteral("note")).toString() == note) return true;
    if (message.contains(QStringLiteral("reply"))) {
      ADD_FAILURE() << "the step " << m_step.toStdString() << " ended without saying " << note.toStdString();
      m_lines.prepend(line); // finish() takes it
      return false;
    }
  }
  return false;
}

// A release that comes while the step has not yet reached workstationWait() is kept in the pipe or
// g_input, and that wait then returns at once.
void Workstation::release() { m_process.write(kGo + '\n'); }

} // namespace testsupport
