#pragma once
// The report writer: reports over DBF tables in a layout file of ours,
// shown in a print preview, printed, or written as PDF.
//
// Layout file (text, UTF-8; "#" starts a comment):
//   [Report]
//   Title=<heading of the first page>
//   Table=<alias of the table the rows come from>
//   Order=<order of the table's index that sorts the rows; empty: record order>
//   Group=<field; a heading line whenever its value changes; optional>
//   GroupTitle=<text in front of the group's value>
//   Sum=<field of a column; its sum closes every group ("Summe") and the
//        report ("Gesamt"); optional>
//   [Columns]
//   <field>=<column heading>;<width in percent of the page's>[;right]
// Fields are named as in the table, without case. The leading tab
// characters of a character field indent its text in the cell (an outline
// printed from one field). A column heading is never broken: its column
// takes the room it needs. Every page carries its number at the bottom
// right; the pages are laid out one after the other (reportpages.h).
//
// Printing: print() shows the preview (its window captioned with the
// preview caption, the status text beside it); the preview prints to the
// system's printer or, without one, to a PDF named after the file name
// (".prn" becomes ".pdf"). When the environment variable
// CIVITECT_REPORT_FOLDER names a folder, print() writes that PDF there at
// once instead (tests, batch runs).
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QPagedPaintDevice;
class QWidget;

namespace report {

struct ReportContent;

// A table of the report: alias, table file and index file in the data folder.
struct TableEntry {
  QString alias;
  QString table;
  QString index;
};

class Report {
public:
  Report(QWidget* owner, const QString& reportFile, const QString& dataFolder, const QList<TableEntry>& tables);
  ~Report();

  bool isValid() const { return m_error.isEmpty(); }
  QString errorString() const { return m_error; }
  QString title() const { return m_title; }

  // Shows the preview (or writes the PDF, see above). `title` heads the
  // printed document, `fileName` names the PDF. False when invalid.
  bool print(const QString& title, const QString& fileName, const QString& previewCaption, const QString& statusText);
  bool writePdf(const QString& path, const QString& title) const;
  // Lays the report out on the pages of `printer` and paints those its page
  // ranges name (all when it names none).
  void paint(QPagedPaintDevice* printer) const;
  void close();

  // ".prn" as ".pdf", other endings kept; a name without one gets ".pdf".
  static QString pdfName(const QString& fileName);

private:
  QWidget* m_owner;
  QString m_error;
  QString m_title;
  std::unique_ptr<ReportContent> m_content; // what it prints, read from the table at once
};

} // namespace report
