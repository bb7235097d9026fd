/*
 * Builds a printable report from a text definition and one database table, then paints it to a PDF
 * or a print preview. The constructor does all the reading: it parses the definition, finds the
 * table by its alias, walks the records once and turns them into blocks of titles, headings and
 * rows. Errors met there end up in m_error, and the content is stored only when the whole walk
 * succeeded. Output works from that stored content alone, so the table is no longer needed by
 * then.
 */
#include "platform/report/report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QVBoxLayout>

#include "platform/errortext/engineerror.h"
#include "platform/report/reportpages.h"
#include "platform/xbase/table.h"

namespace report {

namespace {

struct Column {
  QString field, heading;
  int width = 10;
  bool right = false;
};

// The file `name` in `folder`, found without regard to case.
QString inFolder(const QString& folder, const QString& name) {
  const QDir dir(folder);
  // The listing supplies the spelling on disk, which matters where file names are case-sensitive.
  // Without a match the name goes on as given, and opening the table has to report it.
  for (const QString& entry : dir.entryList(QDir::Files))
    if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  return dir.filePath(name);
}

// Formats by the field's type letter. A date "20240315" becomes "15.03.2024", and a date text that
// is not 8 characters long gives an empty string; numbers keep the decimals the field defines, so
// 12.5 with two decimals reads "12.50".
QString valueText(const xbase::Value& value, const xbase::FieldDef& field) {
  switch (field.type) {
  case 'L': return value.asLogical() ? QStringLiteral("Ja") : QStringLiteral("Nein");
  case 'D': {
    const QString t = QString::fromStdString(value.asText());
    return t.size() == 8 ? t.mid(6, 2) + QLatin1Char('.') + t.mid(4, 2) + QLatin1Char('.') + t.left(4) : QString();
  }
  case 'N': return QString::number(value.asNumber(), 'f', field.decimals);
  default: return QString::fromStdString(value.asText()).trimmed();
  }
}

// A cell of a row as the page shows it: the leading tab characters of a
// character field indent it, one step of four no-break spaces each.
QString cellText(const xbase::Value& value, const xbase::FieldDef& field) {
  if (field.type != 'C') return collapsedText(valueText(value, field));
  const QString raw = QString::fromStdString(value.asText());
  // Counted on the raw text, since trimming would strip the tabs along with other white space.
  // "\t\tWand" gives 2 tabs, so eight no-break spaces stand before "Wand".
  qsizetype tabs = 0;
  while (tabs < raw.size() && raw[tabs] == QLatin1Char('\t')) ++tabs;
  const QString text = collapsedText(raw.mid(tabs).trimmed());
  return tabs == 0 ? text : QString(tabs * 4, QChar(QChar::Nbsp)) + text;
}

} // namespace

Report::Report(QWidget* owner, const QString& reportFile, const QString& dataFolder, const QList<TableEntry>& tables)
    : m_owner(owner) {
  QFile file(reportFile);
  if (!file.open(QIODevice::ReadOnly)) {
    m_error = QStringLiteral("Die Berichtsdatei %1 fehlt.").arg(reportFile);
    return;
  }
  QString section, tableAlias, order, group, groupTitle, sum;
  QList<Column> columns;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    // Trimming also removes the carriage return that a file with Windows line ends leaves after
    // the split.
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      section = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).toLower();
      continue;
    }
    const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
    // Everything after the first '=' belongs to the value, so "Title=A=B" gives the title "A=B".
    const QString value = line.section(QLatin1Char('='), 1).trimmed();
    if (section == QLatin1String("report")) {
      if (key.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) m_title = value;
      if (key.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0) tableAlias = value;
      if (key.compare(QLatin1String("Order"), Qt::CaseInsensitive) == 0) order = value;
      if (key.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0) group = value;
      if (key.compare(QLatin1String("GroupTitle"), Qt::CaseInsensitive) == 0) groupTitle = value;
      if (key.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0) sum = value;
    } else if (section == QLatin1String("columns")) {
      const QStringList parts = value.split(QLatin1Char(';'));
      // A line "FLAECHE=Fläche;12;right" names the field, its heading, the width 12 and right
      // alignment. A missing or unreadable width parses as 0 and is raised to 1.
      columns.append({key, parts.value(0), std::max(1, parts.value(1).toInt()),
                      parts.value(2).trimmed().compare(QLatin1String("right"), Qt::CaseInsensitive) == 0});
    }
  }
  if (columns.isEmpty()) {
    m_error = QStringLiteral("Die Berichtsdatei %1 nennt keine Spalten.").arg(reportFile);
    return;
  }
  const auto entry = std::find_if(tables.begin(), tables.end(), [&](const TableEntry& t) {
    return t.alias.compare(tableAlias, Qt::CaseInsensitive) == 0;
  });
  if (entry == tables.end()) {
    m_error = QStringLiteral("Der Bericht braucht die Tabelle %1.").arg(tableAlias);
    return;
  }
  try {
    xbase::OpenOptions options;
    options.readOnly = true;
    xbase::Table table(QFile::encodeName(inFolder(dataFolder, entry->table)).toStdString(), options);
    if (!order.isEmpty()) table.setOrder(order.toStdString());
    // Runs parallel to columns: fields[k] is the table's field index for columns[k], which the row
    // and sum code below relies on.
    QList<int> fields;
    for (const Column& c : columns) {
      const int i = table.fieldIndex(c.field.toStdString());
      if (i < 0) {
        m_error = QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(entry->table, c.field);
        return;
      }
      fields.append(i);
    }
    const int groupField = group.isEmpty() ? -1 : table.fieldIndex(group.toStdString());
    // The column whose field is summed (per group and in all), -1 for none.
    int sumColumn = -1;
    // The sum is printed beneath its column, so the field must be one of the columns; if it is
    // listed twice, the last one carries the sum.
    for (int k = 0; k < columns.size(); ++k)
      if (!sum.isEmpty() && columns[k].field.compare(sum, Qt::CaseInsensitive) == 0) sumColumn = k;
    if (!sum.isEmpty() && sumColumn < 0) {
      m_error = QStringLiteral("Die Berichtsdatei %1 summiert %2, das keine Spalte ist.").arg(reportFile, sum);
      return;
    }
    // Filled locally and moved to m_content at the very end, so an exception halfway through
    // leaves no partial report behind.
    auto content = std::make_unique<ReportContent>();
    for (const Column& c : columns) content->columns.append({collapsedText(c.heading, true), c.width, c.right});
    QList<ReportBlock>& blocks = content->blocks;
    blocks.append({ReportBlock::Kind::Title, collapsedText(m_title), {}, true});
    ReportRow head{ReportRow::Kind::Header, {}};
    for (const ReportColumn& c : content->columns) head.cells.append(c.heading);
    // A line with the sum in its column and "label" in the first one.
    const auto sumRow = [&](const QString& label, double value) {
      const xbase::FieldDef& field = table.fields()[fields[sumColumn]];
      ReportRow row{ReportRow::Kind::Sum, {}};
      // The sum is tested before the label, so when the summed column is the first one the number
      // takes the label's place. Only called with sumColumn at 0 or above.
      for (int k = 0; k < columns.size(); ++k)
        row.cells.append(k == sumColumn ? QString::number(value, 'f', field.decimals) : k == 0 ? label : QString());
      return row;
    };
    QString current;
    bool tableOpen = false;
    double groupSum = 0, total = 0;
    const auto closeGroup = [&] {
      // Relies on the last block being the open group's table, so it must run before the next
      // heading is appended. Without groups there is no "Summe" row, as it would only repeat the
      // "Gesamt" row.
      if (sumColumn >= 0 && groupField >= 0) blocks.last().rows.append(sumRow(QStringLiteral("Summe"), groupSum));
      groupSum = 0;
    };
    const auto openTable = [&] { blocks.append({ReportBlock::Kind::Table, {}, {head}, true}); };
    for (table.goTop(); !table.eof(); table.skip(1)) {
      if (groupField >= 0) {
        const QString value = valueText(table.get(groupField), table.fields()[groupField]);
        // tableOpen is tested too, because a first group with an empty value would equal the
        // initial current and get no table. Only neighbouring records are compared: A, A, B, A
        // makes three groups, so the order has to bring equal values together.
        if (!tableOpen || value != current) {
          if (tableOpen) closeGroup();
          blocks.append({ReportBlock::Kind::Heading, collapsedText(groupTitle + QLatin1Char(' ') + value), {}, true});
          openTable();
          current = value;
          tableOpen = true;
        }
      } else if (!tableOpen) {
        openTable();
        tableOpen = true;
      }
      ReportRow row{ReportRow::Kind::Data, {}};
      for (int k = 0; k < columns.size(); ++k) row.cells.append(cellText(table.get(fields[k]), table.fields()[fields[k]]));
      blocks.last().rows.append(row);
      if (sumColumn >= 0) {
        const double v = table.get(fields[sumColumn]).asNumber();
        // Groups A with 2 and 3 and B with 4 give the sums 5 and 4, and 9 in all; only groupSum is
        // reset between them.
        groupSum += v;
        total += v;
      }
    }
    if (tableOpen) closeGroup();
    // Also appended when the table has no records; the total is then 0.
    if (sumColumn >= 0) blocks.append({ReportBlock::Kind::Table, {}, {sumRow(QStringLiteral("Gesamt"), total)}, false});
    m_content = std::move(content);
  } catch (const std::exception& e) {
    m_error = errortext::exceptionText(e);
  }
}

Report::~Report() = default;

// Frees the blocks; paint() draws nothing from then on.
void Report::close() { m_content.reset(); }

// "liste.prn" and "liste" both become "liste.pdf", and "a.b.prn" becomes "a.b.pdf"; a folder in
// the name is dropped in these cases. A name with another suffix comes back unchanged.
QString Report::pdfName(const QString& fileName) {
  const QFileInfo info(fileName);
  if (info.suffix().compare(QLatin1String("prn"), Qt::CaseInsensitive) == 0 || info.suffix().isEmpty())
    return info.completeBaseName() + QStringLiteral(".pdf");
  return fileName;
}

void Report::paint(QPagedPaintDevice* printer) const {
  if (m_content) paintReport(*m_content, printer);
}

bool Report::writePdf(const QString& path, const QString& title) const {
  if (!isValid()) return false;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(title);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setCreator(QStringLiteral("Civitect"));
  paint(&printer);
  // paint() returns nothing, so the outcome is read from the disk: a missing or empty file has
  // size 0 and counts as failure.
  return QFileInfo(path).size() > 0;
}

bool Report::print(const QString& title, const QString& fileName, const QString& previewCaption,
                   const QString& statusText) {
  if (!isValid()) return false;
  const QString folder = qEnvironmentVariable("CIVITECT_REPORT_FOLDER");
  // With the variable set, the report goes straight into that folder and no dialog opens, so this
  // path reports whether the file was written.
  if (!folder.isEmpty()) return writePdf(QDir(folder).filePath(pdfName(fileName)), title);
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(title);
  // With no printer installed, the output is directed to a PDF in the user's home folder; the
  // preview opens all the same.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir::home().filePath(pdfName(fileName)));
  }
  QPrintPreviewDialog preview(&printer, m_owner);
  preview.setWindowTitle(previewCaption);
  // The cast gives null if the dialog's layout is of another kind; the preview then simply lacks
  // the status line.
  if (auto* layout = qobject_cast<QVBoxLayout*>(preview.layout())) {
    auto* status = new QLabel(statusText, &preview);
    status->setObjectName(QStringLiteral("status"));
    layout->addWidget(status);
  }
  // Connected before exec(), which runs the dialog and asks for the pages through this signal.
  // exec() blocks until the dialog closes, so the captured report and the local printer outlive
  // its use.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, [this](QPrinter* target) { paint(target); });
  preview.exec();
  // True means the preview was shown, not that anything was printed: the result of exec() is not
  // looked at.
  return true;
}

} // namespace report
