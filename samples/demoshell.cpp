// demoshell: what scripts/run asks of the suite it starts on a virtual
// display, over automation, as any client could.
//
//   demoshell up <pid> <seconds> <picture>
//     Waits until the shell window of korvalis (process <pid>) is shown, as
//     the program itself answers (APPLICATIONWINDOW, its VISIBLE), for at most
//     <seconds>. Prints the seconds it took and saves a picture of the shell
//     window as PNG <picture>; without the shell, a picture of the whole
//     screen, which shows what stands in its way. Status 0 when the shell is
//     shown, 1 when the time ran out, 2 when the process ended first.
//   demoshell end
//     Closes the shell window as the user does (ENDWINDOW): the program ends
//     AutoCAD and the planning-designation server and then itself. Status 0
//     when the request went out, 1 when no korvalis runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <cstdio>
#include <memory>

#include "platform/automation/calltimeout.h"
#include "platform/automation/object.h"

namespace {

const QString kProgId = QStringLiteral("Korvalis2000.Application");

// The shell window while korvalis runs and answers; null otherwise.
automation::Object shellWindow() {
  const automation::Result bound = automation::getActiveObject(kProgId);
  if (!bound.ok()) return {};
  return automation::Object::from(automation::Object::from(bound.value).get(QStringLiteral("APPLICATIONWINDOW")).value);
}

bool shown(const automation::Object& shell) {
  return !shell.isNull() && shell.get(QStringLiteral("VISIBLE")).value.toBool();
}

// Whether process `pid` still runs (a process that ended but was not yet
// collected by its parent counts as ended).
bool running(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && line.mid(close + 2, 1) != "Z";
}

// The shell window's place on the screen; the whole screen without it.
QPixmap picture(const automation::Object& shell) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  if (!shown(shell)) return screen->grabWindow(0);
  const QList<automation::Result> place =
      shell.getEach({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height")});
  for (const automation::Result& r : place)
    if (!r.ok()) return screen->grabWindow(0);
  return screen->grabWindow(0, place[0].value.toInt(), place[1].value.toInt(), place[2].value.toInt(),
                            place[3].value.toInt());
}

int up(qint64 pid, int seconds, const QString& file) {
  QElapsedTimer clock;
  clock.start();
  automation::Object shell;
  int status = 1;
  while (clock.elapsed() < seconds * 1000LL) {
    if (!running(pid)) {
      status = 2;
      break;
    }
    shell = shellWindow();
    if (shown(shell)) {
      status = 0;
      std::printf("%.1f\n", clock.elapsed() / 1000.0);
      break;
    }
    QThread::msleep(100);
  }
  if (!picture(status == 0 ? shell : automation::Object()).save(file, "PNG"))
    std::fprintf(stderr, "demoshell: the picture %s could not be written\n", qPrintable(file));
  return status;
}

int end() {
  const automation::Object shell = shellWindow();
  if (shell.isNull()) return 1;
  // The program may well end before it answers.
  shell.invoke(QStringLiteral("ENDWINDOW"));
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // A program that hangs in its start-up answers no call: each call gives up
  // after a few seconds, and the wait goes on.
  qputenv(automation::kCallTimeoutSwitch, "5000");
  const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (command == "up" && argc == 5) {
    // the picture is taken on the display the suite runs on
    QGuiApplication application(argc, argv);
    return up(QByteArray(argv[2]).toLongLong(), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
  }
  if (command == "end" && argc == 2) {
    QCoreApplication application(argc, argv);
    return end();
  }
  std::fprintf(stderr, "usage: demoshell up <pid> <seconds> <picture> | demoshell end\n");
  return 3;
}
