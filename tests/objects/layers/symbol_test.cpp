// The page "Symbol" in object management on the demo profile: what a record
// shows, what each control writes, which controls an object may use, the
// block chooser, and the thumbnail of a block found along the support path.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include "lib/kv_class/registryaccess.h"
#include "objects/layers/layerpages.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "objects/pickers/winkelcombo.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJVERWSYMBOLE_VO.h"

namespace {

constexpr int kSymbol = 4;

class SymbolPageTest : public DisplayPageTest {
protected:
  WDTAOBJVERWSYMBOLE* page() const { return qobject_cast<WDTAOBJVERWSYMBOLE*>(window->page(kSymbol)); }
  Ui::WDTAOBJVERWSYMBOLE_VO* ui() const { return page()->ui(); }
  // The demo's block drawings as the support path.
  void demoSupportPath() {
    window->setSUPPORTPATH({winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
    window->NOTIFYCURRENTPAGE();
  }
};

} // namespace

TEST_F(SymbolPageTest, ARecordShowsItsBlockOptionsAngleAndScaling) {
  openOn("SBL", "0403000000"); // Schule: a point, its block in the demo's support folder
  demoSupportPath();
  EXPECT_EQ(window->tabControl()->tabText(kSymbol - 1), "Symbol");
  EXPECT_EQ(ui()->SLESYMB->text(), "pz-schule");
  ASSERT_NE(page()->preview(), nullptr);
  EXPECT_FALSE(page()->preview()->preview().isNull()) << "the thumbnail of pz-schule.dwg";
  EXPECT_TRUE(ui()->FTBILD->text().endsWith("\\pz-schule.DWG")) << ui()->FTBILD->text().toStdString();
  EXPECT_TRUE(ui()->CHKEINFUEGEN->isChecked()) << "MITDLG 0: without a query";
  EXPECT_FALSE(ui()->CHKTEXT->isChecked());
  EXPECT_EQ(ui()->CMBWINKEL->currentText(), "90");
  EXPECT_FALSE(ui()->CHKGUMMI->isChecked());
  EXPECT_EQ(ui()->M_SCAL->value(), "0");
  EXPECT_EQ(ui()->S_X_FACT->text(), "1.5");
  for (QWidget* hidden : std::initializer_list<QWidget*>{ui()->CHKSYMBOL, ui()->FTBILD, ui()->FT_TOPO, ui()->FT_SYMBOL})
    EXPECT_FALSE(hidden->isVisibleTo(page())) << hidden->objectName().toStdString();
  EXPECT_FALSE(window->table()->isChanged()) << "loading writes nothing";

  // the angle as stored: "pause" in any case and with blanks is on screen
  const struct {
    const char* stored;
    bool screen;
    const char* shown;
  } angles[] = {{"pause", true, ""}, {" PAUSE", true, ""}, {"PaUsE  ", true, ""}, {"45", false, "45"}, {"", false, ""}};
  for (const auto& a : angles) {
    window->table()->FIELDPUT("S_WIN", QLatin1String(a.stored));
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(ui()->CHKGUMMI->isChecked(), a.screen) << a.stored;
    EXPECT_EQ(ui()->CMBWINKEL->isEnabled(), !a.screen) << a.stored;
    EXPECT_EQ(ui()->CMBWINKEL->currentText(), a.shown) << a.stored;
  }
  // the options compare exactly
  for (const auto& [dlg, tbox, ticked101, ticked102] :
       {std::tuple{"1", "0", false, false}, std::tuple{" ", "1", false, true}, std::tuple{"0", "", true, false}}) {
    window->table()->FIELDPUT("MITDLG", QLatin1String(dlg));
    window->table()->FIELDPUT("MITTBOX", QLatin1String(tbox));
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(ui()->CHKEINFUEGEN->isChecked(), ticked101) << dlg;
    EXPECT_EQ(ui()->CHKTEXT->isChecked(), ticked102) << tbox;
  }
  window->table()->REFRESH();
  screenshot(kSymbol, "page-symbol.png");
}

TEST_F(SymbolPageTest, EachControlWritesItsField) {
  openOn("SBL", "0505000000"); // Luftverkehr: an area with a symbol
  demoSupportPath();
  ASSERT_TRUE(ui()->SLESYMB->isEnabled());
  ASSERT_TRUE(ui()->CHKEINFUEGEN->isEnabled());

  ui()->CHKEINFUEGEN->click();
  EXPECT_EQ(field("MITDLG"), "1");
  ui()->CHKEINFUEGEN->click();
  EXPECT_EQ(field("MITDLG"), "0");
  ui()->CHKTEXT->click();
  EXPECT_EQ(field("MITTBOX"), "1");
  ui()->CHKTEXT->click();
  EXPECT_EQ(field("MITTBOX"), "0");

  // the angle: on screen, back to 0 whatever was there, an item, typed text
  window->table()->FIELDPUT("S_WIN", "45");
  window->NOTIFYCURRENTPAGE();
  ui()->CHKGUMMI->click();
  EXPECT_EQ(field("S_WIN"), "pause");
  EXPECT_EQ(ui()->CMBWINKEL->currentText(), "");
  EXPECT_FALSE(ui()->CMBWINKEL->isEnabled());
  EXPECT_FALSE(ui()->TXTWINKEL->isEnabled());
  ui()->CHKGUMMI->click();
  EXPECT_EQ(field("S_WIN"), "0");
  EXPECT_EQ(ui()->CMBWINKEL->currentText(), "0");
  EXPECT_TRUE(ui()->CMBWINKEL->isEnabled());
  ui()->CMBWINKEL->setCurrentIndex(4);
  emit ui()->CMBWINKEL->activated(4);
  EXPECT_EQ(field("S_WIN"), "120") << "the item without its blanks";
  type(ui()->CMBWINKEL->lineEdit(), " 12.5 ");
  EXPECT_EQ(window->table()->FIELDGET("S_WIN").toString().trimmed(), "12.5");

  // the scaling and the factors that go with it
  const struct {
    QRadioButton* button;
    const char* value;
    bool factors;
  } scalings[] = {{ui()->RDBMASSSTAB, "1", false}, {ui()->RDBBILDSCHIRM, "2", false}, {ui()->RDBNUMERISCH, "0", true}};
  type(ui()->S_X_FACT, "2.5");
  for (const auto& s : scalings) {
    s.button->click();
    EXPECT_EQ(field("M_SCAL"), s.value);
    EXPECT_EQ(ui()->S_X_FACT->isEnabled(), s.factors) << s.value;
    EXPECT_EQ(ui()->TXTY->isEnabled(), s.factors) << s.value;
    EXPECT_EQ(ui()->S_X_FACT->text(), "2.5") << "a disabled factor keeps its text";
    EXPECT_EQ(field("S_X_FACT"), "2.5");
  }
  type(ui()->S_Y_FACT, "0.75");
  EXPECT_EQ(field("S_Y_FACT"), "0.75");

  // a typed name is written trimmed; the thumbnail waits for the next record
  type(ui()->SLESYMB, "  pz-kirche ");
  EXPECT_EQ(field("SYMB"), "pz-kirche");
  EXPECT_TRUE(page()->preview()->preview().isNull()) << "pz-flugplatz has no drawing, and typing shows none";
  window->NOTIFYCURRENTPAGE();
  EXPECT_FALSE(page()->preview()->preview().isNull());
  window->table()->REFRESH();
}

TEST_F(SymbolPageTest, TheBlockChooserWritesTheNameAndShowsItsThumbnail) {
  openOn("SBL", "0505000000");
  demoSupportPath();
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->PBABBRUCH(); }));
    ui()->PBSUCHEDWG->click();
  }
  EXPECT_EQ(field("SYMB"), "pz-flugplatz");
  EXPECT_TRUE(page()->preview()->preview().isNull());
  {
    testsupport::ModalAnswerer answerer(
        testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(2); }));
    ui()->PBSUCHEDWG->click();
  }
  EXPECT_NE(field("SYMB"), "pz-flugplatz");
  EXPECT_EQ(field("SYMB"), ui()->SLESYMB->text());
  EXPECT_EQ(field("SYMB"), field("SYMB").toUpper()) << "as the chooser names it";
  EXPECT_FALSE(page()->preview()->preview().isNull());
  EXPECT_TRUE(ui()->FTBILD->text().endsWith(field("SYMB") + ".DWG"));
  window->table()->REFRESH();
}

TEST_F(SymbolPageTest, TheObjectDecidesWhichControlsApply) {
  struct Object {
    const char* what;
    const char* code;
    const char* mitsymb; // written before the load, unless null
    bool noSymbolFlag;   // the window's LNOSYMBOL after the load, as the object-kind page may set it
    bool name, options;
  };
  const Object objects[] = {
      {"point", "0403000000", nullptr, true, true, false},
      {"point without MITSYMB", "0403000000", "0", true, true, false},
      {"area with its symbol", "0505000000", nullptr, false, true, true},
      {"area without a symbol", "0104000000", nullptr, true, false, false},
      {"area, the kind page ticked its symbol", "0104000000", "0", false, true, true},
      {"line", "0602000000", "1", false, false, false},
      {"group", "0100000000", nullptr, false, false, false},
  };
  openOn("ART", "0104000000");
  for (const Object& o : objects) {
    select(o.code);
    if (o.mitsymb) window->table()->FIELDPUT("MITSYMB", QLatin1String(o.mitsymb));
    window->NOTIFY(3);
    window->setLNOSYMBOL(o.noSymbolFlag);
    page()->NOTIFY(-1); // as the object-kind page sends it
    EXPECT_EQ(ui()->SLESYMB->isEnabled(), o.name) << o.what;
    EXPECT_EQ(ui()->PBSUCHEDWG->isEnabled(), o.name) << o.what;
    EXPECT_EQ(ui()->M_SCAL->isEnabled(), o.name) << o.what;
    EXPECT_EQ(ui()->CHKGUMMI->isEnabled(), o.name) << o.what;
    EXPECT_EQ(ui()->CHKEINFUEGEN->isEnabled(), o.options) << o.what;
    EXPECT_EQ(ui()->GBOPTION->isEnabled(), o.options) << o.what;
    EXPECT_EQ(page()->AllControlsDisabled(), !o.name) << o.what;
    window->table()->REFRESH();
  }
}

TEST_F(SymbolPageTest, TabImageFollowsTheObject) {
  openOn("ART", "0104000000");
  for (const auto& [code, green] : {std::pair{"0104000000", false}, std::pair{"0403000000", true},
                                    std::pair{"0505000000", true}, std::pair{"0602000000", false}}) {
    select(code);
    window->CHKPBSAVE();
    EXPECT_EQ(tabImage(kSymbol), green ? 2 : 1) << code;
  }
}

// The thumbnail shows the drawing the search along the support path found,
// or none: a relative entry is the folder below the current drive's root,
// the first of two folders wins, and a name no folder holds shows nothing,
// though the root of the drive holds a drawing of that name.
TEST_F(SymbolPageTest, ThePreviewShowsTheDrawingTheSearchFound) {
  openOn("SBL", "0403000000");
  const QString drive = QFileInfo(dbk).absolutePath(); // <tmp>/Civitect, the drive P:
  RegistryWrite(HKEY_CURRENT_USER, QString::fromLatin1(winpath::kDriveTableKey), QStringLiteral("P:"), drive);
  ASSERT_EQ(winpath::currentDrive(), "P");
  auto drawing = [](const QColor& colour) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(colour);
    return cadwidgets::drawingFile("AC1015", {}, picture);
  };
  testsupport::writeFile(drive + "/SUPPORT/EINS.dwg", drawing(Qt::red));
  testsupport::writeFile(drive + "/ZWEI/EINS.dwg", drawing(Qt::blue));
  testsupport::writeFile(drive + "/ZWEI/ZWEI.dwg", drawing(Qt::blue));
  testsupport::writeFile(drive + "/NIRGENDS.dwg", drawing(Qt::green));
  window->setSUPPORTPATH({"", "SUPPORT", "P:\\ZWEI"});
  const struct {
    const char* name;
    const char* path; // shown, empty for none
    QColor colour;
  } cases[] = {{"EINS", "P:\\SUPPORT\\EINS.DWG", Qt::red},
               {"zwei  ", "P:\\ZWEI\\zwei.DWG", Qt::blue},
               {"NIRGENDS", "", {}},
               {"eins.dwg", "", {}}};
  for (const auto& c : cases) {
    window->table()->FIELDPUT("SYMB", QLatin1String(c.name));
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(page()->preview()->DwgFileName(), c.path) << c.name;
    EXPECT_EQ(ui()->FTBILD->text(), c.path) << c.name;
    EXPECT_EQ(page()->preview()->preview().isNull(), QString(c.path).isEmpty()) << c.name;
    if (!page()->preview()->preview().isNull()) {
      EXPECT_EQ(page()->preview()->preview().pixelColor(20, 15), c.colour) << c.name;
    }
  }
  window->table()->REFRESH();
}
