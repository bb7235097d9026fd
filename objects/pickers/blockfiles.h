#pragma once
// Files along the AutoCAD support path: the block drawings of the block
// chooser and the previews, the hatch pattern files of the hatch page.
#include <QCursor>
#include <QList>
#include <QString>
#include <QStringList>

// The folder of `folders` that holds `file`, in the absolute form in which
// it was tested (MAKEABSOLUTEPATH: with a drive and a closing "\"), so that
// folder + file is the file found; empty when no folder holds it. `file`
// gets "." and `extension` appended unless it ends in them exactly
// (capitals counting). The folders are tried in their order; blank entries
// (an empty path, a doubled ";") stand for no folder and are skipped.
QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension);

// The path of the drawing of block `name` (trailing blanks dropped, ".DWG"
// appended) found along `folders`; empty for an empty name or when no
// folder holds it.
QString findBlockDrawing(const QStringList& folders, const QString& name);

// One file found in a folder: its name as the folder lists it, and the folder
// as the caller gave it.
struct FoundFile {
  QString file;
  QString folder;
};
// Every file matching `mask` ("*.DWG") in each of `folders` in their order
// (each folder in its absolute form, MAKEABSOLUTEPATH), each folder's files
// sorted by name. A folder given twice is listed twice; an empty or blank
// entry is no folder (made absolute it would be the root of the drive).
QList<FoundFile> FILESINPATH(const QStringList& folders, const QString& mask);

// The wait pointer over `owner` for as long as this lives (while a window
// lists folders or loads much); the owner's previous pointer comes back.
class OwnerWaitCursor {
public:
  explicit OwnerWaitCursor(QWidget* owner);
  ~OwnerWaitCursor();
  OwnerWaitCursor(const OwnerWaitCursor&) = delete;
  OwnerWaitCursor& operator=(const OwnerWaitCursor&) = delete;

private:
  QWidget* m_owner;
  QCursor m_cursor;
  bool m_had = false;
};
