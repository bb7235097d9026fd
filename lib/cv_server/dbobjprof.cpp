#include "lib/cv_server/dbobjprof.h"

#include <QFile>

#include "lib/cv_server/dictionarytable.h"
#include "lib/cv_server/newprofile.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/dbstructure.h"
#include "platform/errortext/controltext.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const QString kProductKey = QStringLiteral("SOFTWARE\\Terravid\\Civitect\\Korvalis6");

// The next profile number: from the program's counter object when it has
// one, else from the counter table of the work folder.
qlonglong newProfileNumber() {
  if (const auto counter = GetGlobalObject<DBAUTOINC>(QStringLiteral("DBZAEHLER")); counter && counter->USED())
    return counter->NEWID(QStringLiteral("OBJPROF"));
  DBAUTOINC counter(MyServer::workFolder() + QStringLiteral("AUTOINC.DBF"));
  return counter.USED() ? counter.NEWID(QStringLiteral("OBJPROF")) : 0;
}

QString tableFile(const QString& baseName) {
  return winpath::resolveCase(MyServer::workFolder() + baseName + QStringLiteral(".DBF"));
}

// The standard profile's object table: the master table's objects, or an
// empty table when there is no master. It is built beside its name and put
// in place whole, so that a start killed meanwhile leaves no half table
// under it (the next opening builds it again).
void provideStandardTable(const QString& baseName) {
  const QString target = tableFile(baseName);
  if (QFile::exists(target)) return;
  const QString built = builtTablePath(baseName);
  // what a start killed before left; one that another start is building is
  // held and stays (that start puts it in place)
  const auto erase = [&] {
    try {
      if (QFile::exists(built)) xbase::Table::erase(QFile::encodeName(built).toStdString());
      return true;
    } catch (const xbase::Error&) {
      return false;
    }
  };
  if (!erase()) return;
  const QString master = tableFile(QStringLiteral("CIVITECT"));
  bool copied = false;
  if (QFile::exists(master)) {
    MyServer source(master, QVariant(true), true);
    copied = source.USED() && source.COPYDB(built);
  }
  if (!copied) CREATEOBJECTTABLE(built);
  if (QString why; !placeBuiltTable(baseName, &why)) erase();
}

// Adds the standard profile to the list when it lacks it.
void provideStandardProfile(dbObjProf& list) {
  if (!list.USED()) return;
  if (!list.LOCATEPROFILE(dbObjProf::standardName())) {
    // under the file lock, so that two workstations do not both add it
    if (!list.FLOCK()) return;
    if (!list.LOCATEPROFILE(dbObjProf::standardName())) {
      const qlonglong number = newProfileNumber();
      if (number > 0 && list.APPEND()) {
        list.FIELDPUT(QStringLiteral("NR"), number);
        list.FIELDPUT(QStringLiteral("PNAME"), dbObjProf::standardName());
        list.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Standardprofil mit den Planzeichen der Planzeichenverordnung"));
        list.FIELDPUT(QStringLiteral("DATEI"), dbObjProf::baseNameFor(number));
        list.COMMIT();
      }
    }
    list.UNLOCK();
    list.LOCATEPROFILE(dbObjProf::standardName());
  }
  if (!list.Eof())
    if (const QString base = profileTableName(list.FieldGetTrim(QStringLiteral("DATEI"))); !base.isEmpty())
      provideStandardTable(base);
  list.GOTOP();
}

} // namespace

QString dbObjProf::tablePath() { return tableFile(QStringLiteral("OBJPROF")); }

QString dbObjProf::baseNameFor(qlonglong number) {
  return QStringLiteral("CVNT") + QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

dbObjProf::dbObjProf(const QVariant& shared, bool readOnly)
    : MyServer(prepareDictionaryTable(QStringLiteral("OBJPROF")), shared, readOnly) {
  if (!USED()) return;
  SETORDER(0);
  if (!readOnly) provideStandardProfile(*this);
}

bool dbObjProf::LOCATEPROFILE(const QString& name) {
  // Names count without the blanks around them (the manager stores them so,
  // CurrentProfile holds them so), with regard to case.
  const QString key = name.trimmed();
  for (GOTOP(); !Eof(); SKIP(1))
    if (FIELDGET(QStringLiteral("PNAME")).toString().trimmed() == key) return true;
  return false;
}

QString profileTableName(const QString& stored) {
  const QString base = stored.trimmed();
  return winpath::isPlainName(base) ? base : QString();
}

QString profileTableRefusal(const QString& profile, const QString& stored) {
  const QString base = stored.trimmed();
  if (base.isEmpty() || winpath::isPlainName(base)) return {};
  return QStringLiteral("Die Tabelle des Profils ") + visibleText(profile.trimmed()) + QStringLiteral(" heißt \"") +
         visibleText(base) + QStringLiteral("\": das ist kein Name einer Tabelle im Arbeitsverzeichnis.");
}

CurrentProfileChoice chooseCurrentProfile() {
  const QString stored = RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("CurrentProfile")).trimmed();
  dbObjProf list;
  if (!list.USED()) return {};
  // a profile whose DATEI names no table counts as one without a table
  CurrentProfileChoice choice;
  if (!stored.isEmpty()) {
    if (!list.LOCATEPROFILE(stored)) {
      choice.notice = QStringLiteral("Ich habe das aktuelle Profil ") + visibleText(stored) + QStringLiteral(" nicht gefunden!");
    } else {
      choice.base = profileTableName(list.FieldGetTrim(QStringLiteral("DATEI")));
      choice.name = list.FieldGetTrim(QStringLiteral("PNAME"));
      if (choice.base.isEmpty()) choice.notice = profileTableRefusal(stored, list.FieldGetTrim(QStringLiteral("DATEI")));
    }
  }
  if (choice.base.isEmpty() && list.LOCATEPROFILE(dbObjProf::standardName())) {
    choice.base = profileTableName(list.FieldGetTrim(QStringLiteral("DATEI")));
    choice.name = dbObjProf::standardName();
    if (!choice.notice.isEmpty())
      choice.notice += QStringLiteral("\r\nIch verwende an seiner Stelle das Profil ") + choice.name + QLatin1Char('.');
  }
  list.CLOSE();
  if (choice.base.isEmpty()) choice.name.clear();
  return choice;
}

QString GetCurrentProfile(bool fullPath) {
  const QString base = chooseCurrentProfile().base;
  if (base.isEmpty() || !fullPath) return base;
  return tableFile(base);
}

bool CREATEOBJECTTABLE(const QString& path) {
  QString file = dbGeneralDBServer::resolveTablePath(path);
  if (QFile::exists(file)) return false;
  MyServer creator;
  return creator.CREATEFROMDIC(file, QStringLiteral("DBFCDX"), QStringLiteral("CVNT"));
}
