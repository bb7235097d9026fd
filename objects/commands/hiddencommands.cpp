#include "objects/commands/hiddencommands.h"

#include <QFile>
#include <exception>

#include "frame/globals/globals.h"
#include "frame/help/helpviewer.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/tableoperation.h"
#include "objects/commands/objectwindowhost.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

void showHiddenHelp(QWidget* owner) {
  HelpViewer help(owner, QStringLiteral("korva5_kv.chm"), gcSYSPath, QString(), QStringLiteral("MainHTML"),
                  QStringLiteral("SmallWin"));
  help.DISPLAYTOPIC(QStringLiteral("3D_Auto.htm"));
}

int createPointTable(ObjectWindowHost& host) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return -1;
  const QString path = winpath::toNative(QStringLiteral("c:\\cvnt_pt.dbf"));
  try {
    if (QFile::exists(path)) xbase::Table::erase(QFile::encodeName(path).toStdString());
    xbase::Table::create(QFile::encodeName(path).toStdString(),
                         {{"SCHLUESSEL", 'C', 50, 0}, {"BLOCKNAME", 'C', 30, 0}, {"TYPUS", 'C', 100, 0}, {"SYMB", 'C', 40, 0}},
                         "DBFNTX");
  } catch (const std::exception&) {
    return -1;
  }
  MyServer points(path, false, false, QStringLiteral("DBFNTX"));
  if (!points.USED()) return -1;
  const int recno = table->RECNO();
  const bool hasMitsymb = table->FIELDPOS(QStringLiteral("MITSYMB")) > 0;
  int written = 0;
  // The rows are written as one operation: the table waits for the disk
  // once, when it is whole.
  TableOperation writing;
  table->SUSPENDNOTIFICATION();
  table->SETORDER(QStringLiteral("CODE_NR"));
  for (table->GOTOP(); !table->Eof(); table->SKIP()) {
    const int kind = table->FIELDGET(QStringLiteral("FLAECHE")).toInt();
    const QString symbol = table->FieldGetTrim(QStringLiteral("SYMB"));
    const bool withSymbol = hasMitsymb && table->FieldGetTrim(QStringLiteral("MITSYMB")).trimmed() == QLatin1String("1") &&
                            !symbol.trimmed().isEmpty();
    if (kind != 3 && !(kind == 1 && withSymbol)) continue;
    // a row that cannot be written leaves the table incomplete: not made
    if (!points.APPEND()) {
      written = -1;
      break;
    }
    points.FIELDPUT(QStringLiteral("SCHLUESSEL"), table->FieldGetTrim(QStringLiteral("CODE_NR")));
    points.FIELDPUT(QStringLiteral("TYPUS"), table->FieldGetTrim(QStringLiteral("TYPUS")));
    points.FIELDPUT(QStringLiteral("SYMB"), symbol);
    if (!points.COMMIT()) {
      points.CANCELAPPEND();
      written = -1;
      break;
    }
    ++written;
  }
  table->GOTO(recno);
  table->RESETNOTIFICATION();
  if (!points.CLOSE()) written = -1;
  if (!writing.finish().isEmpty()) written = -1;
  return written;
}
