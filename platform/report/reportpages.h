#pragma once
// What a report prints and how its pages are laid out and painted (inside
// the report writer; report.h is its interface).
//
// The pages look as QTextDocument laid out and printed the report's HTML:
// a heading (h2), per group a heading (h4) and a table whose header names
// the columns (th, not broken, width in percent of the page), its rows (td)
// and its sum (bold), and the table of the total (bold, columns as wide as
// they need); 2 cm margins and the page number at the bottom right. The
// pages are laid out and painted one after the other, row by row, following
// the rules of Qt's document layout for that HTML, so the cost grows with
// the rows and no document of the whole report is built. The widths of a
// table's columns come from QTextDocument itself: it lays out the table's
// header with the rows whose cells need the most room (see reportpages.cpp).
#include <QList>
#include <QString>
#include <QStringList>

class QPagedPaintDevice;

namespace report {

struct ReportColumn {
  QString heading;
  int width = 10; // percent of the table's width
  bool right = false;
};

struct ReportRow {
  enum class Kind { Header, Data, Sum };
  Kind kind = Kind::Data;
  // The cells' texts as the page shows them (collapsedText); the
  // indentation of an outline line as no-break spaces.
  QStringList cells;
};

struct ReportBlock {
  enum class Kind { Title, Heading, Table };
  Kind kind = Kind::Title;
  QString text;          // Title, Heading
  QList<ReportRow> rows; // Table
  // Table: the columns take the widths the layout file gives them (false:
  // the table of the total, whose columns are as wide as their contents).
  bool fitted = true;
};

struct ReportContent {
  QList<ReportColumn> columns;
  QList<ReportBlock> blocks;
};

// Lays `content` out on the pages of `printer` and paints those its page
// ranges name (all when it names none), each with its number.
void paintReport(const ReportContent& content, QPagedPaintDevice* printer);

// `text` as a block of an HTML document holds it: no white space at its
// start, every run of it (a no-break space aside) as one blank, a no-break
// space where the text is `unbroken` (a column heading).
QString collapsedText(const QString& text, bool unbroken = false);

} // namespace report
