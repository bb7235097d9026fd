#include "acad/wdlgacadstart.h"

#include <QFileDialog>
#include <QFileInfo>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "ui_WDLGACADSTART_VO.h"

WDLGACADSTART::WDLGACADSTART(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("WDLGACADSTART"), true), m_ui(new Ui::WDLGACADSTART_VO) {
  m_ui->setupUi(this);
  prepareForm();
  QString templateFile = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Prototyp"));
  if (templateFile.isEmpty() && goIni) templateFile = goIni->GETSTRING(QStringLiteral("ACAD"), QStringLiteral("Prototyp"));
  m_ui->SLE_PROTOTYP->setText(templateFile);
  if (templateFile.isEmpty()) m_ui->CHKB_PROTOTYP->setEnabled(false);

  connect(m_ui->CHKB_PROTOTYP, &QCheckBox::clicked, this, [this] { BUTTONCLICK(); });
  for (QLineEdit* edit : {static_cast<QLineEdit*>(m_ui->SLE_ZEICHNUNGSNAME), static_cast<QLineEdit*>(m_ui->SLE_PROTOTYP)})
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { EDITCHANGE(edit); });
  CENTER();
}

WDLGACADSTART::~WDLGACADSTART() { delete m_ui; }

QString WDLGACADSTART::ZEICHNUNGSNAME() const { return m_ui->SLE_ZEICHNUNGSNAME->text(); }

void WDLGACADSTART::setZEICHNUNGSNAME(const QString& name) { m_ui->SLE_ZEICHNUNGSNAME->setText(name); }

QString WDLGACADSTART::PROTOTYP() const { return m_ui->SLE_PROTOTYP->text(); }

QString WDLGACADSTART::setPROTOTYP(const QString& templateFile) {
  m_ui->SLE_PROTOTYP->setText(templateFile);
  return templateFile;
}

void WDLGACADSTART::BUTTONCLICK() {
  const bool ignore = m_ui->CHKB_PROTOTYP->isChecked();
  m_ui->SLE_PROTOTYP->setEnabled(!ignore);
  m_ui->PB_PROTOTYP->setEnabled(!ignore);
}

void WDLGACADSTART::EDITCHANGE(QObject* control) {
  // Blanks count as text here.
  if (control == m_ui->SLE_ZEICHNUNGSNAME)
    m_ui->PB_OK->setEnabled(!m_ui->SLE_ZEICHNUNGSNAME->text().isEmpty());
  else if (control == m_ui->SLE_PROTOTYP)
    m_ui->CHKB_PROTOTYP->setEnabled(!m_ui->SLE_PROTOTYP->text().isEmpty());
}

void WDLGACADSTART::writeOwner(const char* property, const QVariant& value) {
  if (QWidget* owner = OWNER()) automation::putProperty(owner, QString::fromLatin1(property), value);
}

void WDLGACADSTART::PB_OK() {
  const bool ignore = m_ui->CHKB_PROTOTYP->isChecked();
  writeOwner("CZEICHNUNG", m_ui->SLE_ZEICHNUNGSNAME->text());
  writeOwner("LPROTOTYP", !ignore);
  const QString templateFile = m_ui->SLE_PROTOTYP->text().trimmed();
  if (!ignore && !templateFile.isEmpty() && !QFileInfo::exists(winpath::toNative(templateFile))) {
    ui::warningBox(this, QStringLiteral("Zeichnungsvorlagendatei"),
                   QStringLiteral("Die eingestellte Zeichnungsvorlagendatei\r\n") + templateFile +
                       QStringLiteral("\r\nexistiert nicht!\r\nIch starte die neue Zeichnung ohne Zeichnungsvorlagendatei!"));
    setPROTOTYP(QString());
  }
  ENDDIALOG(1);
}

void WDLGACADSTART::PB_ABBRUCH() {
  writeOwner("CZEICHNUNG", QString());
  ENDDIALOG(0);
}

void WDLGACADSTART::PB_PROTOTYP() {
  setPROTOTYP(GETACADPROTOTYP(this));
  EDITCHANGE(m_ui->SLE_PROTOTYP);
}

QString WDLGACADSTART::GETACADPROTOTYP(QWidget* owner) {
  QFileDialog dialog(owner, QStringLiteral("Zeichnungsvorlagendatei suchen..."), winpath::toNative(gcSYSPath));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("Zeichnungsvorlagendatei (*.DWT *.dwt)"));
  dialog.selectFile(QStringLiteral("*.DWT"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return winpath::toWindows(dialog.selectedFiles().first());
}
