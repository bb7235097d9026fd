#pragma once
// The designation server CVFSServ as its clients meet it: a copy of the
// program in a work folder of the test (DBK/ with its INI file), started by
// the test or through its registration, the boxes it would have shown, its
// request log.
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "platform/automation/object.h"

namespace cvfstest {

inline const QString kClsid = QStringLiteral("{4764FE89-13CA-45AE-9BB8-BB85FD32965D}");

QString busName();
bool serverRunning();
// The running processes of the program file `program`.
QList<qint64> processesOf(const QString& program);

struct ProgramRun {
  int exitCode = -1;
  QList<QJsonObject> boxes;
  QString standardError;
};

class ServerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  QProcessEnvironment environment() const;
  // The boxes the programs logged since the last call.
  QList<QJsonObject> boxes();

  // A work folder DBK/ below a fresh folder with a copy of the program and
  // `ini` as "civitect.ini" (none when empty); returns the program's path.
  QString preparedProgram(const QByteArray& ini = QByteArray(), const QString& name = QStringLiteral("CVFSServ"));
  // preparedProgram() in a work folder with the table dictionary, the demo
  // master table (so that the profile "Standard" is the demo profile) and
  // the demo's code translation table "CV_CODE.DBF" (without its index).
  QString preparedWorkFolder(const QByteArray& ini = "[System]\r\nDBLogging=1\r\n");
  // Runs the program with `args` to its end.
  ProgramRun run(const QStringList& args, const QString& program);
  // Registers `program` and binds it through its registration (it starts),
  // once its start-up is done (it has answered).
  automation::Object startThroughRegistration(const QString& program);
  // Ends the server with QUIT and waits until it has left the bus.
  void quit(const automation::Object& server);
  // The request log of a server in `dbkFolder`.
  QString logFile(const QString& dbkFolder) const;
  // Runs a Python client of `program` to its end (it ends the server).
  void runPythonClient(const QString& script, const QString& program, int ms);

  QString m_boxLog;
  QStringList m_programs; // prepared copies: none of their processes outlives the test
};

} // namespace cvfstest
