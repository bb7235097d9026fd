// Opening object management: the password gate, the password dialog and the
// automation method STARTOBJVW.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <sys/stat.h>

#include "app/krv2000.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/tree/wdlgobjverwsecurity.h"
#include "objects/treedrag/treedragdrop.h"
#include "objects/windowcommands/objverwcommands.h"
#include "platform/automation/automation.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialogunits.h"
#include "tests/objects/tree/objverwfixture.h"
#include "tests/support/menu.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"

namespace {

// The cases keep the password in the value "Passwort" of this key under HKEY_LOCAL_MACHINE; while
// that value is empty, object management opens without asking.
const QString kKey = kProductKey + QStringLiteral("\\Objektverwaltung");

class ObjectManagementEntry : public ObjectManagementTest {
protected:
  void SetUp() override {
    // The base set-up runs first, so the registration and the registry write below work on a
    // prepared fixture.
    ObjectManagementTest::SetUp();
    registerObjectManagement();
    // Emptying the password here keeps one case's password out of the next: a case meets the
    // question only if it stores a password itself.
    RegistryWrite(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort"), QString());
  }
  // The object-management windows the shell shows.
  QList<WDTAOBJVERW*> windows() const {
    QList<WDTAOBJVERW*> out;
    // Subwindows holding some other widget drop out by the cast. The list comes in creation order,
    // so last() is the window opened most recently.
    for (QMdiSubWindow* sub : shell->mdiArea()->subWindowList())
      if (auto* w = qobject_cast<WDTAOBJVERW*>(sub->widget())) out << w;
    return out;
  }
  // Object management opened from the shell on the object `code`, with the
  // object commands as the start-up registers them, shown.
  WDTAOBJVERW* openShown(const QString& code) {
    // The registration comes before the window is opened, because the window gets its tree drag
    // from the registered object commands.
    registerObjectCommands();
    shell->resize(1200, 760);
    shell->show();
    // Clicks and menu requests are aimed at item rectangles, so the shell has to be on screen
    // before anything is opened in it.
    if (!testsupport::waitForExposed(shell.get(), "the shell")) return nullptr;
    shell->EXTRASOBJEKTVERWALTUNG(code);
    // Anything but exactly one window gives nullptr, which callers must check. A case that opens a
    // second window has to wait until the first is gone, as the export and import loop does.
    if (windows().size() != 1) return nullptr;
    WDTAOBJVERW* w = windows().first();
    return testsupport::waitForExposed(w, "object management") ? w : nullptr;
  }
  // Opens object management, answering the password question with `typed`
  // (nullptr: cancels it).
  void enter(const char* typed, const QString& code = {}) {
    // The answerer must exist before the call at the end, which returns only when the password
    // question has been answered.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgEingabe>([typed](wdlgEingabe* d) {
      EXPECT_EQ(d->edit()->echoMode(), QLineEdit::Password);
      // A null `typed` is not the same as an empty one: null cancels the question, while "" would
      // be confirmed as an empty password.
      if (typed) {
        d->edit()->setText(QString::fromUtf8(typed));
        QMetaObject::invokeMethod(d, "PB_OK");
      } else {
        QMetaObject::invokeMethod(d, "PB_ABBRUCH");
      }
    }));
    shell->EXTRASOBJEKTVERWALTUNG(code);
  }
};

// The name is the field's object name and must match exactly, since callers use the result without
// testing it for null.
QLineEdit* line(QWidget* d, const char* name) { return d->findChild<QLineEdit*>(QLatin1String(name)); }

// While the box of object management that `matches` names waits, a client
// ends the window (ENDWINDOW), the first time; every box is answered with
// `answer`. Notes whether window and frame were still there in the box.
class EndedInTheBox {
public:
  // In the initializer `window` is the parameter, so it must not be null, and its parent is taken
  // while both still exist.
  EndedInTheBox(WDTAOBJVERW* window, std::function<bool(const ui::MessageBoxRequest&)> matches, int answer)
      : window(window), frame(window->parentWidget()) {
    // The responder captures `this`, so the object must stay in place until its destructor puts
    // the previous responder back.
    m_previous = ui::setMessageBoxResponder([this, matches, answer](const ui::MessageBoxRequest& box) {
      texts << box.text;
      if (matches(box) && !asked) {
        // The flag is set before the call is served, so a further matching box raised while
        // ENDWINDOW runs does not send a second one.
        asked = true;
        testsupport::serveWhileABoxWaits(
            [this] { EXPECT_TRUE(automation::invokeMember(this->window, "ENDWINDOW", {}).ok()); });
        // Read right after ENDWINDOW has been served and before the box is answered.
        // `this->window` is the guarded pointer, which turns null if the window has been deleted
        // by then.
        aliveInTheBox = this->window && frame;
      }
      return answer;
    });
  }
  ~EndedInTheBox() { ui::setMessageBoxResponder(m_previous); }

  // Both pointers become null when their object is deleted, which is what the cases wait for after
  // the box.
  QPointer<WDTAOBJVERW> window;
  QPointer<QWidget> frame;
  QStringList texts;
  bool asked = false;
  // Also stays false when no box matched, so the cases check `asked` first to tell the two
  // failures apart.
  bool aliveInTheBox = false;

private:
  ui::MessageBoxResponder m_previous;
};

// Chooses the tree menu's item of `command` with its key, the menu opened
// on the current item as a right click opens it.
::testing::AssertionResult chooseFromTreeMenu(WDTAOBJVERW* w, const char* command) {
  // The action's object name is the command's name and its parent is the menu; an unknown command
  // leaves both null.
  auto* item = w->findChild<QAction*>(QLatin1String(command));
  auto* menu = item ? qobject_cast<QMenu*>(item->parent()) : nullptr;
  QTreeWidget* tree = w->tree();
  // visualItemRect() answers in viewport coordinates, which is why the request goes to the
  // viewport and not to the tree. The tree needs a current item that is in sight.
  const QPoint at = tree->visualItemRect(tree->currentItem()).center();
  return testsupport::chooseFromMenu(menu, item, testsupport::MenuChoice::Key,
                                     [&] { testsupport::requestContextMenu(tree->viewport(), at); });
}

// With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), the shell's picture.
void screenshot(QWidget* shell, const char* name) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // A picture that cannot be written, for instance because the directory does not exist, fails the
  // case.
  if (!dir.isEmpty()) EXPECT_TRUE(shell->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
}

} // namespace

TEST_F(ObjectManagementEntry, WithoutPasswordTheWindowOpensOnTheObject) {
  shell->EXTRASOBJEKTVERWALTUNG(QStringLiteral("0907000000"));
  ASSERT_EQ(windows().size(), 1);
  WDTAOBJVERW* w = windows().first();
  EXPECT_EQ(w->table()->FieldGetTrim("CODE_NR"), "0907000000");
  // The flag tells a window opened with a key from one opened without; the second window below has
  // it false.
  EXPECT_TRUE(w->LOPENEDONOBJECT());
  EXPECT_EQ(w->tree()->currentItem(), w->itemNamed("0907000000"));
  shell->resize(1200, 760);
  shell->show();
  ASSERT_TRUE(testsupport::waitForExposed(shell.get(), "the shell with object management"));
  shell->mdiArea()->subWindowList().first()->showMaximized();
  w->itemNamed("0100000000")->setExpanded(true);
  w->selectItem("0104000000");
  // Pending layout and paint events are handled first, so the picture shows the page of the item
  // just selected.
  QApplication::processEvents();
  screenshot(shell.get(), "objverw-area.png");
  w->selectItem("0308000000");
  QApplication::processEvents();
  screenshot(shell.get(), "objverw-line.png");
  shell->EXTRASOBJEKTVERWALTUNG();
  EXPECT_EQ(windows().size(), 2) << "each call opens a window of its own";
  EXPECT_FALSE(windows().last()->LOPENEDONOBJECT());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

// With the object commands registered as start-up registers them, the
// window opened from the shell gets its tree drag once, also when it is
// shown again, takes a click on its tree, and goes whole when its frame is
// closed: nothing of it is read once freed (the case runs under memcheck as
// well).
TEST_F(ObjectManagementEntry, WithTheObjectCommandsTheWindowGoesWholeWhenItsFrameCloses) {
  registerObjectCommands();
  shell->resize(1200, 760);
  shell->show();
  ASSERT_TRUE(testsupport::waitForExposed(shell.get(), "the shell"));
  shell->EXTRASOBJEKTVERWALTUNG(QStringLiteral("0104000000"));
  ASSERT_EQ(windows().size(), 1);
  // Guarded pointers, because the end of the case has to see both objects disappear.
  QPointer<WDTAOBJVERW> w = windows().first();
  QPointer<QWidget> frame = w->parentWidget();
  ASSERT_TRUE(testsupport::waitForExposed(w, "object management"));
  EXPECT_EQ(w->findChildren<TreeDragDrop*>().size(), 1);
  // Hiding and showing gives the window a second show event; a drag made at each one would raise
  // the count to 2.
  w->hide();
  w->show();
  ASSERT_TRUE(testsupport::waitForExposed(w, "object management shown again"));
  EXPECT_EQ(w->findChildren<TreeDragDrop*>().size(), 1) << "one drag, however often the window is shown";
  const QPoint at = w->tree()->visualItemRect(w->itemNamed("0104000000")).center();
  QTest::mouseClick(w->tree()->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(w->tree()->currentItem(), w->itemNamed("0104000000"));
  frame->close();
  // The objects are not expected to be gone when close() returns, so the case waits for both
  // pointers to turn null.
  ASSERT_TRUE(testsupport::waitUntil("the closed object management to go", [&] { return !w && !frame; }));
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// A client's ENDWINDOW that comes while a box or dialog of object
// management waits closes the window once what asked has returned (the
// tree's click, the tree menu's key handling with its command), and the
// window then goes whole, with its menu and the dialog (these cases run
// under memcheck as well).
TEST_F(ObjectManagementEntry, EndedWhileTheTreesSaveQuestionWaitsItGoesAfterTheClick) {
  WDTAOBJVERW* w = openShown(QStringLiteral("0905000000"));
  ASSERT_TRUE(w);
  // Typing into the name leaves an unsaved change, without which the click on another item would
  // ask nothing.
  QTest::keyClicks(w->form()->findChild<QLineEdit*>("TYPUS"), " (neu)");
  const QString question = QStringLiteral("Soll ich die geänderten Daten speichern?");
  // The condition holds `question` by reference, so `question` must be declared first and outlive
  // `ended`. IDNO drops the typed change.
  EndedInTheBox ended(w, [&](const ui::MessageBoxRequest& box) { return box.text == question; }, ui::IDNO);
  QTreeWidgetItem* other = w->itemNamed("0906000000");
  ASSERT_TRUE(other);
  // The click goes to a position, so the item must first be scrolled into the visible part of the
  // tree.
  w->tree()->scrollToItem(other);
  QTest::mouseClick(w->tree()->viewport(), Qt::LeftButton, {}, w->tree()->visualItemRect(other).center());
  EXPECT_TRUE(ended.asked) << ended.texts.join(" | ").toStdString();
  EXPECT_TRUE(ended.aliveInTheBox) << "the window was deleted under its save question";
  EXPECT_FALSE(ended.texts.join(" | ").contains("nicht bearbeiten")) << "the ended window needs no reload";
  EXPECT_TRUE(testsupport::waitUntil("the ended window to go", [&] { return !ended.window && !ended.frame; }));
}

TEST_F(ObjectManagementEntry, EndedWhileTheTreeMenusFileDialogWaitsItGoesAfterTheCommand) {
  // Both commands bring up a file dialog; each round opens a window of its own, because the one
  // before has been ended.
  for (const char* command : {"PBEXPORT", "PBIMPORT"}) {
    SCOPED_TRACE(command);
    QPointer<WDTAOBJVERW> w = openShown(QStringLiteral("0905000000"));
    ASSERT_TRUE(w);
    QPointer<QWidget> frame = w->parentWidget();
    bool aliveInTheDialog = false;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      // The dialog is guarded as well, as it could be deleted together with the window while
      // ENDWINDOW is served.
      const QPointer<QFileDialog> dialog(d);
      testsupport::serveWhileABoxWaits([&] { EXPECT_TRUE(automation::invokeMember(w, "ENDWINDOW", {}).ok()); });
      aliveInTheDialog = w && frame && dialog;
      // Rejecting only a dialog that still exists lets a premature deletion show up as a failed
      // check below instead of a crash.
      if (dialog) dialog->reject();
    }));
    ASSERT_TRUE(chooseFromTreeMenu(w, command));
    EXPECT_EQ(answerer.answered().size(), 1);
    EXPECT_TRUE(aliveInTheDialog) << "the window, with the dialog, was deleted under the command";
    // The next round depends on this wait: openShown() gives nullptr while the old window is still
    // listed.
    ASSERT_TRUE(testsupport::waitUntil("the ended window to go", [&] { return !w && !frame; }));
  }
}

TEST_F(ObjectManagementEntry, EndedWhileTheTreeMenusDrawBoxWaitsItGoesAfterTheCommand) {
  // a group: it has nothing to draw, and a box says so
  WDTAOBJVERW* w = openShown(QStringLiteral("0900000000"));
  ASSERT_TRUE(w);
  // This box is recognised by its caption, so the wording of its text does not matter here.
  EndedInTheBox ended(w, [](const ui::MessageBoxRequest& box) { return box.caption == "Objekt zeichnen"; }, ui::IDOK);
  ASSERT_TRUE(chooseFromTreeMenu(w, "PBDRAW"));
  EXPECT_TRUE(ended.asked) << ended.texts.join(" | ").toStdString();
  EXPECT_TRUE(ended.aliveInTheBox) << "the window was deleted under its command's box";
  EXPECT_TRUE(testsupport::waitUntil("the ended window to go", [&] { return !ended.window && !ended.frame; }));
}

// Object management opens in the shell's frame at its form's size,
// 580 x 288 dialog units, its whole form in sight, where the frame places
// its windows.
TEST_F(ObjectManagementEntry, OpensAtItsFormsSizeInsideTheShell) {
  // The shell is made large, since the whole form is to be in sight without being cut off.
  shell->resize(1280, 960);
  shell->show();
  ASSERT_TRUE(testsupport::waitForExposed(shell.get(), "the shell"));
  shell->EXTRASOBJEKTVERWALTUNG();
  ASSERT_EQ(windows().size(), 1);
  WDTAOBJVERW* w = windows().first();
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  ASSERT_TRUE(testsupport::waitForExposed(w, "object management"));
  // Dialog units scale with the font, so the expected pixels are worked out from the form's own
  // font and not written as fixed numbers.
  const QSize form = ui::dialogUnitsToPixels({0, 0, 580, 288}, w->form()->font()).size();
  EXPECT_EQ(w->form()->size(), form);
  EXPECT_EQ(w->form()->visibleRegion().boundingRect(), w->form()->rect()) << "the whole form in sight";
  EXPECT_GE(w->width(), form.width());
  EXPECT_GE(w->height(), form.height());
  // A subwindow's geometry is relative to the area's viewport, so it can be compared with the
  // viewport's rectangle directly.
  EXPECT_TRUE(shell->mdiArea()->viewport()->rect().contains(sub->geometry())) << "inside the shell's frame";
  EXPECT_EQ(sub->geometry().topLeft(), QPoint(0, 0)) << "placed where the frame puts its first window";
}

TEST_F(ObjectManagementEntry, ThePasswordIsComparedTrimmedAndWithCase) {
  ASSERT_TRUE(RegistryWrite(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort"), QStringLiteral("Geheim")));
  // Differs from the stored password in the case of its first letter only, which is enough to be
  // refused with one box.
  enter("geheim");
  EXPECT_TRUE(windows().isEmpty());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Objektverwaltung - Sicherheit");
  EXPECT_EQ(boxes.texts()[0], "Ich kann die Objektverwaltung nicht starten!\r\nDas von Ihnen eingegebene Passwort ist "
                              "falsch!\r\n(Achtung, das System unterscheidet Groß- und Kleinschreibung)");
  // Cancelling opens no window and adds no box, so the count stays at the 1 of the wrong entry.
  enter(nullptr);
  EXPECT_TRUE(windows().isEmpty());
  EXPECT_EQ(boxes.boxes().size(), 1) << "a cancelled entry says nothing";
  // The blanks on both sides are trimmed before comparing, and the key number given to the call
  // survives the question.
  enter("  Geheim ", QStringLiteral("0104000000"));
  ASSERT_EQ(windows().size(), 1);
  EXPECT_EQ(windows().first()->table()->FieldGetTrim("CODE_NR"), "0104000000");
}

TEST_F(ObjectManagementEntry, AutomationClientOpensTheWindowOnAnObject) {
  auto* app = new KRV2000({QStringLiteral("korvalis"), QStringLiteral("/Automation")});
  app->setApplicationWindow(shell.get());
  // The class entries are written before the client looks the server up by its program id.
  QList<automation::ClassKey> keys;
  for (const auto& [key, value] : KRV2000::registrationKeys(QStringLiteral("/opt/civitect/DBK/korvalis")))
    keys.append({key, value});
  ASSERT_TRUE(automation::writeClassKeys(keys).ok);
  // A named connection of its own makes the client a separate peer on the session bus, although it
  // runs in the same process.
  QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cad-side"));
  {
    // The enclosing block ends the life of the results before the connection they came through is
    // closed.
    const automation::Result bound = automation::getActiveObject(KRV2000::kProgId, client);
    ASSERT_TRUE(bound.ok()) << (bound.error ? bound.error->description.toStdString() : std::string());
    const automation::Result r =
        automation::Object::from(bound.value).invoke(QStringLiteral("STARTOBJVW"), {QStringLiteral("1202000000")});
    EXPECT_TRUE(r.ok()) << (r.error ? r.error->description.toStdString() : std::string());
    // the answer is the application object
    const automation::Result name = automation::Object::from(r.value).get(QStringLiteral("NAME"));
    EXPECT_TRUE(name.ok());
    EXPECT_EQ(name.value, "Korvalis2000-ActiveXServer");
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("cad-side"));
  ASSERT_EQ(windows().size(), 1);
  EXPECT_EQ(windows().first()->table()->FieldGetTrim("CODE_NR"), "1202000000");
  EXPECT_EQ(windows().first()->tree()->currentItem(), windows().first()->itemNamed("1202000000"));
  // subWindowList() returns a copy, so deleting while looping does not disturb it. The windows go
  // before the application object.
  for (QMdiSubWindow* sub : shell->mdiArea()->subWindowList()) delete sub;
  delete app;
}

TEST_F(ObjectManagementEntry, SecurityDialogSetsChangesAndRemovesThePassword) {
  ASSERT_TRUE(RegistryWrite(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort"), QStringLiteral("alt")));
  {
    WDLGOBJVERWSECURITY d(shell.get());
    auto* save = d.findChild<QPushButton*>("PBSAVE");
    EXPECT_FALSE(line(&d, "SLEPWNEW")->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    // A beginning of the old password unlocks nothing; with a leading blank the full one does, as
    // the entry is trimmed.
    line(&d, "SLEPWOLD")->setText("al");
    EXPECT_FALSE(line(&d, "SLEPWNEW")->isEnabled());
    line(&d, "SLEPWOLD")->setText(" alt");
    EXPECT_TRUE(line(&d, "SLEPWNEW")->isEnabled());
    EXPECT_TRUE(line(&d, "SLEPWNEWCONFIRM")->isEnabled());
    line(&d, "SLEPWNEW")->setText("Neu");
    EXPECT_FALSE(save->isEnabled());
    // The trailing blank is ignored when the two new entries are compared, whereas the "neu" that
    // follows differs in case and locks saving again.
    line(&d, "SLEPWNEWCONFIRM")->setText("Neu ");
    EXPECT_TRUE(save->isEnabled());
    line(&d, "SLEPWNEWCONFIRM")->setText("neu");
    EXPECT_FALSE(save->isEnabled());
    line(&d, "SLEPWNEWCONFIRM")->setText("Neu");
    d.PBSAVE();
    EXPECT_TRUE(d.isEnded());
  }
  EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort")), "Neu");
  {
    WDLGOBJVERWSECURITY d(shell.get());
    // The second dialog has to accept the password the first one stored.
    line(&d, "SLEPWOLD")->setText("Neu");
    // Typing and clearing again leaves the new password empty after an edit; it then matches the
    // untouched confirmation.
    line(&d, "SLEPWNEW")->setText("x");
    line(&d, "SLEPWNEW")->setText("");
    d.PBSAVE(); // both empty: the gate goes
  }
  EXPECT_EQ(RegistryReadString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort")), "");
  WDLGOBJVERWSECURITY open(shell.get());
  EXPECT_TRUE(line(&open, "SLEPWNEW")->isEnabled()) << "no password stored: the new one can be typed at once";
}

TEST_F(ObjectManagementEntry, APasswordThatCannotBeWrittenIsReported) {
  // Writing first makes sure the store's file exists, since chmod() on a missing file would fail.
  ASSERT_TRUE(RegistryWrite(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Passwort"), QStringLiteral("")));
  // With its file read-only the store refuses the new password, which is the failure the dialog
  // must report.
  ASSERT_EQ(::chmod(QFile::encodeName(registry::hiveFile(registry::Root::LocalMachine)).constData(), 0444), 0);
  WDLGOBJVERWSECURITY d(shell.get());
  line(&d, "SLEPWNEW")->setText("Neu");
  line(&d, "SLEPWNEWCONFIRM")->setText("Neu");
  d.PBSAVE();
  // Staying open lets the user try again, unlike a successful save, which ends the dialog.
  EXPECT_FALSE(d.isEnded()) << "the dialog stays open";
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich konnte das Passwort nicht speichern!"));
  ::chmod(QFile::encodeName(registry::hiveFile(registry::Root::LocalMachine)).constData(), 0644);
}
