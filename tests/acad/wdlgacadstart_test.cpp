// The start-drawing dialog with an owner that offers the project window's
// two properties.
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include "acad/wdlgacadstart.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/slestandard.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/acad/acadfixture.h"
#include "tests/acad/projectwindowstub.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDLGACADSTART_VO.h"

namespace {

// Builds the work folder before each test, with an empty template in the INI, so a test without
// further settings has no template at all. The owner is a member and so outlives the dialogs,
// which are local to the tests and hold a pointer to it.
class StartDrawingDialog : public AcadFixture {
protected:
  void SetUp() override { makeWorkFolder("[ACAD]\r\nPrototyp=\r\n"); }
  // A template file in the SYS folder; answers its Windows path.
  QString makeTemplate(const QString& name = QStringLiteral("CIVITECT.DWT")) {
    // The tests need the file only to exist; its content plays no part.
    testsupport::writeFile(root + "/SYS/" + name, "AC1018");
    return winpath::toWindows(root + "/SYS/" + name);
  }
  // This value comes before the INI's, so setting it is enough to choose the template.
  void setRegistryTemplate(const QString& path) { RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "ACAD-Prototyp", path); }
  ProjectWindowStub owner;
};

} // namespace

TEST_F(StartDrawingDialog, FormCarriesTheControlsOfTheResource) {
  WDLGACADSTART dialog(&owner);
  Ui::WDLGACADSTART_VO* f = dialog.form();
  EXPECT_EQ(dialog.windowTitle(), "Civitect - Neue Zeichnung");
  EXPECT_EQ(f->GRB1->title(), "&Zeichnung");
  EXPECT_EQ(f->GRB2->title(), "&Zeichnungsvorlage");
  EXPECT_EQ(f->FT_NAME->text(), "&Name:");
  EXPECT_EQ(f->FT_PROTOTYP->text(), "Na&me:");
  EXPECT_EQ(f->SLE_ZEICHNUNGSNAME->text(), "NAMENLOS");
  EXPECT_EQ(f->SLE_ZEICHNUNGSNAME->toolTip(), "Name der neuen Zeichnung");
  EXPECT_EQ(f->SLE_PROTOTYP->toolTip(), "Zu verwendende Zeichnungsvorlage");
  EXPECT_EQ(f->PB_PROTOTYP->text(), "...");
  EXPECT_EQ(f->PB_PROTOTYP->toolTip(), "Zeichnungsvorlagendatei suchen");
  EXPECT_EQ(f->CHKB_PROTOTYP->text(), "&ignorieren");
  EXPECT_EQ(f->CHKB_PROTOTYP->toolTip(), "Eingestellte Zeichnungsvorlagendatei ignorieren");
  EXPECT_EQ(f->PB_OK->text(), "OK");
  EXPECT_TRUE(f->PB_OK->isDefault());
  EXPECT_EQ(f->PB_ABBRUCH->text(), "Abbrechen");
  // The cast gives null for a plain line edit, so this checks that the form really creates the
  // program's own class.
  EXPECT_TRUE(qobject_cast<sleStandard*>(f->SLE_ZEICHNUNGSNAME));
  EXPECT_TRUE(qobject_cast<sleStandard*>(f->SLE_PROTOTYP));
  EXPECT_EQ(dialog.findChild<QWidget*>("SLE_ZEICHNUNGSNAME")->property("controlId").toInt(), 101);
  EXPECT_TRUE(dialog.isModal());
}

TEST_F(StartDrawingDialog, TemplateIsProposedFromRegistryElseIni) {
  struct Case {
    QString registry;
    QByteArray ini;
    QString expected;
  };
  const Case cases[] = {{"C:\\A\\REG.DWT", "C:\\A\\INI.DWT", "C:\\A\\REG.DWT"},
                        {"", "C:\\A\\INI.DWT", "C:\\A\\INI.DWT"},
                        {"", "", ""}};
  // Registry and INI are both written before the dialog is made, as the proposal is already there
  // after construction. An empty registry text falls through to the INI, and with both empty the
  // field stays empty.
  for (const Case& c : cases) {
    setRegistryTemplate(c.registry);
    writeIni("[ACAD]\r\nPrototyp=" + c.ini + "\r\n");
    WDLGACADSTART dialog(&owner);
    EXPECT_EQ(dialog.PROTOTYP(), c.expected);
    EXPECT_EQ(dialog.form()->CHKB_PROTOTYP->isEnabled(), !c.expected.isEmpty()) << "the ignore box needs a template";
    EXPECT_FALSE(dialog.form()->CHKB_PROTOTYP->isChecked());
    EXPECT_TRUE(dialog.form()->SLE_PROTOTYP->isEnabled());
    EXPECT_TRUE(dialog.form()->PB_PROTOTYP->isEnabled());
    EXPECT_TRUE(dialog.form()->PB_OK->isEnabled());
  }
}

TEST_F(StartDrawingDialog, OkWithAnExistingTemplateWritesTheAnswersIntoTheOwner) {
  setRegistryTemplate(makeTemplate());
  WDLGACADSTART dialog(&owner);
  dialog.setZEICHNUNGSNAME(QStringLiteral("Bebauungsplan 12 "));
  // SHOW returns only once the dialog is closed, so the click has to be arranged beforehand, and
  // the answerer must live until then.
  testsupport::ModalAnswerer answerer(
      testsupport::answerThis(&dialog, [&] { QTest::mouseClick(dialog.form()->PB_OK, Qt::LeftButton); }));
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(dialog.SHOW(), 1);
  EXPECT_EQ(owner.m_zeichnung, "Bebauungsplan 12 ") << "the name as typed, not trimmed";
  EXPECT_TRUE(owner.m_prototyp);
  EXPECT_EQ(dialog.ZEICHNUNGSNAME(), "Bebauungsplan 12 ");
  EXPECT_EQ(dialog.PROTOTYP(), winpath::toWindows(root + "/SYS/CIVITECT.DWT"));
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(StartDrawingDialog, NoTemplateAtAllPassesTheEmptyTemplate) {
  WDLGACADSTART dialog(&owner);
  ui::MessageBoxRecorder boxes;
  // Calling the handler directly needs no modal loop; the outcome is then read from RESULT instead
  // of from SHOW.
  dialog.PB_OK();
  EXPECT_EQ(dialog.RESULT(), 1);
  // LPROTOTYP tells that the ignore box is not ticked, not that a template exists: here it is true
  // with an empty path.
  EXPECT_TRUE(owner.m_prototyp);
  EXPECT_EQ(dialog.PROTOTYP(), "");
  EXPECT_EQ(owner.m_zeichnung, "NAMENLOS");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(StartDrawingDialog, AMissingTemplateIsReportedAndDropped) {
  const QString missing = winpath::toWindows(root + "/SYS/FEHLT.DWT");
  // The blanks around the path must not appear in the message, which is compared with the bare
  // path below.
  setRegistryTemplate("  " + missing + " ");
  WDLGACADSTART dialog(&owner);
  ui::MessageBoxRecorder boxes;
  dialog.PB_OK();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Zeichnungsvorlagendatei");
  EXPECT_EQ(boxes.boxes()[0].text, "Die eingestellte Zeichnungsvorlagendatei\r\n" + missing +
                                       "\r\nexistiert nicht!\r\nIch starte die neue Zeichnung ohne "
                                       "Zeichnungsvorlagendatei!");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.boxes()[0].owner, &dialog);
  // The field is emptied after the warning, so whoever reads PROTOTYP afterwards does not get the
  // missing file again; the dialog still ends with OK.
  EXPECT_EQ(dialog.PROTOTYP(), "");
  EXPECT_TRUE(owner.m_prototyp) << "the drawing starts with the empty template";
  EXPECT_EQ(dialog.RESULT(), 1);
}

// Trimming serves the file test only. Without it the blanks would make an existing file look
// missing; the stored text keeps them.
TEST_F(StartDrawingDialog, ATemplateSurroundedByBlanksIsTestedTrimmedButKeptAsIs) {
  const QString path = makeTemplate();
  setRegistryTemplate(" " + path + "  ");
  WDLGACADSTART dialog(&owner);
  ui::MessageBoxRecorder boxes;
  dialog.PB_OK();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(dialog.PROTOTYP(), " " + path + "  ");
}

TEST_F(StartDrawingDialog, TickingIgnoreDisablesTheTemplateAndSkipsTheFileTest) {
  // The file is missing on purpose: with the box unticked OK would warn, so the absence of a box
  // below shows that the test was skipped.
  setRegistryTemplate(winpath::toWindows(root + "/SYS/FEHLT.DWT"));
  WDLGACADSTART dialog(&owner);
  dialog.show();
  Ui::WDLGACADSTART_VO* f = dialog.form();
  // A check box reacts only on its indicator and text, and the default click in the middle of a
  // wide widget may miss both; 5 pixels from the left at half height hits the indicator.
  QTest::mouseClick(f->CHKB_PROTOTYP, Qt::LeftButton, {}, QPoint(5, f->CHKB_PROTOTYP->height() / 2));
  ASSERT_TRUE(f->CHKB_PROTOTYP->isChecked());
  EXPECT_FALSE(f->SLE_PROTOTYP->isEnabled());
  EXPECT_FALSE(f->PB_PROTOTYP->isEnabled());
  ui::MessageBoxRecorder boxes;
  dialog.PB_OK();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_FALSE(owner.m_prototyp);
  // Ignoring leaves the path in the field; only the owner's LPROTOTYP carries the decision.
  EXPECT_EQ(dialog.PROTOTYP(), winpath::toWindows(root + "/SYS/FEHLT.DWT"));

  // A second click unticks the box and must bring both controls back.
  QTest::mouseClick(f->CHKB_PROTOTYP, Qt::LeftButton, {}, QPoint(5, f->CHKB_PROTOTYP->height() / 2));
  EXPECT_TRUE(f->SLE_PROTOTYP->isEnabled());
  EXPECT_TRUE(f->PB_PROTOTYP->isEnabled());
}

TEST_F(StartDrawingDialog, EditsEnableOkAndTheIgnoreBox) {
  WDLGACADSTART dialog(&owner);
  dialog.show();
  Ui::WDLGACADSTART_VO* f = dialog.form();
  ASSERT_FALSE(f->CHKB_PROTOTYP->isEnabled());
  // Single keys take the field through three states: "C" enables the box, the empty field disables
  // it, and a lone blank enables it again, as the text is not trimmed here.
  QTest::keyClicks(f->SLE_PROTOTYP, "C");
  EXPECT_TRUE(f->CHKB_PROTOTYP->isEnabled());
  QTest::keyClick(f->SLE_PROTOTYP, Qt::Key_Backspace);
  EXPECT_FALSE(f->CHKB_PROTOTYP->isEnabled());
  QTest::keyClick(f->SLE_PROTOTYP, Qt::Key_Space);
  EXPECT_TRUE(f->CHKB_PROTOTYP->isEnabled()) << "a blank counts as text";

  // The name starts as NAMENLOS, so all of it has to be selected for one Delete to empty the
  // field; without a name OK is not offered.
  f->SLE_ZEICHNUNGSNAME->selectAll();
  QTest::keyClick(f->SLE_ZEICHNUNGSNAME, Qt::Key_Delete);
  EXPECT_FALSE(f->PB_OK->isEnabled());
  QTest::keyClicks(f->SLE_ZEICHNUNGSNAME, "B");
  EXPECT_TRUE(f->PB_OK->isEnabled());
}

TEST_F(StartDrawingDialog, CancelClearsTheOwnersDrawingName) {
  WDLGACADSTART dialog(&owner);
  testsupport::ModalAnswerer answerer(
      testsupport::answerThis(&dialog, [&] { QTest::mouseClick(dialog.form()->PB_ABBRUCH, Qt::LeftButton); }));
  EXPECT_EQ(dialog.SHOW(), 0);
  // The owner's name starts as "vorher", so the empty text can only have been written by the
  // dialog.
  EXPECT_EQ(owner.m_zeichnung, "");
  EXPECT_FALSE(owner.m_prototyp) << "untouched";
}

TEST_F(StartDrawingDialog, TheSearchButtonTakesTheChosenTemplateOrNothing) {
  const QString chosen = makeTemplate("PLAN.DWT");
  // A path outside the SYS folder, so that the start folder checked below cannot come from the
  // present template.
  setRegistryTemplate(QStringLiteral("C:\\ALT.DWT"));
  WDLGACADSTART dialog(&owner);
  dialog.show();
  QString caption, folder;
  const auto answer = [&](bool choose) {
    // `choose` is captured by value because it is a parameter of the outer lambda and is gone by
    // the time the file dialog opens; the other variables belong to the test and live long enough.
    return testsupport::answerEach<QFileDialog>([&, choose](QFileDialog* fileDialog) {
      // Title and folder are taken while the file dialog is still open, before either branch
      // closes it.
      caption = fileDialog->windowTitle();
      folder = fileDialog->directory().absolutePath();
      if (choose)
        testsupport::chooseFile(fileDialog, root + "/SYS/PLAN.DWT");
      else
        fileDialog->reject();
    });
  };
  {
    // Each answerer has a block of its own, so the first is gone before the second dialog opens
    // and its count covers one dialog only.
    testsupport::ModalAnswerer answerer(answer(true));
    dialog.PB_PROTOTYP();
    EXPECT_EQ(answerer.answered().size(), 1);
  }
  EXPECT_EQ(caption, "Zeichnungsvorlagendatei suchen...");
  EXPECT_EQ(folder, root + "/SYS");
  EXPECT_EQ(dialog.PROTOTYP(), chosen);

  {
    testsupport::ModalAnswerer answerer(answer(false));
    dialog.PB_PROTOTYP();
    EXPECT_EQ(answerer.answered().size(), 1);
  }
  // The field held PLAN.DWT from the first choice, so the empty text shows that cancelling does
  // not restore or keep the earlier template.
  EXPECT_EQ(dialog.PROTOTYP(), "") << "a cancelled choice empties the field";
  EXPECT_FALSE(dialog.form()->CHKB_PROTOTYP->isEnabled());
}

