#pragma once
// The dialog that sets, changes or removes the object-management password of
// this workstation (HKLM …\Korvalis6\Objektverwaltung, value "Passwort"):
// the new-password fields open once the old password is typed (at once
// when none is stored); "&Sichern" is enabled while the new password and its
// confirmation agree. A password that cannot be written is reported and the
// dialog stays open.
#include "lib/kv_class/mydialogwindow.h"

namespace Ui {
class WDLGOBJVERWSECURITY_VO;
}

class WDLGOBJVERWSECURITY : public MyDialogWindow {
  Q_OBJECT
public:
  explicit WDLGOBJVERWSECURITY(QWidget* owner);
  ~WDLGOBJVERWSECURITY() override;

  Q_INVOKABLE void PBSAVE();
  Q_INVOKABLE void PBCANCEL();
  Q_INVOKABLE void DISABLECONTROLS();
  Q_INVOKABLE void ENABLECONTROLS();
  void EDITCHANGE(const QString& control);

  static QString storedPassword();
  static bool writePassword(const QString& password);

private:
  Ui::WDLGOBJVERWSECURITY_VO* m_ui;
  QString m_stored;
};
