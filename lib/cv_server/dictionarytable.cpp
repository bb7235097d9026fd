#include "lib/cv_server/dictionarytable.h"

#include <QFile>

#include "lib/kv_server/myserver.h"
#include "platform/winpath/winpath.h"

QString prepareDictionaryTable(const QString& table) {
  const QString path = winpath::resolveCase(MyServer::workFolder() + table + QStringLiteral(".DBF"));
  const QString index = winpath::resolveCase(MyServer::workFolder() + table + QStringLiteral(".CDX"));
  if (!QFile::exists(path)) {
    MyServer creator;
    if (!creator.CREATEFROMDIC(path, QStringLiteral("DBFCDX"), table)) return path;
  }
  if (!QFile::exists(index)) {
    MyServer exclusive(path, false);
    if (exclusive.USED()) exclusive.CHKINDEXFROMDIC(table);
  }
  return path;
}
