#include "lib/cv_server/dbfestsetz.h"

#include <QFile>

#include "platform/winpath/winpath.h"

namespace {

QString prepare(const QString& baseName, const QString& driver) {
  const QString path = dbGeneralDBServer::resolveTablePath(
      baseName.contains(QLatin1Char('\\')) || baseName.contains(QLatin1Char('/')) ? baseName
                                                                                 : MyServer::workFolder() + baseName);
  const QString index = winpath::resolveCase(path.left(path.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".CDX"));
  if (QFile::exists(path) && !QFile::exists(index)) {
    MyServer table(path, false, false, driver);
    if (table.USED()) {
      table.CREATEORDER(QStringLiteral("CODE_NR"), QString(), QStringLiteral("UPPER(CODE_NR)"));
      if (table.FIELDPOS(QStringLiteral("ALT_CODE")) > 0)
        table.CREATEORDER(QStringLiteral("alt_code"), QString(), QStringLiteral("upper(ALT_CODE)"));
      if (table.FIELDPOS(QStringLiteral("PARENT_ID")) > 0)
        table.CREATEORDER(QStringLiteral("PARENTID"), QString(), QStringLiteral("UPPER(PARENT_ID)"));
    }
  }
  return path;
}

} // namespace

dbFestsetz::dbFestsetz(const QString& baseName, const QVariant& shared, bool readOnly, const QString& driver)
    : MyServer(prepare(baseName, driver), shared, readOnly, driver) {
  if (USED()) SETORDER(QStringLiteral("CODE_NR"));
}
