/*
 * Keeps the password that guards object management in the registry and lets the user change it.
 * The constructor reads the stored value once into m_stored, and every change of text then passes
 * through EDITCHANGE, which decides what is enabled. PBSAVE writes the new password and closes the
 * dialog through PBCANCEL. The two static functions need no dialog; the entry to object management
 * reads the password through one of them.
 */
#include "objects/tree/wdlgobjverwsecurity.h"

#include <QLineEdit>
#include <QPushButton>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "resources/resourceimages.h"
#include "ui_WDLGOBJVERWSECURITY_VO.h"

namespace {
const QString kKey = kProductKey + QStringLiteral("\\Objektverwaltung");
const QString kValue = QStringLiteral("Passwort");
} // namespace

QString WDLGOBJVERWSECURITY::storedPassword() { return RegistryReadString(HKEY_LOCAL_MACHINE, kKey, kValue); }

// Outer blanks are cut off, and a blank password is stored as an empty one, which readers take as
// none. Writing under HKEY_LOCAL_MACHINE normally needs elevated rights, so callers must check the
// result.
bool WDLGOBJVERWSECURITY::writePassword(const QString& password) {
  return RegistryWrite(HKEY_LOCAL_MACHINE, kKey, kValue, password.trimmed());
}

WDLGOBJVERWSECURITY::WDLGOBJVERWSECURITY(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgObjVerwSecurity_VO"), true), m_ui(new Ui::WDLGOBJVERWSECURITY_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("WDLGOBJVERWSECURITY"));
  setWindowTitle(QStringLiteral("Objektverwaltung - Sicherheit"));
  setWindowIcon(ResourceIcon(QStringLiteral("ICOOBJSECURITY")));
  prepareForm();
  for (QLineEdit* e : {m_ui->SLEPWOLD, m_ui->SLEPWNEW, m_ui->SLEPWNEWCONFIRM})
    connect(e, &QLineEdit::textChanged, this, [this, e] { EDITCHANGE(e->objectName()); });
  m_stored = storedPassword();
  if (!m_stored.isEmpty()) DISABLECONTROLS();
  // Stays off until a new-password field changes, because only EDITCHANGE compares the two.
  m_ui->PBSAVE->setEnabled(false);
  m_ui->PBSAVE->setAutoDefault(false);
  m_ui->PBCANCEL->setAutoDefault(false);
}

WDLGOBJVERWSECURITY::~WDLGOBJVERWSECURITY() { delete m_ui; }

void WDLGOBJVERWSECURITY::DISABLECONTROLS() {
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->FTPWNEW, m_ui->SLEPWNEW, m_ui->FTPWNEWCONFIRM, m_ui->SLEPWNEWCONFIRM})
    w->setEnabled(false);
}

void WDLGOBJVERWSECURITY::ENABLECONTROLS() {
  for (QWidget* w : std::initializer_list<QWidget*>{m_ui->FTPWNEW, m_ui->SLEPWNEW, m_ui->FTPWNEWCONFIRM, m_ui->SLEPWNEWCONFIRM})
    w->setEnabled(true);
}

void WDLGOBJVERWSECURITY::EDITCHANGE(const QString& control) {
  if (control == QLatin1String("SLEPWOLD")) {
    if (m_stored.trimmed() == m_ui->SLEPWOLD->text().trimmed()) ENABLECONTROLS();
    else DISABLECONTROLS();
  } else if (control == QLatin1String("SLEPWNEW") || control == QLatin1String("SLEPWNEWCONFIRM")) {
    // Two empty fields agree as well: a character typed and deleted again enables saving, and an
    // empty password removes the protection.
    m_ui->PBSAVE->setEnabled(m_ui->SLEPWNEW->text().trimmed() == m_ui->SLEPWNEWCONFIRM->text().trimmed());
  }
}

void WDLGOBJVERWSECURITY::PBSAVE() {
  if (!writePassword(m_ui->SLEPWNEW->text())) {
    ui::messageBox({this, QStringLiteral("Objektverwaltung - Sicherheit"),
                    QStringLiteral("Ich konnte das Passwort nicht speichern!\r\n") + RegistryLastError(),
                    ui::BoxIcon::Error});
    return;
  }
  // A successful save ends with the same result, 0, as a cancel.
  PBCANCEL();
}

void WDLGOBJVERWSECURITY::PBCANCEL() { ENDDIALOG(0); }
