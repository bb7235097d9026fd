/*
 * Finds automation servers in the registry and maintains their entries. A client's path leads from
 * a ProgID through classIdForProgId to a class id, which busNameForClassId turns into the bus name
 * and localServerCommand into a command line that splitServerCommand takes apart. On the server's
 * side the command-line switches are recognised and carried out through callbacks, while
 * writeClassKeys and removeClassKeys bundle their changes in a registry batch. No state is kept
 * here between calls.
 */
#include "platform/automation/classregistry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>

#include "platform/registry/registry.h"

namespace automation {

namespace {

using registry::Root;

QString defaultValue(const QString& key) {
  // The empty value name reads the key's unnamed value. Missing and blank values both come back
  // empty, so the callers treat them alike.
  const auto v = registry::readValue(Root::ClassesRoot, key, QString());
  return v ? v->toString().trimmed() : QString();
}

} // namespace

Result classIdForProgId(const QString& progId) {
  const QString id = progId.trimmed();
  const auto notRegistered = [&] {
    return Result::failure(Error::make(ErrorKind::ClassNotRegistered,
                                       QStringLiteral("Ungültige Klassenzeichenfolge: %1 ist nicht registriert.").arg(progId)));
  };
  // A backslash would reach into a sub-key instead of naming a ProgID.
  if (id.isEmpty() || id.contains(QLatin1Char('\\')) || !registry::keyExists(Root::ClassesRoot, id))
    return notRegistered();
  // CurVer names the versioned ProgID; a chain of them is followed a few steps.
  QString current = id;
  // The limit ends a ring such as A naming B and B naming A. A version without a CLSID key is not
  // followed; the last name reached is used.
  for (int hop = 0; hop < 8; ++hop) {
    const QString next = defaultValue(current + QStringLiteral("\\CurVer"));
    if (next.isEmpty() || next.compare(current, Qt::CaseInsensitive) == 0 ||
        !registry::keyExists(Root::ClassesRoot, next + QStringLiteral("\\CLSID")))
      break;
    current = next;
  }
  const QString clsid = defaultValue(current + QStringLiteral("\\CLSID"));
  if (clsid.isEmpty()) return notRegistered();
  return {clsid, {}};
}

QString busNameForClassId(const QString& classId) {
  QString hex;
  // Reduces the id to letters and digits in upper case: {12ab-CD} gives 12ABCD.
  for (QChar c : classId)
    if (c.isLetterOrNumber()) hex.append(c.toUpper());
  QString name = QStringLiteral("org.civitect.Automation.CLSID_") + hex;
  const QString home = qEnvironmentVariable("CIVITECT_HOME");
  if (!home.isEmpty()) {
    const QByteArray path = QDir::cleanPath(QDir(home).absolutePath()).toUtf8();
    // The H is needed because an element of a bus name may not begin with a digit, as a hash can.
    // Cleaning the path first lets /srv/a/ and /srv/b/../a give the same name.
    name += QStringLiteral(".H") +
            QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(12));
  }
  return name;
}

QString localServerCommand(const QString& classId) {
  const QString key = QStringLiteral("CLSID\\") + classId;
  QString command = defaultValue(key + QStringLiteral("\\LocalServer32"));
  // An empty LocalServer32 value falls back in the same way as a missing key.
  if (command.isEmpty()) command = defaultValue(key + QStringLiteral("\\LocalServer"));
  return command;
}

ServerCommand splitServerCommand(const QString& commandLine) {
  const QString line = commandLine.trimmed();
  const int at = line.indexOf(QStringLiteral(" /Automation"), 0, Qt::CaseInsensitive);
  if (at < 0) {
    QStringList parts = QProcess::splitCommand(line);
    if (parts.isEmpty()) return {};
    const QString program = parts.takeFirst();
    return {program, parts};
  }
  QString program = line.left(at).trimmed();
  if (program.size() >= 2 && program.startsWith(QLatin1Char('"')) && program.endsWith(QLatin1Char('"')))
    program = program.mid(1, program.size() - 2);
  // Starting at + 1 skips the blank but keeps the switch: /opt/my suite/serv /Automation gives the
  // program /opt/my suite/serv and the argument /Automation.
  return {program, QProcess::splitCommand(line.mid(at + 1))};
}

bool startedByAutomation(const QStringList& arguments) {
  // The program path is skipped, and an argument must match as a whole.
  for (const QString& a : arguments.mid(1)) {
    const QString s = a.toUpper();
    if (s == QLatin1String("/AUTOMATION") || s == QLatin1String("-AUTOMATION") ||
        s == QLatin1String("-EMBEDDING") || s == QLatin1String("/EMBEDDING"))
      return true;
  }
  return false;
}

RegistrationOutcome writeClassKeys(const QList<ClassKey>& keys) {
  // One write of the hive: a registration stopped half-way leaves none.
  registry::Batch batch;
  for (int i = 0; i < keys.size(); ++i) {
    const ClassKey& k = keys[i];
    const registry::Status s = k.value ? registry::writeString(Root::ClassesRoot, k.key, QString(), *k.value)
                                       : registry::createKey(Root::ClassesRoot, k.key);
    // If the third key fails, the first two are committed and the failed index is 2.
    if (!s) {
      // the keys before it are written, as the keys are given
      batch.commit();
      return {false, i, s.error};
    }
  }
  if (const registry::Status s = batch.commit(); !s) return {false, 0, s.error};
  return {};
}

void removeClassKeys(const QStringList& keys) {
  registry::Batch batch;
  for (const QString& key : keys) registry::deleteKey(Root::ClassesRoot, key);
  batch.commit();
}

namespace {

// Which registration switch the command line (program path first) carries.
struct SwitchesGiven {
  bool registerServer = false;
  bool unregisterServer = false;
  bool regServer = false;
  bool unregServer = false;
  bool any() const { return registerServer || unregisterServer || regServer || unregServer; }
};

SwitchesGiven switchesOf(const QStringList& commandLine) {
  const QString line = commandLine.mid(1).join(QLatin1Char(' ')).toUpper();
  const auto has = [&](const char* name) {
    // The leading sign is part of the search, so /UNREGISTER does not count as /REGISTER too.
    return line.contains(QLatin1Char('/') + QLatin1String(name)) || line.contains(QLatin1Char('-') + QLatin1String(name));
  };
  return {has("REGISTER"), has("UNREGISTER"), has("REGSERVER"), has("UNREGSERVER")};
}

} // namespace

RegistrationSwitches processRegistrationSwitches(const QStringList& commandLine,
                                                 const std::function<void()>& registerServer,
                                                 const std::function<void()>& unregisterServer) {
  const SwitchesGiven given = switchesOf(commandLine);
  const QString success = QStringLiteral("Server successfully ");
  RegistrationSwitches result;
  // These are separate tests, not alternatives, and the last one that applies sets the result:
  // /REGISTER with /UNREGSERVER registers, then unregisters, and leaves the note empty.
  if (given.registerServer) {
    registerServer();
    result = {true, success + QStringLiteral("registered!")};
  }
  if (given.unregisterServer) {
    unregisterServer();
    result = {true, success + QStringLiteral("unregistered!")};
  }
  if (given.regServer) {
    registerServer();
    result = {true, QString()};
  }
  if (given.unregServer) {
    unregisterServer();
    result = {true, QString()};
  }
  return result;
}

bool hasRegistrationSwitch(const QStringList& commandLine) { return switchesOf(commandLine).any(); }

bool hasRegistrationSwitch(int argc, char** argv) {
  QStringList commandLine;
  // The program path is kept as the first entry because switchesOf drops that one.
  for (int i = 0; i < argc; ++i) commandLine.append(QString::fromLocal8Bit(argv[i]));
  return hasRegistrationSwitch(commandLine);
}

} // namespace automation
