#pragma once
// The text-input dialog: a prompt, one edit (hidden input in password mode),
// OK and Abbrechen. EINGABE is the text entered, empty after Abbrechen.
#include <QDialog>

class QLabel;
class QLineEdit;

class wdlgEingabe : public QDialog {
  Q_OBJECT
public:
  wdlgEingabe(QWidget* owner, const QString& prompt, bool password = false);

  // Runs the dialog modally; returns the dialog result (1 OK, 0 cancelled).
  int SHOW();
  QWidget* HANDLE() { return this; }
  QString EINGABE() const { return m_eingabe; }

  QLineEdit* edit() const { return m_edit; }

private:
  QLabel* m_prompt;
  QLineEdit* m_edit;
  QString m_eingabe;
};
