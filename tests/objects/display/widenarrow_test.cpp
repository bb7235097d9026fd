// The page "breite/schmale Darst." in object management on the demo profile:
// the block of the wide display with its thumbnail and the line type of the
// narrow display, once per version, usable only for the version whose
// display kind is BS.
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "lib/kv_class/wdlgauswahl.h"
#include "objects/display/displaypages.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "ui_WDLGAUSWAHL_VO.h"
#include "ui_WDTAOBJVERWDARSTELLUNGBS_VO.h"

namespace {

// Runs the page inside a whole object management window, over records of the demo profile. The
// fixture opens a record, gives the window the symbol folder and notifies the page, which then
// looks for its thumbnails. From there the tests change values through the table, the choosers or
// the edits, and compare table field, edit and thumbnail with one another. Enabled states are read
// after the periodic check has been called by hand. The last test needs no record and builds the
// page alone on a bare owner window.
constexpr int kWideNarrow = 8;

class WideNarrowPageTest : public DisplayPageTest {
protected:
  // kWideNarrow has to number this very page: the cast gives null for a page of another class, and
  // ui() calls through the result.
  WDTAOBJVERWDARSTELLUNGBS* page() const { return qobject_cast<WDTAOBJVERWDARSTELLUNGBS*>(window->page(kWideNarrow)); }
  Ui::WDTAOBJVERWDARSTELLUNGBS_VO* ui() const { return page()->ui(); }
  // The window exists only after openOn, so the support path comes second; the closing
  // notification makes the already filled page search again with the folder known.
  void openWithSymbols(const char* code, const char* mode = nullptr) {
    openOn("BS", code, mode);
    window->setSUPPORTPATH({winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
    window->NOTIFYCURRENTPAGE();
  }
  // Keeps what follows the last backslash, so a path ending in "\pz-bahn.DWG" gives "pz-bahn.DWG";
  // an empty path stays "", which the tests read as nothing shown.
  QString shown(const char* version) const { return page()->preview(QLatin1String(version))->DwgFileName().section('\\', -1); }
};

} // namespace

TEST_F(WideNarrowPageTest, ARecordShowsBothBlocksAndLineTypes) {
  openWithSymbols("0504000000"); // Bahnanlagen: BS_BS
  // Pages count from 1 and tabs from 0, so page 8 has tab index 7.
  EXPECT_EQ(window->tabControl()->tabText(kWideNarrow - 1), "breite/schmale Darst.");
  EXPECT_EQ(ui()->RS_BLK->text(), "pz-bahn");
  EXPECT_EQ(ui()->RS_BLK_F->text(), "pz-bahn");
  EXPECT_EQ(ui()->BS_LIN_SW->text(), "dashed");
  EXPECT_EQ(shown("SW"), "pz-bahn.DWG");
  EXPECT_EQ(shown("F"), "pz-bahn.DWG");
  // The name alone would not prove that the file was read; the image does.
  EXPECT_FALSE(page()->preview("F")->preview().isNull());
  EXPECT_TRUE(ui()->GRBSW->isEnabled() && ui()->RS_BLK->isEnabled() && ui()->PBSUCHELTP_SW->isEnabled());
  EXPECT_TRUE(ui()->GRBF->isEnabled() && ui()->OCXF->isEnabled());
  EXPECT_FALSE(ui()->CHKDUMMY->isVisibleTo(page()));
  // a name with blanks after it is looked for without them; one no folder
  // holds shows nothing
  window->table()->FIELDPUT("RS_BLK", "pz-kreis   ");
  window->table()->FIELDPUT("RS_BLK_F", "pz-fehlt");
  window->NOTIFYCURRENTPAGE();
  EXPECT_EQ(shown("SW"), "pz-kreis.DWG");
  EXPECT_EQ(shown("F"), "");
  // This half showed "pz-bahn" before, so the old picture must go along with its name.
  EXPECT_TRUE(page()->preview("F")->preview().isNull());
  window->table()->REFRESH();
  screenshot(kWideNarrow, "page-breit-schmal.png");
}

TEST_F(WideNarrowPageTest, TheChoosersWriteTheirVersionsFields) {
  openWithSymbols("0504000000");
  window->setLINETYPES({"continuous", "DASHED", "X", "BAHN"});
  // blocks: cancelled, then chosen
  {
    // The answerer must be in place before the click, which returns only once the modal dialog is
    // closed.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->PBABBRUCH(); }));
    ui()->PBSUCHEF->click();
  }
  EXPECT_EQ(field("RS_BLK_F"), "pz-bahn");
  for (const auto& [button, edit, name, version] :
       {std::tuple{ui()->PBSUCHEF, ui()->RS_BLK_F, "RS_BLK_F", "F"}, std::tuple{ui()->PBSUCHESW, ui()->RS_BLK, "RS_BLK", "SW"}}) {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(2); }));
    button->click();
    // Which symbol the double-click picks is left open; it must only differ from the old one, and
    // edit and thumbnail must agree with the field.
    EXPECT_NE(field(name), "pz-bahn") << name;
    EXPECT_EQ(edit->text(), field(name));
    EXPECT_EQ(shown(version), field(name) + ".DWG");
  }
  // line types: chosen, one character, cancelled; typed
  for (const auto& [button, edit, name] : {std::tuple{ui()->PBSUCHELTP_SW, ui()->BS_LIN_SW, "BS_LIN_SW"},
                                          std::tuple{ui()->PBSUCHELTP_F, ui()->BS_LIN_F, "BS_LIN_F"}}) {
    // The order matters: "BAHN" is stored first, so the one-character "X", though confirmed, and
    // then the cancelled dialog must both leave "BAHN" standing.
    for (const auto& [entry, expected] : {std::pair{"BAHN", "BAHN"}, std::pair{"X", "BAHN"}, std::pair{"", "BAHN"}}) {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([entry = QString(entry)](wdlgAuswahl* d) {
        if (entry.isEmpty()) return d->PB_ABBRUCH();
        d->form()->LBAUSWAHL->setCurrentItem(d->form()->LBAUSWAHL->findItems(entry, Qt::MatchExactly).value(0));
        d->PB_OK();
      }));
      button->click();
      EXPECT_EQ(field(name), expected) << entry;
      EXPECT_EQ(edit->text(), expected) << entry;
    }
    // A typed name need not be in the list: "hidden2" is not among the four line types set above.
    type(edit, "hidden2");
    EXPECT_EQ(field(name), "hidden2");
  }
  window->table()->REFRESH();
}

TEST_F(WideNarrowPageTest, AHalfIsUsableOnlyForItsVersionsBS) {
  struct Object {
    const char* what;
    const char* code;
    const char* mode;
    bool sw, f;
  };
  // The code reads black-and-white, then colour: "BS_FL" frees only the first half, "HA_BS" only
  // the second. The line has "BS_BS" and still gets neither, so the code alone does not decide.
  const Object objects[] = {{"area BS_FL", "0504000000", "BS_FL", true, false},
                            {"area HA_BS", "0504000000", "HA_BS", false, true},
                            {"area BS_BS", "0504000000", "BS_BS", true, true},
                            {"area HA_FL", "0104000000", nullptr, false, false},
                            {"line", "0602000000", "BS_BS", false, false},
                            {"point", "0403000000", nullptr, false, false},
                            {"group", "0100000000", nullptr, false, false}};
  openOn("ART", "0104000000");
  for (const Object& o : objects) {
    select(o.code, o.mode);
    // Calls the periodic check directly instead of waiting for its tick.
    window->CHKPBSAVE();
    EXPECT_EQ(ui()->RS_BLK->isEnabled(), o.sw) << o.what;
    EXPECT_EQ(ui()->PBSUCHELTP_SW->isEnabled(), o.sw) << o.what;
    EXPECT_EQ(ui()->GRBF->isEnabled(), o.f) << o.what;
    EXPECT_EQ(ui()->BS_LIN_F->isEnabled(), o.f) << o.what;
    // One usable half is enough for image 2; image 1 stands for a page with none.
    EXPECT_EQ(tabImage(kWideNarrow), o.sw || o.f ? 2 : 1) << o.what;
    window->table()->REFRESH();
  }
  // another kind chosen on the area page: the half follows at the next tick,
  // its fields stay
  select("0504000000", "BS_BS");
  // Tab index 1 is page 2, the one whose button is clicked next.
  window->tabControl()->setCurrentIndex(1);
  control<QRadioButton>(2, "RDBSWSCHRAFF")->click();
  window->CHKPBSAVE();
  EXPECT_FALSE(ui()->RS_BLK->isEnabled());
  EXPECT_TRUE(ui()->RS_BLK_F->isEnabled());
  // Disabling the half must not clear its stored values.
  EXPECT_EQ(field("RS_BLK"), "pz-bahn");
  EXPECT_EQ(field("BS_LIN_SW"), "dashed");
  window->table()->REFRESH();
}

// Without the thumbnail control both previews stay empty after the warning.
TEST(WideNarrowPage, WithoutTheThumbnailControlTheUserIsTold) {
  MyDataWindow owner;
  // Has to exist before the page, whose constructor raises the warning.
  ui::MessageBoxRecorder boxes;
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), true);
  WDTAOBJVERWDARSTELLUNGBS page(&owner);
  // The switch is global, so it is reset straight after construction, before an ASSERT can leave
  // the test early and carry it into other tests.
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), false);
  // Stops here on an empty list, as last() needs at least one entry.
  ASSERT_FALSE(boxes.captions().isEmpty());
  EXPECT_EQ(boxes.captions().last(), "DWG-Voransicht - Systemfehler");
  EXPECT_TRUE(boxes.texts().last().contains("'regsvr32 dwgthumbnail.ocx' und drücken Sie dann die Eingabe-Taste"));
  EXPECT_EQ(page.preview("SW"), nullptr);
  EXPECT_EQ(page.preview("F"), nullptr);
  EXPECT_FALSE(page.ui()->OCXSW->isEnabled());
  EXPECT_FALSE(page.ui()->OCXF->isEnabled());
  page.SHOWVORANSICHT("SW"); // nothing to show, nothing happens
}
