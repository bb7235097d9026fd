// The pickers of the display pages: the AutoCAD colour dialog, the angle
// combo box and the block chooser on fixture folders.
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "frame/globals/errorblock.h"
#include "lib/kv_class/mylistview.h"
#include "objects/pickers/blockfiles.h"
#include "objects/pickers/wdlgacadclrwahl.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "objects/pickers/winkelcombo.h"
#include "platform/cadwidgets/acicolorctrl.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGDWGCHOICE_VO.h"

namespace {

// ---------------------------------------------------------------- colours

// What the user does in the colour dialog.
enum class Act { Ok, Choose, ChooseAndCancel };

// One row of the colour dialog test: the arguments for GETACADCOLOR, what the user does, and what
// must come back. For a row that presses OK, `result` is also the colour the dialog must show just
// before; for the cancelled row it is -1, while the dialog still shows `chosen`.
struct ColourCase {
  const char* what;
  int start;
  // Whether 256 (VonLayer) and 0 (VonBlock) may be the answer; where one may not, 7 takes its
  // place.
  bool byLayer, byBlock;
  Act act;
  int chosen; // the swatch the user clicks
  int result;
  const char* refused; // the name in the "Farbauswahl" box, or nullptr
};

// googletest finds this by argument-dependent lookup and prints the row's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.what; }

class ColourDialogTest : public ::testing::TestWithParam<ColourCase> {};

// GETACADCOLOR blocks in a modal dialog, so the user's part is handed to the answerer beforehand
// and runs inside that call. The checks after the call compare what it returned with what the
// answerer noted.
TEST_P(ColourDialogTest, GivesTheColourChosenOrRefusesIt) {
  const ColourCase& c = GetParam();
  ui::MessageBoxRecorder boxes;
  // -2 is neither a colour index nor the -1 of a cancelled dialog, so if the dialog never opens
  // the check of `shown` below fails.
  int shown = -2;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADCLRWAHL>([&](WDLGACADCLRWAHL* d) {
    // Read before the click, because the click changes the selection.
    shown = d->control()->GetSelColorIndex();
    if (c.act != Act::Ok) {
      QTest::mouseClick(d->control(), Qt::LeftButton, {}, d->control()->swatchRect(c.chosen).center());
      // A refused colour is replaced at the click, not at OK: with by-block forbidden, clicking 0
      // already shows 7, the row's result. In the cancelled row the click on 42 shows 42, though
      // the call then gives -1.
      const int shownNow = c.act == Act::Choose ? c.result : c.chosen;
      EXPECT_EQ(d->findChild<QLabel*>("FTFARBNR")->text(), QString::number(shownNow)) << c.what;
      EXPECT_EQ(d->control()->GetSelColorIndex(), shownNow) << c.what;
    }
    // Each row must press one of the two buttons, or the modal call below would not return.
    d->findChild<QPushButton*>(c.act == Act::ChooseAndCancel ? "PBCANCEL" : "PBOK")->click();
  }));
  EXPECT_EQ(GETACADCOLOR(c.start, nullptr, c.byLayer, c.byBlock), c.result) << c.what;
  // OK at once returns the colour the dialog opened with, so `result` stands for it: start 0 opens
  // as 7. The other rows start with an allowed colour, which must open unchanged.
  EXPECT_EQ(shown, c.act == Act::Ok ? c.result : c.start) << "the colour the dialog opens with, " << c.what;
  if (c.refused) {
    ASSERT_EQ(boxes.boxes().size(), 1) << c.what;
    EXPECT_EQ(boxes.captions()[0], "Farbauswahl");
    EXPECT_EQ(boxes.texts()[0], QString::fromLatin1(c.refused) +
                                    " ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7");
  } else {
    // This also covers the rows that open as 7: a start colour that is not allowed is corrected
    // silently, and the box comes only when the user picks such a colour.
    EXPECT_TRUE(boxes.boxes().isEmpty()) << c.what;
  }
}

// The start colours cover both sides of each rule: 256 stays 256 with by-layer allowed and becomes
// 7 without it, and 300 becomes 7 even with both meta colours allowed, since it is no index at
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourDialogTest,
    ::testing::Values(
        ColourCase{"OK at once", 5, false, false, Act::Ok, 0, 5, nullptr},
        ColourCase{"a layer colour of letters (0) opens as 7", 0, false, false, Act::Ok, 0, 7, nullptr},
        ColourCase{"by-layer not allowed opens as 7", 256, false, false, Act::Ok, 0, 7, nullptr},
        ColourCase{"by-layer allowed stays", 256, true, false, Act::Ok, 0, 256, nullptr},
        ColourCase{"no colour index opens as 7", 300, true, true, Act::Ok, 0, 7, nullptr},
        ColourCase{"a colour chosen", 7, false, false, Act::Choose, 42, 42, nullptr},
        ColourCase{"by-layer chosen on the hatch page", 3, true, false, Act::Choose, 256, 256, nullptr},
        ColourCase{"by-block refused on the hatch page", 3, true, false, Act::Choose, 0, 7, "VonBlock"},
        ColourCase{"by-block allowed", 3, false, true, Act::Choose, 0, 0, nullptr},
        ColourCase{"Abbrechen", 5, false, false, Act::ChooseAndCancel, 42, -1, nullptr}));

// Calls the check directly on a dialog that is never shown. Built without the two flags, it allows
// neither meta colour.
TEST(ColourDialog, RefusesTheMetaColoursNotAllowedHoweverTheyArise) {
  ui::MessageBoxRecorder boxes;
  WDLGACADCLRWAHL layerPage(nullptr, 5);
  EXPECT_EQ(layerPage.CHKCOLORINDEX(0), 7);
  EXPECT_EQ(layerPage.CHKCOLORINDEX(256), 7);
  EXPECT_EQ(layerPage.CHKCOLORINDEX(12), 12);
  // Two boxes for three calls, in the order of the calls: 12 is an ordinary colour and passes
  // without one.
  EXPECT_EQ(boxes.texts(), (QStringList{"VonBlock ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7",
                                        "VonLayer ist keine gültige Auswahl!\r\nIch setze den Farbwert statt dessen auf 7"}));
  EXPECT_EQ(layerPage.windowTitle(), "AutoCAD-Farbauswahl");
  // CHKCOLORINDEX only returns the replacement; the colour the dialog shows is still the 5 it was
  // built with.
  EXPECT_EQ(layerPage.findChild<QLabel*>("FTFARBNR")->text(), "5");
}

TEST(ColourDialog, WithoutTheColourControlSaysSoAndGivesNothing) {
  ui::MessageBoxRecorder boxes;
  // The switch goes by the control's name and not by a dialog, so it is turned back before the
  // first ASSERT, which could leave the test early and carry the setting into later tests.
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.AcadColorCtrl"), true);
  // The same -1 as for a cancelled dialog, so a caller needs no separate case for the missing
  // control. No answerer is set up, because no dialog may open here.
  EXPECT_EQ(GETACADCOLOR(5, nullptr, true, true), -1);
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.AcadColorCtrl"), false);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Fehler");
  EXPECT_EQ(boxes.texts()[0], "Ich konnte das Modul für die Farbauswahl nicht initialisieren!");
  EXPECT_EQ(boxes.boxes()[0].owner, nullptr);
}

// ---------------------------------------------------------------- angles

TEST(AngleCombo, OffersTheAnglesAsWrittenAndKeepsATypedOne) {
  WINKELCOMBO box;
  QStringList expected;
  // The default step is 30, which gives 12 entries. Each is padded on the left to three
  // characters, so 0 becomes two spaces and "0", and 30 becomes one space and "30".
  for (int a = 0; a < 360; a += 30) expected << QStringLiteral("%1").arg(a, 3);
  QStringList entries;
  for (int i = 0; i < box.count(); ++i) entries << box.itemText(i);
  EXPECT_EQ(entries, expected);
  EXPECT_EQ(entries.first(), "  0");
  EXPECT_EQ(entries.last(), "330");
  EXPECT_EQ(box.currentIndex(), 0);
  EXPECT_TRUE(box.isEditable());

  // Filling replaces the entries instead of adding to them: 360 / 15 = 24, where adding would give
  // 12 + 24 = 36. It also leaves no entry chosen, unlike the new box, which stands on its first.
  box.FILLWINKEL(15);
  EXPECT_EQ(box.count(), 24);
  EXPECT_EQ(box.itemText(1), " 15");
  EXPECT_EQ(box.itemText(23), "345");
  EXPECT_EQ(box.currentIndex(), -1);

  box.lineEdit()->clear();
  QTest::keyClicks(box.lineEdit(), "45");
  EXPECT_EQ(box.currentText(), "45");
  // The typed angle is the current text without becoming an entry of the list.
  EXPECT_EQ(box.count(), 24);
}

// ---------------------------------------------------------------- blocks

// A drawing whose preview is a small picture (its name's colour).
QByteArray drawing(QRgb colour) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::black);
  // The painter is a temporary and ends with this statement, so the picture is no longer being
  // painted on when the next line reads it.
  QPainter(&picture).fillRect(8, 8, 24, 14, QColor(colour));
  return cadwidgets::drawingFile("AC1015", {}, picture);
}

// Gives each test its own folders with small drawings, and records message boxes from before the
// test body starts, so boxes raised while a dialog is being built are caught too.
class BlockChooserTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QString root = testsupport::makeTempDir(QStringLiteral("blocks"));
    symbols = root + "/Symbole";
    more = root + "/mehr";
    empty = root + "/leer";
    many = root + "/viele";
    QDir().mkpath(empty);
    // The endings differ in case on purpose, and "Tor.dwg.dwg" has a block name that itself ends
    // in ".dwg".
    for (const char* name : {"Baum.Dwg", "Haus.dwg", "Tor.dwg.dwg", "Kirche.DWG"})
      testsupport::writeFile(symbols + "/" + name, drawing(qRgb(0, 255, 0)));
    testsupport::writeFile(symbols + "/liesmich.txt", "keine Zeichnung");
    // "baum.dwg" has the same name as "Baum.Dwg" in the first folder apart from case, so the two
    // folders together hold a duplicate.
    for (const char* name : {"baum.dwg", "Ampel.dwg"}) testsupport::writeFile(more + "/" + name, drawing(qRgb(255, 0, 0)));
    // The two-digit numbers make the order by name the order by number: drawing n stands in row n
    // - 1, which the scrolling test counts on.
    for (int i = 1; i <= 20; ++i)
      testsupport::writeFile(many + QStringLiteral("/B%1.dwg").arg(i, 2, 10, QLatin1Char('0')), drawing(qRgb(0, 0, 255)));
  }
  static QString win(const QString& native) { return winpath::toWindows(native); }
  static QStringList names(const WDLGDWGCHOICE& d) {
    QStringList out;
    for (const auto& e : d.AFILES()) out << e.file;
    return out;
  }
  // Reads a column by its name from top to bottom; this works for hidden columns as well.
  static QStringList rows(WDLGDWGCHOICE& d, const char* column) {
    QStringList out;
    for (int r = 0; r < d.form()->LVDWG->ItemCount(); ++r) out << d.form()->LVDWG->value(r, column).toString();
    return out;
  }
  // The positions whose frame shows (1 to 9).
  static QList<int> framed(const WDLGDWGCHOICE& d) {
    QList<int> out;
    // isVisibleTo tells whether the frame would show if the dialog did, so the test may ask before
    // the dialog is shown; isVisible would be false for each of them then.
    for (int k = 1; k <= 9; ++k)
      if (d.frame(k)->isVisibleTo(const_cast<WDLGDWGCHOICE*>(&d))) out << k;
    return out;
  }

  QString symbols, more, empty, many;
  ui::MessageBoxRecorder boxes;
};

TEST_F(BlockChooserTest, ListsEveryDrawingOfTheFoldersSortedByName) {
  // Four drawings in the first folder, two in the second, which is passed twice, and none from the
  // other two entries: 4 + 2 + 0 + 0 + 2 = 8.
  const QStringList folders{win(symbols), win(more), win(empty), QString(), win(more)};
  WDLGDWGCHOICE d(nullptr, folders);
  EXPECT_EQ(d.windowTitle(), "Datei für Block wählen...");
  // a folder given twice lists twice; the empty entry and the empty
  // folder list nothing; texts and other files are left out
  EXPECT_EQ(names(d).size(), 8);
  // The list sorts without regard to case, so the comparison is made in upper case; by character
  // codes "baum.dwg" would come after "Tor.dwg.dwg".
  QStringList upper;
  for (const QString& n : names(d)) upper << n.toUpper();
  QStringList sorted = upper;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(upper, sorted);
  EXPECT_EQ(upper.first(), "AMPEL.DWG");
  EXPECT_EQ(rows(d, "NAME"), names(d));
  EXPECT_EQ(rows(d, "NUMMER"), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8"}));
  // the same name in two folders: two rows, each with its folder as passed
  QStringList baum;
  for (const auto& e : d.AFILES())
    if (e.file.compare("baum.dwg", Qt::CaseInsensitive) == 0) baum << e.folder;
  // One from the first folder and two from the folder passed twice.
  EXPECT_EQ(baum.size(), 3);
  EXPECT_TRUE(baum.contains(win(symbols)) && baum.contains(win(more)));
  EXPECT_TRUE(d.form()->LVDWG->isColumnHidden("NUMMER"));
  for (const QString& f : rows(d, "PFAD")) EXPECT_FALSE(f.isEmpty());

  // nine positions: eight drawings and one empty
  for (int k = 1; k <= 8; ++k) {
    // Positions count from 1 and AFILES from 0. The scroll bar stands at 1 here, so position k
    // shows entry k - 1.
    EXPECT_EQ(d.thumbnailPath(k), d.AFILES()[k - 1].folder + "\\" + d.AFILES()[k - 1].file) << k;
    EXPECT_FALSE(d.thumbnail(k)->preview().isNull()) << k;
  }
  EXPECT_EQ(d.thumbnailPath(9), "");
  EXPECT_TRUE(d.thumbnail(9)->preview().isNull());
  for (int k = 1; k <= 3; ++k) EXPECT_FALSE(d.thumbnail(k)->NoMagnify()) << k;

  // "OK" at once: the first drawing
  EXPECT_EQ(framed(d), QList<int>{1});
  EXPECT_EQ(d.form()->LVDWG->currentRow(), 0);
  // Called without running the dialog: the choice is already there after construction, and OK only
  // has to keep it.
  d.PBOK();
  EXPECT_EQ(d.DWG(), "AMPEL");
}

TEST_F(BlockChooserTest, BlockNamesLoseOnlyTheirEnding) {
  WDLGDWGCHOICE d(nullptr, {win(symbols)});
  ASSERT_EQ(names(d), (QStringList{"Baum.Dwg", "Haus.dwg", "Kirche.DWG", "Tor.dwg.dwg"}));
  // Only the last ending goes and the rest is put in upper case: "Tor.dwg.dwg" gives "TOR.DWG",
  // not "TOR".
  const char* blocks[] = {"BAUM", "HAUS", "KIRCHE", "TOR.DWG"};
  for (int k = 1; k <= 4; ++k) {
    d.OCXDWGCLICK(k);
    // Must be read before DWG(), which cuts the stored path down to the bare file name; the last
    // check in the loop sees what is left.
    EXPECT_EQ(d.CDWG(), win(symbols) + "\\" + names(d)[k - 1]);
    EXPECT_EQ(d.DWG(), blocks[k - 1]) << k;
    EXPECT_EQ(d.CDWG(), names(d)[k - 1]) << "the name stays behind the last backslash";
  }
}

// One dialog goes through the whole sequence, so each step starts from the scroll position and the
// choice the step before left behind.
TEST_F(BlockChooserTest, ScrollingClicksAndTheKeyboardChooseWhatTheFrameMarks) {
  WDLGDWGCHOICE d(nullptr, {win(many)});
  ASSERT_EQ(d.AFILES().size(), 20);
  QScrollBar* bar = d.form()->VSCDWG;
  EXPECT_EQ(bar->minimum(), 1);
  // The bar's value is the number of the drawing at position 1. It runs to 20 and not to 12, so
  // even the last drawing can be brought to the first position, with empty ones behind it.
  EXPECT_EQ(bar->maximum(), 20);
  EXPECT_EQ(bar->pageStep(), 9);

  // a click on a thumbnail: its drawing, its row, its frame
  d.OCXDWGCLICK(5);
  EXPECT_EQ(d.DWG(), "B05");
  EXPECT_EQ(d.form()->LVDWG->currentRow(), 4);
  EXPECT_EQ(framed(d), QList<int>{5});

  // scrolling moves the drawings under the frame; the frame follows the
  // choice and leaves the grid with it
  bar->setValue(3);
  EXPECT_EQ(d.thumbnailPath(1), win(many) + "\\B03.dwg");
  EXPECT_EQ(framed(d), QList<int>{3});
  // Positions 1 to 9 now show drawings 12 to 20, so the chosen drawing 5 is out of view and no
  // frame shows.
  bar->setValue(12);
  EXPECT_EQ(d.thumbnailPath(9), win(many) + "\\B20.dwg");
  EXPECT_TRUE(framed(d).isEmpty());
  bar->setValue(20);
  EXPECT_EQ(d.thumbnailPath(1), win(many) + "\\B20.dwg");
  EXPECT_EQ(d.thumbnailPath(2), "");
  EXPECT_EQ(d.DWG(), "B05") << "scrolling chooses nothing";

  // a click in the list: the drawing moves to the first position
  QTreeView* list = d.form()->LVDWG->reportView();
  // The mouse events below need the list laid out on screen, so the dialog is shown and waited for
  // first.
  d.show();
  ASSERT_TRUE(testsupport::waitForExposed(&d, QStringLiteral("the block chooser")));
  // The row has to be inside the viewport before its rectangle can be clicked.
  list->scrollTo(list->model()->index(11, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(11, 0)).center());
  EXPECT_EQ(bar->value(), 12);
  // A choice made in the list leaves the bare file name here, where a click on a thumbnail leaves
  // the full path.
  EXPECT_EQ(d.CDWG(), "B12.dwg");
  EXPECT_EQ(framed(d), QList<int>{1});

  // the keyboard moves the choice as a click does
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(d.DWG(), "B13");
  EXPECT_EQ(bar->value(), 13);
  EXPECT_EQ(framed(d), QList<int>{1});

  // a press on the current row brings it back after scrolling
  bar->setValue(1);
  EXPECT_TRUE(framed(d).isEmpty());
  // Row 12 is already the current one, so the press changes no selection; the press itself has to
  // bring drawing 13 back to position 1.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(12, 0)).center());
  EXPECT_EQ(bar->value(), 13);
  EXPECT_EQ(framed(d), QList<int>{1});

  // an empty position chooses nothing
  bar->setValue(20);
  // With the bar at 20, position 4 would be drawing 23 of 20. The click does not keep the earlier
  // choice of B13 but clears it, together with the frame and the list's selection.
  d.OCXDWGCLICK(4);
  EXPECT_EQ(d.DWG(), "");
  EXPECT_TRUE(framed(d).isEmpty());
  EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
  d.hide();
}

TEST_F(BlockChooserTest, DoubleClickAndAbbrechenEndTheDialog) {
  {
    WDLGDWGCHOICE d(nullptr, {win(symbols)});
    // SHOW blocks until the dialog ends, so the answerer has to be in place before it is called.
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&d, [&] {
      QTest::mouseDClick(d.thumbnail(2), Qt::LeftButton, {}, d.thumbnail(2)->rect().center());
    }));
    EXPECT_EQ(d.SHOW(), 1);
    EXPECT_EQ(d.DWG(), "HAUS");
  }
  {
    WDLGDWGCHOICE d(nullptr, {win(symbols)});
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&d, [&] {
      // A drawing is chosen first, so the empty result shows that Abbrechen drops a choice already
      // made.
      d.OCXDWGCLICK(3);
      d.findChild<QPushButton*>("PBABBRUCH")->click();
    }));
    d.SHOW();
    EXPECT_EQ(d.DWG(), "");
  }
  // no drawing at all: nothing to choose
  WDLGDWGCHOICE none(nullptr, {win(empty)});
  EXPECT_EQ(none.form()->LVDWG->ItemCount(), 0);
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(none.thumbnailPath(k), "");
  // OK with an empty list must leave the choice empty and not reach for a first drawing.
  none.PBOK();
  EXPECT_EQ(none.DWG(), "");
}

TEST_F(BlockChooserTest, OpensOnTheObjectsBlockWhereTheListHoldsIt) {
  // sorted: Ampel, Baum (Symbole), baum (mehr), Haus, Kirche, Tor.dwg
  const struct {
    // The object's block, found without regard to case or surrounding spaces: "  Haus " selects
    // row 3. A dot belongs to the name, so "tor.dwg" finds the file "Tor.dwg.dwg". An unknown or
    // empty block falls back to the first row.
    const char* current;
    int row; // the row chosen and selected, from 0
    const char* block;
  } cases[] = {{"kirche", 4, "KIRCHE"},  {"  Haus ", 3, "HAUS"}, {"BAUM", 1, "BAUM"}, {"tor.dwg", 5, "TOR.DWG"},
               {"fehlt", 0, "AMPEL"},    {"", 0, "AMPEL"}};
  for (const auto& c : cases) {
    WDLGDWGCHOICE d(nullptr, {win(symbols), win(more)}, QLatin1String(c.current));
    ASSERT_EQ(d.AFILES().size(), 6);
    EXPECT_EQ(d.form()->LVDWG->currentRow(), c.row) << c.current;
    // The current row and the selected rows are separate things in a Qt view, so both are checked.
    EXPECT_EQ(d.form()->LVDWG->reportView()->selectionModel()->selectedRows().size(), 1) << c.current;
    // Rows count from 0 and the bar from 1: block "kirche" in row 4 puts the bar at 5, which
    // brings its drawing to position 1.
    EXPECT_EQ(d.form()->VSCDWG->value(), c.row + 1) << c.current;
    EXPECT_EQ(d.thumbnailPath(1), d.AFILES()[c.row].folder + "\\" + d.AFILES()[c.row].file) << c.current;
    EXPECT_EQ(framed(d), QList<int>{1}) << c.current;
    // of two drawings of the name, the first folder's, as the preview finds it
    if (c.row == 1) EXPECT_EQ(d.form()->LVDWG->value(c.row, "PFAD").toString(), win(symbols));
    d.PBOK();
    EXPECT_EQ(d.DWG(), c.block) << c.current;
  }
}

TEST_F(BlockChooserTest, EscapeAndTheCloseBoxChooseNothing) {
  for (const bool escape : {true, false}) {
    // Opened on HAUS, so a choice stands even before the click in the answerer; leaving the dialog
    // must drop the opening choice as well as the clicked one.
    WDLGDWGCHOICE d(nullptr, {win(symbols)}, QStringLiteral("HAUS"));
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&d, [&] {
      d.OCXDWGCLICK(3);
      // The key goes to the widget with the focus, as it would from a keyboard, and to the dialog
      // itself when no widget has it.
      if (escape) QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
      else d.close();
    }));
    // 0 tells an abandoned dialog from one ended by a double click, which gives 1.
    EXPECT_EQ(d.SHOW(), 0);
    EXPECT_EQ(d.DWG(), "") << (escape ? "Escape" : "the close box");
  }
}

// A list raises no box for a file: a drawing without a preview is listed
// with an empty thumbnail, however often it comes into view, and can be
// chosen as any other.
TEST_F(BlockChooserTest, ADrawingTheThumbnailCannotShowIsListedEmptyWithoutABox) {
  // The file's content is too broken to hold a preview. By name it sorts between Baum and Haus, so
  // it takes entry 1, position 2.
  testsupport::writeFile(symbols + "/Defekt.dwg", "AC1015 ohne Voransicht");
  ErrorHandler previous = errorBlock();
  // With this handler an error raised by the thumbnail goes to handleBySubSystem, so that a box it
  // might raise would land in the recorder. The previous handler is put back before the boxes are
  // checked.
  ERRORBLOCK([](const ApplicationError& e) { return handleBySubSystem(e, nullptr); });
  WDLGDWGCHOICE d(nullptr, {win(symbols)});
  ASSERT_EQ(names(d)[1], "Defekt.dwg");
  EXPECT_TRUE(d.thumbnail(2)->preview().isNull());
  EXPECT_EQ(d.thumbnail(2)->DwgFileName(), "");
  EXPECT_FALSE(d.thumbnail(3)->preview().isNull()) << "the next position follows";
  // Scrolling away and back loads the drawing into view again, at position 1 and then at position
  // 2, and a repeated load must stay quiet too.
  d.form()->VSCDWG->setValue(2);
  d.form()->VSCDWG->setValue(1);
  d.OCXDWGCLICK(2);
  ERRORBLOCK(previous);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(d.DWG(), "DEFEKT");
}

TEST_F(BlockChooserTest, WithoutTheThumbnailControlItEndsWithNoChoice) {
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), true);
  WDLGDWGCHOICE d(nullptr, {win(symbols)});
  // The control is only missing while the dialog is built; SHOW below must still end because of
  // what the constructor found.
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), false);
  EXPECT_EQ(boxes.captions(), (QStringList{"ActiveX-Control", "DWG-Voransicht - Systemfehler"}));
  EXPECT_TRUE(boxes.texts()[1].startsWith("Die Voransicht für Zeichnungen kann nicht angezeigt werden!\r\n"));
  // No answerer is set up, so a SHOW that opened the dialog would wait here for a user.
  d.SHOW(); // returns at once
  EXPECT_EQ(d.DWG(), "");
}

TEST(BlockFiles, FindFileInPathTakesTheFirstFolderThatHoldsTheDrawing) {
  const QString root = testsupport::makeTempDir(QStringLiteral("path"));
  testsupport::writeFile(root + "/b/TREE.DWG", "x");
  testsupport::writeFile(root + "/c/TREE.DWG", "x");
  // Folder a is never created, so the search also has to pass over a folder that does not exist.
  const QString a = winpath::toWindows(root + "/a"), b = winpath::toWindows(root + "/b"), c = winpath::toWindows(root + "/c");
  // The result is the folder with a closing backslash, not the path of the drawing.
  EXPECT_EQ(FINDFILEINPATH({a, b, c}, "TREE", "DWG"), b + "\\");
  // c is searched before b although both hold the file, the backslash already there is not
  // doubled, and a name that already ends in "DWG" gets no second ending.
  EXPECT_EQ(FINDFILEINPATH({a, c + "\\", b}, "TREE.DWG", "DWG"), c + "\\");
  EXPECT_EQ(FINDFILEINPATH({b}, "tree.dwg", "DWG"), "") << "tree.dwg.DWG";
  EXPECT_EQ(FINDFILEINPATH({a}, "TREE", "DWG"), "");
  // Here the result is the whole path: blank folder entries are skipped, the spaces after the
  // block name are cut off and the ending is added.
  EXPECT_EQ(findBlockDrawing({"", " ", a, c}, "TREE  "), c + "\\TREE.DWG");
  EXPECT_EQ(findBlockDrawing({b}, ""), "");
}

// Dots within a name are part of it ("a..b"); "." and ".." alone name the
// folder and are no block.
TEST(BlockFiles, ABlockNameIsANameNotAPath) {
  // The empty name passes as a block name although no drawing is ever found for it, as the last
  // check of the test above shows.
  for (const char* name :
       {"PZ-BAHN", "Baum 2", "a.b", "TOR.DWG", "", "Straßenbaum", "a..b", "..Vorentwurf", "Stand.."})
    EXPECT_TRUE(ISBLOCKNAME(QString::fromUtf8(name))) << name;
  // Beside both slashes, a colon and a line break are refused, so neither a drive such as "C:" nor
  // a second line can come in with a name.
  for (const char* path : {"..\\outside\\FREMD", "../x", "a/b", "a\\b", "C:BAUM", "..", ".", "\\\\srv\\x", "a\nb"})
    EXPECT_FALSE(ISBLOCKNAME(QString::fromUtf8(path))) << path;
  // a drawing a path would reach beside the folder is not found
  const QString root = testsupport::makeTempDir(QStringLiteral("path"));
  // The file really exists, so the empty results below come from refusing the path and not from a
  // missing drawing.
  testsupport::writeFile(root + "/outside/FREMD.DWG", "x");
  testsupport::writeFile(root + "/support/BAUM.DWG", "x");
  const QString support = winpath::toWindows(root + "/support");
  testsupport::writeFile(root + "/support/A..B.DWG", "x");
  EXPECT_EQ(findBlockDrawing({support}, "BAUM"), support + "\\BAUM.DWG");
  EXPECT_EQ(findBlockDrawing({support}, "A..B"), support + "\\A..B.DWG");
  EXPECT_EQ(findBlockDrawing({support}, "..\\outside\\FREMD"), "");
  EXPECT_EQ(findBlockDrawing({support}, "../outside/FREMD"), "");
}

} // namespace

// The colour dialog and the block chooser on the demo's blocks, as a planner
// sees them; written only when asked to (run under Xvfb).
TEST(Pictures, OfTheColourDialogAndTheBlockChooser) {
  const QString out = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  // Without the folder the test counts as skipped and not as failed, so ordinary runs write no
  // pictures.
  if (out.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(out));
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADCLRWAHL>([&](WDLGACADCLRWAHL* d) {
      EXPECT_TRUE(testsupport::waitForExposed(d, QStringLiteral("the colour dialog")));
      EXPECT_TRUE(d->grab().save(out + "/farbauswahl.png"));
      d->PBOK();
    }));
    EXPECT_EQ(GETACADCOLOR(34, nullptr, true, false), 34);
  }
  {
    WDLGDWGCHOICE chooser(nullptr, {winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))});
    testsupport::ModalAnswerer answerer(testsupport::answerThis(&chooser, [&] {
      EXPECT_TRUE(testsupport::waitForExposed(&chooser, QStringLiteral("the block chooser")));
      chooser.form()->VSCDWG->setValue(4);
      // With the bar at 4, position 5 is drawing 4 + 5 - 1 = 8, so the demo folder needs at least
      // eight drawings for the check after SHOW to hold.
      chooser.OCXDWGCLICK(5);
      EXPECT_TRUE(chooser.grab().save(out + "/blockwahl.png"));
      chooser.PBOK();
    }));
    chooser.SHOW();
    EXPECT_FALSE(chooser.DWG().isEmpty());
  }
  // opened for an object whose block is pz-schule
  WDLGDWGCHOICE chooser(nullptr, {winpath::toWindows(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR))}, QStringLiteral("pz-schule"));
  testsupport::ModalAnswerer answerer(testsupport::answerThis(&chooser, [&] {
    EXPECT_TRUE(testsupport::waitForExposed(&chooser, QStringLiteral("the block chooser")));
    EXPECT_TRUE(chooser.grab().save(out + "/blockwahl-aktueller-block.png"));
    // The picture is taken before Escape ends the dialog; the block it was opened for is then
    // dropped, hence the empty result.
    QTest::keyClick(chooser.focusWidget() ? chooser.focusWidget() : &chooser, Qt::Key_Escape);
  }));
  chooser.SHOW();
  EXPECT_EQ(chooser.DWG(), "");
}
