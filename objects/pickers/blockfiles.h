#pragma once
// Files along the AutoCAD support path: the block drawings of the block
// chooser and the previews, the hatch pattern files of the hatch page; and
// the rule for block names.
#include <QCursor>
#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;

// The folder of `folders` that holds `file`, in the absolute form in which
// it was tested (MAKEABSOLUTEPATH: with a drive and a closing "\"), so that
// folder + file is the file found; empty when no folder holds it. `file`
// gets "." and `extension` appended unless it ends in them exactly
// (capitals counting). The folders are tried in their order; blank entries
// (an empty path, a doubled ";") stand for no folder and are skipped.
QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension);

// The path of the drawing of block `name` (trailing blanks dropped, ".DWG"
// appended) found along `folders`; empty for an empty name, for a name that
// is a path (winpath::isPlainName), or when no folder holds it.
QString findBlockDrawing(const QStringList& folders, const QString& name);

// Block names. A block is a drawing of the support path, named by its file
// name without folder and ".DWG" (SYMB, RS_BLK, LEGBLOCK ... of the object
// table): a name, never a path. Wherever a planner types or chooses a block
// name, one that is no plain name of a folder (winpath::isPlainName: "\",
// "/", ":", a control character, "." or ".." as a whole) is refused with a
// box, and nothing is stored; dots within a name ("A..B") are part of it.
//
// Whether `name` can be a block name (an empty one can: no block).
bool ISBLOCKNAME(const QString& name);
// The box that refuses `name` ("Blockname"), owned by `owner`.
void refuseBlockName(QWidget* owner, const QString& name);
// ISBLOCKNAME, and the box when it is not.
bool acceptBlockName(QWidget* owner, const QString& name);
// A block-name edit: a key, a paste or a drop that would make its text a
// path does not go in, and the box says why; "." and ".." stand while they
// are typed, as the first dots of a name ("..Vorentwurf"). A text the
// program sets is shown as it is.
void guardBlockNameEdit(QLineEdit* edit);
// guardBlockNameEdit for every edit of `form` that holds a block name: the
// edits named like a block field of the object table, which the data
// window binds to it, and the pages' unbound block edits.
void guardBlockNameEdits(QWidget* form);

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
