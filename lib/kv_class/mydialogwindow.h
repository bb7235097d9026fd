#pragma once
// The dialog window base: a dialog built from one form, modal or not. Its
// push buttons run the dialog's method named like the button (PB_OK,
// PB_ABBRUCH ...). Forms give their geometry in dialog units (property
// "dlu"), placed through the dialog's font when it is first shown.
#include <QDialog>

class MyDialogWindow : public QDialog {
  Q_OBJECT
public:
  MyDialogWindow(QWidget* owner, const QString& resourceName, bool modal = true);

  QString resourceName() const { return m_resource; }
  // Centres the dialog over its owner (over the screen without one).
  Q_INVOKABLE void CENTER();
  // Modal: runs the dialog and returns its result. Not modal: shows it and
  // returns 0 at once.
  Q_INVOKABLE int SHOW();
  // Ends the dialog with `result`; a second call changes nothing.
  Q_INVOKABLE void ENDDIALOG(int result = 0);
  int RESULT() const { return m_result; }
  bool isEnded() const { return m_ended; }
  QWidget* OWNER() const { return parentWidget(); }

  // Every way of ending (ENDDIALOG, accept, reject, Escape) ends here and
  // records the result.
  void done(int result) override;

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
  int m_result = 0;
};
