#include "lib/cv_server/dbcodeupdate.h"

#include <QFile>

#include "lib/kv_server/tableorders.h"

namespace {

QString prepare(const QString& folder) {
  QString base = folder.isEmpty() ? MyServer::workFolder() : folder;
  if (!base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('/');
  const QString path = dbGeneralDBServer::resolveTablePath(base + QStringLiteral("CV_CODE.DBF"));
  if (QFile::exists(path))
    ensureOrders(path, QStringLiteral("DBFCDX"),
                 {{QStringLiteral("CODE_KRV"), QStringLiteral("UPPER(CODE_KRV)"), {}, {}},
                  {QStringLiteral("CODE_14"), QStringLiteral("UPPER(CODE_14)"), {}, {}}});
  return path;
}

} // namespace

// A missing table leaves the server unused, as a table that cannot be opened does.
DBCODEUPDATE::DBCODEUPDATE(const QString& folder) : MyServer(prepare(folder), true, false, QStringLiteral("DBFCDX")) {
  if (USED()) SETORDER(QStringLiteral("CODE_14"));
}

QString DBCODEUPDATE::oldCodeOf(const QString& code) {
  if (!USED()) return {};
  const QVariant previous = INDEXORD();
  SETORDER(QStringLiteral("CODE_KRV"));
  const bool found = SEEKEXACT(code.trimmed().toUpper());
  const QString old = found ? FieldGetTrim(QStringLiteral("CODE_14")) : QString();
  SETORDER(previous);
  return old;
}
