#pragma once
// The spreadsheet application: what stands here for Excel's automation
// object "Excel.Application". It lives in the program's own process and
// offers the members the balance export uses, in Excel's terms:
//
//   Application  Visible, Workbooks (Count, Add), Worksheets (of the active
//                workbook), Cells and Columns (of the active sheet)
//   Worksheets   Count, Item(n) from 1, Add (a new sheet behind the last,
//                made the active one)
//   Worksheet    Name, Activate, Cells(row, column) from 1
//   Cell         Value: a text, a number or a logical; a text that begins
//                with an apostrophe is kept as the text behind it, as Excel
//                keeps such an entry as text; an empty value clears the cell
//   Column       AutoFit: the width that fits the column's texts
//
// A new workbook holds the sheets "Tabelle1" to "Tabelle3". Asking for a
// sheet the workbook does not have, or giving a sheet a name Excel refuses
// (empty, longer than 31 characters, one of : \ / ? * [ ], or another
// sheet's name), throws spreadsheet::Error, as Excel answers such calls
// with an automation error.
//
// When the last reference to a visible application goes (the program lets
// go of it), each of its workbooks is written as a real .xlsx file into the
// user's documents folder (home::documentsDir(), "Mappe1.xlsx", "Mappe2.xlsx"
// … by the first free number, never over an existing file, with the mode
// the user's umask gives a new file) and opened with the desktop's program
// for workbooks; without one, or when it cannot be started or reports a
// failure, a box says where the file lies. A write that fails is told in a
// box too.
//
// The application is registered in HKEY_CLASSES_ROOT as Excel registers
// itself (registrationKeys), so that whoever looks there for Excel finds it.
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/automation/classregistry.h"

namespace spreadsheet {

class Error : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

inline const QString kProgId = QStringLiteral("Excel.Application");
// The version under which the application registers itself: one that no
// name of Excel's own versions (8, 9, 10) stands for.
inline const QString kVersionedProgId = QStringLiteral("Excel.Application.16");
inline const QString kClassId = QStringLiteral("{00024500-0000-0000-C000-000000000046}");

class Worksheet;

// One cell of a sheet (a handle: it refers to the sheet, which must outlive it).
class Cell {
public:
  Cell(Worksheet& sheet, int row, int column) : m_sheet(sheet), m_row(row), m_column(column) {}
  void setValue(const QVariant& value);
  // A text (QString), a number (double), a logical (bool), or invalid for an
  // empty cell.
  QVariant value() const;

private:
  Worksheet& m_sheet;
  int m_row, m_column;
};

class Column {
public:
  Column(Worksheet& sheet, int column) : m_sheet(sheet), m_column(column) {}
  // Sets the column's width to fit the widest text the column shows; an
  // empty column keeps its width.
  void autoFit();
  // The width in characters; 0 while none was set (the sheet's default).
  double width() const;

private:
  Worksheet& m_sheet;
  int m_column;
};

class Workbook;

class Worksheet {
public:
  Worksheet(Workbook& book, const QString& name) : m_book(book), m_name(name) {}
  QString name() const { return m_name; }
  void setName(const QString& name);
  // Makes this the active sheet of its workbook.
  void activate();
  Cell cells(int row, int column);
  Column columns(int column) { return Column(*this, column); }

  // Filled cells by (row, column) and set widths by column, both from 1.
  const QMap<QPair<int, int>, QVariant>& cellValues() const { return m_cells; }
  const QMap<int, double>& columnWidths() const { return m_widths; }

private:
  friend class Cell;
  friend class Column;
  Workbook& m_book;
  QString m_name;
  QMap<QPair<int, int>, QVariant> m_cells;
  QMap<int, double> m_widths;
};

class Workbook {
public:
  Workbook();
  // The Worksheets collection.
  int count() const { return int(m_sheets.size()); }
  Worksheet& item(int index);
  Worksheet& add();
  Worksheet& activeSheet() { return *m_sheets[size_t(m_active)]; }
  int activeIndex() const { return m_active + 1; }

private:
  friend class Worksheet;
  std::vector<std::unique_ptr<Worksheet>> m_sheets;
  int m_active = 0;
};

class Workbooks {
public:
  int count() const { return int(m_books.size()); }
  Workbook& item(int index);
  // A new workbook, made the active one.
  Workbook& add();
  Workbook* active() { return m_books.empty() ? nullptr : m_books.back().get(); }
  const std::vector<std::unique_ptr<Workbook>>& all() const { return m_books; }

private:
  std::vector<std::unique_ptr<Workbook>> m_books;
};

class Application {
public:
  // CreateObject("Excel.Application"): a new application, or null when no
  // such automation object is registered.
  static std::shared_ptr<Application> create();
  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Let go of: writes and opens the workbooks of a visible application.
  ~Application();

  bool visible() const { return m_visible; }
  void setVisible(bool visible) { m_visible = visible; }
  Workbooks& workbooks() { return m_books; }
  // The sheets of the active workbook; Error without one.
  Workbook& worksheets();
  Cell cells(int row, int column) { return worksheets().activeSheet().cells(row, column); }
  Column columns(int column) { return worksheets().activeSheet().columns(column); }

  // Writes the workbooks into the documents folder and opens each; the
  // files written. Called when the application is let go of.
  QStringList release();

private:
  bool m_visible = false;
  bool m_released = false;
  Workbooks m_books;
};

// Writes one workbook as an .xlsx file at `path` (native); false with the
// reason in `error` when it cannot be written.
bool writeWorkbook(const Workbook& book, const QString& path, QString* error);

// The text Excel shows for a value in a cell of standard width and format.
QString displayText(const QVariant& value);

// HKEY_CLASSES_ROOT keys of the registration, in the order they are written:
// the ProgIDs with CurVer, the class with LocalServer32 naming `program` (a
// native path, stored in its Windows form) and " /automation".
QList<automation::ClassKey> registrationKeys(const QString& program);
// The keys the unregistration removes.
QStringList unregistrationKeys();
// The program that opens workbooks: the desktop's program for .xlsx files,
// else `fallback`.
QString workbookProgram(const QString& fallback);

} // namespace spreadsheet
