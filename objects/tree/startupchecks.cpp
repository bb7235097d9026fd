#include "objects/tree/startupchecks.h"

#include <QFileInfo>
#include <QSet>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/keychange.h"
#include "lib/cv_server/newprofile.h"
#include "lib/kv_server/dbstructure.h"
#include "platform/winpath/winpath.h"

bool CHKDBFESTSETZ() {
  dbFestsetz table;
  return table.CLOSE();
}

namespace {

// The upper-cased field names of a structure array.
QSet<QString> fieldNames(const QList<QVariantList>& structure) {
  QSet<QString> names;
  for (const QVariantList& field : structure) names.insert(field.value(0).toString().trimmed().toUpper());
  return names;
}

} // namespace

QStringList MENDOBJEKTPROFILE() {
  QStringList lines = mendProfileList();
  if (!QFileInfo::exists(dbObjProf::tablePath())) return lines;
  QStringList tables;
  {
    dbObjProf profiles(QVariant(), true);
    if (!profiles.USED()) return lines;
    for (profiles.GOTOP(); !profiles.Eof(); profiles.SKIP(1))
      if (const QString file = profileTableName(profiles.FieldGetTrim(QStringLiteral("DATEI"))); !file.isEmpty())
        tables << winpath::resolveCase(MyServer::workFolder() + file + QStringLiteral(".DBF"));
    profiles.CLOSE();
  }
  for (const QString& table : std::as_const(tables))
    if (QFileInfo::exists(table)) lines << keychange::finishStopped(table);
  return lines;
}

int CHKOBJEKTDBSTRUCTURE() {
  DBSTRUCTURE dictionary;
  const QSet<QString> wanted = fieldNames(dictionary.GETSTRUCTURE(QStringLiteral("CVNT")));
  dictionary.CLOSE();
  if (wanted.isEmpty()) return 0;
  QStringList tables;
  if (!QFileInfo::exists(dbObjProf::tablePath())) return 0; // no profiles yet: nothing to check
  {
    dbObjProf profiles(QVariant(), true);
    if (!profiles.USED()) return 0;
    // a DATEI that names no table of the work folder is passed over
    for (profiles.GOTOP(); !profiles.Eof(); profiles.SKIP(1))
      if (const QString file = profileTableName(profiles.FieldGetTrim(QStringLiteral("DATEI"))); !file.isEmpty())
        tables << file;
    profiles.CLOSE();
  }
  int upgraded = 0;
  for (const QString& file : std::as_const(tables)) {
    QSet<QString> present;
    {
      MyServer table(file, QVariant(), true);
      if (!table.USED()) continue; // a profile without its table
      present = fieldNames(table.DBSTRUCT());
      table.CLOSE();
    }
    // Only a table that lacks fields and holds none the dictionary does not
    // know is rebuilt: rebuilding keeps the dictionary's fields only.
    if (present.contains(wanted) || !wanted.contains(present)) continue;
    MyServer checker;
    bool added = false;
    if (!checker.CHKSTRUCFROMDIC(file, QStringLiteral("DBFCDX"), QStringLiteral("CVNT"), &added) || !added) continue;
    dbFestsetz rebuilt(file); // builds the index anew
    rebuilt.CLOSE();
    ++upgraded;
  }
  return upgraded;
}
