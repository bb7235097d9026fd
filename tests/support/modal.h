#pragma once
// Answering the modal dialogs a test opens through the code under test.
//
// A one-shot timer started before the call that opens a dialog answers it
// only if the dialog is open when the timer fires, and never answers a
// second box the first answer opens (QFileDialog::accept() warns in a box of
// its own, for one): the test hangs until ctest's time-out. A ModalAnswerer
// instead looks for modal dialogs for as long as it lives and hands each one,
// once it is shown, to the test's answer:
//
//   testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
//     testsupport::chooseFile(d, path);
//   }));
//   dialog.PB_PROTOTYP(); // runs the file dialog, returns once it is answered
//
// A dialog the answer does not take, and one it leaves open, fail the test
// naming the dialog (class, title, a box's text) and are closed, so the code
// under test goes on and the test ends.
//
// Message boxes of the suite's own (ui::messageBox) are answered by a
// ui::MessageBoxRecorder, without any window; this is for real dialogs.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QFileDialog;
class QWidget;

namespace testsupport {

class ModalAnswerer : public QObject {
public:
  // Answers one modal dialog (accepts, rejects, clicks one of its buttons)
  // and returns true, or returns false for a dialog it does not expect.
  using Answer = std::function<bool(QWidget* dialog)>;

  explicit ModalAnswerer(Answer answer);
  ~ModalAnswerer() override;
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  // The dialogs the answer took, in order, as describe() names them.
  const QStringList& answered() const { return m_answered; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Open {
    QPointer<QWidget> dialog;
    bool answered = false; // the answer has returned
  };
  void look();
  void answer(QPointer<QWidget> dialog);
  Open* find(QWidget* dialog);
  void forget(QWidget* dialog);

  Answer m_answer;
  QList<Open> m_open; // handed to the answer and not hidden since
  QStringList m_answered;
  int m_lookTimer = 0;
};

// An answer for the dialogs of class `Dialog` only: `act` answers each.
template <class Dialog, class Act>
ModalAnswerer::Answer answerEach(Act act) {
  return [act](QWidget* w) {
    auto* dialog = dynamic_cast<Dialog*>(w);
    if (!dialog) return false;
    act(dialog);
    return true;
  };
}

// An answer for exactly `dialog`: `act` answers it.
ModalAnswerer::Answer answerThis(QWidget* dialog, std::function<void()> act);

// Class, title and (for a message box) text of a dialog.
QString describe(const QWidget* dialog);

// Serves `call` as a client's call is served while a box or dialog waits:
// in an event loop of the box's own, which goes on afterwards and handles
// what the call posted (a deferred deletion, say) before the box is
// answered, as a real box's loop does. For a box of the suite's own
// (ui::messageBox), whose answer a test's responder gives without a loop.
void serveWhileABoxWaits(const std::function<void()>& call);

// Chooses `path` in a file dialog of Qt's own (not the platform's) and
// accepts it, as a user who types the path would: whichever of the dialog's
// parts has the focus, and whatever the dialog had proposed. Fails the test
// and rejects the dialog when the dialog does not take the path.
void chooseFile(QFileDialog* dialog, const QString& path);

} // namespace testsupport
