#include "objects/tree/startupchecks.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/keychange.h"
#include "lib/cv_server/newprofile.h"
#include "lib/kv_server/dbstructure.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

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
    try {
      // its fields; its index is looked at below
      const xbase::Table table(QFile::encodeName(dbGeneralDBServer::resolveTablePath(MyServer::workFolder() + file))
                                   .toStdString(),
                               {true, true, "DBFCDX", false});
      for (const xbase::FieldDef& field : table.fields()) present.insert(QString::fromStdString(field.name).toUpper());
    } catch (const std::exception&) {
      continue; // a profile without its table
    }
    // Only a table that lacks fields and holds none the dictionary does not
    // know is rebuilt: rebuilding keeps the dictionary's fields only.
    if (!present.contains(wanted) && wanted.contains(present)) {
      MyServer checker;
      bool added = false;
      if (checker.CHKSTRUCFROMDIC(file, QStringLiteral("DBFCDX"), QStringLiteral("CVNT"), &added) && added) ++upgraded;
    }
    // The orders its index lacks: an upgrade erases the index, a data
    // reorganisation throws it away, a start stopped on the way leaves it
    // without some of them.
    dbFestsetz(file).CLOSE();
  }
  return upgraded;
}
