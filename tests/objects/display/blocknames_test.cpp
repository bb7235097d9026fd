// Every block of an object, on every page that names one (symbol, edge
// blocks, wide/narrow display, legend, start and end blocks, parking
// spaces): the block chooser opens on the object's block and leaves it as
// it is on Escape; a block name is a name, never a path, however it comes
// (typed, pasted, chosen, copied from the next edit), and a stored path
// reads no drawing outside the support path.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "lib/kv_class/mylistview.h"
#include "objects/display/displaypages.h"
#include "objects/display/wdtasubaeblock.h"
#include "objects/pickers/blockfiles.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "platform/ui/dispatch.h"
#include "tests/support/modal.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"
#include "ui_WDLGDWGCHOICE_VO.h"
#include "ui_WDTAOBJVERWINFO_VO.h"

namespace {

// A block edit with its chooser button, as a planner reaches it: the page's
// tab symbol and number, a demo object whose edit is usable, and the field.
struct BlockEdit {
  const char* tab;
  int page;
  const char* code;
  const char* edit;
  const char* button;
  const char* field;
};

void PrintTo(const BlockEdit& e, std::ostream* os) { *os << e.tab << " " << e.edit; }

const BlockEdit kBlockEdits[] = {
    {"SBL", 4, "0403000000", "SLESYMB", "PBSUCHEDWG", "SYMB"},              // a point's symbol
    {"RS", 6, "1103000000", "RS_BLK", "PBSUCHEDWGSW", "RS_BLK"},           // edge blocks with corners
    {"RS", 6, "1103000000", "RS_BLK_F", "PBSUCHEDWGF", "RS_BLK_F"},
    {"RS", 6, "1103000000", "RS_EBLK_SW", "PBSUCHEEBLKSW", "RS_EBLK_SW"},
    {"RS", 6, "1103000000", "RS_EBLK_F", "PBSUCHEEBLKF", "RS_EBLK_F"},
    {"BS", 8, "0504000000", "RS_BLK", "PBSUCHESW", "RS_BLK"},              // wide/narrow display
    {"BS", 8, "0504000000", "RS_BLK_F", "PBSUCHEF", "RS_BLK_F"},
    {"INFO", 11, "1302000000", "SLEBLOCK", "PBBLOCK", "LEGBLOCK"},         // legend block
    {"DARSTELL_LIN", 3, "0608000000", "SLESWABLOCK", "PBSWABLOCK", "SYMB"}, // start and end blocks
    {"DARSTELL_LIN", 3, "0608000000", "SYMB2", "PBSWEBLOCK", "SYMB2"},
    {"DARSTELL_LIN", 3, "0610000000", "ST_BLK", "PBSUCHEDWG", "ST_BLK"},    // parking spaces
    {"DARSTELL_LIN", 3, "0610000000", "ST_BAUMBLK", "PBSUCHEDWGBAUM", "ST_BAUMBLK"},
};

class BlockNamesTest : public DisplayPageTest, public ::testing::WithParamInterface<BlockEdit> {
protected:
  // Object management on the object of `e`, with the demo's blocks as the
  // support path; the page's edit and button, both usable.
  void openOn(const BlockEdit& e) {
    DisplayPageTest::openOn(e.tab, e.code);
    window->setSUPPORTPATH({winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
    window->NOTIFYCURRENTPAGE();
    window->CHKPBSAVE();
    edit = window->page(e.page)->findChild<QLineEdit*>(QLatin1String(e.edit));
    button = window->page(e.page)->findChild<QAbstractButton*>(QLatin1String(e.button));
    ASSERT_TRUE(edit && button) << e.edit;
    ASSERT_TRUE(edit->isEnabled() && button->isEnabled()) << e.edit;
    // a block the support path holds, stored
    if (findBlockDrawing(window->SUPPORTPATH(), field(e.field)).isEmpty()) {
      window->table()->FIELDPUT(QLatin1String(e.field), QStringLiteral("pz-kreis"));
      ASSERT_TRUE(window->table()->COMMIT());
      window->table()->NOTIFY(3);
    }
    ASSERT_FALSE(window->table()->isChanged());
  }
  // The planner's click on the button: its window's method of that name.
  void click() {
    QWidget* owner = button->parentWidget();
    while (owner && !qobject_cast<MyDataWindow*>(owner)) owner = owner->parentWidget();
    ASSERT_TRUE(ui::invokeMethod(owner, button->objectName())) << button->objectName().toStdString();
  }
  // The captions of the boxes shown since the last call.
  QStringList newBoxes() {
    const QStringList all = boxes.captions();
    const QStringList fresh = all.mid(m_seen);
    m_seen = all.size();
    return fresh;
  }
  QLineEdit* edit = nullptr;
  QAbstractButton* button = nullptr;

private:
  qsizetype m_seen = 0;
};

TEST_P(BlockNamesTest, EscapeInTheChooserKeepsTheBlockItOpenedOn) {
  const BlockEdit& e = GetParam();
  openOn(e);
  const QString block = field(e.field);
  QString openedOn, selectedRow;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([&](WDLGDWGCHOICE* d) {
    const int row = d->form()->LVDWG->currentRow();
    selectedRow = d->form()->LVDWG->value(row, "NAME").toString();
    openedOn = WDLGDWGCHOICE::blockOfFile(d->CDWG().section('\\', -1));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
  }));
  click();
  EXPECT_EQ(answerer.answered().size(), 1);
  EXPECT_EQ(openedOn, block.toUpper());
  EXPECT_EQ(WDLGDWGCHOICE::blockOfFile(selectedRow), block.toUpper());
  EXPECT_EQ(field(e.field), block);
  EXPECT_EQ(edit->text(), block);
  EXPECT_FALSE(window->table()->isChanged()) << "Escape stores nothing";
  EXPECT_TRUE(newBoxes().isEmpty());
  window->table()->REFRESH();
}

TEST_P(BlockNamesTest, APathIsRefusedHoweverItIsEntered) {
  const BlockEdit& e = GetParam();
  openOn(e);
  const QString block = field(e.field);
  edit->setFocus();
  // pasted (or dropped) as a whole: nothing goes in
  edit->selectAll();
  edit->insert(QStringLiteral("..\\outside\\FREMD"));
  EXPECT_EQ(edit->text(), block);
  EXPECT_EQ(field(e.field), block);
  ASSERT_EQ(newBoxes(), QStringList{"Blockname"});
  EXPECT_TRUE(boxes.texts()[0].startsWith("\"..\\outside\\FREMD\" ist kein Blockname!\r\n")) << boxes.texts()[0].toStdString();
  EXPECT_FALSE(window->table()->isChanged());
  // typed: each key that makes a path is refused where it is typed
  for (const char* path : {"C:FREMD", "a/b", "x\\y"}) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QLatin1String(path));
    EXPECT_EQ(newBoxes(), QStringList{"Blockname"}) << path;
    EXPECT_TRUE(ISBLOCKNAME(edit->text())) << path;
    EXPECT_EQ(field(e.field), edit->text().trimmed()) << "what the edit shows is stored: " << path;
  }
  // a name goes in as typed, with its dots: leading ones too
  for (const char* name : {"..FREMD", "A..B", "pz-kreis"}) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QLatin1String(name));
    EXPECT_TRUE(newBoxes().isEmpty()) << name;
    EXPECT_EQ(edit->text(), QLatin1String(name));
    EXPECT_EQ(field(e.field), QLatin1String(name));
  }
  window->table()->REFRESH();
}

INSTANTIATE_TEST_SUITE_P(EveryBlockEdit, BlockNamesTest, ::testing::ValuesIn(kBlockEdits));

// A support folder with a drawing whose file name is no block name, one with
// dots within its name, and one outside it that a stored path would reach.
class BlockNamesOnDiskTest : public DisplayPageTest {
protected:
  void SetUp() override {
    DisplayPageTest::SetUp();
    const QString root = testsupport::makeTempDir(QStringLiteral("blocks"));
    support = root + "/support";
    for (const char* name : {"A:B.dwg", "A..B.dwg", "baum.dwg"})
      testsupport::writeFile(support + "/" + name, drawing());
    testsupport::writeFile(root + "/outside/FREMD.DWG", drawing());
  }
  // The chooser's thumbnail (from 1) of the drawing `file`.
  static int thumbnailOf(WDLGDWGCHOICE* d, const QString& file) {
    for (int i = 0; i < d->AFILES().size(); ++i)
      if (d->AFILES()[i].file == file) return i + 1;
    ADD_FAILURE() << "not listed: " << file.toStdString();
    return 1;
  }
  static QByteArray drawing() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    return cadwidgets::drawingFile("AC1015", {}, picture);
  }
  QString support;
};

TEST_F(BlockNamesOnDiskTest, AChosenDrawingWhoseNameIsAPathIsRefused) {
  DisplayPageTest::openOn("INFO", "1302000000");
  window->setSUPPORTPATH({winpath::toWindows(support)});
  window->NOTIFYCURRENTPAGE();
  auto* page = qobject_cast<WDTAOBJVERWINFO*>(window->page(11));
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>(
        [](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(thumbnailOf(d, "A:B.dwg")); }));
    page->ui()->PBBLOCK->click();
  }
  EXPECT_EQ(field("LEGBLOCK"), "PZ-BAUM-NEU");
  EXPECT_EQ(page->ui()->SLEBLOCK->text(), "PZ-BAUM-NEU");
  EXPECT_EQ(boxes.captions(), QStringList{"Blockname"});
  EXPECT_FALSE(window->table()->isChanged());
  // the drawing next to it is a block
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>(
        [](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(thumbnailOf(d, "baum.dwg")); }));
    page->ui()->PBBLOCK->click();
  }
  EXPECT_EQ(field("LEGBLOCK"), "BAUM");
  EXPECT_EQ(boxes.captions(), QStringList{"Blockname"}) << "no second box";
  window->table()->REFRESH();
}

// Dots within a drawing's name are part of the block's name: it is chosen,
// stored and shown like any other.
TEST_F(BlockNamesOnDiskTest, ADrawingWithDotsInItsNameIsABlock) {
  DisplayPageTest::openOn("INFO", "1302000000");
  window->setSUPPORTPATH({winpath::toWindows(support)});
  window->NOTIFYCURRENTPAGE();
  auto* page = qobject_cast<WDTAOBJVERWINFO*>(window->page(11));
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>(
        [](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(thumbnailOf(d, "A..B.dwg")); }));
    page->ui()->PBBLOCK->click();
  }
  EXPECT_EQ(field("LEGBLOCK"), "A..B");
  EXPECT_EQ(page->ui()->SLEBLOCK->text(), "A..B");
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('\n').toStdString();
  EXPECT_EQ(page->preview()->DwgFileName(), winpath::toWindows(support) + "\\A..B.DWG");
  EXPECT_FALSE(page->preview()->preview().isNull());
  window->table()->REFRESH();
}

TEST_F(BlockNamesOnDiskTest, AStoredPathShowsNoDrawingFromOutside) {
  // as another program may have stored it: the drawing beside the support
  // folder is not read, on the page nor by the search
  const QStringList path{winpath::toWindows(support)};
  ASSERT_TRUE(QFileInfo::exists(support + "/../outside/FREMD.DWG"));
  EXPECT_EQ(findBlockDrawing(path, "..\\outside\\FREMD"), "");
  EXPECT_EQ(findBlockDrawing(path, "../outside/FREMD"), "");
  EXPECT_EQ(findBlockDrawing(path, "baum"), path[0] + "\\baum.DWG");
  DisplayPageTest::openOn("INFO", "1302000000");
  window->setSUPPORTPATH(path);
  window->table()->FIELDPUT("LEGBLOCK", "..\\outside\\FREMD");
  window->NOTIFYCURRENTPAGE();
  auto* page = qobject_cast<WDTAOBJVERWINFO*>(window->page(11));
  EXPECT_EQ(page->ui()->SLEBLOCK->text(), "..\\outside\\FREMD") << "shown as stored";
  EXPECT_EQ(page->preview()->DwgFileName(), "");
  EXPECT_TRUE(page->preview()->preview().isNull());
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "loading says nothing";
  window->table()->REFRESH();
}

TEST_F(BlockNamesOnDiskTest, TheCopyButtonsTakeNoPath) {
  // a path stored by another program is not copied into the next field
  DisplayPageTest::openOn("RS", "1103000000");
  auto* rs = qobject_cast<WDTAOBJVERWRS*>(window->page(6));
  window->table()->FIELDPUT("RS_BLK", "..\\outside\\FREMD");
  window->NOTIFYCURRENTPAGE();
  const QString corner = field("RS_EBLK_SW");
  rs->PBNEHMEEBLKSW();
  EXPECT_EQ(field("RS_EBLK_SW"), corner);
  EXPECT_EQ(boxes.captions(), QStringList{"Blockname"});
  window->table()->REFRESH();

  DisplayPageTest::select("0608000000");
  window->tabControl()->setCurrentIndex(2);
  auto* line = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(window->page(3));
  window->table()->FIELDPUT("SYMB", "C:\\FREMD");
  window->table()->NOTIFY(3);
  const QString end = field("SYMB2");
  line->endBlocks()->PBNEHMEABLOCK();
  EXPECT_EQ(field("SYMB2"), end);
  EXPECT_EQ(boxes.captions(), (QStringList{"Blockname", "Blockname"}));
  window->table()->REFRESH();
}

} // namespace
