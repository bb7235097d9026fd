#include "objects/pickers/blockfiles.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QValidator>
#include <QWidget>

#include "frame/globals/paths.h"
#include "lib/kv_std/mydir.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension) {
  const QString ending = QLatin1Char('.') + extension;
  const QString name = file.right(ending.size()) == ending ? file : file + ending;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    const QString absolute = MAKEABSOLUTEPATH(folder);
    const QString native = winpath::toNative(absolute + name);
    if (!native.isEmpty() && QFileInfo(native).isFile()) return absolute;
  }
  return QString();
}

QString findBlockDrawing(const QStringList& folders, const QString& name) {
  QString block = name;
  while (block.endsWith(QLatin1Char(' '))) block.chop(1);
  // a name stored elsewhere that is a path reads nothing outside the folders
  if (!winpath::isPlainName(block)) return QString();
  const QString file = block + QStringLiteral(".DWG");
  const QString folder = FINDFILEINPATH(folders, file, QStringLiteral("DWG"));
  return folder.isEmpty() ? QString() : folder + file;
}

bool ISBLOCKNAME(const QString& name) { return name.isEmpty() || winpath::isPlainName(name); }

void refuseBlockName(QWidget* owner, const QString& name) {
  ui::warningBox(owner, QStringLiteral("Blockname"),
                 QStringLiteral("\"%1\" ist kein Blockname!\r\n"
                                "Ein Blockname ist der Name einer Zeichnung im AutoCAD-Suchpfad, ohne Laufwerk und "
                                "Verzeichnis: \\ / : und Steuerzeichen sind darin nicht erlaubt, \".\" und \"..\" sind "
                                "kein Name.\r\n"
                                "Ich habe den Blocknamen nicht übernommen.")
                     .arg(name));
}

bool acceptBlockName(QWidget* owner, const QString& name) {
  if (ISBLOCKNAME(name)) return true;
  refuseBlockName(owner, name);
  return false;
}

namespace {

// Keeps a block-name edit free of paths. What the user types, pastes or
// drops is refused when it makes the text a path: the edit keeps its text
// and the box names what was refused. A text the program sets (a path
// stored by another program) is shown as it is.
class BlockNameValidator : public QValidator {
public:
  explicit BlockNameValidator(QLineEdit* edit) : QValidator(edit), m_edit(edit) {
    connect(edit, &QLineEdit::inputRejected, this, [this, edit] {
      const QString refused = m_refused;
      m_refused = QString();
      if (!refused.isNull()) refuseBlockName(edit, refused);
    });
  }
  State validate(QString& input, int&) const override {
    if (ISBLOCKNAME(input)) return Acceptable;
    // the first dots of a name that starts with them ("..Vorentwurf")
    if (input == QLatin1String(".") || input == QLatin1String("..")) return Intermediate;
    // the edit is modified only by the user: a text set by the program is
    // validated as unmodified
    if (!m_edit->isModified()) return Intermediate;
    m_refused = input;
    return Invalid;
  }

private:
  QLineEdit* m_edit;
  mutable QString m_refused;
};

} // namespace

void guardBlockNameEdit(QLineEdit* edit) {
  if (edit && !dynamic_cast<const BlockNameValidator*>(edit->validator())) edit->setValidator(new BlockNameValidator(edit));
}

void guardBlockNameEdits(QWidget* form) {
  static const QStringList names{
      // the block fields of the object table
      QStringLiteral("SYMB"), QStringLiteral("SYMB2"), QStringLiteral("RS_BLK"), QStringLiteral("RS_BLK_F"),
      QStringLiteral("RS_EBLK_SW"), QStringLiteral("RS_EBLK_F"), QStringLiteral("ST_BLK"), QStringLiteral("ST_BAUMBLK"),
      QStringLiteral("LEGBLOCK"), QStringLiteral("SCHAB_SYMB"),
      // the edits of the legend block, the symbol and the start block
      QStringLiteral("SLEBLOCK"), QStringLiteral("SLESYMB"), QStringLiteral("SLESWABLOCK")};
  if (!form) return;
  const auto edits = form->findChildren<QLineEdit*>();
  for (QLineEdit* edit : edits)
    if (names.contains(edit->objectName().toUpper())) guardBlockNameEdit(edit);
}

QList<FoundFile> FILESINPATH(const QStringList& folders, const QString& mask) {
  QList<FoundFile> found;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    for (const QVariantList& file : MyDir(MAKEABSOLUTEPATH(folder) + mask)) found.append({file.value(0).toString(), folder});
  }
  return found;
}

OwnerWaitCursor::OwnerWaitCursor(QWidget* owner) : m_owner(owner) {
  if (!m_owner) return;
  m_had = m_owner->testAttribute(Qt::WA_SetCursor);
  m_cursor = m_owner->cursor();
  m_owner->setCursor(Qt::WaitCursor);
}

OwnerWaitCursor::~OwnerWaitCursor() {
  if (!m_owner) return;
  if (m_had) m_owner->setCursor(m_cursor);
  else m_owner->unsetCursor();
}
