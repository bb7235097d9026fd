// The display pages "flächenhaft" and "Randsign. mit Polylinie" in object
// management, and what all pages share: the switch of a half, the block
// button and the block preview.
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QShowEvent>

#include "frame/globals/errorblock.h"
#include "objects/display/displaypages.h"
#include "objects/display/myfixedbitmap.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJVERWDARSTELLUNG_VO.h"

namespace {

// Page numbers count from one, while the tab control counts from zero, so page 2 is tab index 1.
// Calls that take a tab index therefore subtract one; page(), control() and tabImage() take the
// number as it is.
constexpr int kArea = 2, kPolySections = 9;

// These are the flag names without their version. flagsOf() puts "LSW" or "LFARB" before each and
// returns the set ones in this order, so the lists in kKinds must keep the same order: SCHRAFF
// before RA.
const QStringList kFlagNames{"SCHRAFF", "RS", "PO", "BS", "PS", "US", "KO", "UM", "RA"};

// The flags of one version that a code sets.
struct KindCase {
  const char* button; // the name behind RDBSW / RDBF
  // Half of a display code: MODE joins the black/white code and the colour code with an
  // underscore, as in "HA_FL".
  const char* code;
  QStringList flags;
  const char* picture;
};

// The order counts. The test that clicks through the table ends on the last row in both halves and
// then expects RASEN256.BMP in both boxes, so a row added at the end changes that result. FL has
// no flag of its own: its empty list demands that the click clears the UM flag set by the row
// before. HA and HF share SCHRAFF, and RA sets two flags.
const KindCase kKinds[] = {
    {"NURUMGRENZUNG", "UM", {"UM"}, "OVDARSTFLUMGRENZ.BMP"},
    {"FFUELL", "FL", {}, "OVDARSTFLFUELL.BMP"},
    {"SCHRAFF", "HA", {"SCHRAFF"}, "OVDARSTFLSCHRAFF.BMP"},
    {"SCHRAFFFUELL", "HF", {"SCHRAFF"}, "OVDARSTFL_HF.BMP"},
    {"RS", "RS", {"RS"}, "OVDARSTFLRSBLOCK.BMP"},
    {"VPOLY", "PO", {"PO"}, "OVDARSTFLVPOLY.BMP"},
    {"BREITSCHMAL", "BS", {"BS"}, "OVDARSTFLBRSCHM.BMP"},
    {"UMGRENZUNG", "US", {"US"}, "OVDARSTFLUMSIG.BMP"},
    {"RSPOLY", "PS", {"PS"}, "OVDARSTFLRSPOLY.BMP"},
    {"RANDSCHRAFF", "RA", {"SCHRAFF", "RA"}, "RASEN256.BMP"},
};

class AreaPageTest : public DisplayPageTest {
protected:
  // The cast gives null if the page under this number is of another class, so the tests rely on
  // openOn() having brought up the window with its pages first.
  WDTAOBJVERWDARSTELLUNG* page() const { return qobject_cast<WDTAOBJVERWDARSTELLUNG*>(window->page(kArea)); }
  QAbstractButton* button(const QString& name) const { return control<QAbstractButton>(kArea, name.toLatin1()); }
  // The nine flags of a version that are true.
  QStringList flagsOf(const char* prefix) const {
    QStringList on;
    // A property the window does not have reads as an invalid QVariant, and toBool() of that is
    // false. A misspelt flag name would thus look like a flag that is not set.
    for (const QString& f : kFlagNames)
      if (window->property((QLatin1String(prefix) + f).toLatin1()).toBool()) on << f;
    return on;
  }
};

} // namespace

TEST_F(AreaPageTest, ARecordShowsItsKindsAndPictures) {
  openOn("DARSTELLUNG", "0104000000");
  ASSERT_EQ(field("MODE"), "HA_FL");
  EXPECT_TRUE(button("RDBSWSCHRAFF")->isChecked());
  EXPECT_TRUE(button("RDBFFFUELL")->isChecked());
  EXPECT_EQ(page()->pictureBox("SW")->picture(), "OVDARSTFLSCHRAFF.BMP");
  EXPECT_EQ(page()->pictureBox("F")->picture(), "OVDARSTFLFUELL.BMP");
  EXPECT_TRUE(page()->pictureBox("SW")->showsPicture());
  // isVisibleTo(page) asks whether the button would show if the page did, so the answer does not
  // depend on which tab is in front. The "KEINE" buttons stay hidden but still take part in their
  // groups, see the stored KO below.
  EXPECT_FALSE(button("RDBSWKEINE")->isVisibleTo(page()));
  EXPECT_FALSE(button("RDBFKEINE")->isVisibleTo(page()));
  EXPECT_EQ(window->tabControl()->tabText(kArea - 1), "flächenhaft");

  // a line's code, a stored KO and a damaged code: no button of the
  // unknown code, no picture, nothing written
  const struct {
    const char* mode;
    const char* sw;
    const char* f;
  } loads[] = {{"MARKI6", "", ""}, {"KO_FL", "KO", "FL"}, {"XX_H", "", ""}, {"RS", "RS", ""}};
  // The halves are read separately: "RS" without an underscore gives black/white RS and an empty
  // colour, and "KO_FL" gives both values but a picture for FL alone. RS is the one black/white
  // value and FL the one colour value in this list that brings a picture, which is what the two
  // picture checks compare with.
  for (const auto& l : loads) {
    select("0104000000", l.mode);
    EXPECT_EQ(page()->ui()->RBGSW->value(), l.sw) << l.mode;
    EXPECT_EQ(page()->ui()->RBGFARBE->value(), l.f) << l.mode;
    EXPECT_EQ(page()->pictureBox("SW")->showsPicture(), QString(l.sw) == "RS") << l.mode;
    EXPECT_EQ(page()->pictureBox("F")->showsPicture(), QString(l.f) == "FL") << l.mode;
    EXPECT_EQ(field("MODE"), l.mode) << "loading writes nothing";
  }
  window->table()->REFRESH();
}

TEST_F(AreaPageTest, EveryKindButtonWritesTheDisplayCodeAndTheFlagsOfItsVersion) {
  openOn("DARSTELLUNG", "0104000000", "RS_RS");
  // The black/white half is clicked through first, then the colour half. From "RS_RS" the first
  // click gives "UM_RS" and the last of the first round "RA_RS"; the second round then runs from
  // "RA_UM" to "RA_RA". The half not being clicked always stands second in the first round and
  // first in the second.
  for (const bool sw : {true, false}) {
    for (const KindCase& k : kKinds) {
      // The other half's code and flags must be read before the click, since the checks after it
      // compare against this earlier state to show that the click touched one half only.
      const QString other = sw ? page()->ui()->RBGFARBE->value() : page()->ui()->RBGSW->value();
      const QStringList otherFlags = flagsOf(sw ? "LFARB" : "LSW");
      button(QLatin1String(sw ? "RDBSW" : "RDBF") + QLatin1String(k.button))->click();
      const QString expected = sw ? k.code + QStringLiteral("_") + other : other + QStringLiteral("_") + k.code;
      EXPECT_EQ(field("MODE"), expected) << k.code;
      EXPECT_EQ(flagsOf(sw ? "LSW" : "LFARB"), k.flags) << k.code;
      EXPECT_EQ(flagsOf(sw ? "LFARB" : "LSW"), otherFlags) << "the other version's flags stay, " << k.code;
      EXPECT_EQ(page()->pictureBox(sw ? "SW" : "F")->picture(), k.picture) << k.code;
      // CBMP() is one value for the whole page, not one for each half: it names the picture of the
      // half clicked last.
      EXPECT_EQ(page()->CBMP(), k.picture);
      // "UM" and "HF" lock the neutral layer box of their half. In the table each is followed by a
      // kind that does not, FL and RS, so the loop also proves that the box is released again.
      const bool neutral = QString(k.code) != "UM" && QString(k.code) != "HF";
      EXPECT_EQ(button(sw ? "CHKNEUTRAL_SW" : "CHKNEUTRAL_F")->isEnabled(), neutral) << k.code;
    }
  }
  // each box keeps its own version's picture when the page is painted again
  EXPECT_EQ(page()->pictureBox("SW")->picture(), "RASEN256.BMP");
  EXPECT_EQ(page()->pictureBox("F")->picture(), "RASEN256.BMP");
  // Until here both boxes show the same bitmap. Giving the colour half another kind makes them
  // differ, so a repaint that used one picture for both boxes would be caught.
  button("RDBFFFUELL")->click();
  QShowEvent shown; // the page shown again paints both pictures anew
  // sendEvent() runs the handler before it returns and does not take over the event, which is why
  // the event may live on the stack and the pictures can be checked in the next line.
  QApplication::sendEvent(page(), &shown);
  EXPECT_EQ(page()->pictureBox("SW")->picture(), "RASEN256.BMP");
  EXPECT_EQ(page()->pictureBox("F")->picture(), "OVDARSTFLFUELL.BMP");
  window->table()->REFRESH();
}

TEST_F(AreaPageTest, TheNeutralLayerBoxesWriteTheirSwitch) {
  // Neither RA nor RS locks the neutral layer boxes. They have to be enabled here because click()
  // does nothing on a disabled button.
  openOn("DARSTELLUNG", "0104000000", "RA_RS");
  struct Case {
    const char* stored;
    bool ticked;
    const char* written;
  };
  // Only "1" loads as ticked. A blank, "T" and "0" load as unticked, so a click on them writes
  // "1", while a click on a stored "1" writes "0".
  for (const Case& c : {Case{"1", true, "0"}, Case{" ", false, "1"}, Case{"T", false, "1"}, Case{"0", false, "1"}}) {
    for (const bool sw : {true, false}) {
      const char* name = sw ? "DARST_N_SW" : "DARST_N_F";
      // FIELDPUT changes the field without the page's own controls taking part. The notification
      // in the next line makes the page load it, so it has to come before the box is read.
      window->table()->FIELDPUT(QLatin1String(name), QLatin1String(c.stored));
      window->NOTIFYCURRENTPAGE();
      auto* box = button(sw ? "CHKNEUTRAL_SW" : "CHKNEUTRAL_F");
      EXPECT_EQ(box->isChecked(), c.ticked) << c.stored;
      box->click();
      EXPECT_EQ(field(name), c.written) << c.stored;
      EXPECT_EQ(window->property(sw ? "LSWNEUTRAL" : "LFARBNEUTRAL").toBool(), QString(c.written) == "1");
      EXPECT_EQ(field("MODE"), "RA_RS") << "the display code is written again";
    }
  }
  // "nur Umgrenzung" disables the colour box without unticking it
  window->table()->FIELDPUT("DARST_N_F", "1");
  window->NOTIFYCURRENTPAGE();
  button("RDBFNURUMGRENZUNG")->click();
  EXPECT_FALSE(button("CHKNEUTRAL_F")->isEnabled());
  EXPECT_TRUE(button("CHKNEUTRAL_F")->isChecked());
  EXPECT_EQ(field("DARST_N_F"), "1");
  EXPECT_TRUE(window->LFARBUM());
  // Called directly, without a click, so that the lock has to come from the page's state and not
  // from the click handler alone.
  page()->CHKCONTROLS();
  EXPECT_FALSE(button("CHKNEUTRAL_F")->isEnabled()) << "the re-check keeps it so";
  window->table()->REFRESH();
}

TEST_F(AreaPageTest, KindsSurviveWithoutASelectionAndAStoredKO) {
  // no colour kind selected: the code ends with its separator
  openOn("DARSTELLUNG", "0104000000", "HA");
  button("RDBSWRANDSCHRAFF")->click();
  EXPECT_EQ(field("MODE"), "RA_");
  // a stored KO stays through clicks of the other half
  select("0104000000", "KO_FL");
  // The hidden button is the pressed one of its group and so holds KO as the group's value. That
  // is what lets a click in the colour half write "KO_HA" without losing the black/white code.
  EXPECT_TRUE(button("RDBSWKEINE")->isChecked());
  EXPECT_FALSE(page()->pictureBox("SW")->showsPicture());
  // Ticking the neutral box writes the display code again as well, so it is a click that could
  // damage a stored KO; the code has to come out as "KO_FL" once more.
  button("CHKNEUTRAL_F")->click();
  EXPECT_EQ(field("MODE"), "KO_FL");
  button("RDBFSCHRAFF")->click();
  EXPECT_EQ(field("MODE"), "KO_HA");
  window->table()->REFRESH();
  screenshot(kArea, "page-flaechenhaft.png");
}

TEST_F(DisplayPageTest, PagesFollowTheObjectKindAndTheDisplayCode) {
  // the page, a black/white and a colour control of it, and which of them
  // are usable for each object (an empty second name: none for the page)
  struct Object {
    const char* what;
    const char* code;
    const char* mode;
    // The poly pair stands for the two halves of page 9, the offset pair for those of page 7.
    bool area, polySw, polyF, offsetSw, offsetF;
  };
  // For an area, PS in a half opens that half of page 9, while PO or US opens that half of page 7.
  // "PO_PS" therefore gives offsetSw and polyF, and "PS_US" gives polySw and offsetF. For a line
  // the code does not help: "PS_PS" opens neither page.
  const Object objects[] = {
      {"area HA_FL", "0104000000", "HA_FL", true, false, false, false, false},
      {"area PS_US", "0104000000", "PS_US", true, true, false, false, true},
      {"area PO_PS", "0104000000", "PO_PS", true, false, true, true, false},
      {"area US_US", "1004000000", nullptr, true, false, false, true, true},
      {"line", "0602000000", nullptr, false, false, false, false, false},
      {"line with a PS code", "0602000000", "PS_PS", false, false, false, false, false},
      {"point", "0907000000", nullptr, false, false, false, false, false},
      {"group", "0100000000", nullptr, false, false, false, false, false},
  };
  openOn("ART", "0104000000");
  for (const Object& o : objects) {
    select(o.code, o.mode);
    window->CHKPBSAVE();
    EXPECT_EQ(control(kArea, "RDBSWFFUELL")->isEnabled(), o.area) << o.what;
    EXPECT_EQ(control(kArea, "RDBFFFUELL")->isEnabled(), o.area) << o.what;
    // A tab carries image 2 as soon as one half of its page is usable and image 1 if none is. The
    // same rule is checked for the pages with two separate halves below.
    EXPECT_EQ(tabImage(kArea), o.area ? 2 : 1) << o.what;
    EXPECT_EQ(control(kPolySections, "RS_VSZ")->isEnabled(), o.polySw) << o.what;
    EXPECT_EQ(control(kPolySections, "FTIDEALSW")->isEnabled(), o.polySw) << o.what;
    EXPECT_EQ(control(kPolySections, "RS_PW_1")->isEnabled(), o.polyF) << o.what;
    EXPECT_EQ(tabImage(kPolySections), o.polySw || o.polyF ? 2 : 1) << o.what;
    EXPECT_EQ(control(7, "RS_VSZP2")->isEnabled(), o.offsetSw) << o.what;
    EXPECT_EQ(control(7, "RS_PW_1")->isEnabled(), o.offsetF) << o.what;
    EXPECT_EQ(tabImage(7), o.offsetSw || o.offsetF ? 2 : 1) << o.what;
    for (const char* hidden : {"RDBINNENSW", "RSPOLYLT", "PBLTYP_F", "CHKDUMMY"})
      EXPECT_FALSE(control(kPolySections, hidden)->isVisibleTo(window->page(kPolySections))) << hidden;
    window->table()->REFRESH();
  }
}

TEST_F(AreaPageTest, ADisplayCodeNoButtonHasPressesNoneAndThePagesAgree) {
  // The buttons, the flags and the pages read a stored code alike, capitals
  // counting: "ha_bs" is no code of any button, so nothing is pressed and
  // neither the hatch page nor the colour half of "breite/schmale Darst."
  // opens; "HA_BS" presses both and opens both.
  constexpr int kHatch = 5, kWideNarrow = 8;
  openOn("DARSTELLUNG", "0504000000");
  // Capitals are compared exactly for the whole half: in "Ha_bS" each half has one right letter,
  // and still neither is recognised.
  for (const auto& [mode, known] : {std::pair{"HA_BS", true}, std::pair{"ha_bs", false}, std::pair{"Ha_bS", false}}) {
    select("0504000000", mode);
    window->CHKPBSAVE();
    EXPECT_EQ(button("RDBSWSCHRAFF")->isChecked(), known) << mode;
    EXPECT_EQ(button("RDBFBREITSCHMAL")->isChecked(), known) << mode;
    // The count runs over all radio buttons of the page, the hidden "KEINE" ones included, so it
    // also catches a button pressed as a substitute for the unknown code. A known code presses
    // two, one in each half.
    int pressed = 0;
    for (QRadioButton* b : page()->findChildren<QRadioButton*>()) pressed += b->isChecked();
    EXPECT_EQ(pressed, known ? 2 : 0) << mode;
    EXPECT_EQ(page()->pictureBox("SW")->showsPicture(), known) << mode;
    EXPECT_EQ(flagsOf("LSW"), known ? QStringList{"SCHRAFF"} : QStringList{}) << mode;
    EXPECT_EQ(flagsOf("LFARB"), known ? QStringList{"BS"} : QStringList{}) << mode;
    EXPECT_EQ(tabImage(kHatch), known ? 2 : 1) << mode;
    EXPECT_EQ(control(kWideNarrow, "RS_BLK_F")->isEnabled(), known) << mode;
    EXPECT_EQ(tabImage(kWideNarrow), known ? 2 : 1) << mode;
    // the stored code stays as it is until the user clicks
    EXPECT_EQ(field("MODE"), mode);
    window->table()->REFRESH();
  }
}

TEST_F(DisplayPageTest, TheEditsWriteTheirFieldsAsTyped) {
  // page, edit, field: the edits of the polyline sections and of the offset
  // polylines; the widths are the same fields on both pages
  const struct {
    int page;
    const char* edit;
    const char* field;
    // The texts include a comma, a sign and a unit on purpose. The field takes the characters and
    // not a number: "0,35" is not turned into "0.35", and "1 m" keeps its unit.
    const char* text;
  } edits[] = {{kPolySections, "RS_VSZ", "RS_VSZ", "-1.5"},   {kPolySections, "RS_EINH", "RS_EINH", "4"},
               {kPolySections, "RS_PW_2", "RS_PW_2", "0,35"},  {kPolySections, "RS_VSZ_F", "RS_VSZ_F", "2"},
               {kPolySections, "RS_EINH_F", "RS_EINH_F", "3.25"}, {kPolySections, "RS_PW_1", "RS_PW_1", "0.7"},
               {7, "RS_VSZP2", "RS_VSZP2", "0.5"},              {7, "RS_PW_2", "RS_PW_2", "1 m"},
               {7, "RS_VSZP1", "RS_VSZP1", "-0.25"},            {7, "RS_PW_1", "RS_PW_1", "0.18"}};
  openOn("RSPOLY", "1301000000");
  for (const auto& e : edits) {
    // Each page needs a record that opens it: US in both halves for page 7, PS in both for page 9.
    // With the wrong record the edits would be disabled and the assertion below would end the
    // test.
    select(e.page == 7 ? "1004000000" : "1301000000"); // US_US, PS_PS
    window->tabControl()->setCurrentIndex(e.page - 1);
    auto* edit = control<QLineEdit>(e.page, e.edit);
    ASSERT_TRUE(edit && edit->isEnabled()) << e.edit;
    type(edit, QLatin1String(e.text));
    EXPECT_EQ(field(e.field), e.text) << e.edit;
    window->table()->REFRESH();
  }
  // the width typed on one page is what the other shows
  select("1004000000");
  window->tabControl()->setCurrentIndex(kPolySections - 1);
  type(control<QLineEdit>(kPolySections, "RS_PW_2"), "0.9");
  window->tabControl()->setCurrentIndex(6);
  EXPECT_EQ(control<QLineEdit>(7, "RS_PW_2")->text(), "0.9");
  window->table()->REFRESH();
  select("1301000000");
  screenshot(kPolySections, "page-randsign-polylinie.png");
  select("1004000000");
  screenshot(7, "page-versetzte-polylinien.png");
}

// ---------------------------------------------------------------- shared

namespace {

// A page with a block button, over a table of one record and the owner's
// support path.
class BlockPage : public OBJVERWTABPAGE {
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
  using OBJVERWTABPAGE::chooseBlock;
  using OBJVERWTABPAGE::showBlockPreview;
  using OBJVERWTABPAGE::switchHalf;
  using OBJVERWTABPAGE::embedControl;
};

// Builds the bytes of a drawing file that carries a preview picture of 40 by 30 pixels. The
// picture is what makes preview() non-null once such a file is shown.
QByteArray drawing() {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  return cadwidgets::drawingFile("AC1015", {}, picture);
}

} // namespace

TEST(PageMachinery, TheBlockButtonWritesTheChoiceIntoFieldEditAndPreview) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("support"));
  testsupport::writeFile(folder + "/Baum.dwg", drawing());
  MemoryDataSource table({{"SYMB", DataSource::FieldType::Character}});
  table.addRecord({"ALT"});
  table.GOTOP();
  MyDataWindow owner(nullptr, &table);
  // The empty entry comes first on purpose: the block can only be found if an empty folder name
  // does not end the search. The real folder is given in Windows notation, the form in which the
  // preview later reports its file name.
  owner.setProperty("SUPPORTPATH", QStringList{QString(), winpath::toWindows(folder)});
  BlockPage page(&owner);
  // Edit and preview get the page's form as parent, so Qt deletes them with it and the test must
  // not.
  auto* edit = new QLineEdit(page.form());
  auto* preview = new cadwidgets::DwgThumbnail(page.form());
  ui::MessageBoxRecorder boxes;

  // "Abbrechen": nothing changes
  {
    // chooseBlock() does not return while its modal dialog is open, so the answerer has to exist
    // before the call. Its own block ends it before the next one, with another answer, is set up.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->PBABBRUCH(); }));
    EXPECT_FALSE(page.chooseBlock("SYMB", edit, preview));
  }
  EXPECT_EQ(table.FIELDGET(1).toString().trimmed(), "ALT");
  EXPECT_EQ(edit->text(), "");
  // a thumbnail double-clicked: the block everywhere
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) {
      // The folder holds one drawing at this point, so thumbnail 1 is Baum.dwg. The name arrives
      // in capitals in the field, the edit and the file name.
      d->OCXDWGDBLCLICK(1);
    }));
    EXPECT_TRUE(page.chooseBlock("SYMB", edit, preview));
  }
  EXPECT_EQ(table.FIELDGET(1).toString().trimmed(), "BAUM");
  EXPECT_EQ(edit->text(), "BAUM");
  EXPECT_FALSE(preview->preview().isNull());
  EXPECT_EQ(preview->DwgFileName(), winpath::toWindows(folder) + "\\BAUM.DWG");

  // the preview of a block no folder holds, and of one it cannot show: the
  // preview follows the record without a box
  page.showBlockPreview(preview, "FEHLT");
  EXPECT_TRUE(preview->preview().isNull());
  // The blanks stand for a name read from a padded character field; they must not keep the drawing
  // from being found.
  page.showBlockPreview(preview, "BAUM   ");
  EXPECT_FALSE(preview->preview().isNull());
  // The file holds nothing but the six characters of a version mark: it exists and is found, but
  // there is no picture to read from it.
  testsupport::writeFile(folder + "/Kaputt.dwg", "AC1015");
  // The error block is replaced for the next steps and put back further down. The checks in
  // between are EXPECTs, which do not leave the function; an ASSERT there could skip the restoring
  // and leave this handler to later tests.
  ErrorHandler previous = errorBlock();
  ERRORBLOCK([](const ApplicationError& e) { return handleBySubSystem(e, nullptr); });
  page.showBlockPreview(preview, "KAPUTT");
  EXPECT_TRUE(preview->preview().isNull());
  // The recorder has been collecting since before the first choice, so an empty list covers all
  // steps so far and not just the broken drawing.
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  // chosen by the user, the drawing is named in the box
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) {
      d->LISTVIEWMOUSEBUTTONDOWN(1);
      d->PBOK();
    }));
    // The choice counts even though the drawing cannot be shown: the result is true and the field
    // gets the name, while the preview stays empty.
    EXPECT_TRUE(page.chooseBlock("SYMB", edit, preview));
  }
  ERRORBLOCK(previous);
  EXPECT_EQ(table.FIELDGET(1).toString().trimmed(), "KAPUTT");
  EXPECT_TRUE(preview->preview().isNull());
  // Comparing the whole list also proves that exactly one box appeared.
  EXPECT_EQ(boxes.texts(), QStringList{"Ungültiges Dateiformat\r\nIch kann die Voransicht nicht anzeigen!\r\n\r\n" +
                                       winpath::toWindows(folder) + "\\KAPUTT.DWG"});
}

TEST(PageMachinery, AHalfIsSwitchedWithEverythingInIt) {
  MyDataWindow owner;
  BlockPage page(&owner);
  auto* half = new QGroupBox(page.form());
  auto* edit = new QLineEdit(half);
  auto* hidden = new QCheckBox(half);
  hidden->hide();
  // Qt does not re-enable a child that was disabled by its own setEnabled(false) when its parent
  // is enabled. Enabling the group box alone would leave this check box off, so the test demands
  // that switchHalf() reaches each control in the half.
  hidden->setEnabled(false);
  BlockPage::switchHalf(half, true);
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(hidden->isEnabled());
  EXPECT_FALSE(hidden->isVisibleTo(half)) << "enabling shows nothing";
  BlockPage::switchHalf(half, false);
  EXPECT_FALSE(half->isEnabled());
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_TRUE(page.AllControlsDisabled());
}

TEST(PageMachinery, AControlIsEmbeddedByProgIdUnlessItIsWithdrawn) {
  MyDataWindow owner;
  BlockPage page(&owner);
  (new QWidget(page.form()))->setObjectName("OCXPREVIEW");
  const QString progId = QStringLiteral("AutoCAD.DWGThumbnailCTRL.1");
  QWidget* control = page.embedControl("OCXPREVIEW", progId);
  ASSERT_TRUE(qobject_cast<cadwidgets::DwgThumbnail*>(control));
  EXPECT_EQ(control->parentWidget()->objectName(), "OCXPREVIEW");
  EXPECT_EQ(page.embedControl("FEHLT", progId), nullptr) << "no such container";
  // The mark belongs to the ProgID and outlasts this page, so it is taken back at the end;
  // otherwise later tests would get no thumbnail control. The container still exists here, so the
  // null comes from the mark alone.
  cadwidgets::setControlMissing(progId, true);
  EXPECT_EQ(page.embedControl("OCXPREVIEW", progId), nullptr);
  cadwidgets::setControlMissing(progId, false);
}

// While its owner is busy (building its pages, storing a record) a click
// changes nothing: no flag, no field.
TEST(AreaPage, AClickWhileTheOwnerIsBusyChangesNothing) {
  MemoryDataSource table({{"MODE", DataSource::FieldType::Character},
                          {"DARST_N_SW", DataSource::FieldType::Character},
                          {"DARST_N_F", DataSource::FieldType::Character}});
  table.addRecord({"HA_FL", "0", "0"});
  table.GOTOP();
  MyDataWindow owner(nullptr, &table);
  owner.setProperty("NTOPO", 1);
  // The flag starts as a definite false, so that the checks below can tell whether a click has set
  // it.
  owner.setProperty("LSWRS", false);
  WDTAOBJVERWDARSTELLUNG page(&owner);
  page.NOTIFY(3);
  owner.setProperty("BUSY", true);
  page.ui()->RDBSWRS->click();
  page.ui()->CHKNEUTRAL_F->click();
  EXPECT_EQ(table.FIELDGET(1).toString(), "HA_FL");
  EXPECT_EQ(table.FIELDGET(3).toString(), "0");
  EXPECT_FALSE(owner.property("LSWRS").toBool());
  // The two fields above are those the clicked buttons write; this check covers a write to any
  // field of the record.
  EXPECT_FALSE(table.isChanged());
  // The counterpart to the steps above: the same button now writes "RS_FL" and sets the flag,
  // which shows that BUSY held the click back and not a page without a connection.
  owner.setProperty("BUSY", false);
  page.ui()->RDBSWRS->click();
  EXPECT_EQ(table.FIELDGET(1).toString(), "RS_FL");
  EXPECT_TRUE(owner.property("LSWRS").toBool());
}
