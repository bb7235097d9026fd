/*
 * Finds out whether Excel is there and under which name to offer it, and writes a table page of
 * the balance into a workbook. PBEXCEL reads the page's table again, gets the application through
 * exportApplication and passes the writing as a callback to writeSheetOrTell, which turns an
 * exception into a message box. Within the callback writeBalanceSheet fills the cells, with the
 * headings taken from the SheetTexts of the page's kind. The application is kept by the owner, so
 * the pages of one export share it.
 */
#include "balance/window/balanceexcel.h"

#include <QFileInfo>

#include "balance/window/balancepageowner.h"
#include "balance/window/wdtaflbiltable.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/errortext/engineerror.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

bool ISEXCELINSTALLED() {
  const Class_HKCR classes;
  // A version whose class or server entry is missing does not end the search: the lower numbers
  // are still tried, and the first one with an existing program file decides.
  for (int n = 99; n >= 8; --n) {
    const QString clsid = classes.GETSTRING(QStringLiteral("Excel.Application.%1\\CLSID").arg(n), QString());
    if (clsid.isEmpty()) continue;
    const QString server = classes.GETSTRING(QStringLiteral("CLSID\\") + clsid + QStringLiteral("\\LocalServer32"), QString());
    if (server.isEmpty()) continue;
    // Example: "C:\Office\EXCEL.EXE /automation" is cut at the slash, and the blank left at the
    // end is then chopped, since it is no part of the file's name.
    const int slash = server.lastIndexOf(QLatin1Char('/'));
    QString program = slash < 0 ? server : server.left(slash);
    while (program.endsWith(QLatin1Char(' '))) program.chop(1);
    if (!program.isEmpty() && QFileInfo(winpath::toNative(program)).isFile()) return true;
  }
  return false;
}

QString GETEXCELVERSION() {
  // The upper case comes first because the removal below is case-sensitive. "Excel.Application.10"
  // becomes "10" and so "Excel XP"; a "16" matches none of the three and gives the empty string.
  QString version = Class_HKCR().GETSTRING(QStringLiteral("Excel.Application\\CurVer"), QString()).toUpper();
  version.remove(QStringLiteral("EXCEL.APPLICATION."));
  if (version == QLatin1String("8")) return QStringLiteral("Excel 97");
  if (version == QLatin1String("9")) return QStringLiteral("Excel 2000");
  if (version == QLatin1String("10")) return QStringLiteral("Excel XP");
  return {};
}

QString excelButtonCaption() {
  const QString version = GETEXCELVERSION();
  return version.isEmpty() ? QStringLiteral("&Excel...") : QStringLiteral("&") + version;
}

std::shared_ptr<spreadsheet::Application> exportApplication(BalancePageOwner& owner) {
  std::shared_ptr<spreadsheet::Application> excel = owner.EXCEL();
  // When create gives null, null is stored, so the next page of the export tries again.
  if (!excel) {
    excel = spreadsheet::Application::create();
    owner.setEXCEL(excel);
  }
  if (!excel) return nullptr;
  excel->setVisible(true);
  // A workbook is added only when there is none, so a later page writes into the one the first
  // page used.
  if (excel->workbooks().count() == 0) excel->workbooks().add();
  return excel;
}

namespace {

// The two header lists must keep the order in which writeBalanceSheet puts the values into a row;
// nothing else ties a heading to its column.
struct SheetTexts {
  int index;
  const char* name;
  const char* title;
  const char* detailHeading;
  QStringList detailHeaders;
  const char* cumulativeHeading;
  QStringList cumulativeHeaders;
  int fittedColumns; // 2 up to this one
};

const SheetTexts& sheetOf(BalanceKind kind) {
  // Built once on first use and kept until the program ends, so the returned reference stays
  // valid. The char texts are UTF-8 and have to be read with fromUtf8.
  static const SheetTexts areas{
      1, "Flächenbilanz", "Flächenbilanz für ", "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)",
      {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha", "ID", "NUMMER", "WERT1", "WERT2", "WERT3"},
      "Kumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)",
      {"Schlüssel", "Bezeichnung", "Größe m²", "Größe ha"}, 5};
  static const SheetTexts lines{
      2, "Längenbilanz", "Längenbilanz für ", "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)",
      {"Schlüssel", "Bezeichnung", "Länge m", "Länge km", "ID", "NUMMER", "WERT1", "WERT2", "WERT3"},
      "Kumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)",
      {"Schlüssel", "Bezeichnung", "Länge m", "Länge km"}, 5};
  static const SheetTexts quantities{
      3, "Mengenbilanz", "Mengenbilanz für ", "Einzelnachweis der Objekte (aufgelistet nach Schlüsselnummer)",
      {"Schlüssel", "Bezeichnung", "ID", "NUMMER", "WERT1", "WERT2", "WERT3", "GEBÄUDETYPUS", "WOHNEINHEITEN"},
      "Kumulierter Nachweis der Objekte (aufgelistet nach Schlüsselnummer)", {"Schlüssel", "Bezeichnung", "Anzahl"}, 3};
  switch (kind) {
  case BalanceKind::FLAECHEN: return areas;
  case BalanceKind::LINIEN: return lines;
  case BalanceKind::MENGEN: break;
  }
  return quantities;
}

void writeRow(spreadsheet::Worksheet& sheet, int row, const QVariantList& values) {
  for (int c = 0; c < values.size(); ++c) sheet.cells(row, c + 1).setValue(values[c]);
}

QVariantList texts(const QStringList& list) {
  QVariantList out;
  for (const QString& s : list) out << s;
  return out;
}

} // namespace

// The callback has finished when this returns, so it may capture the caller's locals by reference.
// Exceptions not derived from std::exception pass through.
void writeSheetOrTell(QWidget* page, const QString& sheetName, const std::function<void()>& write) {
  try {
    write();
  } catch (const std::exception& e) {
    ui::warningBox(page, QStringLiteral("Flächenbilanz"),
                   QStringLiteral("Ich konnte das Tabellenblatt \"%1\" nicht schreiben!\r\n%2\r\nDie Arbeitsmappe enthält "
                                  "diese Seite nicht oder nicht vollständig.")
                       .arg(sheetName, errortext::exceptionText(e)));
  }
}

void writeBalanceSheet(spreadsheet::Worksheet& sheet, const BalanceRecords& balance, BalanceKind kind,
                       const QString& fileName) {
  const SheetTexts& t = sheetOf(kind);
  // The record count places the lower section. With 3 records the details fill rows 7 to 9, the
  // cumulative heading stands in row 13, its column headers in row 15 and the groups from row 16
  // on.
  const int n = int(balance.records.size());
  QString name = fileName;
  name.remove(QStringLiteral("FL_")).remove(QStringLiteral(".DBF"));
  sheet.cells(1, 1).setValue(QString::fromUtf8(t.title) + name);
  sheet.cells(4, 1).setValue(QString::fromUtf8(t.detailHeading));
  writeRow(sheet, 6, texts(t.detailHeaders));
  int row = 7;
  for (const BalanceRecord& r : balance.records) {
    // The leading apostrophe makes Excel keep the id as text; an id of digits would otherwise
    // become a number and lose leading zeros.
    const QString id = QStringLiteral("'") + r.objectId;
    if (kind == BalanceKind::MENGEN)
      writeRow(sheet, row++, {r.code, r.designation, id, r.number, r.value1, r.value2, r.value3, r.type, r.count});
    else
      writeRow(sheet, row++, {r.code, r.designation, r.value, quotient(r.value, kind), id, r.number, r.value1, r.value2,
                              r.value3});
  }
  sheet.cells(n + 10, 1).setValue(QString::fromUtf8(t.cumulativeHeading));
  writeRow(sheet, n + 12, texts(t.cumulativeHeaders));
  row = n + 13;
  for (const BalanceGroup& g : balance.groups()) {
    if (kind == BalanceKind::MENGEN) writeRow(sheet, row++, {g.code, g.designation, g.sum});
    else writeRow(sheet, row++, {g.code, g.designation, g.sum, quotient(g.sum, kind)});
  }
}

void WDTAFLBILTABLE::PBEXCEL() {
  if (!m_table) return;
  const BalanceRecords balance = readBalance(*m_table, true);
  BalancePageOwner* o = owner();
  if (!o) return;
  std::shared_ptr<spreadsheet::Application> excel = exportApplication(*o);
  if (!excel) return;
  const SheetTexts& t = sheetOf(m_kind);
  writeSheetOrTell(this, QString::fromUtf8(t.name), [&] {
    spreadsheet::Worksheet& sheet = excel->worksheets().item(t.index);
    sheet.setName(QString::fromUtf8(t.name));
    // The column fitting below works on the active sheet, so the length and quantity pages have to
    // activate theirs first.
    if (m_kind != BalanceKind::FLAECHEN) sheet.activate();
    writeBalanceSheet(sheet, balance, m_kind, o->DATEINAME());
    // The columns of the active sheet, as Excel's Columns of the application.
    for (int c = 2; c <= t.fittedColumns; ++c) excel->columns(c).autoFit();
  });
}
