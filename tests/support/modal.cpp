#include "tests/support/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Often enough that a test does not wait noticeably for its answer.
constexpr int kLookMs = 10;

void close(QWidget* dialog) {
  if (auto* d = qobject_cast<QDialog*>(dialog))
    d->reject();
  else
    dialog->close();
}

// Polls for modal dialogs while the code under test runs their event loops.
class Looker : public QObject {
public:
  Looker(QObject* parent, std::function<void()> look) : QObject(parent), m_look(std::move(look)) {
    startTimer(kLookMs);
  }

protected:
  void timerEvent(QTimerEvent*) override { m_look(); }

private:
  std::function<void()> m_look;
};

} // namespace

ModalAnswerer::ModalAnswerer(Answer answer) : m_answer(std::move(answer)) {
  new Looker(this, [this] { look(); });
}

ModalAnswerer::~ModalAnswerer() {
  for (const Open& open : std::as_const(m_open))
    if (open.dialog) open.dialog->removeEventFilter(this);
}

ModalAnswerer::Open* ModalAnswerer::find(QWidget* dialog) {
  for (Open& open : m_open)
    if (open.dialog == dialog) return &open;
  return nullptr;
}

void ModalAnswerer::forget(QWidget* dialog) {
  m_open.removeIf([dialog](const Open& open) { return !open.dialog || open.dialog == dialog; });
  dialog->removeEventFilter(this);
}

void ModalAnswerer::look() {
  QWidget* dialog = QApplication::activeModalWidget();
  if (!dialog || !dialog->isVisible()) return;
  if (const Open* open = find(dialog)) {
    if (open->answered) {
      ADD_FAILURE() << describe(dialog).toStdString() << " stayed open after its answer";
      forget(dialog);
      close(dialog);
    }
    return; // its answer is on its way, or runs a dialog of its own
  }
  m_open.append({dialog, false});
  dialog->installEventFilter(this);
  // The answer runs outside this timer's event: a box it opens in turn is
  // then found by the next look.
  QMetaObject::invokeMethod(this, [this, d = QPointer<QWidget>(dialog)] { answer(d); }, Qt::QueuedConnection);
}

void ModalAnswerer::answer(QPointer<QWidget> dialog) {
  if (!dialog || !find(dialog)) return; // closed meanwhile
  const QString name = describe(dialog);
  if (!m_answer(dialog)) {
    ADD_FAILURE() << "unexpected " << name.toStdString();
    if (dialog) {
      forget(dialog);
      close(dialog);
    }
    return;
  }
  m_answered << name;
  if (Open* open = dialog ? find(dialog) : nullptr) open->answered = true;
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide) forget(static_cast<QWidget*>(watched));
  return false;
}

ModalAnswerer::Answer answerThis(QWidget* dialog, std::function<void()> act) {
  return [dialog, act = std::move(act)](QWidget* w) {
    if (w != dialog) return false;
    act();
    return true;
  };
}

QString describe(const QWidget* dialog) {
  QString text = QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(" \"") +
                 dialog->windowTitle() + QLatin1Char('"');
  if (const auto* box = qobject_cast<const QMessageBox*>(dialog)) text += QStringLiteral(": ") + box->text();
  return text;
}

void chooseFile(QFileDialog* dialog, const QString& path) {
  // The file name field: QFileDialog::selectFile() leaves it alone while it
  // has the focus, so a choice made through it depends on when the window
  // system activated the dialog.
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!name) {
    ADD_FAILURE() << describe(dialog).toStdString() << " has no file name field (a platform dialog?)";
    dialog->reject();
    return;
  }
  name->setText(path);
  const QStringList chosen = dialog->selectedFiles();
  if (chosen.size() != 1 || QDir::cleanPath(chosen.first()) != QDir::cleanPath(path)) {
    ADD_FAILURE() << describe(dialog).toStdString() << " offers \"" << chosen.join(QStringLiteral("\", \"")).toStdString()
                  << "\" in place of " << path.toStdString();
    dialog->reject();
    return;
  }
  static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own is protected
}

void serveWhileABoxWaits(const std::function<void()>& call) {
  QEventLoop box;
  QTimer::singleShot(0, &box, [&] {
    call();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box.quit();
  });
  box.exec();
}

} // namespace testsupport
