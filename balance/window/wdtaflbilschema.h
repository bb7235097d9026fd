#pragma once
// The balance window's first page "Schematische Darstellung Flächen"
// (WDTAFLBILSCHEMA): the records of the window's area table laid onto a
// balance schema (lib/cv_server/dbflbil.h). Every record whose key number
// is an area of the schema becomes a row under that area's group; every
// group that has rows beneath it shows their total at every depth, the sum
// element the total of the schema. The info line counts the records and
// those the schema does not cover.
//
// A record's area is found by the schema number and its whole key number
// (balance/flbilschema.h: areaKey), so key 1 is never taken for an element
// 10. The page prints the tree as an indented outline through the report
// "FlBilSch.rpt" of the work folder over the print table FLPR.DBF, which it
// writes into a folder of its own for each print (never the shared work
// folder, where workstations printing at once would write over each
// other's); it writes the outline into sheet 4 "Flächenbilanzschema" of
// the window's Excel export; with AutoZoom in a window on top, selecting a
// row zooms AutoCAD to its drawing object.
#include <QList>
#include <QPointer>
#include <memory>

#include "balance/window/balancerecords.h"
#include "frame/shell/mytabcontrol.h"

class MyServer;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class BalancePageOwner;
class dbFlBil;
class dbFlBilDef;
namespace Ui {
class WDTAFLBILSCHEMA_VO;
}

// The form: the tree grows with the page, the info line keeps its distance
// to the bottom edge, "Drucken..." to the right and bottom edges.
class WDTAFLBILSCHEMA_VO : public MYDATATABWINDOW {
  Q_OBJECT
public:
  WDTAFLBILSCHEMA_VO(QWidget* owner, DataSource* server);
  ~WDTAFLBILSCHEMA_VO() override;

  QComboBox* CMBSCHEMA() const;
  QTreeWidget* TRVSCHEMA() const;
  QLabel* FT_FEHLER() const;
  QPushButton* PBDRUCKENBUTTON() const;

protected:
  Ui::WDTAFLBILSCHEMA_VO* m_ui;
};

// One entry of the view: a row (a balance record in the schema, kind 1), a
// group with rows beneath it or the sum element (kind 0).
struct SchemaEntry {
  QString name;      // the record's designation; a group's or the sum's tree key
  QString code;      // the record's key number (rows)
  int kind = 0;      // ART of the area element (1), 0 for groups and the sum
  QString parentKey; // the tree key of the parent, "ROOT" for the sum
  double area = 0;   // m²: the record's; the total beneath a group or the sum
  QString object;    // the record's drawing object (rows)
};

// A line of the outline: display text, name and level (1 the sum).
struct SchemaLine {
  QString text;
  QString name;
  int level = 1;
};

class WDTAFLBILSCHEMA : public WDTAFLBILSCHEMA_VO {
  Q_OBJECT
public:
  // `records`: the area table's records when the window has read them
  // already; else the page reads them.
  WDTAFLBILSCHEMA(QWidget* owner, int id, const BalanceRecords* records = nullptr);
  ~WDTAFLBILSCHEMA() override; // DESTROY: closes the schema tables

  enum ItemRole { KeyRole = Qt::UserRole, ValueRole };

  // Fills the schema list; the schema the table stands on is chosen.
  void FILLSCHEMATA();
  // Builds the entries, the tree and the info line for the current schema.
  void BUILDTREEVIEWITEMS();
  // A schema chosen in the list.
  void LISTBOXSELECT(QWidget* control);
  // Zooms to the selected row in a window on top with AutoZoom.
  void TREEVIEWSELECTIONCHANGED(QTreeWidgetItem* item);
  // The outline of the entries last built, depth first from the sum.
  QList<SchemaLine> GETPRINTARRAY() const;
  // Prints the outline through "FlBilSch.rpt".
  Q_INVOKABLE void PBDRUCKEN();
  // Writes the outline into sheet 4 of the window's export.
  Q_INVOKABLE void PBEXCEL();

  const QList<SchemaEntry>& entries() const { return m_entries; }
  QString infoText() const;
  QTreeWidgetItem* itemOfKey(const QString& key) const;
  // The folder the last print wrote its print table into (gone once the
  // print is over).
  QString lastPrintFolder() const { return m_lastPrintFolder; }

private:
  QString displayText(const SchemaEntry& entry) const;
  BalancePageOwner* owner() const;
  MyServer* areaTable() const;

  std::unique_ptr<dbFlBil> m_schemas;
  std::unique_ptr<dbFlBilDef> m_elements;
  BalanceRecords m_records;
  bool m_recordsRead = false;
  QList<SchemaEntry> m_entries;
  int m_decimals = 2;
  QString m_lastPrintFolder;
};
