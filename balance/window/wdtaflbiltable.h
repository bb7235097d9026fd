#pragma once
// The table pages of the balance window: "Tabelle Flächen" (WDTAFLBILTABLE),
// "Tabelle Linien" (WDTALINEBILTABLE) and "Tabelle Mengen"
// (WDTAMENGBILTABLE), each a list of the records of its balance table with
// the buttons "&Kopieren..." (the balance as tab-separated text on the
// clipboard), "&Drucken..." (the report "flbil.rpt", "Linbil.rpt" or
// "Mengbil.rpt" of the work folder over the table, alias "fl_bi") and
// "&Zeigen..." (zoom AutoCAD to the selected object). The Excel sheet of a
// page is written by PBEXCEL, which the window calls for every page.
//
// The three pages are one class; the length and quantity pages differ only
// in their texts, units and columns (their kind), and close their tables
// when they go. A page reads its table in the table's order: the window
// hands every table in key-number order (FLSERVER), which the row click's
// seek and the cumulative groups need.
#include <QPointer>

#include "balance/window/balancerecords.h"
#include "frame/shell/mytabcontrol.h"

class MyListView;
class MyServer;
class QPushButton;
class BalancePageOwner;
namespace Ui {
class WDTAFLBILTABLE_VO;
}

// The form: the list and the four buttons (the Excel button always
// hidden); the buttons keep their distance to the right and bottom edges,
// the list grows with the page.
class WDTAFLBILTABLE_VO : public MYDATATABWINDOW {
  Q_OBJECT
public:
  WDTAFLBILTABLE_VO(QWidget* owner, DataSource* server);
  ~WDTAFLBILTABLE_VO() override;

  MyListView* LVBILANZ() const;
  QPushButton* PBZEIGENBUTTON() const;
  QPushButton* PBKOPIERENBUTTON() const;
  QPushButton* PBDRUCKENBUTTON() const;
  QPushButton* PBEXCELBUTTON() const;

protected:
  Ui::WDTAFLBILTABLE_VO* m_ui;
};

class WDTAFLBILTABLE : public WDTAFLBILTABLE_VO {
  Q_OBJECT
public:
  // `table` positioned on its first record; the list shows it from there,
  // or `records` when the window has read them already.
  WDTAFLBILTABLE(QWidget* owner, int id, MyServer* table, BalanceKind kind = BalanceKind::FLAECHEN,
                 const BalanceRecords* records = nullptr);
  ~WDTAFLBILTABLE() override;

  BalanceKind kind() const { return m_kind; }
  MyServer* table() const;
  // The drawing object of the row last clicked (empty until one was).
  QString selectedObject() const { return m_selected; }

  // Copies the balance to the clipboard; with `confirm` an information box
  // says so. Leaves the table on its first record.
  Q_INVOKABLE void PBKOPIEREN(bool confirm = true);
  // Prints the balance through its report; an invalid report prints nothing.
  Q_INVOKABLE void PBDRUCKEN();
  // Writes the page's sheet into the window's spreadsheet application.
  Q_INVOKABLE void PBEXCEL();
  // Zooms AutoCAD to the selected object and brings it to the front.
  Q_INVOKABLE void PBZEIGEN();
  // "&Zeigen..." is usable with a selected object while AutoZoom is off.
  Q_INVOKABLE void CHKPBZEIGEN();
  // Every column as wide as its contents and header.
  Q_INVOKABLE void AUTOSIZE();

  // A mouse press on the list at `pos` (viewport coordinates): a row whose
  // key number the table still holds becomes the selection, and zooms at
  // once in a window on top of AutoCAD with AutoZoom on.
  void LISTVIEWMOUSEBUTTONDOWN(const QPoint& pos);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BUILDLISTVIEWCOLUMNS();
  void BUILDLISTVIEWITEMS(const BalanceRecords* records = nullptr);
  BalancePageOwner* owner() const;

  BalanceKind m_kind;
  QPointer<MyServer> m_table;
  QString m_selected;
};

class WDTALINEBILTABLE : public WDTAFLBILTABLE {
  Q_OBJECT
public:
  WDTALINEBILTABLE(QWidget* owner, int id, MyServer* table);
  ~WDTALINEBILTABLE() override; // closes the table
};

class WDTAMENGBILTABLE : public WDTAFLBILTABLE {
  Q_OBJECT
public:
  WDTAMENGBILTABLE(QWidget* owner, int id, MyServer* table);
  ~WDTAMENGBILTABLE() override; // closes the table
};

// The clipboard text of a balance of that kind.
QString balanceClipboardText(const BalanceRecords& balance, BalanceKind kind);
