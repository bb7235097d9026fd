#pragma once
// The balance window "Bilanz": the area balance laid onto a balance schema
// ("Schematische Darstellung Flächen") and the area, length and quantity
// tables of one balance as tabs ("Tabelle Flächen", "Tabelle Linien",
// "Tabelle Mengen"; each only when its table holds records), the button that passes every
// page to the spreadsheet program, "&Abbrechen" and the box "Auto&Zoom".
//
// Opened by the CAD side's request (SHOWFLBIL) it is a window of its own,
// on top of the others, and shows the AutoZoom box; opened by the drawings
// page's "&Bilanz" it is a child window of the shell, without the box. Its
// tables are opened once, when it is built, each through FLSERVER, so that
// all three come in key-number order. While it exists the application's
// flag glFlBilOpen is set; whichever way it closes clears it.
//
// The window class WDTAFLBIL is built by name with the area table's path
// (Windows form, "FL_" + name + ".DBF") and the on-top flag.
#include <QList>
#include <QPointer>
#include <memory>

#include "balance/window/balancepageowner.h"
#include "lib/kv_class/mydatawindow.h"

class FLSERVER;
class MYTABCONTROL;
class QCheckBox;
class QPushButton;
namespace Ui {
class WDTAFLBILDATA_VO;
}

// The form: the tab control grows with the window, the buttons keep their
// distance to the right and bottom edges, the AutoZoom box to the bottom.
class WDTAFLBILDATA_VO : public MyDataWindow {
  Q_OBJECT
public:
  explicit WDTAFLBILDATA_VO(QWidget* owner);
  ~WDTAFLBILDATA_VO() override;

  MYTABCONTROL* TABFLBIL() const;
  QPushButton* PBEXCELBUTTON() const;
  QPushButton* PBABBRUCHBUTTON() const;
  QCheckBox* CHKZOOM() const;
  // The size the form was designed for: a frame that places the window
  // gives it that size.
  QSize sizeHint() const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  Ui::WDTAFLBILDATA_VO* m_ui;
};

class WDTAFLBIL : public WDTAFLBILDATA_VO, public BalancePageOwner {
  Q_OBJECT
  Q_PROPERTY(bool ONTOP READ ONTOP)
  Q_PROPERTY(bool QUICKZOOM READ QUICKZOOM)
  Q_PROPERTY(QString DATEINAME READ DATEINAME)
  Q_PROPERTY(QObject* TABFLBIL READ tabControl)
public:
  // `file`: the area table's path ("FL_" form, with ".DBF"); it need not
  // exist when the length or quantity table does. A balance without any
  // record shows "Keine Bilanzdaten vorhanden!" and closes at once: SHOW
  // then shows nothing.
  WDTAFLBIL(QWidget* owner, const QString& file, bool onTop = false);
  ~WDTAFLBIL() override;

  // Shows the window; on top of the others when it was opened so.
  Q_INVOKABLE void SHOW();
  // Passes every page to the spreadsheet program, the window hidden
  // meanwhile.
  Q_INVOKABLE void PBEXCEL();
  // Clears the flag and closes the window.
  Q_INVOKABLE void PBABBRUCH();

  bool ONTOP() const override { return m_onTop; }
  bool QUICKZOOM() const override;
  std::shared_ptr<spreadsheet::Application> EXCEL() const override { return m_excel; }
  void setEXCEL(std::shared_ptr<spreadsheet::Application> excel) override { m_excel = std::move(excel); }
  QString DATEINAME() const override { return m_file; }

  QObject* tabControl() const;
  // The pages in the order they were made.
  QList<QWidget*> pages() const;
  // Closed while it was built (no records): nothing to show.
  bool isClosed() const { return m_closed; }

  // The path of the table of another kind ("LI_" or "ME_") beside the area
  // table `file`: its file name's "FL_" replaced, the folders kept.
  static QString kindPath(const QString& file, const QString& kind);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // Opens the table `path` (with ".DBF") when it exists; null when it does
  // not, or cannot be opened (which is told).
  FLSERVER* openTable(const QString& path);
  void appendPage(const QString& name, const QString& caption, QWidget* page);

  bool m_onTop;
  bool m_closed = false;
  QString m_file;
  FLSERVER* m_areaTable = nullptr;
  QPointer<FLSERVER> m_lineTable, m_quantityTable;
  QList<QPointer<QWidget>> m_pages;
  std::shared_ptr<spreadsheet::Application> m_excel;
};

// Registers the window class WDTAFLBIL: built with (file, on top) and the
// owner; a window whose owner is the shell becomes a child window of the
// shell's frame, any other a window of its own.
void registerBalanceWindow();
