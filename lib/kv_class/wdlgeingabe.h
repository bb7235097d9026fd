#pragma once
// The text-input dialog: a prompt, one edit (hidden input in password mode),
// OK and Abbrechen. EINGABE is the text entered, empty after Abbrechen.
#include "lib/kv_class/mydialogwindow.h"

class QLineEdit;
namespace Ui { class WDLGEINGABE_VO; }

class wdlgEingabe : public MyDialogWindow {
  Q_OBJECT
public:
  wdlgEingabe(QWidget* owner, const QString& prompt, bool password = false);
  ~wdlgEingabe() override;

  // Runs the dialog modally; returns the dialog result (1 OK, 0 cancelled).
  Q_INVOKABLE int SHOW();
  QWidget* HANDLE() { return this; }
  Q_INVOKABLE QString EINGABE() const;

  Q_INVOKABLE void PB_OK() { ENDDIALOG(1); }
  Q_INVOKABLE void PB_ABBRUCH() { ENDDIALOG(0); }

  QLineEdit* edit() const;

private:
  Ui::WDLGEINGABE_VO* m_ui;
};
