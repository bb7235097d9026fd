// The page "linear" with its four sub-windows: the six line display kinds,
// what each writes and shows, the window's line kind number and edge-block
// flag, the enable rules by object kind, and the parameters of the kinds in
// the sub-windows.
#include <QPainter>
#include <QRadioButton>
#include <QShowEvent>

#include "objects/display/displaypages.h"
#include "objects/display/myfixedbitmap.h"
#include "objects/display/wdtasubaeblock.h"
#include "objects/display/wdtasubpoly.h"
#include "objects/display/wdtasubstellplatz.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/winpath/winpath.h"
#include "resources/resourceimages.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJVERWDARSTELLUNGLIN_VO.h"
#include "ui_WDTASUBAEBLOCK_VO.h"
#include "ui_WDTASUBDOPPOLY_VO.h"
#include "ui_WDTASUBDREIPOLY_VO.h"
#include "ui_WDTASUBSTELLPLATZ_VO.h"

namespace {

constexpr int kLine = 3, kEdgeBlocks = 6;

// The demo's lines of each kind.
constexpr const char* kPolyline = "0307000000";     // MARKI
constexpr const char* kDouble = "0803000000";       // MARKI2, right
constexpr const char* kTriple = "0804000000";       // MARKI9, double polyline left
constexpr const char* kEndBlocks = "0608000000";    // MARKI3
constexpr const char* kEdgeSignature = "0609000000"; // MARKI6
constexpr const char* kParking = "0610000000";      // MARK10

// The sub-windows shown: S parking spaces, A start and end block, D double
// and T triple polyline.
struct LineKind {
  const char* button;
  const char* code;
  int number;
  bool edgeBlocks;
  const char* subWindows;
  const char* picture;
};

const LineKind kKinds[] = {
    {"RDBSWLINIE", "MARKI", 1, false, "", "OVDARSTLINIE.BMP"},
    {"RDBSWDOPPELPOLY", "MARKI2", 2, false, "D", "OVDARSTDOPPPOLY.BMP"},
    {"RDBSWDREIPOLY", "MARKI9", 5, false, "DT", "OVDARSTDreiPOLYLI.BMP"},
    {"RDBSWPOLYBLOCK", "MARKI3", 3, false, "A", "OVDARSTPOLYBLOCK.BMP"},
    {"RDBSWPOLYRS", "MARKI6", 4, true, "", "OVDARSTLINIEBLOCK.BMP"},
    {"RDBSWPOLYSTP", "MARK10", 6, false, "S", "OVDARSTLINIEStp.BMP"},
};

class LinePageTest : public DisplayPageTest {
protected:
  WDTAOBJVERWDARSTELLUNGLIN* page() const { return qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(window->page(kLine)); }
  WDTAOBJVERWRS* edgeBlocks() const { return qobject_cast<WDTAOBJVERWRS*>(window->page(kEdgeBlocks)); }
  QRadioButton* kind(const char* name) const { return control<QRadioButton>(kLine, name); }
  // The sub-windows on display, as letters.
  QString shown() const {
    QString s;
    const std::pair<char, QWidget*> subs[] = {{'S', page()->parkingSpaces()},
                                              {'A', page()->endBlocks()},
                                              {'D', page()->doublePolyline()},
                                              {'T', page()->triplePolyline()}};
    for (const auto& [letter, sub] : subs)
      if (sub->isVisibleTo(page()) && sub->isEnabled()) s += QLatin1Char(letter);
    return s;
  }
};

} // namespace

TEST_F(LinePageTest, EveryKindWritesItsCodeAndShowsItsPictureAndSubWindows) {
  openOn("DARSTELL_LIN", kDouble);
  EXPECT_EQ(window->tabControl()->tabText(kLine - 1), "linear");
  // the window counts MARK10 as no kind of its own; the page corrects it
  window->setLINIENTYP(0);
  for (const bool again : {false, true}) {
    for (const LineKind& k : kKinds) {
      window->setLSWRS(!k.edgeBlocks);
      kind(k.button)->click();
      EXPECT_EQ(field("MODE"), k.code) << k.button;
      EXPECT_EQ(window->LINIENTYP(), k.number) << k.button;
      EXPECT_EQ(window->LSWRS(), k.edgeBlocks) << k.button;
      EXPECT_EQ(edgeBlocks()->blackWhiteActive(), k.edgeBlocks) << "the edge blocks page follows at once, " << k.button;
      EXPECT_EQ(shown(), k.subWindows) << k.button;
      // the double polyline of this line lies on the right
      EXPECT_EQ(page()->CBMP(), k.picture) << k.button;
      EXPECT_TRUE(page()->pictureBox()->showsPicture()) << k.button;
      EXPECT_TRUE(kind(k.button)->isChecked()) << (again ? "clicked again" : "") << k.button;
    }
  }
  // the triple polyline below the double one, both on the right half
  EXPECT_EQ(page()->triplePolyline()->y(), page()->ui()->PLATZHALTERDREIPOLY->y());
  EXPECT_GT(page()->triplePolyline()->y(), page()->doublePolyline()->y());
  EXPECT_GT(page()->doublePolyline()->x(), page()->ui()->RBGSW->geometry().right());
  window->table()->REFRESH();
}

TEST_F(LinePageTest, ARecordShowsItsStoredKind) {
  // object, stored code (null: as the demo has it), button pressed, kind
  // number, edge blocks, sub-windows, picture
  const struct {
    const char* code;
    const char* mode;
    const char* button;
    int number;
    bool edgeBlocks;
    const char* subWindows;
    const char* picture;
  } records[] = {
      {kPolyline, nullptr, "RDBSWLINIE", 1, false, "", "OVDARSTLINIE.BMP"},
      {kDouble, nullptr, "RDBSWDOPPELPOLY", 2, false, "D", "OVDARSTDOPPPOLY.BMP"},
      {kTriple, "MARKI2", "RDBSWDOPPELPOLY", 2, false, "D", "OVDARSTDOPPPOLYLI.BMP"}, // the left side
      {kTriple, nullptr, "RDBSWDREIPOLY", 5, false, "DT", "OVDARSTDreiPOLYLI.BMP"},
      {kEndBlocks, nullptr, "RDBSWPOLYBLOCK", 3, false, "A", "OVDARSTPOLYBLOCK.BMP"},
      {kEdgeSignature, nullptr, "RDBSWPOLYRS", 4, true, "", "OVDARSTLINIEBLOCK.BMP"},
      {kParking, nullptr, "RDBSWPOLYSTP", 6, false, "S", "OVDARSTLINIEStp.BMP"},
      // stored codes that are none of the six
      // an empty code leaves the number the window gave it
      {kPolyline, "", nullptr, 1, false, "", "OVDARSTLINIE.BMP"},
      {kPolyline, "STRICH", nullptr, 0, false, "", "OVDARSTLINIE.BMP"},
      {kPolyline, "MARK", nullptr, 1, false, "", ""},
      {kPolyline, "MARKI7", nullptr, 0, false, "", ""},
      // lower case: the button of the code, the picture of "Polylinie", no
      // number
      {kPolyline, "marki3", "RDBSWPOLYBLOCK", 0, false, "A", "OVDARSTLINIE.BMP"},
  };
  openOn("DARSTELL_LIN", kPolyline);
  for (const auto& r : records) {
    select(r.code, r.mode);
    window->table()->NOTIFY(3);
    const QString what = QStringLiteral("%1 %2").arg(QLatin1String(r.code), QLatin1String(r.mode ? r.mode : "stored"));
    EXPECT_EQ(page()->ui()->RBGSW->value().isEmpty(), r.button == nullptr) << qPrintable(what);
    if (r.button) {
      EXPECT_TRUE(kind(r.button)->isChecked()) << qPrintable(what);
    }
    EXPECT_EQ(window->LINIENTYP(), r.number) << qPrintable(what);
    EXPECT_EQ(window->LSWRS(), r.edgeBlocks) << qPrintable(what);
    EXPECT_EQ(shown(), r.subWindows) << qPrintable(what);
    EXPECT_EQ(page()->CBMP(), r.picture) << qPrintable(what);
    window->table()->REFRESH();
  }
  // nothing was written by loading
  EXPECT_FALSE(window->table()->isChanged());
  const std::pair<const char*, const char*> shots[] = {{kDouble, "page-linear-marki2.png"},
                                                       {kTriple, "page-linear-marki9.png"},
                                                       {kEndBlocks, "page-linear-marki3.png"},
                                                       {kParking, "page-linear-mark10.png"}};
  for (const auto& [code, name] : shots) {
    select(code);
    screenshot(kLine, name);
  }
}

TEST_F(LinePageTest, TheKindNumberFollowsTheStoredCodeWhileAnotherPageIsShown) {
  openOn("ART", kParking);
  EXPECT_EQ(window->LINIENTYP(), 6) << "the window's own list has no MARK10; the page's has";
  select(kEdgeSignature);
  EXPECT_EQ(window->LINIENTYP(), 4);
  EXPECT_TRUE(window->LSWRS());
  EXPECT_EQ(WDTAOBJVERWDARSTELLUNGLIN::lineKindNumber("MARKI9"), 5);
  EXPECT_EQ(WDTAOBJVERWDARSTELLUNGLIN::lineKindNumber("MARK"), 1) << "the first code it begins";
  EXPECT_EQ(WDTAOBJVERWDARSTELLUNGLIN::lineKindNumber("MARK1"), 6);
  EXPECT_EQ(WDTAOBJVERWDARSTELLUNGLIN::lineKindNumber("MARK10 "), 0);
}

TEST_F(LinePageTest, OnlyALineCanChooseAKind) {
  const struct {
    const char* what;
    const char* code;
    bool usable;
  } objects[] = {{"area", "0104000000", false}, {"point", "0907000000", false}, {"group", "0100000000", false},
                 {"line", kTriple, true},       {"line again after a group", kParking, true}};
  openOn("ART", "0104000000");
  for (const auto& o : objects) {
    select(o.code);
    window->CHKPBSAVE();
    for (const LineKind& k : kKinds) EXPECT_EQ(kind(k.button)->isEnabled(), o.usable) << o.what << " " << k.button;
    EXPECT_EQ(page()->pictureBox()->isEnabled(), o.usable) << o.what;
    EXPECT_EQ(tabImage(kLine), o.usable ? 2 : 1) << o.what;
    if (!o.usable) {
      EXPECT_EQ(shown(), "") << o.what;
    }
  }
  // the line's sub-windows come back with it, usable
  window->tabControl()->setCurrentIndex(kLine - 1);
  EXPECT_EQ(shown(), "S");
  EXPECT_TRUE(page()->parkingSpaces()->ui()->ST_BLK->isEnabled());
}

TEST_F(LinePageTest, ThePolylineSubWindowsWriteOffsetWidthAndSide) {
  openOn("DARSTELL_LIN", kTriple);
  auto* dop = page()->doublePolyline()->ui();
  auto* drei = page()->triplePolyline()->ui();
  EXPECT_EQ(dop->RSFP1ABR->text(), "3");
  EXPECT_TRUE(dop->RDBVERSLINKS->isChecked());
  EXPECT_TRUE(drei->RDBVERSRECHTS3->isChecked());
  type(dop->RSFP1ABR, "4.5");
  type(dop->RSFP1BREIT, "0.35");
  type(drei->RSFP3ABR, "12,25");
  type(drei->RSFP3BREIT, "1");
  EXPECT_DOUBLE_EQ(window->table()->FIELDGET("RSFP1ABR").toDouble(), 4.5);
  EXPECT_DOUBLE_EQ(window->table()->FIELDGET("RSFP1BREIT").toDouble(), 0.35);
  EXPECT_DOUBLE_EQ(window->table()->FIELDGET("RSFP3ABR").toDouble(), 12.25);
  EXPECT_DOUBLE_EQ(window->table()->FIELDGET("RSFP3BREIT").toDouble(), 1);
  // the offsets take "999.99" (what does not fit is refused with the box,
  // boundedits_test)
  EXPECT_EQ(dop->RSFP1ABR->picture(), "999.99");
  EXPECT_EQ(drei->RSFP3ABR->picture(), "999.99");

  // the sides: -1 and 1 as numbers; the double polyline's shows in the
  // picture of "MARKI2" at once, the triple one's nowhere
  drei->RDBVERSLINKS3->click();
  EXPECT_EQ(window->table()->FIELDGET("RSFP3VSZ").toInt(), -1);
  EXPECT_EQ(page()->CBMP(), "OVDARSTDreiPOLYLI.BMP");
  kind("RDBSWDOPPELPOLY")->click();
  EXPECT_EQ(page()->CBMP(), "OVDARSTDOPPPOLYLI.BMP");
  dop->RDBVERSRECHTS->click();
  EXPECT_EQ(window->table()->FIELDGET("RSFP1VSZ").toInt(), 1);
  EXPECT_EQ(page()->CBMP(), "OVDARSTDOPPPOLY.BMP");
  dop->RDBVERSLINKS->click();
  EXPECT_EQ(window->table()->FIELDGET("RSFP1VSZ").toInt(), -1);
  EXPECT_EQ(page()->CBMP(), "OVDARSTDOPPPOLYLI.BMP");

  // a side of 0 (a table not upgraded) presses neither button
  window->table()->FIELDPUT("RSFP1VSZ", 0);
  window->table()->NOTIFY(3);
  EXPECT_EQ(dop->RSFP1VSZ->value(), "");
  EXPECT_EQ(page()->CBMP(), "OVDARSTDOPPPOLYLI.BMP");
  window->table()->REFRESH();
}

TEST_F(LinePageTest, TheStartBlockIsALinesSymbolOnly) {
  openOn("DARSTELL_LIN", kEndBlocks);
  auto* ae = page()->endBlocks()->ui();
  EXPECT_EQ(ae->SLESWABLOCK->text(), "pz-kreis-voll");
  EXPECT_EQ(ae->SYMB2->text(), "pz-pfeil");
  EXPECT_EQ(ae->PBNEHMEABLOCK->text(), "") << "an arrow, no text";
  EXPECT_FALSE(ae->PBNEHMEABLOCK->icon().isNull());

  type(ae->SLESWABLOCK, "Anfang");
  EXPECT_EQ(field("SYMB"), "Anfang");
  page()->endBlocks()->PBNEHMEABLOCK();
  EXPECT_EQ(field("SYMB2"), "Anfang");
  EXPECT_EQ(ae->SYMB2->text(), "Anfang");
  type(ae->SYMB2, "ENDE");
  EXPECT_EQ(field("SYMB2"), "ENDE");
  type(ae->SLESWABLOCK, "");
  page()->endBlocks()->PBNEHMEABLOCK();
  EXPECT_EQ(field("SYMB2"), "") << "an empty start block empties the end block";
  window->table()->REFRESH();

  // an area with a symbol block: the edit stays empty, the symbol stays
  select("1308000000");
  EXPECT_EQ(ae->SLESWABLOCK->text(), "");
  EXPECT_EQ(field("SYMB"), "pz-n");
  EXPECT_FALSE(window->table()->isChanged());
  // a new object shows no start block of the one before
  select(kEndBlocks);
  EXPECT_EQ(ae->SLESWABLOCK->text(), "pz-kreis-voll");
  window->table()->SUSPENDNOTIFICATION();
  window->table()->APPEND();
  window->table()->RESETNOTIFICATION();
  window->table()->NOTIFY(DataSource::NOTIFYAPPEND);
  EXPECT_EQ(ae->SLESWABLOCK->text(), "");
  window->table()->REFRESH();
}

TEST_F(LinePageTest, TheParkingSpacesVariantDecidesTheWidths) {
  openOn("DARSTELL_LIN", kParking);
  auto* st = page()->parkingSpaces()->ui();
  EXPECT_EQ(st->ST_BLK->text(), "pz-stellplatz");
  EXPECT_EQ(st->ST_BAUMBLK->text(), "pz-baum");
  EXPECT_EQ(st->ST_MAXBR->text(), "2.6");
  EXPECT_TRUE(st->RDBOPTIMAL->isChecked());
  auto widths = [&] {
    return QString("%1%2%3").arg(st->ST_MINBR->isEnabled()).arg(st->ST_MAXBR->isEnabled()).arg(st->ST_IDLBR->isEnabled());
  };
  EXPECT_EQ(widths(), "110");
  st->RDBIDEAL->click();
  EXPECT_EQ(field("ST_ANPASS"), "0");
  EXPECT_EQ(widths(), "001");
  type(st->ST_IDLBR, "2.75");
  EXPECT_DOUBLE_EQ(window->table()->FIELDGET("ST_IDLBR").toDouble(), 2.75);
  st->RDBOPTIMAL->click();
  EXPECT_EQ(field("ST_ANPASS"), "1");
  EXPECT_EQ(widths(), "110");
  // a stored "0" comes with the record; an empty variant keeps the widths
  window->table()->FIELDPUT("ST_ANPASS", "0");
  window->table()->NOTIFY(3);
  EXPECT_EQ(widths(), "001");
  window->table()->FIELDPUT("ST_ANPASS", " ");
  window->table()->NOTIFY(3);
  EXPECT_EQ(st->ST_ANPASS->value(), "");
  EXPECT_EQ(widths(), "001");
  window->table()->REFRESH();
}

// ---------------------------------------------------------------- blocks

namespace {

QByteArray drawing(Qt::GlobalColor colour) {
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(colour);
  return cadwidgets::drawingFile("AC1015", {}, picture);
}

// The line page on a table of one line, its owner standing in for object
// management with a support folder of two blocks.
class LinePageBlocks : public ::testing::Test {
protected:
  void SetUp() override {
    folder = testsupport::makeTempDir(QStringLiteral("support"));
    testsupport::writeFile(folder + "/Parkbucht.dwg", drawing(Qt::darkGreen));
    testsupport::writeFile(folder + "/Baum.dwg", drawing(Qt::darkRed));
    table.addRecord({"MARK10", 2.0, "PARKBUCHT", "", "1", "", ""});
    table.GOTOP();
    owner.setProperty("SUPPORTPATH", QStringList{QString(), winpath::toWindows(folder)});
    owner.setProperty("NTOPO", 2);
    page = std::make_unique<WDTAOBJVERWDARSTELLUNGLIN>(&owner);
    table.NOTIFY(3);
  }
  QString stored(const char* name) const { return table.FIELDGET(QLatin1String(name)).toString().trimmed(); }
  // Answers the block chooser with its first drawing (sorted by name).
  static testsupport::ModalAnswerer choose(bool cancel) {
    return testsupport::ModalAnswerer(testsupport::answerEach<WDLGDWGCHOICE>([cancel](WDLGDWGCHOICE* d) {
      if (cancel) return d->PBABBRUCH();
      // it opens on the field's block: the first row of the list
      d->LISTVIEWMOUSEBUTTONDOWN(0);
      d->PBOK();
    }));
  }

  QString folder;
  MemoryDataSource table{{{"MODE", DataSource::FieldType::Character},
                          {"FLAECHE", DataSource::FieldType::Numeric},
                          {"ST_BLK", DataSource::FieldType::Character},
                          {"ST_BAUMBLK", DataSource::FieldType::Character},
                          {"ST_ANPASS", DataSource::FieldType::Character},
                          {"SYMB", DataSource::FieldType::Character},
                          {"SYMB2", DataSource::FieldType::Character}}};
  MyDataWindow owner{nullptr, &table};
  std::unique_ptr<WDTAOBJVERWDARSTELLUNGLIN> page;
};

} // namespace

TEST_F(LinePageBlocks, TheParkingSpaceShowsItsBlockAndTheChoicesWriteTheirFields) {
  WDTASUBSTELLPLATZ* st = page->parkingSpaces();
  ASSERT_TRUE(st->preview());
  EXPECT_EQ(st->preview()->DwgFileName(), winpath::toWindows(folder) + "\\PARKBUCHT.DWG");
  EXPECT_FALSE(st->preview()->preview().isNull());

  // "Abbrechen" changes nothing; a choice writes field and edit
  {
    auto answerer = choose(true);
    st->PBSUCHEDWGBAUM();
  }
  EXPECT_EQ(stored("ST_BAUMBLK"), "");
  {
    auto answerer = choose(false);
    st->PBSUCHEDWGBAUM();
  }
  EXPECT_EQ(stored("ST_BAUMBLK"), "BAUM");
  EXPECT_EQ(st->ui()->ST_BAUMBLK->text(), "BAUM");
  EXPECT_EQ(st->preview()->DwgFileName(), winpath::toWindows(folder) + "\\PARKBUCHT.DWG") << "the tree pit has no preview";
  {
    auto answerer = choose(false);
    st->PBSUCHEDWG();
  }
  EXPECT_EQ(stored("ST_BLK"), "BAUM");
  EXPECT_EQ(st->preview()->DwgFileName(), winpath::toWindows(folder) + "\\BAUM.DWG");
  // with CIVITECT_SCREENSHOT_DIR set (under Xvfb), the page with the preview
  if (const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR"); !dir.isEmpty()) {
    page->resize(page->designSize() + QSize(8, 8));
    owner.resize(page->size());
    owner.show();
    page->show();
    page->raise();
    ASSERT_TRUE(testsupport::waitForExposed(&owner, QStringLiteral("the page \"linear\"")));
    EXPECT_TRUE(page->grab().save(dir + QStringLiteral("/page-linear-mark10-preview.png")));
  }

  // a typed name is stored; the preview follows at the next record
  st->ui()->ST_BLK->setText("Fehlt");
  emit st->ui()->ST_BLK->textEdited("Fehlt");
  EXPECT_EQ(stored("ST_BLK"), "Fehlt");
  EXPECT_EQ(st->preview()->DwgFileName(), winpath::toWindows(folder) + "\\BAUM.DWG");
  table.NOTIFY(3);
  EXPECT_EQ(st->preview()->DwgFileName(), "");
  EXPECT_TRUE(st->preview()->preview().isNull());
}

TEST_F(LinePageBlocks, WithoutTheThumbnailControlThePreviewStaysEmptyUnreported) {
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), true);
  WDTAOBJVERWDARSTELLUNGLIN without(&owner);
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), false);
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(without.parkingSpaces()->preview(), nullptr);
  table.NOTIFY(3);
  without.parkingSpaces()->SHOWVORANSICHT();
  EXPECT_EQ(without.parkingSpaces()->ui()->ST_BLK->text(), "PARKBUCHT");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(LinePageBlocks, TheStartAndEndBlocksAreChosenWithoutAPreview) {
  WDTASUBAEBLOCK* ae = page->endBlocks();
  {
    auto answerer = choose(false);
    ae->PBSWABLOCK();
  }
  EXPECT_EQ(stored("SYMB"), "BAUM");
  EXPECT_EQ(ae->ui()->SLESWABLOCK->text(), "BAUM");
  {
    auto answerer = choose(true);
    ae->PBSWEBLOCK();
  }
  EXPECT_EQ(stored("SYMB2"), "");
  {
    auto answerer = choose(false);
    ae->PBSWEBLOCK();
  }
  EXPECT_EQ(stored("SYMB2"), "BAUM");
  EXPECT_EQ(ae->ui()->SYMB2->text(), "BAUM");
}

TEST_F(LinePageBlocks, ThePictureComesFromTheStoredCodeAsItIs) {
  // right after construction the stored form counts, trailing blanks and all
  table.FIELDPUT("MODE", "MARKI3 ");
  WDTAOBJVERWDARSTELLUNGLIN fresh(&owner);
  EXPECT_EQ(fresh.CBMP(), "");
  fresh.NOTIFY(3);
  EXPECT_EQ(fresh.CBMP(), "OVDARSTPOLYBLOCK.BMP");
  EXPECT_EQ(owner.property("LINIENTYP").toInt(), 3);
  // another version draws nothing
  fresh.SHOWBMP("F", "MARKI");
  EXPECT_EQ(fresh.CBMP(), "OVDARSTPOLYBLOCK.BMP");
  // with no table the window's values stay
  owner.setProperty("LINIENTYP", 42);
  owner.Use(nullptr);
  fresh.NOTIFY(9999);
  EXPECT_EQ(owner.property("LINIENTYP").toInt(), 42);
}

// The seven pictures are the program's bitmaps too, each under its name.
TEST(LinePictures, EveryKindHasItsBitmap) {
  const QStringList names{"BMPOVDARSTLINIE",      "BMPOVDARSTDOPPPOLY",  "BMPOVDARSTDOPPPOLYLI", "BMPOVDARSTDREIPOLYLI",
                          "BMPOVDARSTPOLYBLOCK", "BMPOVDARSTLINIEBLOCK", "BMPOVDARSTLINIESTP"};
  QImage strip(names.size() * 68, 68, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter painter(&strip);
  for (int i = 0; i < names.size(); ++i) {
    const QPixmap bitmap = ResourceBitmap(names[i]);
    ASSERT_EQ(bitmap.size(), QSize(64, 64)) << names[i].toStdString();
    const QImage image = bitmap.toImage();
    bool drawn = false;
    for (int y = 0; y < 64 && !drawn; ++y)
      for (int x = 0; x < 64 && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << names[i].toStdString();
    painter.drawPixmap(i * 68 + 2, 2, bitmap);
  }
  painter.end();
  if (const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(strip.save(dir + QStringLiteral("/line-kind-bitmaps.png")));
  }
}
