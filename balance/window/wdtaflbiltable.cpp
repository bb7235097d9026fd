/*
 * Shows the records of one balance table as a list and hands the balance on as clipboard text, as
 * a printed report or as a zoom to a drawing object. The kind given to the constructor selects the
 * texts and columns for areas, lengths or quantities. The constructor builds the columns and then
 * the rows; from then on a mouse press on a row sets the selected object, which the zoom button
 * depends on. Copying reads the table again and printing works on the table's file, so neither
 * uses the list. Clicking and copying both move the table's record pointer.
 */
#include "balance/window/wdtaflbiltable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

#include "balance/objectzoom.h"
#include "balance/window/balancepageowner.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/report/report.h"
#include "platform/ui/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "ui_WDTAFLBILTABLE_VO.h"

namespace {

// What tells the three pages apart.
struct PageTexts {
  const char* valueColumn;    // list column AREA_M
  const char* quotientColumn; // list column AREA_HA (none on the quantity page)
  // clipboard
  const char* title;
  const char* detailHeading;
  // Names the cells of a detail line in the order balanceClipboardText writes them, so a cell
  // added or moved there needs the same change here in all three kinds.
  const char* detailHeader;
  const char* cumulativeHeading;
  const char* cumulativeHeader;
  const char* boxCaption;
  const char* boxMessage;
  // report
  const char* report;
  // Serves also as the prefix of the log entry when the report cannot be used.
  const char* previewCaption;
  const char* printFile;
  const char* progress;
};

// The three sets are static, so the returned reference stays valid and callers may keep it.
// Quantities are the fallback after the switch, which gives every path a return value.
const PageTexts& textsOf(BalanceKind kind) {
  static const PageTexts areas{
      "Fläche (m²)", "Fläche (ha)", "Civitect-Flächenbilanz\r\n\r\n",
      "Einzelnachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n",
      "\r\n\r\n\r\nKumulierter Nachweis der Flächen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\tGROESSE m²\tGROESSE ha\t\r\n", "Flächenbilanz",
      "Das Ergebnis für die Flächenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!", "flbil.rpt",
      "Flächenbilanz", "Flächenbilanz.prn", "Drucke Flächenbilanz..."};
  static const PageTexts lines{
      "Länge (m)", "Länge (km)", "Civitect-Längenbilanz\r\n\r\n",
      "Einzelnachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\tNUMMER\tWERT1\tWERT2\tWERT3\t\r\n",
      "\r\n\r\n\r\nKumulierter Nachweis der Längen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\tLÄNGE m\tLÄNGE km\t\r\n", "Längenbilanz",
      "Das Ergebnis für die Flächenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!", "Linbil.rpt",
      "Längenbilanz", "Längenbilanz.prn", "Drucke Längenbilanz..."};
  static const PageTexts quantities{
      "Anzahl", nullptr, "Civitect-Mengenbilanz\r\n\r\n",
      "Einzelnachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\tANZAHL\tNUMMER\tWERT1\tWERT2\tWERT3\tGEBÄUDETYP\tWOHNEINHEITEN\t\r\n",
      "\r\n\r\n\r\nKumulierter Nachweis der Mengen (aufgelistet nach Schlüsselnummer)\r\n",
      "SCHLÜSSEL\tBEZEICHNUNG\t\r\n", "Mengenbilanz",
      "Das Ergebnis für die Mengenbilanz wurde\r\nin die Windows-Zwischenablage kopiert!", "Mengbil.rpt",
      "Mengenbilanz", "Mengenbilanz.prn", "Drucke Mengenbilanz..."};
  switch (kind) {
  case BalanceKind::FLAECHEN: return areas;
  case BalanceKind::LINIEN: return lines;
  case BalanceKind::MENGEN: break;
  }
  return quantities;
}

// The literals hold umlauts and "²" as UTF-8 bytes, hence the explicit decoding.
QString u(const char* text) { return QString::fromUtf8(text); }

} // namespace

// ---------------------------------------------------------------- the form

WDTAFLBILTABLE_VO::WDTAFLBILTABLE_VO(QWidget* owner, DataSource* server)
    : MYDATATABWINDOW(owner, server), m_ui(new Ui::WDTAFLBILTABLE_VO) {
  // Creates the widgets; the pointers in m_ui may be used only after this call.
  m_ui->setupUi(form());
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size() / 2);
  // Taken after the dialog units are applied, so the design size is the converted size and not the
  // one from the form file.
  setDesignSize(form()->size());
  for (QWidget* button : {static_cast<QWidget*>(m_ui->PBDRUCKEN), static_cast<QWidget*>(m_ui->PBKOPIEREN),
                          static_cast<QWidget*>(m_ui->PBEXCEL), static_cast<QWidget*>(m_ui->PBZEIGEN)}) {
    REGISTERDYNCONTROL(button, X);
    REGISTERDYNCONTROL(button, Y);
  }
  REGISTERDYNCONTROL(m_ui->LVBILANZ, WIDTH);
  REGISTERDYNCONTROL(m_ui->LVBILANZ, HEIGHT);
}

// Frees only the struct of pointers; the widgets themselves belong to their Qt parents.
WDTAFLBILTABLE_VO::~WDTAFLBILTABLE_VO() { delete m_ui; }

MyListView* WDTAFLBILTABLE_VO::LVBILANZ() const { return m_ui->LVBILANZ; }
QPushButton* WDTAFLBILTABLE_VO::PBZEIGENBUTTON() const { return m_ui->PBZEIGEN; }
QPushButton* WDTAFLBILTABLE_VO::PBKOPIERENBUTTON() const { return m_ui->PBKOPIEREN; }
QPushButton* WDTAFLBILTABLE_VO::PBDRUCKENBUTTON() const { return m_ui->PBDRUCKEN; }
QPushButton* WDTAFLBILTABLE_VO::PBEXCELBUTTON() const { return m_ui->PBEXCEL; }

// ---------------------------------------------------------------- the area page

WDTAFLBILTABLE::WDTAFLBILTABLE(QWidget* owner, int /*id*/, MyServer* table, BalanceKind kind,
                               const BalanceRecords* records)
    : WDTAFLBILTABLE_VO(owner, table), m_kind(kind), m_table(table) {
  MyListView* list = LVBILANZ();
  list->setViewMode(MyListView::ReportView);
  list->ADDEXSTYLE(MyListView::GridLines | MyListView::HeaderDragDrop | MyListView::FullRowSelect);
  // A click on a header does not sort.
  list->reportView()->header()->setSectionsClickable(false);
  list->reportView()->setSelectionMode(QAbstractItemView::SingleSelection);
  // Mouse events of an item view arrive at its viewport, not at the view, so the filter has to sit
  // there.
  list->reportView()->viewport()->installEventFilter(this);
  // Columns come before rows, because the rows are filled in under the column names set here.
  BUILDLISTVIEWCOLUMNS();
  BUILDLISTVIEWITEMS(records);
  m_ui->PBEXCEL->hide();
  // Nothing is selected yet, so this starts the page with the zoom button disabled.
  CHKPBZEIGEN();
}

WDTAFLBILTABLE::~WDTAFLBILTABLE() = default;

MyServer* WDTAFLBILTABLE::table() const { return m_table; }

// Null when the page's owner does not implement BalancePageOwner; callers check for that and then
// treat AutoZoom as off.
BalancePageOwner* WDTAFLBILTABLE::owner() const { return dynamic_cast<BalancePageOwner*>(OWNER()); }

void WDTAFLBILTABLE::BUILDLISTVIEWCOLUMNS() {
  MyListView* list = LVBILANZ();
  const PageTexts& texts = textsOf(m_kind);
  list->AddColumn(QStringLiteral("CODE_NR"), QStringLiteral("Schlüssel"), 5, Qt::AlignLeft);
  list->AddColumn(QStringLiteral("BEZEICHNUNG"), QStringLiteral("Bezeichnung"), 30, Qt::AlignLeft);
  list->AddColumn(QStringLiteral("AREA_M"), u(texts.valueColumn), 10, Qt::AlignRight);
  // Quantities have no second unit, so their list goes from the value straight to the object ID.
  if (texts.quotientColumn) list->AddColumn(QStringLiteral("AREA_HA"), u(texts.quotientColumn), 10, Qt::AlignRight);
  list->AddColumn(QStringLiteral("OBJEKT_ID"), QStringLiteral("Objekt-ID"), 10, Qt::AlignRight);
  list->AddColumn(QStringLiteral("LFD_NUM"), QStringLiteral("Lfd. Nummer"), 5, Qt::AlignRight);
  for (int n = 1; n <= 3; ++n)
    list->AddColumn(QStringLiteral("WERT%1").arg(n), QStringLiteral("Wert %1").arg(n), 5, Qt::AlignRight);
  list->AddColumn(QStringLiteral("GEBTYP"), QStringLiteral("Gebäudetyp"), 25, Qt::AlignRight);
  list->AddColumn(QStringLiteral("WOHNEINHEITEN"), QStringLiteral("Wohneinheiten"), 5, Qt::AlignRight);
  list->AddColumn(QStringLiteral("Dummy"), QString(), 1, Qt::AlignLeft);
  list->SAVECAPTION();
}

// Does not empty the list first; it is meant for the single call from the constructor. Without a
// table the list stays empty, even if records were passed.
void WDTAFLBILTABLE::BUILDLISTVIEWITEMS(const BalanceRecords* records) {
  if (!m_table) return;
  const BalanceRecords balance = records ? *records : readBalance(*m_table, false);
  MyListView* list = LVBILANZ();
  const bool quotients = m_kind != BalanceKind::MENGEN;
  for (const BalanceRecord& r : balance.records) {
    QVariantMap row{{QStringLiteral("CODE_NR"), r.code},
                    {QStringLiteral("BEZEICHNUNG"), r.designation},
                    {QStringLiteral("AREA_M"), valueText(r.value, balance.valueDecimals)},
                    {QStringLiteral("OBJEKT_ID"), r.objectId},
                    {QStringLiteral("LFD_NUM"), QString::number(r.number)},
                    {QStringLiteral("WERT1"), QString::number(r.value1)},
                    {QStringLiteral("WERT2"), QString::number(r.value2)},
                    {QStringLiteral("WERT3"), QString::number(r.value3)},
                    {QStringLiteral("GEBTYP"), r.type},
                    {QStringLiteral("WOHNEINHEITEN"), valueText(r.count, balance.countDecimals)}};
    // Same condition in effect as the null check on the column title: only kinds that have the
    // AREA_HA column get a value for it.
    if (quotients) row.insert(QStringLiteral("AREA_HA"), quotientText(r.value, balance.valueDecimals, m_kind));
    list->AddItem(row);
  }
}

bool WDTAFLBILTABLE::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched == LVBILANZ()->reportView()->viewport())
    LISTVIEWMOUSEBUTTONDOWN(static_cast<QMouseEvent*>(event)->position().toPoint());
  // The list then handles the press itself (it selects the row).
  return WDTAFLBILTABLE_VO::eventFilter(watched, event);
}

void WDTAFLBILTABLE::LISTVIEWMOUSEBUTTONDOWN(const QPoint& pos) {
  MyListView* list = LVBILANZ();
  const QModelIndex hit = list->reportView()->indexAt(pos);
  // A press below the last row gives an invalid index and leaves the selection as it was.
  if (hit.isValid() && m_table) {
    // Remembered so that a failed seek can put the table back where it stood.
    const int noted = m_table->RECNO();
    const QString code = list->value(hit.row(), QStringLiteral("CODE_NR")).toString().trimmed();
    // The list may be older than the table, so the key is looked up before the row counts as
    // selected. On success the table stays on the record found.
    if (m_table->SEEKEXACT(dbUpper(code))) {
      // The object comes from the clicked row and not from the record found, so rows sharing a key
      // number still select their own object.
      QString id = list->value(hit.row(), QStringLiteral("OBJEKT_ID")).toString();
      while (id.endsWith(QLatin1Char(' '))) id.chop(1);
      m_selected = id;
      if (BalancePageOwner* o = owner(); o && o->ONTOP() && o->QUICKZOOM()) ZOOMTOOBJECT(m_selected, this);
    } else {
      // The key is no longer in the table: the position is restored and the earlier selection is
      // kept.
      m_table->GOTO(noted);
    }
  }
  CHKPBZEIGEN();
}

void WDTAFLBILTABLE::CHKPBZEIGEN() {
  const BalancePageOwner* o = owner();
  // With AutoZoom on, the button stays disabled even when an object is selected. Without a
  // BalancePageOwner the selection alone decides.
  m_ui->PBZEIGEN->setEnabled(!m_selected.isEmpty() && !(o && o->QUICKZOOM()));
}

void WDTAFLBILTABLE::PBZEIGEN() { ZOOMTOOBJECT(m_selected.trimmed(), this); }

void WDTAFLBILTABLE::AUTOSIZE() {
  QTreeView* view = LVBILANZ()->reportView();
  for (int c = 0; c < view->model()->columnCount(); ++c) view->resizeColumnToContents(c);
}

// Builds a detail part with a line per record and a cumulative part with a line per group. A
// detail line has 8 cells for areas and lengths (code, designation, value, quotient, number, three
// values) and 9 for quantities, which drop the quotient but add type and count.
QString balanceClipboardText(const BalanceRecords& balance, BalanceKind kind) {
  const PageTexts& texts = textsOf(kind);
  const int d = balance.valueDecimals;
  const QChar tab = QLatin1Char('\t');
  QString out = u(texts.title) + u(texts.detailHeading) + u(texts.detailHeader);
  for (const BalanceRecord& r : balance.records) {
    QStringList values{r.code, r.designation, valueText(r.value, d)};
    if (kind != BalanceKind::MENGEN) values << quotientText(r.value, d, kind);
    values << QString::number(r.number) << QString::number(r.value1) << QString::number(r.value2)
           << QString::number(r.value3);
    if (kind == BalanceKind::MENGEN) values << r.type << valueText(r.count, balance.countDecimals);
    // Every cell is followed by a tab, the last one too, which matches the tab at the end of the
    // detail header.
    for (const QString& v : values) out += v.trimmed() + tab;
    out += QStringLiteral("\r\n");
  }
  out += u(texts.cumulativeHeading) + u(texts.cumulativeHeader);
  // The groups rely on the records being in key-number order. For quantities a group line carries
  // only code and designation, without a sum.
  for (const BalanceGroup& g : balance.groups()) {
    out += g.code + tab + g.designation + tab;
    if (kind != BalanceKind::MENGEN) out += valueText(g.sum, d) + tab + quotientText(g.sum, d, kind);
    out += QStringLiteral("\r\n");
  }
  return out;
}

void WDTAFLBILTABLE::PBKOPIEREN(bool confirm) {
  if (!m_table) return;
  // Read afresh, so the copy shows the table as it is now, even if the list was filled earlier.
  const QString text = balanceClipboardText(readBalance(*m_table, true), m_kind);
  // Reading has moved the record pointer; callers can count on the first record afterwards.
  m_table->GOTOP();
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
  const PageTexts& texts = textsOf(m_kind);
  if (confirm) ui::infoBox(this, u(texts.boxCaption), u(texts.boxMessage));
}

void WDTAFLBILTABLE::PBDRUCKEN() {
  if (!m_table) return;
  const PageTexts& texts = textsOf(m_kind);
  const FileSpec file = m_table->FILESPEC();
  const QString work = winpath::toNative(gcDBKPath);
  // The report gets the table by folder and file name. The extension must bring its own dot, and
  // the index file is expected under the table's base name: "X" with ".DBF" gives "X.DBF" and
  // "X.CDX".
  report::Report printout(this, winpath::resolveCase(work + QLatin1Char('/') + u(texts.report)), file.PATH,
                          {{QStringLiteral("fl_bi"), file.FILENAME + file.EXTENSION, file.FILENAME + QStringLiteral(".CDX")}});
  // A report that could not be set up is only logged, with no message to the user; it is closed in
  // both cases.
  if (printout.isValid())
    printout.print(u(texts.previewCaption), u(texts.printFile), QStringLiteral("Drucken"), u(texts.progress));
  else
    LOGGING(u(texts.previewCaption) + QStringLiteral(": ") + printout.errorString());
  printout.close();
}

// ---------------------------------------------------------------- length and quantity pages

WDTALINEBILTABLE::WDTALINEBILTABLE(QWidget* owner, int id, MyServer* table)
    : WDTAFLBILTABLE(owner, id, table, BalanceKind::LINIEN) {
  m_ui->PBEXCEL->hide();
}

WDTALINEBILTABLE::~WDTALINEBILTABLE() {
  // Runs before the base class is destroyed, so the table pointer can still be read. It is a
  // QPointer and turns null if the table was deleted earlier, hence the check.
  if (table()) table()->CLOSE();
}

WDTAMENGBILTABLE::WDTAMENGBILTABLE(QWidget* owner, int id, MyServer* table)
    : WDTAFLBILTABLE(owner, id, table, BalanceKind::MENGEN) {
  m_ui->PBEXCEL->hide();
}

WDTAMENGBILTABLE::~WDTAMENGBILTABLE() {
  // As on the length page, the table is closed with its page; the area page leaves its table open.
  if (table()) table()->CLOSE();
}
