// The page "Randsignaturen": which half applies to which object, the corner
// pictures and the two fields each writes, the corner rule, the rotation of
// the corner element, the copy buttons and the block buttons, and what the
// pictures of the corner buttons and the copy buttons show.
#include <QCheckBox>
#include <QPainter>
#include <QRadioButton>

#include "objects/display/displaypages.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/winpath/winpath.h"
#include "resources/resourceimages.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJVERWRS_VO.h"

namespace {

constexpr int kEdgeBlocks = 6;
constexpr const char* kClosed = "1101000000";   // RS_RS, closed in both versions
constexpr const char* kCorners = "1103000000";  // RS_RS, with corner elements
constexpr const char* kKnotLine = "0609000000"; // MARKI6, with a corner element

class EdgeBlocksTest : public DisplayPageTest {
protected:
  // Null until a window with this page is open. ui() below uses the result without a check, so
  // openOn() has to come first in each test.
  WDTAOBJVERWRS* page() const { return qobject_cast<WDTAOBJVERWRS*>(window->page(kEdgeBlocks)); }
  Ui::WDTAOBJVERWRS_VO* ui() const { return page()->ui(); }
  // The states of a half's minimum distance and its six corner controls:
  // "min corner", each 1 for enabled, 0 for disabled.
  QString states(bool sw) const {
    const auto* u = ui();
    // The controls are listed by hand because their names do not follow one pattern: the caption
    // is FTABSTZWISW in one half and TXTABSTZWI in the other. Both lists keep the same order, so
    // that one expected string fits either half.
    const QList<QWidget*> minimum = sw ? QList<QWidget*>{u->FTABSTZWISW, u->RS_MIN} : QList<QWidget*>{u->TXTABSTZWI, u->RS_MIN_F};
    const QList<QWidget*> corner =
        sw ? QList<QWidget*>{u->FTDARSTELLUNGECKELEMENTSW, u->FTECKBLOCKSW, u->RS_EBLK_SW, u->PBNEHMEEBLKSW, u->PBSUCHEEBLKSW, u->CHKDREHSW}
           : QList<QWidget*>{u->FTDARSTELLUNGECKELEMENTF, u->FTECKBLOCKF, u->RS_EBLK_F, u->PBNEHMEEBLKF, u->PBSUCHEEBLKF, u->CHKDREHF};
    auto all = [](const QList<QWidget*>& ws) {
      QString s;
      for (QWidget* w : ws) s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
      return s;
    };
    // Two digits, a blank and six digits: "11 000000" means the minimum distance is usable and the
    // corner controls are not. isEnabled() is also false for a control inside a disabled parent,
    // so a half that is switched off reads as "00 000000".
    return all(minimum) + QLatin1Char(' ') + all(corner);
  }
};

} // namespace

TEST_F(EdgeBlocksTest, TheHalvesFollowTheObjectAndItsDisplayCodes) {
  // A half is open for an area if its own code calls for edge blocks: "US_KO" opens black/white
  // only, "FL_BS" colour only, "HA_FL" neither. A line gets the black/white half at most, even
  // where "RS_RS" names both versions.
  const struct {
    const char* what;
    const char* code;
    const char* mode;
    bool sw, f;
  } objects[] = {
      {"area RS_RS", kClosed, nullptr, true, true},
      {"area US_KO", "1004000000", "US_KO", true, false},
      {"area FL_BS", "1004000000", "FL_BS", false, true},
      {"area HA_FL", "0104000000", nullptr, false, false},
      {"line MARKI6", kKnotLine, nullptr, true, false},
      {"line MARKI", "0307000000", nullptr, false, false},
      // the window sets its edge-block flag from an area's code whatever the kind
      {"line with an area's code", "0307000000", "RS_RS", true, false},
      {"point", "0907000000", nullptr, false, false},
      {"group", "0100000000", nullptr, false, false},
  };
  openOn("ART", kClosed);
  for (const auto& o : objects) {
    select(o.code, o.mode);
    window->CHKPBSAVE();
    EXPECT_EQ(page()->blackWhiteActive(), o.sw) << o.what;
    EXPECT_EQ(page()->colourActive(), o.f) << o.what;
    // Three controls stand for each half: an edge block edit, a distance edit and one of the
    // corner pictures. The casts give the list a single element type, which a braced list in a
    // range-based for needs.
    for (QWidget* w : {static_cast<QWidget*>(ui()->RS_BLK), static_cast<QWidget*>(ui()->RS_VSZ),
                       static_cast<QWidget*>(ui()->RDBKONTURGESCHLOSSENSW)})
      EXPECT_EQ(w->isEnabled(), o.sw) << o.what << " " << qPrintable(w->objectName());
    for (QWidget* w : {static_cast<QWidget*>(ui()->RS_BLK_F), static_cast<QWidget*>(ui()->RS_EINH_F),
                       static_cast<QWidget*>(ui()->RDBOHNEECKELEMENTF)})
      EXPECT_EQ(w->isEnabled(), o.f) << o.what << " " << qPrintable(w->objectName());
    // The tab image tells whether the page is of use at all, so one open half is enough for image
    // 2.
    EXPECT_EQ(tabImage(kEdgeBlocks), o.sw || o.f ? 2 : 1) << o.what;
    window->table()->REFRESH();
  }
  EXPECT_FALSE(ui()->CHKDUMMY->isVisibleTo(page()));
  EXPECT_EQ(ui()->RS_VSZ->toolTip(), "positive Werte = Versatz nach innen, negative Werte = Versatz nach außen");
  EXPECT_EQ(ui()->RS_VSZ_F->toolTip(), ui()->RS_VSZ->toolTip());
}

TEST_F(EdgeBlocksTest, ACornerPictureWritesBothFieldsAndSwitchesItsControls) {
  // picture, radio value, RS_ABST0 and RSNB1ECKE written, min and corner states
  const struct {
    const char* sw;
    const char* f;
    const char* closed;
    // The number of corner elements the picture stores. Only the two fields together tell the
    // three pictures apart: "F" is stored both with a corner element (1) and without one (0).
    int element;
    // The minimum distance is usable only with a closed contour and the corner controls only with
    // a corner element. Without either, all eight controls are off.
    const char* states;
  } pictures[] = {
      {"RDBKONTUROFFENSW", "RDBKONTUROFFENF", "F", 1, "00 111111"},
      {"RDBKONTURGESCHLOSSENSW", "RDBKONTURGESCHLOSSENF", "T", 0, "11 000000"},
      {"RDBOHNEECKELEMENTSW", "RDBOHNEECKELEMENTF", "F", 0, "00 000000"},
  };
  openOn("RS", kClosed);
  // The record starts closed in both versions and the list begins with the open contour, so each
  // of the three clicks in a half really changes the choice.
  for (const bool sw : {true, false}) {
    for (const auto& p : pictures) {
      auto* button = control<QRadioButton>(kEdgeBlocks, sw ? p.sw : p.f);
      // Taken before the click, since the second half is tested after the first one has already
      // been changed and its state is no longer that of the loaded record.
      const QString otherBefore = states(!sw);
      button->click();
      EXPECT_TRUE(button->isChecked()) << button->objectName().toStdString();
      EXPECT_EQ(field(sw ? "RS_ABST0" : "RS_ABST0_F"), p.closed) << button->objectName().toStdString();
      EXPECT_EQ(window->table()->FIELDGET(sw ? "RSNB1ECKE" : "RSNB1ECKEF").toInt(), p.element);
      EXPECT_EQ(states(sw), p.states) << button->objectName().toStdString();
      EXPECT_EQ(states(!sw), otherBefore) << "the other half stays, " << button->objectName().toStdString();
    }
  }
  // the corner pictures show the program's bitmaps, the copy buttons an arrow
  EXPECT_FALSE(ui()->RDBKONTURGESCHLOSSENSW->icon().isNull());
  EXPECT_FALSE(ui()->RDBOHNEECKELEMENTF->icon().isNull());
  EXPECT_FALSE(ui()->PBNEHMEEBLKSW->icon().isNull());
  EXPECT_EQ(ui()->PBNEHMEEBLKF->toolTip(), "Block von Randsignatur übernehmen");
  window->table()->REFRESH();
}

TEST_F(EdgeBlocksTest, TheStoredCornerSettingsChooseThePicture) {
  // RS_ABST0, RSNB1ECKE, the group's value afterwards (starting from "3",
  // "ohne Eckelement"), the minimum distance usable
  const struct {
    const char* closed;
    int element;
    const char* value;
    bool minimum;
  } stored[] = {{"T", 1, "1", true}, {"F", 1, "2", false}, {"F", 0, "3", false},
                {" ", 1, "3", false}, {"X", 0, "3", false}, {"F", 5, "3", false}};
  openOn("RS", kClosed);
  for (const auto& s : stored) {
    // Puts the group back to "3" before each row, because a pair that fits no picture keeps the
    // earlier value and would otherwise show that of the row before. The click writes both fields
    // itself, so it must come before the two FIELDPUT calls.
    ui()->RDBOHNEECKELEMENTSW->click();
    window->table()->FIELDPUT("RS_ABST0", QLatin1String(s.closed));
    window->table()->FIELDPUT("RSNB1ECKE", s.element);
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(ui()->RDBSW->value(), s.value) << s.closed << s.element;
    EXPECT_EQ(ui()->RS_MIN->isEnabled(), s.minimum) << s.closed << s.element;
    // The corner block follows the picture shown, not the stored number: with "T" and 1 the
    // element count is set, yet the edit stays locked.
    EXPECT_EQ(ui()->RS_EBLK_SW->isEnabled(), QString(s.value) == "2") << s.closed << s.element;
  }
  window->table()->REFRESH();
  // the demo's line with a corner element
  select(kKnotLine);
  EXPECT_EQ(ui()->RDBSW->value(), "2");
  EXPECT_TRUE(ui()->CHKDREHSW->isEnabled());
  EXPECT_FALSE(ui()->CHKDREHF->isEnabled());
}

TEST_F(EdgeBlocksTest, TheRotationStoresTOrABlank) {
  openOn("RS", kCorners);
  EXPECT_TRUE(ui()->CHKDREHSW->isChecked());
  EXPECT_FALSE(ui()->CHKDREHF->isChecked());
  ui()->CHKDREHSW->click();
  // Compared without trimming, as the stored value is itself a blank: unticking writes one blank,
  // neither "F" nor an empty string.
  EXPECT_EQ(window->table()->FIELDGET("RSECKDREH").toString(), " ");
  ui()->CHKDREHF->click();
  EXPECT_EQ(field("RSECKDREHF"), "T");
  // Only the capital "T" ticks the box. "T" comes last, so that the box has to change from
  // unticked to ticked through loading alone.
  for (const char* value : {"F", "", "t", "T"}) {
    window->table()->FIELDPUT("RSECKDREH", QLatin1String(value));
    window->NOTIFYCURRENTPAGE();
    EXPECT_EQ(ui()->CHKDREHSW->isChecked(), QString(value) == "T") << value;
  }
  window->table()->REFRESH();
}

TEST_F(EdgeBlocksTest, TheCopyButtonsAndTheEditsWriteTheirVersionOnly) {
  openOn("RS", kCorners);
  EXPECT_EQ(ui()->RS_EBLK_SW->text(), "pz-knoetchen");
  type(ui()->RS_BLK, "PZ-RAND");
  // The copy takes what was typed into RS_BLK a moment ago and has to reach both the field and the
  // edit of the corner block. The colour half keeps "pz-knoetchen", which shows that the button
  // stays within its version.
  page()->PBNEHMEEBLKSW();
  EXPECT_EQ(field("RS_EBLK_SW"), "PZ-RAND");
  EXPECT_EQ(ui()->RS_EBLK_SW->text(), "PZ-RAND");
  EXPECT_EQ(field("RS_EBLK_F"), "pz-knoetchen");
  type(ui()->RS_BLK_F, "");
  page()->PBNEHMEEBLKF();
  EXPECT_EQ(field("RS_EBLK_F"), "") << "an empty edge block empties the corner block";
  EXPECT_EQ(field("RS_BLK_F"), "");
  EXPECT_EQ(field("RS_EBLK_SW"), "PZ-RAND");
  // the edits as typed
  const std::pair<const char*, const char*> edits[] = {
      {"RS_EINH", "2.5"}, {"RS_MIN_F", "0,75"}, {"RS_VSZ", "-1"}, {"RS_VSZ_F", "+0.5"}, {"RS_EBLK_F", "ECKE"}};
  for (const auto& [name, text] : edits) {
    auto* edit = control<QLineEdit>(kEdgeBlocks, name);
    type(edit, QLatin1String(text));
    EXPECT_EQ(field(name), text) << name;
  }
  window->table()->REFRESH();
  select(kClosed);
  screenshot(kEdgeBlocks, "page-randsignaturen-geschlossen.png");
  select(kCorners);
  screenshot(kEdgeBlocks, "page-randsignaturen.png");
  select(kKnotLine);
  screenshot(kEdgeBlocks, "page-randsignaturen-linie.png");
}

// The block buttons over a support folder, on a page whose owner stands in
// for object management.
TEST(EdgeBlocksPage, TheBlockButtonsWriteTheChosenBlock) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("support"));
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkBlue);
  // The only drawing in the folder, so the first thumbnail in the dialog is this one for all four
  // buttons.
  testsupport::writeFile(folder + "/Zahn.dwg", cadwidgets::drawingFile("AC1015", {}, picture));
  MemoryDataSource table({{"RS_BLK", DataSource::FieldType::Character},
                          {"RS_BLK_F", DataSource::FieldType::Character},
                          {"RS_EBLK_SW", DataSource::FieldType::Character},
                          {"RS_EBLK_F", DataSource::FieldType::Character},
                          {"RS_ABST0", DataSource::FieldType::Character},
                          {"RSNB1ECKE", DataSource::FieldType::Numeric}});
  // All four block fields start with "ALT", so a button that writes the wrong field shows up when
  // that field's turn comes. "F" with 1 selects the picture with a corner element, the one setting
  // in which the corner block buttons are usable.
  table.addRecord({"ALT", "ALT", "ALT", "ALT", "F", 1.0});
  table.GOTOP();
  MyDataWindow owner(nullptr, &table);
  owner.setProperty("SUPPORTPATH", QStringList{winpath::toWindows(folder)});
  owner.setProperty("NTOPO", 1);
  // The owner brings the flags that the window would derive from the display code. Both are
  // needed, because the loop below uses the block buttons of both halves.
  owner.setProperty("LSWRS", true);
  owner.setProperty("LFARBRS", true);
  WDTAOBJVERWRS page(&owner);
  page.NOTIFY(3);
  EXPECT_EQ(page.ui()->RDBSW->value(), "2");
  // Each button is named with the field it has to write. The same name finds the edit on the form
  // further down, so field and edit must go on sharing it.
  const std::pair<const char*, void (WDTAOBJVERWRS::*)()> buttons[] = {{"RS_BLK", &WDTAOBJVERWRS::PBSUCHEDWGSW},
                                                                      {"RS_BLK_F", &WDTAOBJVERWRS::PBSUCHEDWGF},
                                                                      {"RS_EBLK_SW", &WDTAOBJVERWRS::PBSUCHEEBLKSW},
                                                                      {"RS_EBLK_F", &WDTAOBJVERWRS::PBSUCHEEBLKF}};
  for (const auto& [name, button] : buttons) {
    {
      // The cancelled dialog comes first, while the field still holds "ALT"; after a real choice
      // the check for an unchanged value would need another text.
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->PBABBRUCH(); }));
      (page.*button)();
    }
    EXPECT_EQ(table.FIELDGET(name).toString().trimmed(), "ALT") << name;
    {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(1); }));
      (page.*button)();
    }
    EXPECT_EQ(table.FIELDGET(name).toString().trimmed(), "ZAHN") << name;
    EXPECT_EQ(page.form()->findChild<QLineEdit*>(name)->text(), "ZAHN") << name;
  }
}

namespace {

// What a pixel of a picture shows.
enum class Shade { None, Cyan, Red, White, Grey, Black };

// Sorts a pixel into rough classes so that smoothed edges and slight colour differences do not
// matter. None means both transparent and "no class fits": a grey of 128 is Grey, but 200 is too
// light for Grey (at most 190) and too dark for White (above 235), so it gives None. The alpha
// test comes first because the colour of a mostly transparent pixel says nothing.
Shade shadeOf(QRgb p) {
  const int r = qRed(p), g = qGreen(p), b = qBlue(p);
  if (qAlpha(p) < 128) return Shade::None;
  if (r < 100 && g > 180 && b > 180) return Shade::Cyan;
  if (r > 180 && g < 100 && b < 100) return Shade::Red;
  if (r > 235 && g > 235 && b > 235) return Shade::White;
  if (r < 70 && g < 70 && b < 70) return Shade::Black;
  if (std::abs(r - g) < 20 && std::abs(g - b) < 20 && r >= 90 && r <= 190) return Shade::Grey;
  return Shade::None;
}

struct PictureCase {
  const char* bitmap;
  // Width and height in one: the pictures are square.
  int side;
  // points of the picture and what each shows
  QList<std::pair<QPoint, Shade>> points;
  // what the picture shows nowhere
  QList<Shade> never;
};

} // namespace

// Each corner picture shows what its button stands for: "geschlossen" a
// cyan area corner with a grey line following it around the corner inside,
// "mit Eckelement" a red corner with three white dots inside (one in the
// corner), "ohne Eckelement" a white corner with T-shaped marks along both
// edges and the corner left free; the copy buttons a black down arrow.
TEST(EdgeBlocksPage, EachPictureShowsWhatItStandsFor) {
  // The points are pixel positions in the picture's own size, counted from the top left, so they
  // have to be set anew if a picture is redrawn or changes its size.
  const PictureCase cases[] = {
      {"BMPOVSYMGESCHL",
       48,
       {{{2, 2}, Shade::None}, {{30, 30}, Shade::Cyan}, {{9, 30}, Shade::Cyan}, {{30, 9}, Shade::Cyan},
        {{14, 14}, Shade::Grey}, {{14, 40}, Shade::Grey}, {{40, 14}, Shade::Grey}},
       {Shade::Red, Shade::White}},
      {"BMPOVSYMOFFECK",
       64,
       {{{2, 2}, Shade::None}, {{17, 17}, Shade::White}, {{44, 17}, Shade::White}, {{17, 44}, Shade::White},
        {{30, 30}, Shade::Red}, {{56, 56}, Shade::Red}, {{30, 17}, Shade::Red}},
       {Shade::Cyan, Shade::Grey}},
      {"BMPOVSYMOFFOHNEECK",
       64,
       {{{2, 2}, Shade::None}, {{36, 12}, Shade::Black}, {{32, 18}, Shade::Black}, {{12, 36}, Shade::Black},
        {{18, 32}, Shade::Black}, {{54, 12}, Shade::Black}, {{12, 54}, Shade::Black}, {{14, 14}, Shade::White},
        {{22, 12}, Shade::White}, {{12, 22}, Shade::White}, {{45, 45}, Shade::White}},
       {Shade::Red, Shade::Cyan}},
      {"BMPARROWDOWN", 16, {{{8, 8}, Shade::Black}, {{8, 11}, Shade::Black}, {{7, 3}, Shade::Black}, {{1, 1}, Shade::None}}, {Shade::Red, Shade::Cyan}},
  };
  // One cell of 132 pixels for each of the four cases: a picture of 128 with a margin of 2 on each
  // side. The first starts at x = 2, the last at 3 * 132 + 2 = 398 and ends at 526 of 528. The 4
  // is not derived from the table, so a fifth case would be painted outside the strip.
  QImage strip(4 * 132, 132, QImage::Format_RGB32);
  // A new QImage has undefined contents, so the strip is filled first. The grey also shows through
  // the transparent parts of the pictures.
  strip.fill(QColor(0xd0, 0xd0, 0xd0));
  QPainter painter(&strip);
  int at = 0;
  for (const PictureCase& c : cases) {
    const QPixmap bitmap = ResourceBitmap(QLatin1String(c.bitmap));
    // Ends the test on a wrong size, since the points and the loops below would otherwise read
    // pixels outside the image.
    ASSERT_EQ(bitmap.size(), QSize(c.side, c.side)) << c.bitmap;
    const QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (const auto& [point, shade] : c.points)
      EXPECT_EQ(int(shadeOf(image.pixel(point))), int(shade)) << c.bitmap << " at " << point.x() << "," << point.y();
    for (int y = 0; y < c.side; ++y)
      for (int x = 0; x < c.side; ++x)
        for (Shade absent : c.never)
          if (shadeOf(image.pixel(x, y)) == absent) {
            // The break leaves only the loop over the shades. Setting x and y to the side length
            // ends the two outer loops as well, so a picture in the wrong colour gives one message
            // and not one for each pixel.
            ADD_FAILURE() << c.bitmap << " shows shade " << int(absent) << " at " << x << "," << y;
            y = x = c.side; // one report a picture
            break;
          }
    painter.drawPixmap(at * 132 + 2, 2, bitmap.scaled(128, 128));
    ++at;
  }
  // Finishes the drawing and releases the strip before it is saved.
  painter.end();
  // The strip is for looking at and is saved only on request: a variable that is unset or empty
  // gives an empty string, and nothing is written.
  if (const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(strip.save(dir + QStringLiteral("/corner-pictures.png")));
  }
}
