#include "lib/cv_server/dbzeichn.h"

#include <QFile>

#include "platform/winpath/winpath.h"

namespace {

QString prepare() {
  const QString path = dbZeichn::tablePath();
  if (!QFile::exists(path)) {
    MyServer creator;
    if (creator.CREATEFROMDIC(path, QStringLiteral("DBFCDX"), QStringLiteral("ZEICHNUNG"))) {
      MyServer table(path, false);
      table.CHKINDEXFROMDIC(QStringLiteral("ZEICHNUNG"));
    }
  }
  return path;
}

} // namespace

QString dbZeichn::tablePath() { return winpath::resolveCase(MyServer::workFolder() + QStringLiteral("ZEICHNUNG.DBF")); }

dbZeichn::dbZeichn(const QVariant& shared, bool readOnly) : MyServer(prepare(), shared, readOnly) {}
