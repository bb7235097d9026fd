#include "balance/flserver.h"

#include <QFile>

#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"

namespace {

QString prepare(const QString& path) {
  const QString file = dbGeneralDBServer::resolveTablePath(path + QStringLiteral(".DBF"));
  // The orders are built where they are missing; an index that is there
  // is kept up to date by every writer.
  if (QFile::exists(file))
    ensureOrders(file, QStringLiteral("DBFCDX"),
                 {{QStringLiteral("CODE_NR"), QStringLiteral("UPPER(CODE_NR)"), {}, {}},
                  {QStringLiteral("OBJ_ID"), QStringLiteral("UPPER(OBJ_ID)"), {}, {}}});
  return file;
}

} // namespace

FLSERVER::FLSERVER(const QString& path, QObject* parent)
    : MyServer(prepare(path), QVariant(), false, QStringLiteral("DBFCDX"), parent) {
  if (USED()) SETORDER(QStringLiteral("CODE_NR"));
}

bool FLSERVER::seekHandle(const QString& handle) {
  // A blank handle names no drawing object: the records written without
  // one are each their own.
  if (handle.trimmed().isEmpty()) return false;
  // Sought in the form the field stores it: cut to the field's width, with
  // leading blanks kept and trailing ones gone.
  const int width = FIELDSPEC(QStringLiteral("OBJ_ID")).length;
  const auto storedForm = [](QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return dbUpper(text);
  };
  const QString wanted = storedForm(width > 0 ? handle.left(width) : handle);
  bool found = false;
  if (SETORDER(QStringLiteral("OBJ_ID"))) {
    found = SEEKEXACT(wanted);
  } else {
    SETORDER(0);
    for (GOTOP(); !Eof(); SKIP())
      if (storedForm(FIELDGET(QStringLiteral("OBJ_ID")).toString()) == wanted) {
        found = true;
        break;
      }
  }
  const int at = found ? RECNO() : 0;
  SETORDER(QStringLiteral("CODE_NR"));
  if (found) GOTO(at);
  return found;
}
