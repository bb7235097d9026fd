/*
 * Keeps workbooks in memory behind Excel-like objects and turns them into .xlsx files when the
 * application is released. Cell and Column are handles that work on the maps of their Worksheet,
 * with rows and columns counted from 1, and refused calls throw Error. Application::release takes
 * the workbooks of a visible application one by one: createScratchFile reserves a hidden file,
 * writeWorkbook fills it through libxlsxwriter, placeWorkbook gives it its final name and
 * shell::openPathWatched opens it. The destructor calls release too, and m_released keeps the work
 * from being done twice.
 */
#include "platform/spreadsheet/spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <xlsxwriter.h>

#include "platform/errortext/systemerror.h"
#include "platform/home/civitecthome.h"
#include "platform/shell/shell.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace spreadsheet {

namespace {

const QString kCaption = QStringLiteral("Arbeitsmappe");
// Both limits are the size of an .xlsx sheet, and both are inclusive because places count from 1.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

void checkPlace(int row, int column) {
  if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
    throw Error("Zelle " + std::to_string(row) + "," + std::to_string(column) + " gibt es nicht");
}

} // namespace

// ---------------------------------------------------------------- cells and columns

void Cell::setValue(const QVariant& value) {
  checkPlace(m_row, m_column);
  const QPair<int, int> at{m_row, m_column};
  QVariant stored;
  // Reduces what comes in to the three stored kinds, double, bool and QString, on which
  // displayText and writeWorkbook rely. An int 7 is stored as 7.0, and the text '007 as the text
  // 007, which keeps its zeros. An invalid value, an empty text or a lone apostrophe leaves
  // `stored` invalid.
  switch (value.typeId()) {
  case QMetaType::UnknownType: break;
  case QMetaType::Bool: stored = value.toBool(); break;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Float:
  case QMetaType::Double: stored = value.toDouble(); break;
  default: {
    QString text = value.toString();
    // An apostrophe in front marks a text; it is not part of the value.
    if (text.startsWith(QLatin1Char('\''))) text.remove(0, 1);
    if (!text.isEmpty()) stored = text;
  }
  }
  // An emptied cell leaves the map, so m_cells holds filled cells only and autoFit can tell an
  // empty column.
  if (stored.isValid()) m_sheet.m_cells.insert(at, stored);
  else m_sheet.m_cells.remove(at);
}

QVariant Cell::value() const {
  checkPlace(m_row, m_column);
  return m_sheet.m_cells.value({m_row, m_column});
}

QString displayText(const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("WAHR") : QStringLiteral("FALSCH");
  case QMetaType::Double: {
    // The standard format shows up to eleven characters of a number.
    const double v = value.toDouble();
    QString text = QString::number(v, 'g', 10);
    // One third gives 0.3333333333 with ten digits, which is 12 characters, so it is formatted
    // again with six digits as 0.333333. The value 1234567.891 has exactly 11 characters and
    // stays.
    if (text.size() > 11) text = QString::number(v, 'g', 6);
    return text;
  }
  default: return value.toString();
  }
}

void Column::autoFit() {
  if (m_column < 1 || m_column > kMaxColumns) throw Error("Spalte " + std::to_string(m_column) + " gibt es nicht");
  // Stays -1 when the column has no filled cell, which leaves its width untouched below. Otherwise
  // a longest text of 5 characters gives a width of 6. The map is sorted by row first, so the loop
  // has to pass over the cells of the whole sheet.
  int widest = -1;
  for (auto it = m_sheet.m_cells.constBegin(); it != m_sheet.m_cells.constEnd(); ++it)
    if (it.key().second == m_column) widest = std::max(widest, int(displayText(it.value()).size()));
  if (widest < 0) return;
  // A character's width and a little margin, as Excel fits its standard font.
  m_sheet.m_widths[m_column] = std::max(1.0, widest + 1.0);
}

double Column::width() const { return m_sheet.m_widths.value(m_column, 0.0); }

// ---------------------------------------------------------------- sheets and books

void Worksheet::setName(const QString& name) {
  static const QRegularExpression forbidden(QStringLiteral("[:\\\\/?*\\[\\]]"));
  if (name.isEmpty() || name.size() > 31 || name.contains(forbidden))
    throw Error("Der Name \"" + name.toStdString() + "\" ist für ein Tabellenblatt nicht zulässig");
  for (const auto& other : m_book.m_sheets)
    if (other.get() != this && other->m_name.compare(name, Qt::CaseInsensitive) == 0)
      throw Error("Ein Tabellenblatt \"" + name.toStdString() + "\" gibt es schon");
  m_name = name;
}

// Stores the zero-based position in the workbook; activeIndex() gives it back counted from 1.
void Worksheet::activate() {
  for (size_t i = 0; i < m_book.m_sheets.size(); ++i)
    if (m_book.m_sheets[i].get() == this) m_book.m_active = int(i);
}

Cell Worksheet::cells(int row, int column) {
  checkPlace(row, column);
  return Cell(*this, row, column);
}

// Sheets keep a reference to their workbook, and Workbooks holds each workbook through a
// unique_ptr, so these references stay valid when its list grows.
Workbook::Workbook() {
  for (int i = 1; i <= 3; ++i) m_sheets.push_back(std::make_unique<Worksheet>(*this, QStringLiteral("Tabelle%1").arg(i)));
}

Worksheet& Workbook::item(int index) {
  if (index < 1 || index > count()) throw Error("Das Tabellenblatt " + std::to_string(index) + " gibt es nicht");
  return *m_sheets[size_t(index - 1)];
}

Worksheet& Workbook::add() {
  // The first "TabelleN" not taken.
  QString name;
  // Starts behind the current count: a new workbook with its three sheets tries "Tabelle4" first,
  // and goes on to "Tabelle5" if some sheet was renamed to that.
  for (int n = count() + 1;; ++n) {
    name = QStringLiteral("Tabelle%1").arg(n);
    bool taken = false;
    for (const auto& s : m_sheets) taken = taken || s->name().compare(name, Qt::CaseInsensitive) == 0;
    if (!taken) break;
  }
  m_sheets.push_back(std::make_unique<Worksheet>(*this, name));
  // Counted after the push, so this is the index of the new sheet.
  m_active = count() - 1;
  return *m_sheets.back();
}

Workbook& Workbooks::item(int index) {
  if (index < 1 || index > count()) throw Error("Die Arbeitsmappe " + std::to_string(index) + " gibt es nicht");
  return *m_books[size_t(index - 1)];
}

Workbook& Workbooks::add() {
  m_books.push_back(std::make_unique<Workbook>());
  return *m_books.back();
}

// ---------------------------------------------------------------- the application

std::shared_ptr<Application> Application::create() {
  // Without a registration the caller gets null, not an exception.
  if (!automation::classIdForProgId(kProgId).ok()) return nullptr;
  return std::make_shared<Application>();
}

Application::~Application() {
  try {
    release();
  } catch (...) {
    // Nothing leaves a destructor; the boxes have told the user.
  }
}

// The workbook itself serves as the collection of its sheets. The active one is the workbook added
// last, and cells() and columns() of the application throw through here when there is none.
Workbook& Application::worksheets() {
  Workbook* book = m_books.active();
  if (!book) throw Error("Es ist keine Arbeitsmappe geöffnet");
  return *book;
}

namespace {

// Puts `written` (a finished file in `folder`) in place as the first free
// "MappeN.xlsx", never over a file that is there; the path, or empty.
QString placeWorkbook(const QString& written, const QString& folder) {
  for (int n = 1; n < 100000; ++n) {
    const QString target = QDir(folder).filePath(QStringLiteral("Mappe%1.xlsx").arg(n));
    // link() refuses an existing name, so two programs never take the same one.
    if (::link(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) == 0) {
      QFile::remove(written);
      return target;
    }
    // Only a taken name is worth another number. After any other failure errno is left for
    // release() to put into words.
    if (errno != EEXIST) break;
  }
  return {};
}

// A new empty file of a free hidden name in `folder` for a workbook to be
// written through, created as every new file of the user is (with the mode
// the user's umask gives, which the placed workbook keeps); empty with the
// reason in `error` when none can be created.
QString createScratchFile(const QString& folder, QString* error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The random number is padded to eight hexadecimal digits, so 255 gives
    // ".Mappe-000000ff.xlsx".
    const QString name = QDir(folder).filePath(
        QStringLiteral(".Mappe-%1.xlsx").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    QFile file(name);
    // NewOnly makes the creation fail on an existing file, so a name is never shared with another
    // program.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
    // A name that exists was merely taken, and the next attempt draws another. If it does not
    // exist, the folder itself refuses the file and further attempts would not help.
    if (!QFileInfo::exists(name)) {
      *error = errortext::fileErrorText(file);
      return {};
    }
  }
  *error = QStringLiteral("kein freier Name für eine Hilfsdatei");
  return {};
}

} // namespace

QStringList Application::release() {
  if (m_released) return {};
  // Set before any work, so a later call, such as the destructor's after an explicit release(),
  // does nothing.
  m_released = true;
  QStringList files;
  // An application that was never made visible is dropped without writing its workbooks.
  if (!m_visible) return files;
  const QString folder = home::documentsDir();
  for (const auto& book : m_books.all()) {
    QString error;
    QString path;
    const QString scratch = createScratchFile(folder, &error);
    if (!scratch.isEmpty()) {
      // Removes the hidden file however this block is left. After a successful placement that name
      // is already gone and the workbook keeps its own link.
      const auto cleanup = qScopeGuard([&scratch] { QFile::remove(scratch); });
      if (writeWorkbook(*book, scratch, &error)) {
        path = placeWorkbook(scratch, folder);
        if (path.isEmpty()) error = errortext::systemText(errno);
      }
    }
    if (path.isEmpty()) {
      ui::warningBox(nullptr, kCaption,
                     QStringLiteral("Ich konnte die Arbeitsmappe im Ordner\r\n") + folder +
                         QStringLiteral("\r\nnicht speichern (") + error + QStringLiteral(")."));
      // One workbook that cannot be saved does not stop the others.
      continue;
    }
    // Listed once it is saved, whether or not a program then opens it.
    files << path;
    const QString where = QStringLiteral("\r\nDie Arbeitsmappe liegt unter\r\n") + path;
    // The callback may run from the event loop after release() has returned, so it holds its own
    // copy of `where`.
    const bool opener = shell::openPathWatched(path, [where] {
      ui::warningBox(nullptr, kCaption,
                     QStringLiteral("Das Programm für Arbeitsmappen ließ sich nicht starten oder meldet einen Fehler.") + where);
    });
    if (!opener) ui::infoBox(nullptr, kCaption, QStringLiteral("Für Arbeitsmappen ist kein Programm eingerichtet.") + where);
  }
  return files;
}

bool writeWorkbook(const Workbook& book, const QString& path, QString* error) {
  lxw_workbook* out = workbook_new(QFile::encodeName(path).constData());
  if (!out) {
    if (error) *error = QStringLiteral("die Datei lässt sich nicht anlegen");
    return false;
  }
  // Needed only because item() is not const; the workbook is just read here.
  auto& sheets = const_cast<Workbook&>(book);
  for (int i = 1; i <= book.count(); ++i) {
    const Worksheet& sheet = sheets.item(i);
    lxw_worksheet* ws = workbook_add_worksheet(out, sheet.name().toUtf8().constData());
    if (!ws) continue;
    for (auto it = sheet.cellValues().constBegin(); it != sheet.cellValues().constEnd(); ++it) {
      // libxlsxwriter counts from 0, so the cell (5, 2) is written at row 4, column 1.
      const lxw_row_t row = lxw_row_t(it.key().first - 1);
      const lxw_col_t col = lxw_col_t(it.key().second - 1);
      const QVariant& v = it.value();
      if (v.typeId() == QMetaType::Double) worksheet_write_number(ws, row, col, v.toDouble(), nullptr);
      else if (v.typeId() == QMetaType::Bool) worksheet_write_boolean(ws, row, col, v.toBool(), nullptr);
      else worksheet_write_string(ws, row, col, v.toString().toUtf8().constData(), nullptr);
    }
    for (auto it = sheet.columnWidths().constBegin(); it != sheet.columnWidths().constEnd(); ++it)
      worksheet_set_column(ws, lxw_col_t(it.key() - 1), lxw_col_t(it.key() - 1), it.value(), nullptr);
    if (i == book.activeIndex()) worksheet_activate(ws);
  }
  // libxlsxwriter assembles the file here, so most disk errors show up only now. The call also
  // frees `out`, which must not be used afterwards.
  const lxw_error result = workbook_close(out);
  if (result != LXW_NO_ERROR) {
    // libxlsxwriter words its errors in English
    if (error)
      *error = result == LXW_ERROR_CREATING_XLSX_FILE || result == LXW_ERROR_CREATING_TMPFILE
                   ? QStringLiteral("die Datei lässt sich nicht anlegen")
                   : QStringLiteral("die Arbeitsmappe lässt sich nicht schreiben (Fehler %1)").arg(int(result));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- registration

QList<automation::ClassKey> registrationKeys(const QString& program) {
  const QString description = QStringLiteral("Civitect Arbeitsmappen");
  const QString clsid = QStringLiteral("CLSID\\") + kClassId;
  const QString command = winpath::toWindows(program) + QStringLiteral(" /automation");
  return {
      {kProgId, description},
      {kProgId + QStringLiteral("\\CLSID"), kClassId},
      {kProgId + QStringLiteral("\\CurVer"), kVersionedProgId},
      {kVersionedProgId, description},
      {kVersionedProgId + QStringLiteral("\\CLSID"), kClassId},
      {clsid, description},
      {clsid + QStringLiteral("\\LocalServer32"), command},
      {clsid + QStringLiteral("\\ProgID"), kVersionedProgId},
      {clsid + QStringLiteral("\\VersionIndependentProgID"), kProgId},
  };
}

QStringList unregistrationKeys() {
  // The three top keys under which the subkeys of registrationKeys lie.
  return {kVersionedProgId, kProgId, QStringLiteral("CLSID\\") + kClassId};
}

QString workbookProgram(const QString& fallback) {
  // Each step answers an empty input with an empty result, so a miss anywhere in the chain ends in
  // `fallback`.
  const QString program = shell::applicationProgram(shell::defaultApplication(shell::mimeTypeOfExtension(QStringLiteral("xlsx"))));
  return program.isEmpty() ? fallback : program;
}

} // namespace spreadsheet
