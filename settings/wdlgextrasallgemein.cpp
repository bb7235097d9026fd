/*
 * Shows three check boxes and a font choice, and saves them as three integers and a text. The
 * constructor loads the store first and turns to the INI file when no font is stored. Save()
 * writes to the store alone, through the base class, which reports each result to the dialog. As
 * the font is part of every save, a successful one ends the use of the INI values.
 */
#include <QFont>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasAllgemein_VO.h"

namespace {

const QString kConfirmClose = QStringLiteral("Allgemein-Beenden_Bestätigen");
const QString kKeepSize = QStringLiteral("Allgemein-Größe_merken");
const QString kConfirmAcad = QStringLiteral("Allgemein-ACADEnde_Bestätigen");
const QString kEditFont = QStringLiteral("Allgemein-EditFont");

// The font choice of a stored text: the greater, in text order, of "1" and
// the text, so that an empty or lower text means the Windows standard.
QString fontChoice(const QString& stored) { return QString::compare(stored, QStringLiteral("1")) > 0 ? stored : QStringLiteral("1"); }

} // namespace

wdlgExtrasAllgemein::wdlgExtrasAllgemein(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasAllgemein")), m_ui(new Ui::wdlgExtrasAllgemein_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasAllgemein"));
  connectEvents();

  const QString storedFont = readString(kEditFont);
  // Only the integer 1 ticks a box; a stored 0 or 2 leaves it clear.
  m_ui->CHKB_CONFIRMCLOSE->setChecked(readInt(kConfirmClose) == 1);
  m_ui->CHKB_SIZE->setChecked(readInt(kKeepSize) == 1);
  m_ui->CHKCLOSEACAD->setChecked(readInt(kConfirmAcad) == 1);
  // A stored "2" sorts after "1" and stays "2"; an empty text or "0" becomes "1". So m_font is not
  // empty when fontValue() has to fall back on it.
  setGroupValue(m_ui->RBGSCHRIFTART, m_font, fontChoice(storedFont));
  // Until the store holds a font, all four values come from the INI file.
  if (storedFont.isEmpty()) {
    const QString section = QStringLiteral("Allgemein");
    m_ui->CHKB_CONFIRMCLOSE->setChecked(IniFile().GETINT(section, QStringLiteral("Beenden_Bestätigen")) == 1);
    m_ui->CHKB_SIZE->setChecked(IniFile().GETINT(section, QStringLiteral("Größe_merken")) == 1);
    m_ui->CHKCLOSEACAD->setChecked(IniFile().GETINT(section, QStringLiteral("ACADEnde_Bestätigen")) == 1);
    setGroupValue(m_ui->RBGSCHRIFTART, m_font, fontChoice(IniFile().GETSTRING(section, QStringLiteral("EditFont"))));
  }

  QFont fixed(QStringLiteral("Courier"));
  fixed.setStyleHint(QFont::TypeWriter);
  fixed.setPixelSize(10);
  m_ui->SLECIVITECT->setFont(fixed);
  m_ui->SLEWINDOWS->setText(QStringLiteral("Beispieltext"));
  m_ui->SLECIVITECT->setText(QStringLiteral("Beispieltext"));
}

wdlgExtrasAllgemein::~wdlgExtrasAllgemein() { delete m_ui; }

QString wdlgExtrasAllgemein::fontValue() const { return groupValue(m_ui->RBGSCHRIFTART, m_font); }

void wdlgExtrasAllgemein::ButtonClick(QAbstractButton*) { enableSave(); }

void wdlgExtrasAllgemein::Save() {
  writeInt(kConfirmClose, m_ui->CHKB_CONFIRMCLOSE->isChecked() ? 1 : 0);
  writeInt(kKeepSize, m_ui->CHKB_SIZE->isChecked() ? 1 : 0);
  writeInt(kConfirmAcad, m_ui->CHKCLOSEACAD->isChecked() ? 1 : 0);
  // This entry also marks the store as filled: were it never written, the next dialog would show
  // the INI values in place of the three integers above.
  writeString(kEditFont, fontValue());
}
