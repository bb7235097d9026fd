#include "designation-server/symbols/wdlgnewsymbol.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include "designation-server/symbols/foreground.h"
#include "designation-server/symbols/symbolcommands.h"
#include "designation-server/symbols/symboldialogowner.h"
#include "lib/cv_acad/cv_acad.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "ui_WDLGNEWSYMBOL_VO.h"
#include "platform/errortext/systemerror.h"

namespace {
const QString kCaption = QStringLiteral("Benutzerdefiniertes Symbol");
} // namespace

QString WDLGNEWSYMBOL::enterKeyHint() { return QStringLiteral("Bitte geben Sie eine fünfstellige Schlüsselnummer ein!"); }
QString WDLGNEWSYMBOL::keyExistsHint() {
  return QStringLiteral("Diese Schlüsselnummer ist bereits vorhanden. Bitte geben Sie einen anderen Wert ein!");
}
QString WDLGNEWSYMBOL::keyTooLongHint(int width) {
  return QStringLiteral("Die Schlüsselnummer darf höchstens %1 Zeichen haben!").arg(width);
}
QString WDLGNEWSYMBOL::keyCharactersHint() {
  return QStringLiteral("Die Schlüsselnummer darf keine Leerzeichen, keine Steuerzeichen und keines der Zeichen "
                        "( ) \" ; enthalten!");
}
QString WDLGNEWSYMBOL::blockNameHint() {
  return QStringLiteral("Der Blockname ist ein Dateiname ohne Verzeichnis: Zeichen wie / \\ : * ? \" < > | ; , = ` "
                        "sind darin nicht erlaubt!");
}

QString WDLGNEWSYMBOL::tableGoneHint() {
  return QStringLiteral("Das Objektprofil wurde inzwischen geschlossen oder neu geöffnet. Bitte rufen Sie den Dialog erneut auf!");
}

WDLGNEWSYMBOL::WDLGNEWSYMBOL(SymbolDialogOwner* server, MyServer* table, const QString& startKey)
    : MyDialogWindow(nullptr, QStringLiteral("WDLGNEWSYMBOL"), true), m_ui(new Ui::WDLGNEWSYMBOL_VO),
      m_keyHint(enterKeyHint()), m_table(table), m_server(server) {
  m_ui->setupUi(this);
  prepareForm();
  // The edits take what their fields store: the description and the block
  // name no more than their fields hold (typing stops there, a longer
  // paste is refused; a cut block name would name another file), none a
  // letter the table's code page lacks. The key's width is checked
  // instead, since blanks around it do not count.
  for (const auto& [edit, field] : fieldEdits()) {
    const int length = m_table && edit != m_ui->SLECODE ? m_table->FIELDSPEC(field).length : 0;
    limitToField(edit, field, length);
    connect(edit, &QLineEdit::textEdited, this, [this, edit = edit] { EDITCHANGE(edit); });
  }
  m_keyWidth = m_table ? m_table->FIELDSPEC(QStringLiteral("CODE_NR")).length : 0;
  m_ui->SLECODE->setText(startKey);
  m_ui->SLECODE->setFocus();
  m_ui->SLECODE->setSelection(3, 0);
  m_ui->PBOK->setEnabled(false);
  m_ui->FTCODEEXISTS->setText(m_keyHint);
  CENTER();
}

WDLGNEWSYMBOL::~WDLGNEWSYMBOL() { delete m_ui; }

void WDLGNEWSYMBOL::setVisible(bool visible) {
  MyDialogWindow::setVisible(visible);
  if (!visible) return;
  // The dialog's focus-in selects the whole edit, as a tab into it would.
  m_ui->SLECODE->deselect();
  m_ui->SLECODE->setCursorPosition(3);
  symbols::bringToForeground(this);
}

QList<std::pair<QLineEdit*, QString>> WDLGNEWSYMBOL::fieldEdits() const {
  return {{m_ui->SLECODE, QStringLiteral("CODE_NR")},
          {m_ui->SLETYPUS, QStringLiteral("TYPUS")},
          {m_ui->SLEBLOCKNAME, QStringLiteral("SYMB")}};
}

QString WDLGNEWSYMBOL::fieldRefusals() const {
  if (const QString refusal = keyNumberRefusal(keyNumber()); !refusal.isEmpty()) return refusal;
  for (const auto& [edit, field] : fieldEdits()) {
    const QString value = edit == m_ui->SLECODE ? keyNumber() : edit->text().trimmed();
    if (const QString refusal = m_table->valueRefusal(field, value); !refusal.isEmpty()) return refusal;
  }
  return {};
}

QString WDLGNEWSYMBOL::keyNumber() const { return dbKey(m_ui->SLECODE->text()); }
QString WDLGNEWSYMBOL::description() const { return m_ui->SLETYPUS->text().trimmed(); }
QString WDLGNEWSYMBOL::blockName() const { return m_ui->SLEBLOCKNAME->text().trimmed(); }

bool WDLGNEWSYMBOL::keyExists() const {
  // The order "CODE_NR" holds upper(code_nr): the whole key, as stored.
  const QString key = keyNumber();
  return m_table && !key.isEmpty() && m_table->SEEKEXACT(key);
}

void WDLGNEWSYMBOL::EDITCHANGE(QObject* control) {
  if (control == m_ui->SLECODE) {
    // A key longer than the field would be cut on the way into the table and
    // could meet another object's key there.
    const bool tooLong = m_keyWidth > 0 && keyNumber().size() > m_keyWidth;
    // a key no key number may be would not stand on AutoCAD's command line
    const bool badCharacters = !keyNumberRefusal(keyNumber()).isEmpty();
    m_keyAccepted = !(keyExists() || keyNumber().size() <= 4 || tooLong || badCharacters);
    m_keyHint = m_keyAccepted ? QString()
                : badCharacters ? keyCharactersHint()
                : tooLong ? keyTooLongHint(m_keyWidth)
                          : keyExistsHint();
  }
  updateHintAndOk();
}

void WDLGNEWSYMBOL::updateHintAndOk() {
  const bool blockOk = blockName().isEmpty() || symbols::isPlainBlockName(blockName());
  m_ui->FTCODEEXISTS->setText(!m_table ? tableGoneHint() : blockOk ? m_keyHint : blockNameHint());
  m_ui->PBOK->setEnabled(m_table && m_keyAccepted && blockOk && !keyExists() && !description().isEmpty() &&
                         !blockName().isEmpty());
}

void WDLGNEWSYMBOL::PBOK() {
  if (!symbols::isPlainBlockName(blockName()) || !tableAtHand()) return;
  // what the table cannot store is refused before a file is touched or the
  // CAD side is asked for the block
  if (const QString refusal = fieldRefusals(); !refusal.isEmpty()) return ui::warningBox(this, kCaption, refusal);
  // and so is a symbol whose command line could not be sent
  QString why;
  const std::optional<QString> command = symbols::userSymbolCommand(keyNumber(), blockName(), &why);
  if (!command)
    return ui::warningBox(this, kCaption, QStringLiteral("Ich kann das Symbol nicht anlegen:\r\n") + why);
  // The user folder is the sibling of the work folder "DBK".
  const QString userFolder = m_server->tableFolder().toUpper().replace(QStringLiteral("DBK"), QStringLiteral("USR"));
  const QString blockFile = winpath::toNative(userFolder + blockName() + QStringLiteral(".dwg"));
  const bool replace = QFileInfo::exists(blockFile);
  if (replace) {
    const int answer = ui::messageBox({this, kCaption,
                                       QStringLiteral("Die Datei ") + userFolder + blockName() +
                                           QStringLiteral(".DWG ist bereits vorhanden!\r\nSoll ich die Datei überschreiben?"),
                                       ui::BoxIcon::Error, ui::BoxButtons::YesNo});
    // The server went on serving while the question was open.
    if (answer != ui::IDYES || !tableAtHand()) return;
  }
  switch (store(blockFile, userFolder + blockName() + QStringLiteral(".DWG"), replace)) {
  case Stored::Yes:
    break;
  case Stored::Taken:
    // another workstation has stored it since it was checked
    m_keyAccepted = false;
    m_keyHint = keyExistsHint();
    updateHintAndOk();
    return;
  case Stored::No:
    return;
  }
  hide();
  AcadCMD(*command);
  m_server->refreshObjectList();
  ENDDIALOG(1);
}

WDLGNEWSYMBOL::Stored WDLGNEWSYMBOL::store(const QString& blockFile, const QString& shown, bool replace) {
  // The key is looked up again under the table's lock, with the append it
  // guards: another workstation may have stored it since it was checked,
  // and appends its own under the same lock. Only then is the old drawing
  // put aside, so that a symbol refused here touches no file: one that
  // cannot be erased stops the symbol before anything is stored. It goes
  // once the record is stored and takes its name back when the record is
  // refused.
  Stored outcome = Stored::No;
  QString aside, asideRefusal;
  const bool done = m_table->underFileLock([&] {
    if (keyExists()) {
      outcome = Stored::Taken;
      return false;
    }
    // (gone meanwhile, it needs no putting aside)
    if (replace && QFileInfo::exists(blockFile) && !putAside(blockFile, aside, asideRefusal)) return false;
    if (!appendRecord()) {
      if (!aside.isEmpty()) QFile::rename(aside, blockFile);
      return false;
    }
    outcome = Stored::Yes;
    return true;
  });
  if (done) {
    if (!aside.isEmpty()) QFile::remove(aside);
  } else if (!asideRefusal.isEmpty()) {
    ui::errorBox(this, kCaption,
                 QStringLiteral("Ich kann die vorhandene Datei ") + shown + QStringLiteral(" nicht löschen!\r\n") +
                     asideRefusal + QStringLiteral("\r\nDas Symbol wurde nicht erstellt."));
  } else if (outcome != Stored::Taken) {
    reportNotStored(m_table->lastError());
  }
  return outcome;
}

bool WDLGNEWSYMBOL::appendRecord() {
  const std::pair<const char*, QVariant> values[] = {
      {"CODE_NR", keyNumber()},
      {"TYPUS", description()},
      {"FLAECHE", 3},
      {"SYMB", blockName()},
      {"L_N_NAM", QStringLiteral("bn-symbol")},
      {"L_N_FAR", QStringLiteral("255")},
      {"L_N_LTP", QStringLiteral("continuous")},
      {"L_N_LSTARK", 25},
      {"L_N_PLOT", 1},
      {"S_WIN", QStringLiteral("0")},
      {"S_X_FACT", QStringLiteral("1")},
      {"S_Y_FACT", QStringLiteral("1")},
      {"M_SCAL", QStringLiteral("0")},
      {"LTSCALE_N", QStringLiteral("1.0")},
      {"PARENT_ID", QStringLiteral("CVNTROOT")},
  };
  if (!m_table->APPEND()) return false;
  for (const auto& [field, value] : values) {
    const QString name = QString::fromLatin1(field);
    if (m_table->FIELDPOS(name) == 0) continue;
    // A logical plot flag takes the flag, a numeric or text one the number.
    const FieldSpec spec = m_table->FIELDSPEC(name);
    m_table->FIELDPUT(name, spec.type == QLatin1Char('L') ? QVariant(value.toInt() != 0)
                            : spec.type == QLatin1Char('C') ? QVariant(value.toString())
                                                            : value);
  }
  // one that is not stored is taken back, lastError() saying why
  return m_table->COMMITAPPEND();
}

bool WDLGNEWSYMBOL::putAside(const QString& file, QString& aside, QString& why) {
  if (!QFileInfo(file).isFile()) {
    why = QStringLiteral("Unter diesem Namen steht ein Verzeichnis.");
  } else {
    for (int n = 1; aside.isEmpty() || QFileInfo::exists(aside); ++n)
      aside = file + QStringLiteral(".alt") + QString::number(n);
    QFile old(file);
    if (!old.rename(aside)) why = errortext::fileErrorText(old);
  }
  if (why.isEmpty()) return true;
  aside.clear();
  return false;
}

bool WDLGNEWSYMBOL::tableAtHand() {
  if (m_table) return true;
  reportNotStored(tableGoneHint());
  return false;
}

void WDLGNEWSYMBOL::reportNotStored(const QString& reason) {
  ui::errorBox(this, kCaption,
               QStringLiteral("Ich konnte das Symbol nicht im Objektprofil speichern!") +
                   (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}

void WDLGNEWSYMBOL::PBCANCEL() { ENDDIALOG(2); }
