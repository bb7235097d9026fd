#pragma once
// The dialog window base: a dialog built from one form, modal or not. Its
// push buttons run the dialog's method named like the button (PB_OK,
// PB_ABBRUCH ...). Forms give their geometry in dialog units (property
// "dlu"), placed through the dialog's font when it is first shown.
//
// Escape and the window's close box are the dialog's cancel button
// ("Abbrechen", "Abbruch", "Fertig": the push button named PBABBRUCH,
// PB_ABBRUCH or PBCANCEL), so that leaving a dialog that way changes nothing
// its cancel button would not. While that button is disabled (a job runs,
// nothing to cancel yet), and in a dialog without one, they end the dialog
// with the result 0, as QDialog does.
#include <QDialog>

class QPushButton;

class MyDialogWindow : public QDialog {
  Q_OBJECT
public:
  MyDialogWindow(QWidget* owner, const QString& resourceName, bool modal = true);

  QString resourceName() const { return m_resource; }
  // Centres the dialog over its owner (over the screen without one).
  Q_INVOKABLE void CENTER();
  // Modal: runs the dialog and returns its result, also when the dialog
  // deleted itself on close. Not modal: shows it and returns 0 at once.
  Q_INVOKABLE int SHOW();
  // Ends the dialog with `result`; a second call changes nothing.
  Q_INVOKABLE void ENDDIALOG(int result = 0);
  int RESULT() const { return m_result; }
  bool isEnded() const { return m_ended; }
  QWidget* OWNER() const { return parentWidget(); }

  // Every way of ending (ENDDIALOG, accept, reject, Escape) ends here and
  // records the result.
  void done(int result) override;
  // Escape and the close box: the cancel button when it is there and
  // enabled, else the dialog ends with 0.
  void reject() override;
  // The dialog's cancel button, null when it has none. Buttons of dialogs
  // placed inside this one (pages) are theirs.
  QPushButton* cancelButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  // Prepares the form: dialog units and button handlers. Runs once, before
  // the first show; forms built in code call it themselves when needed.
  void prepareForm();

private:
  QString m_resource;
  bool m_modal;
  bool m_prepared = false;
  bool m_ended = false;
  bool m_cancelling = false; // the cancel button runs for Escape or the close box
  int m_result = 0;
  int* m_resultOut = nullptr; // where the running SHOW takes the result
};
