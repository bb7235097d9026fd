#pragma once
// The registration of automation servers in HKEY_CLASSES_ROOT: ProgID to
// class id, class id to bus name and server command line, and the helpers
// with which a server writes and removes its keys.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/automation/value.h"

namespace automation {

// The class id of a ProgID (any case), following CurVer; an error when the
// ProgID is not registered.
Result classIdForProgId(const QString& progId);

// The well-known bus name of the server of `classId` (see automation.h).
// Braces, dashes and the letter case of the class id do not matter.
QString busNameForClassId(const QString& classId);

// The command line that starts the server of `classId`: the default value of
// CLSID\<id>\LocalServer32, else of ...\LocalServer; empty when neither exists.
QString localServerCommand(const QString& classId);

// Program and arguments of a server command line. The program path may
// contain blanks: everything before " /Automation" is the program.
struct ServerCommand {
  QString program;
  QStringList arguments;
};
ServerCommand splitServerCommand(const QString& commandLine);

// Whether a process with these arguments was started by an automation client
// ("/Automation" or "-Automation", or COM's "-Embedding", in any case).
bool startedByAutomation(const QStringList& arguments);

// One key below HKEY_CLASSES_ROOT with its unnamed value (none: the key only).
struct ClassKey {
  QString key;
  std::optional<QString> value;
};

struct RegistrationOutcome {
  bool ok = true;
  int failedIndex = -1; // the first entry not written
  QString error;
};

// Writes the keys in the order given, in one write of the hive, and stops
// at the first key that cannot be stored (the ones before it are written);
// a hive that refuses the write keeps none (the failed index is then 0).
RegistrationOutcome writeClassKeys(const QList<ClassKey>& keys);
// Removes the keys (with their sub-keys) in the order given, ignoring every
// result.
void removeClassKeys(const QStringList& keys);

// The registration switches of a server's command line (program path first):
// "/REGISTER", "/UNREGISTER", "/REGSERVER", "/UNREGSERVER", or the same with
// "-", in any case, anywhere among the arguments (the program's own path is
// left out, so that a folder such as "/opt/x-register/" is never taken for
// one). Every switch present is carried out, in that order, with
// `registerServer` and `unregisterServer`.
struct RegistrationSwitches {
  bool present = false; // a switch was given: the program ends without serving
  // The text of the box the last switch asks for: "Server successfully
  // registered!" or "... unregistered!"; empty after a REGSERVER form.
  QString note;
};
RegistrationSwitches processRegistrationSwitches(const QStringList& commandLine,
                                                 const std::function<void()>& registerServer,
                                                 const std::function<void()>& unregisterServer);
// Whether the command line carries any of those switches (nothing is
// carried out): such a run registers or unregisters and ends.
bool hasRegistrationSwitch(const QStringList& commandLine);
// The same for a program's main, before its application object exists.
bool hasRegistrationSwitch(int argc, char** argv);

} // namespace automation
