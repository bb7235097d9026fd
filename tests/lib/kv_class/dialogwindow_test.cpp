// The dialog window base: Escape and the close box are the dialog's cancel
// button, so that a dialog left that way changes nothing its "Abbrechen"
// would not; without a usable cancel button they end the dialog with 0.
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "lib/kv_class/mydialogwindow.h"
#include "tests/support/modal.h"

namespace {

// A dialog with "OK" and a cancel button named `cancelName` (none when
// empty); its handlers record their calls.
class Dialog : public MyDialogWindow {
  Q_OBJECT
public:
  explicit Dialog(const QString& cancelName, QWidget* owner = nullptr)
      : MyDialogWindow(owner, QStringLiteral("TESTDIALOG"), true) {
    auto* layout = new QVBoxLayout(this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("PB_OK"));
    layout->addWidget(ok);
    if (!cancelName.isEmpty()) {
      cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
      cancel->setObjectName(cancelName);
      layout->addWidget(cancel);
    }
  }
  Q_INVOKABLE void PB_OK() { ENDDIALOG(1); }
  // Three spellings the forms use; each is the cancel button's handler.
  Q_INVOKABLE void PB_ABBRUCH() { cancelled(); }
  Q_INVOKABLE void PBAbbruch() { cancelled(); }
  Q_INVOKABLE void pbCancel() { cancelled(); }

  void cancelled() {
    ++cancels;
    if (closesItself) close(); // as a wizard's "Abbrechen" does
    if (endsOnCancel) ENDDIALOG(2);
  }

  QPushButton* cancel = nullptr;
  int cancels = 0;
  bool endsOnCancel = true;
  bool closesItself = false;
};

enum class Way { Escape, CloseBox };

// Runs `dialog` and leaves it the `way` given; its result, or -1 when it
// stayed open (it is then ended with "OK").
int leave(Dialog& dialog, Way way) {
  bool stayed = false;
  testsupport::ModalAnswerer answerer(testsupport::answerThis(&dialog, [&] {
    if (way == Way::Escape) QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
    else dialog.close();
    stayed = dialog.isVisible();
    if (stayed) dialog.PB_OK();
  }));
  const int result = dialog.SHOW();
  return stayed ? -1 : result;
}

TEST(DialogWindow, EscapeAndTheCloseBoxAreTheCancelButton) {
  for (const Way way : {Way::Escape, Way::CloseBox}) {
    for (const char* name : {"PB_ABBRUCH", "PBABBRUCH", "PBCANCEL"}) {
      Dialog dialog{QString::fromLatin1(name)};
      EXPECT_EQ(dialog.cancelButton(), dialog.cancel) << name;
      EXPECT_EQ(leave(dialog, way), 2) << name << " " << int(way);
      EXPECT_EQ(dialog.cancels, 1) << name;
    }
    // a cancel button that keeps the dialog open (the user thought again)
    Dialog staying(QStringLiteral("PB_ABBRUCH"));
    staying.endsOnCancel = false;
    EXPECT_EQ(leave(staying, way), -1) << int(way);
    EXPECT_EQ(staying.cancels, 1);
    // one that closes the window itself runs once
    Dialog closing(QStringLiteral("PB_ABBRUCH"));
    closing.closesItself = true;
    EXPECT_NE(leave(closing, way), -1) << int(way);
    EXPECT_EQ(closing.cancels, 1);
  }
}

TEST(DialogWindow, WithoutAUsableCancelButtonTheDialogEndsWithNothing) {
  for (const Way way : {Way::Escape, Way::CloseBox}) {
    // none at all
    Dialog none{QString()};
    EXPECT_EQ(none.cancelButton(), nullptr);
    EXPECT_EQ(leave(none, way), 0);
    // disabled: nothing to cancel yet, or a job runs that its dialog guards
    Dialog disabled(QStringLiteral("PBCANCEL"));
    disabled.cancel->setEnabled(false);
    EXPECT_EQ(leave(disabled, way), 0);
    EXPECT_EQ(disabled.cancels, 0);
    // the cancel button of a page (a dialog placed inside) is the page's
    Dialog outer{QString()};
    auto* page = new Dialog(QStringLiteral("PBCANCEL"), &outer);
    page->setWindowFlags(Qt::Widget);
    outer.layout()->addWidget(page);
    EXPECT_EQ(outer.cancelButton(), nullptr);
    EXPECT_EQ(page->cancelButton(), page->cancel);
    EXPECT_EQ(leave(outer, way), 0);
    EXPECT_EQ(page->cancels, 0);
  }
}

// A dialog that deletes itself on close is gone when its run ends: SHOW
// still answers how it ended, without reading the freed dialog (the case
// runs under memcheck as well).
TEST(DialogWindow, ADialogThatDeletesItselfOnCloseTellsHowItEnded) {
  const std::pair<const char*, int> buttons[] = {{"PB_OK", 1}, {"PB_ABBRUCH", 2}};
  for (const auto& [button, result] : buttons) {
    auto* dialog = new Dialog(QStringLiteral("PB_ABBRUCH"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<Dialog> alive(dialog);
    testsupport::ModalAnswerer answerer(testsupport::answerThis(dialog, [dialog, button = button] {
      QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
    }));
    EXPECT_EQ(dialog->SHOW(), result) << button;
    EXPECT_TRUE(alive.isNull()) << button << ": the dialog was deleted as it closed";
  }
}

} // namespace

#include "dialogwindow_test.moc"
