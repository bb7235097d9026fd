// The page "Legende/Bilanz" in object management on the demo profile: the
// legend texts, the statute text and the legend block with their switches,
// the weights, and which objects may use the page.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "objects/display/displaypages.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "ui_WDTAOBJVERWINFO_VO.h"

namespace {

// Pages are numbered from 1 and the tab control from 0, so this page's tab has the index kLegend -
// 1, which is 10.
constexpr int kLegend = 11;

class LegendPageTest : public DisplayPageTest {
protected:
  WDTAOBJVERWINFO* page() const { return qobject_cast<WDTAOBJVERWINFO*>(window->page(kLegend)); }
  Ui::WDTAOBJVERWINFO_VO* ui() const { return page()->ui(); }
  // The record is already selected when the support path is set, so the page is notified once
  // more; that reload lets it find the block's drawing in the demo symbols folder.
  void openWithSymbols(const char* code) {
    openOn("INFO", code);
    window->setSUPPORTPATH({winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
    window->NOTIFYCURRENTPAGE();
  }
  // A preview control that merely holds a file name does not count: it must have a picture as
  // well.
  bool thumbnail() const { return page()->preview() && !page()->preview()->preview().isNull(); }
};

} // namespace

TEST_F(LegendPageTest, ARecordShowsItsLegendAndBlock) {
  openWithSymbols("1302000000"); // Anpflanzen: Bäume, with statute text and legend block
  EXPECT_EQ(window->tabControl()->tabText(kLegend - 1), "Legende/Bilanz");
  EXPECT_EQ(ui()->RECHT2->text(), "zeichnerische Festsetzung");
  EXPECT_EQ(ui()->WERT1->text(), "3");
  EXPECT_TRUE(ui()->CHKSATZUNG->isChecked());
  EXPECT_TRUE(ui()->LEGSATZUNG->isEnabled());
  EXPECT_TRUE(ui()->LEGSATZUNG->toPlainText().startsWith(QString::fromUtf8("Anpflanzen: Bäume\n")));
  EXPECT_TRUE(ui()->CHKBLOCK->isChecked());
  EXPECT_EQ(ui()->SLEBLOCK->text(), "PZ-BAUM-NEU");
  EXPECT_TRUE(ui()->SLEBLOCK->isEnabled());
  EXPECT_TRUE(ui()->PBBLOCK->isEnabled());
  EXPECT_TRUE(thumbnail());
  // isVisibleTo() asks whether the control would show if the page did, so the check also holds
  // while the page itself is not on screen.
  for (QWidget* hidden : std::initializer_list<QWidget*>{ui()->CHKDUMMY, ui()->BESCHR, ui()->FTINFO, ui()->TXT5, ui()->TXT6})
    EXPECT_FALSE(hidden->isVisibleTo(page())) << hidden->objectName().toStdString();

  // switched off: name and thumbnail stay, the controls are disabled
  select("1304000000");
  // "T" goes into the record directly, past the check box, so that the reload meets a value that
  // is neither "0" nor "1".
  window->table()->FIELDPUT("LEGPUTBLK", "T");
  window->NOTIFYCURRENTPAGE();
  EXPECT_FALSE(ui()->CHKBLOCK->isChecked()) << "only \"1\" ticks it";
  EXPECT_EQ(ui()->SLEBLOCK->text(), "PZ-BAUM-ERH");
  EXPECT_FALSE(ui()->SLEBLOCK->isEnabled());
  EXPECT_FALSE(ui()->PBBLOCK->isEnabled());
  EXPECT_TRUE(thumbnail());
  EXPECT_FALSE(ui()->CHKSATZUNG->isChecked());
  EXPECT_FALSE(ui()->LEGSATZUNG->isEnabled());
  // FIELDPUT above may itself mark the table as changed, so isChanged() alone proves nothing; the
  // check fails only if loading has also replaced the "T".
  EXPECT_FALSE(window->table()->isChanged() && field("LEGPUTBLK") != "T") << "loading writes nothing";
  // Drops the unsaved "T" before another record is selected.
  window->table()->REFRESH();

  // The record before had a thumbnail, so this also shows that an empty block name clears the old
  // picture.
  select("0104000000"); // no legend block
  EXPECT_EQ(ui()->SLEBLOCK->text(), "");
  EXPECT_FALSE(thumbnail());
}

TEST_F(LegendPageTest, TheSwitchesAndEditsWriteTheirFields) {
  openWithSymbols("1302000000");
  // The record starts with the box ticked, so the first click writes "0" and the second "1".
  ui()->CHKBLOCK->click();
  EXPECT_EQ(field("LEGPUTBLK"), "0");
  EXPECT_EQ(field("LEGBLOCK"), "PZ-BAUM-NEU") << "the block stays";
  EXPECT_FALSE(ui()->SLEBLOCK->isEnabled());
  EXPECT_FALSE(ui()->PBBLOCK->isEnabled());
  EXPECT_TRUE(thumbnail()) << "the thumbnail stays";
  ui()->CHKBLOCK->click();
  EXPECT_EQ(field("LEGPUTBLK"), "1");
  EXPECT_TRUE(ui()->SLEBLOCK->isEnabled());
  ui()->CHKSATZUNG->click();
  EXPECT_EQ(field("LEGPUTSATZ"), "0");
  EXPECT_FALSE(ui()->LEGSATZUNG->isEnabled());
  EXPECT_FALSE(field("LEGSATZUNG").isEmpty()) << "the statute text stays";
  ui()->CHKSATZUNG->click();
  EXPECT_EQ(field("LEGPUTSATZ"), "1");
  EXPECT_TRUE(ui()->LEGSATZUNG->isEnabled());

  // type() also emits textEdited, which setText() alone does not do.
  type(ui()->RECHT, QString::fromUtf8("§ 9 Abs. 1 Nr. 25a BauGB"));
  EXPECT_EQ(field("RECHT"), QString::fromUtf8("§ 9 Abs. 1 Nr. 25a BauGB"));
  type(ui()->RECHT2, "Zeile 2");
  EXPECT_EQ(field("RECHT2"), "Zeile 2");
  for (const auto& [edit, name] : {std::pair{ui()->WERT1, "WERT1"}, std::pair{ui()->WERT2, "WERT2"}, std::pair{ui()->WERT3, "WERT3"}}) {
    type(edit, "12");
    EXPECT_EQ(window->table()->FIELDGET(QLatin1String(name)).toInt(), 12) << name;
  }
  ui()->LEGSATZUNG->setPlainText("Zeile eins\nZeile zwei");
  // The line ends are made equal first, so the text may be stored with CR LF or with LF.
  EXPECT_EQ(window->table()->FIELDGET("LEGSATZUNG").toString().replace("\r\n", "\n"), "Zeile eins\nZeile zwei");

  // a typed block name is stored trimmed; its thumbnail follows at the next load
  type(ui()->SLEBLOCK, "  pz-kirche  ");
  EXPECT_EQ(field("LEGBLOCK"), "pz-kirche");
  // Only the part after the last backslash is compared, which leaves the folder out.
  EXPECT_EQ(page()->preview()->DwgFileName().section('\\', -1), "PZ-BAUM-NEU.DWG");
  window->NOTIFYCURRENTPAGE();
  EXPECT_EQ(ui()->SLEBLOCK->text(), "pz-kirche");
  EXPECT_EQ(page()->preview()->DwgFileName().section('\\', -1), "pz-kirche.DWG");
  window->table()->REFRESH();
}

TEST_F(LegendPageTest, TheBlockChooserWritesTheLegendBlock) {
  openWithSymbols("1302000000");
  {
    // The answerer has to exist before the click, because the modal chooser holds up click() until
    // it is closed. The block scope ends this answerer before the next one is set up.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->PBABBRUCH(); }));
    ui()->PBBLOCK->click();
  }
  EXPECT_EQ(field("LEGBLOCK"), "PZ-BAUM-NEU");
  {
    // Which drawing the double click picks is left open; the checks below only need a block other
    // than the old one, with field, edit and preview agreeing on it.
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(2); }));
    ui()->PBBLOCK->click();
  }
  EXPECT_NE(field("LEGBLOCK"), "PZ-BAUM-NEU");
  EXPECT_EQ(ui()->SLEBLOCK->text(), field("LEGBLOCK"));
  EXPECT_EQ(page()->preview()->DwgFileName().section('\\', -1), field("LEGBLOCK") + ".DWG");
  EXPECT_TRUE(thumbnail());
  window->table()->REFRESH();
}

TEST_F(LegendPageTest, EveryObjectButAGroupUsesThePage) {
  openOn("ART", "0104000000");
  // The group comes last, so its controls must change from enabled to disabled.
  for (const auto& [code, usable] : {std::pair{"0104000000", true}, std::pair{"0602000000", true},
                                     std::pair{"0403000000", true}, std::pair{"0100000000", false}}) {
    select(code);
    window->CHKPBSAVE();
    EXPECT_EQ(ui()->RECHT->isEnabled(), usable) << code;
    EXPECT_EQ(ui()->WERT3->isEnabled(), usable) << code;
    EXPECT_EQ(ui()->CHKBLOCK->isEnabled(), usable) << code;
    // tabImage() gives 2 for green and 1 for red, and 0 if no image of the list matches, which
    // fails either way.
    EXPECT_EQ(tabImage(kLegend), usable ? 2 : 1) << code;
  }
  // The window was opened on another tab, and NOTIFYCURRENTPAGE reaches the current page, so the
  // tab is switched first.
  window->tabControl()->setCurrentIndex(kLegend - 1);
  select("1302000000");
  window->setSUPPORTPATH({winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
  window->NOTIFYCURRENTPAGE();
  screenshot(kLegend, "page-legende-bilanz.png");
}
