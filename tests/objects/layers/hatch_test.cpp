// The page "Schraffur" in object management on the demo profile, with the
// stand-in AutoCAD giving the support path: the pattern files and patterns,
// the hand-over to the hatch and edge-hatch sub-pages, every control of
// both sub-pages in both versions, the choice of sub-page and version by
// the display code, the preview, and the hatch-pattern generator.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "objects/layers/wdtaobjverwschraff.h"
#include "objects/layers/wdtaobjverwschraff_ra.h"
#include "objects/layers/wdtaobjverwschraff_sw.h"
#include "objects/pickers/wdlgacadclrwahl.h"
#include "objects/pickers/winkelcombo.h"
#include "platform/cadwidgets/acicolorctrl.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/hatchpatternctrl.h"
#include "platform/registry/registry.h"
#include "tests/acad/acadfixture.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDTAOBJVERWSCHRAFF_RA_VO.h"
#include "ui_WDTAOBJVERWSCHRAFF_SW_VO.h"
#include "ui_WDTAOBJVERWSCHRAFF_VO.h"

namespace {

constexpr int kHatchTab = 5;

// The stand-in AutoCAD as the AutoCAD connection's tests start it.
class StandinAcad : public StandinFixture {
public:
  void TestBody() override {}
  using StandinFixture::bindStandin;
  using StandinFixture::journal;
  using StandinFixture::quitStandin;
  using StandinFixture::registerStandin;
  using StandinFixture::standinGet;
};

// Object management on the demo profile with AutoCAD's support path
// "D:\SYS\SUPPORT;;MUSTER": the demo's pattern file in the first folder,
// and in the relative one (D:\MUSTER\) a file of the same name and a
// write-protected one.
class HatchPageTest : public DisplayPageTest {
protected:
  void SetUp() override {
    DisplayPageTest::SetUp();
    const QString drive = QFileInfo(dbk).absolutePath(); // the folder above DBK is D:
    ASSERT_TRUE(registry::writeString(registry::Root::LocalMachine, QString::fromLatin1(winpath::kDriveTableKey),
                                      "D:", drive));
    ASSERT_TRUE(QFile::copy(CIVITECT_DEMO_PATTERNS, drive + "/SYS/SUPPORT/CIVITECT.PAT") ||
                (QDir().mkpath(drive + "/SYS/SUPPORT") && QFile::copy(CIVITECT_DEMO_PATTERNS, drive + "/SYS/SUPPORT/CIVITECT.PAT")));
    testsupport::writeFile(drive + "/MUSTER/civitect.pat", "*EIGEN, Eigenes Muster\r\n0, 0,0, 0,1\r\n");
    readOnly = drive + "/MUSTER/schreibgeschuetzt.pat";
    testsupport::writeFile(readOnly, "*NURLESEN\r\n90, 0,0, 0,2\r\n*LEER,\r\n");
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    acad.registerStandin(16);
    acad.bindStandin();
    ACADSETPROP(QStringLiteral("SUPPORTPATH"), QStringLiteral("D:\\SYS\\SUPPORT;;MUSTER"));
    ASSERT_EQ(ACADGETPROP(QStringLiteral("SUPPORTPATH")).toString(), "D:\\SYS\\SUPPORT;;MUSTER");
  }
  void TearDown() override {
    DisplayPageTest::TearDown();
    acad.quitStandin();
    gcAcadVersion.clear();
    gcAcadCaption.reset();
  }

  WDTAOBJVERWSCHRAFF* page() const { return qobject_cast<WDTAOBJVERWSCHRAFF*>(window->page(kHatchTab)); }
  Ui::WDTAOBJVERWSCHRAFF_VO* form() const { return page()->ui(); }
  WDTAOBJVERWSCHRAFF_SW* hatch() const { return page()->hatchPage(); }
  WDTAOBJVERWSCHRAFF_RA* edge() const { return page()->edgeHatchPage(); }

  // The entries of the file list: shown text and value.
  QStringList files() const {
    QStringList out;
    for (int i = 0; i < form()->LSTFILES->count(); ++i)
      out << form()->LSTFILES->item(i)->text() + " | " + form()->LSTFILES->item(i)->data(Qt::UserRole).toString();
    return out;
  }
  QStringList patterns() const {
    QStringList out;
    for (int i = 0; i < form()->LSTMUSTER->count(); ++i)
      out << form()->LSTMUSTER->item(i)->text() + " | " + form()->LSTMUSTER->item(i)->data(Qt::UserRole).toString();
    return out;
  }
  // The user selects the file `name` of folder `folder` in the file list.
  void chooseFile(const QString& name, const QString& folder) {
    for (int i = 0; i < form()->LSTFILES->count(); ++i) {
      QListWidgetItem* item = form()->LSTFILES->item(i);
      if (item->text() == name && item->data(Qt::UserRole).toString() == folder) {
        form()->LSTFILES->setCurrentItem(item);
        return;
      }
    }
    ADD_FAILURE() << "no file " << name.toStdString() << " in " << folder.toStdString();
  }
  // The user double-clicks the pattern `name` in the pattern list.
  void pick(const QString& name) {
    for (int i = 0; i < form()->LSTMUSTER->count(); ++i) {
      QListWidgetItem* item = form()->LSTMUSTER->item(i);
      if (item->data(Qt::UserRole).toString() == name) {
        form()->LSTMUSTER->setCurrentItem(item);
        emit form()->LSTMUSTER->itemDoubleClicked(item);
        return;
      }
    }
    ADD_FAILURE() << "no pattern " << name.toStdString();
  }
  // Which sub-page the page shows: "SW", "RA", or "" for none.
  QString shownSubPage() const {
    if (!hatch()->isHidden() && edge()->isHidden()) return "SW";
    if (hatch()->isHidden() && !edge()->isHidden()) return "RA";
    return hatch()->isHidden() ? "" : "both";
  }
  QString pressedVersion() const {
    return QString(form()->RDBSW->isChecked() ? "SW" : "") + (form()->RDBFARBE->isChecked() ? "F" : "");
  }
  // The user picks the entry `angle` of the angle list.
  static void pickAngle(QComboBox* list, const QString& angle) {
    const int i = list->findText(angle);
    ASSERT_GE(i, 0) << angle.toStdString();
    list->setCurrentIndex(i);
    emit list->activated(i);
  }
  QString previewPattern(HATCHSUBPAGE* sub) const {
    return sub->preview() && sub->preview()->shownPattern() ? sub->preview()->shownPattern()->name : QString();
  }
  // What the preview names (file and pattern), and whether it draws lines.
  static QString previewNames(HATCHSUBPAGE* sub) { return sub->preview() ? sub->preview()->Pattern() : "no preview"; }
  static bool previewDraws(HATCHSUBPAGE* sub) {
    if (!sub->preview()) return false;
    const QImage image = sub->preview()->rendered();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) return true;
    return false;
  }

  StandinAcad acad;
  QString readOnly;
};

// The colour dialog's answer: colour `colour` clicked and "OK", or "Abbrechen".
testsupport::ModalAnswerer::Answer colourAnswer(int colour) {
  return testsupport::answerEach<WDLGACADCLRWAHL>([colour](WDLGACADCLRWAHL* d) {
    if (colour >= 0) QTest::mouseClick(d->control(), Qt::LeftButton, {}, d->control()->swatchRect(colour).center());
    d->findChild<QPushButton*>(colour >= 0 ? "PBOK" : "PBCANCEL")->click();
  });
}

} // namespace

TEST_F(HatchPageTest, TheFileListFollowsTheSupportPathAndEachFileListsItsPatterns) {
  openOn("SCHRAFFUR", "0101000000");
  // an empty entry is no folder; the relative one lies on the current drive;
  // a name in both folders is listed twice
  EXPECT_EQ(files(), (QStringList{"CIVITECT.PAT | D:\\SYS\\SUPPORT\\", "civitect.pat | D:\\MUSTER\\",
                                  "schreibgeschuetzt.pat | D:\\MUSTER\\"}));
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "");

  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "D:\\SYS\\SUPPORT\\CIVITECT.PAT");
  EXPECT_EQ(form()->LSTMUSTER->count(), 14);
  EXPECT_TRUE(patterns().contains("GRUEN (Grünfläche (versetzte Striche)) | GRUEN"));
  EXPECT_TRUE(patterns().contains("GFLRECHT (Geh-, Fahr- und Leitungsrechte (weite Schraffur)) | GFLRECHT"));

  chooseFile("civitect.pat", "D:\\MUSTER\\");
  EXPECT_EQ(patterns(), QStringList{"EIGEN (Eigenes Muster) | EIGEN"}) << "each entry reads its own folder's file";

  // a write-protected file is read all the same
  chooseFile("schreibgeschuetzt.pat", "D:\\MUSTER\\");
  EXPECT_EQ(patterns(), (QStringList{"LEER | LEER", "NURLESEN | NURLESEN"}));
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "D:\\MUSTER\\schreibgeschuetzt.pat");

  // the list anew: the patterns and the chosen file stay
  QFile::remove(QFileInfo(dbk).absolutePath() + "/MUSTER/civitect.pat");
  page()->PBLISTE();
  EXPECT_EQ(files(), (QStringList{"CIVITECT.PAT | D:\\SYS\\SUPPORT\\", "schreibgeschuetzt.pat | D:\\MUSTER\\"}));
  EXPECT_EQ(patterns(), (QStringList{"LEER | LEER", "NURLESEN | NURLESEN"}));
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "D:\\MUSTER\\schreibgeschuetzt.pat");
}

struct EditCase {
  const char* mode;
  bool edgeHatch;
  bool colour;
};

class HatchEditTest : public HatchPageTest, public ::testing::WithParamInterface<EditCase> {};

// Each control of the sub-page of a version writes its field, and the
// other version's fields stay as they were.
TEST_P(HatchEditTest, EveryControlWritesItsFieldOfTheShownVersion) {
  const EditCase& c = GetParam();
  const QString f = c.colour ? "_F" : "";
  const QString other = c.colour ? "" : "_F";
  openOn("SCHRAFFUR", "0101000000", c.mode);
  EXPECT_EQ(shownSubPage(), c.edgeHatch ? "RA" : "SW");
  EXPECT_EQ(hatch()->CMODE(), c.colour ? "F" : "SW");
  EXPECT_EQ(edge()->CMODE(), c.colour ? "F" : "SW");
  EXPECT_EQ(pressedVersion(), c.colour ? "F" : "SW");
  const QStringList fields{"HPNAME", "HPANG", "HPSCALE", "HPCOLOR", "RA_INTER", "RA_ABST", "RA_AFAKT", "RA_EFAKT"};
  QStringList before;
  for (const QString& name : fields) before << field((name + other).toLatin1());

  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  pick("GRUEN");
  HATCHSUBPAGE* shown = c.edgeHatch ? static_cast<HATCHSUBPAGE*>(edge()) : hatch();
  EXPECT_EQ(previewPattern(shown), "GRUEN");
  QLineEdit* name = c.edgeHatch ? (c.colour ? edge()->ui()->HPNAME_F : edge()->ui()->HPNAME)
                                : (c.colour ? hatch()->ui()->HPNAME_F : hatch()->ui()->HPNAME);
  EXPECT_TRUE(name->isVisibleTo(shown));
  if (c.edgeHatch) {
    // the hatch sub-page, hidden, stores the bare name that this one shows
    EXPECT_EQ(field(("HPNAME" + f).toLatin1()), "GRUEN");
    EXPECT_EQ(name->text(), "GRUEN");
    const std::pair<QLineEdit*, const char*> edits[] = {
        {c.colour ? edge()->ui()->RA_INTER_F : edge()->ui()->RA_INTER, "RA_INTER"},
        {c.colour ? edge()->ui()->RA_ABST_F : edge()->ui()->RA_ABST, "RA_ABST"},
        {c.colour ? edge()->ui()->RA_AFAKT_F : edge()->ui()->RA_AFAKT, "RA_AFAKT"},
        {c.colour ? edge()->ui()->RA_EFAKT_F : edge()->ui()->RA_EFAKT, "RA_EFAKT"}};
    int k = 0;
    for (const auto& [edit, fieldName] : edits) {
      EXPECT_TRUE(edit->isVisibleTo(edge())) << fieldName;
      const QString value = QString::number(++k) + ".5";
      type(edit, value);
      EXPECT_EQ(field((fieldName + f).toLatin1()), value) << fieldName;
    }
    pickAngle(c.colour ? edge()->ui()->HPANG_F : edge()->ui()->HPANG, c.colour ? "120" : "105");
    EXPECT_EQ(field(("HPANG" + f).toLatin1()), c.colour ? "120" : "105");
  } else {
    // shown, the hatch sub-page stores the name as its edit shows it
    EXPECT_EQ(field(("HPNAME" + f).toLatin1()), "GRUEN,_O");
    EXPECT_EQ(name->text(), "GRUEN,_O");
    hatch()->ui()->RDBNORMAL->click();
    EXPECT_EQ(field(("HPNAME" + f).toLatin1()), "GRUEN,_N");
    EXPECT_EQ(name->text(), "GRUEN,_N");
    hatch()->ui()->RDBIGNORE->click();
    EXPECT_EQ(field(("HPNAME" + f).toLatin1()), "GRUEN,_I");
    type(c.colour ? hatch()->ui()->HPSCALE_F : hatch()->ui()->HPSCALE, "2.5");
    EXPECT_EQ(field(("HPSCALE" + f).toLatin1()), "2.5");
    pickAngle(c.colour ? hatch()->ui()->HPANG_F : hatch()->ui()->HPANG, c.colour ? "330" : "345");
    EXPECT_EQ(field(("HPANG" + f).toLatin1()), c.colour ? "330" : "345");
    QLineEdit* colourEdit = c.colour ? hatch()->ui()->HPCOLOR_F : hatch()->ui()->HPCOLOR;
    {
      testsupport::ModalAnswerer answerer(colourAnswer(5));
      c.colour ? hatch()->PBCOLOR_F() : hatch()->PBCOLOR();
    }
    EXPECT_EQ(window->table()->FIELDGET(QString("HPCOLOR" + f)).toString(), "  5");
    EXPECT_EQ(colourEdit->text(), "5");
    {
      testsupport::ModalAnswerer answerer(colourAnswer(-1));
      c.colour ? hatch()->PBCOLOR_F() : hatch()->PBCOLOR();
    }
    EXPECT_EQ(window->table()->FIELDGET(QString("HPCOLOR" + f)).toString(), "  5") << "cancelled: nothing changes";
    {
      testsupport::ModalAnswerer answerer(colourAnswer(256));
      c.colour ? hatch()->PBCOLOR_F() : hatch()->PBCOLOR();
    }
    EXPECT_EQ(field(("HPCOLOR" + f).toLatin1()), "256") << "by-layer is allowed";
  }
  for (int i = 0; i < fields.size(); ++i)
    EXPECT_EQ(field((fields[i] + other).toLatin1()), before[i]) << "the other version's " << fields[i].toStdString();
}

INSTANTIATE_TEST_SUITE_P(SubPagesAndVersions, HatchEditTest,
                         ::testing::Values(EditCase{"HA_FL", false, false}, EditCase{"FL_HA", false, true},
                                           EditCase{"RA_FL", true, false}, EditCase{"FL_RA", true, true}),
                         [](const auto& info) {
                           return std::string(info.param.edgeHatch ? "EdgeHatch" : "Hatch") +
                                  (info.param.colour ? "Colour" : "BlackWhite");
                         });

// The display code chooses the state of the page; a version button switches
// the sub-page while the record stays, and the next record chooses afresh.
TEST_F(HatchPageTest, TheDisplayCodeChoosesSubPageAndVersion) {
  // shown first on two hatched versions: no version pressed, "SW"
  openOn("SCHRAFFUR", "1506000000");
  EXPECT_EQ(shownSubPage(), "SW");
  EXPECT_EQ(pressedVersion(), "");
  EXPECT_EQ(hatch()->CMODE(), "SW");
  EXPECT_TRUE(form()->RDBSW->isEnabled() && form()->RDBFARBE->isEnabled());
  // both sub-pages lie over the placeholders of the page
  EXPECT_EQ(hatch()->geometry(), form()->PLATZHALTER_SW->geometry());
  EXPECT_EQ(edge()->geometry(), form()->PLATZHALTER_RA->geometry());
  EXPECT_EQ(edge()->parentWidget(), page()->form());

  struct Step {
    const char* code;
    const char* mode; // null: the record's own
    bool enabled;
    const char* pressed;
    const char* cmode;
    const char* shown;
  };
  const Step steps[] = {
      {"0101000000", "HA_FL", true, "SW", "SW", "SW"}, {"0101000000", "FL_HA", true, "F", "F", "SW"},
      {"0101000000", "HA_HA", true, "F", "F", "SW"},   {"0101000000", "HA_RA", true, "F", "F", "RA"},
      {"0101000000", "FL_FL", false, "F", "F", ""},    {"0201000000", nullptr, false, "F", "F", ""},
  };
  for (const Step& s : steps) {
    select(s.code, s.mode);
    window->CHKPBSAVE();
    const std::string what = std::string(s.code) + " " + (s.mode ? s.mode : "");
    EXPECT_EQ(!page()->AllControlsDisabled(), s.enabled) << what;
    EXPECT_EQ(tabImage(kHatchTab), s.enabled ? 2 : 1) << what;
    EXPECT_EQ(pressedVersion(), s.pressed) << what;
    EXPECT_EQ(hatch()->CMODE(), s.cmode) << what;
    EXPECT_EQ(edge()->CMODE(), s.cmode) << what;
    EXPECT_EQ(shownSubPage(), s.shown) << what;
    if (QString(s.mode) == "HA_FL") {
      EXPECT_FALSE(form()->RDBFARBE->isEnabled());
    }
    if (QString(s.mode) == "FL_HA") {
      EXPECT_FALSE(form()->RDBSW->isEnabled());
    }
  }

  // "HA_RA": the edge hatch; "s/w-Fassung" brings the hatch sub-page, which
  // the re-check every second keeps
  select("0101000000", "HA_RA");
  EXPECT_EQ(shownSubPage(), "RA");
  form()->RDBSW->click();
  EXPECT_EQ(shownSubPage(), "SW");
  EXPECT_EQ(hatch()->CMODE(), "SW");
  window->CHKPBSAVE();
  EXPECT_EQ(shownSubPage(), "SW");
  form()->RDBFARBE->click();
  EXPECT_EQ(shownSubPage(), "RA");
  EXPECT_EQ(edge()->CMODE(), "F");
  form()->RDBSW->click();
  // the next edge-hatch record shows the edge-hatch sub-page again
  select("1511000000");
  EXPECT_EQ(shownSubPage(), "RA");
  EXPECT_EQ(edge()->CMODE(), "SW");
  select("1506000000");
  EXPECT_EQ(shownSubPage(), "SW");
}

// The preview and the style buttons follow the shown version's name on a
// record change and a version switch; a name no file holds shows nothing.
TEST_F(HatchPageTest, PreviewAndStyleFollowTheRecordAndTheVersion) {
  openOn("SCHRAFFUR", "0901000000");
  EXPECT_EQ(previewPattern(hatch()), "GRUEN") << "no file chosen yet: found along the support path";
  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  pick("WALD");
  EXPECT_EQ(previewPattern(hatch()), "WALD");
  select("1201000000");
  EXPECT_EQ(previewPattern(hatch()), "LANDW");
  EXPECT_TRUE(hatch()->ui()->RDBAUSSEN->isChecked());
  window->table()->FIELDPUT(QStringLiteral("HPNAME"), QStringLiteral("ANSI31,_n"));
  window->table()->NOTIFY(3);
  EXPECT_EQ(previewPattern(hatch()), "") << "no file holds ANSI31";
  EXPECT_TRUE(hatch()->ui()->RDBNORMAL->isChecked()) << "a code in lower case";

  select("1506000000");
  window->table()->FIELDPUT(QStringLiteral("HPNAME_F"), QStringLiteral("WALD ,_I"));
  window->table()->NOTIFY(3);
  EXPECT_EQ(previewPattern(hatch()), "GFLRECHT");
  EXPECT_EQ(previewPattern(edge()), "GFLRECHT");
  EXPECT_TRUE(hatch()->ui()->RDBAUSSEN->isChecked());
  form()->RDBFARBE->click();
  EXPECT_EQ(previewPattern(hatch()), "WALD");
  EXPECT_EQ(previewPattern(edge()), "WALD");
  EXPECT_TRUE(hatch()->ui()->RDBIGNORE->isChecked());
  form()->RDBSW->click();
  EXPECT_EQ(previewPattern(hatch()), "GFLRECHT");
  EXPECT_TRUE(hatch()->ui()->RDBAUSSEN->isChecked());
  EXPECT_EQ(field("HPNAME"), "GFLRECHT,_O") << "a switch writes nothing";
  EXPECT_EQ(field("HPNAME_F"), "WALD ,_I");
}

// Before any file is chosen in the list, each object opens showing its own
// hatch: the previews take the pattern from the first file along the
// support path that defines it, on every object, on both sub-pages, and
// after saving and opening again. A chosen file that defines the pattern
// goes first; a file written anew is read anew.
TEST_F(HatchPageTest, EachObjectOpensShowingItsOwnHatch) {
  const QString drive = QFileInfo(dbk).absolutePath();
  testsupport::writeFile(drive + "/MUSTER/zweit.pat", "*GRUEN, anders\r\n45, 0,0, 0,1\r\n");
  openOn("SCHRAFFUR", "0101000000");
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "");
  EXPECT_EQ(field("HPNAME"), "WOHNEN,_O");
  EXPECT_EQ(previewNames(hatch()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(WOHNEN)");
  EXPECT_TRUE(previewDraws(hatch()));
  select("0901000000");
  EXPECT_EQ(previewNames(hatch()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(GRUEN)") << "the first file that defines it";
  select("1201000000");
  window->table()->FIELDPUT(QStringLiteral("HPNAME"), QStringLiteral("nurlesen ,_N"));
  window->table()->NOTIFY(3);
  EXPECT_EQ(previewNames(hatch()), "D:\\MUSTER\\schreibgeschuetzt.pat(nurlesen)") << "only a later file has it";
  EXPECT_EQ(previewPattern(hatch()), "NURLESEN");
  select("1511000000");
  EXPECT_EQ(shownSubPage(), "RA");
  EXPECT_EQ(previewNames(edge()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(RASEN)");
  EXPECT_TRUE(previewDraws(edge()));

  // the chosen file first where it defines the pattern
  chooseFile("zweit.pat", "D:\\MUSTER\\");
  select("0901000000");
  EXPECT_EQ(previewNames(hatch()), "D:\\MUSTER\\zweit.pat(GRUEN)");
  EXPECT_EQ(hatch()->preview()->shownPattern()->families.size(), 1);
  testsupport::writeFile(drive + "/MUSTER/zweit.pat", "*GRUEN, anders\r\n45, 0,0, 0,1\r\n135, 0,0, 0,1\r\n");
  select("0101000000");
  EXPECT_EQ(previewNames(hatch()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(WOHNEN)") << "the chosen file lacks it";
  select("0901000000");
  EXPECT_EQ(hatch()->preview()->shownPattern()->families.size(), 2) << "the file written anew";

  // the user picks the pattern, saves, and opens the object again
  select("0101000000");
  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  pick("WOHNEN");
  window->PBSAVE();
  delete window;
  window = nullptr;
  openOn("SCHRAFFUR", "0101000000");
  EXPECT_EQ(page()->CSCHRAFFURDATEI(), "");
  EXPECT_EQ(previewNames(hatch()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(WOHNEN)");
  EXPECT_TRUE(previewDraws(hatch()));
  select("1511000000");
  EXPECT_EQ(previewNames(edge()), "D:\\SYS\\SUPPORT\\CIVITECT.PAT(RASEN)");
}

// A picked pattern gives empty colours "255", whichever sub-page shows;
// a colour already there stays.
TEST_F(HatchPageTest, APickedPatternFillsEmptyColoursOnly) {
  openOn("SCHRAFFUR", "1511000000");
  EXPECT_EQ(shownSubPage(), "RA");
  window->table()->FIELDPUT(QStringLiteral("HPCOLOR"), QStringLiteral("   "));
  window->table()->FIELDPUT(QStringLiteral("HPCOLOR_F"), QString());
  window->table()->NOTIFY(3);
  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  pick("RASEN");
  EXPECT_EQ(field("HPCOLOR"), "255");
  EXPECT_EQ(field("HPCOLOR_F"), "255");
  EXPECT_EQ(field("HPNAME"), "RASEN");
  EXPECT_EQ(edge()->ui()->HPNAME->text(), "RASEN");

  select("0101000000");
  pick("WOHNEN");
  EXPECT_EQ(window->table()->FIELDGET(QStringLiteral("HPCOLOR")).toString().left(3), "  7");
  EXPECT_EQ(field("HPCOLOR_F"), "10");
}

TEST_F(HatchPageTest, TheGeneratorStartsInAVisibleAutoCAD) {
  openOn("SCHRAFFUR", "0101000000");
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, "MaximizeACADonStartup", "1");
  EXPECT_EQ(acad.standinGet({"VISIBLE"}).toInt(), 0);
  page()->PBSCGEN();
  EXPECT_TRUE(acad.journal().contains("schraffgen ")) << acad.journal().join(" / ").toStdString();
  EXPECT_EQ(acad.standinGet({"VISIBLE"}).toInt(), -1);
  EXPECT_EQ(acad.standinGet({"WINDOWSTATE"}).toInt(), 3) << "brought to the front, maximised as the user set";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

namespace {

// A sub-page over a table in memory, without a hatch page around it.
struct SubPageOnTable {
  MemoryDataSource table{{{"HPNAME", DataSource::FieldType::Character},
                          {"HPNAME_F", DataSource::FieldType::Character},
                          {"HPCOLOR", DataSource::FieldType::Character},
                          {"HPCOLOR_F", DataSource::FieldType::Character}}};
  MyDataWindow owner{nullptr, &table};
  std::unique_ptr<WDTAOBJVERWSCHRAFF_SW> page;
  explicit SubPageOnTable(const QString& name, const QString& mode = "SW") {
    table.addRecord({name, name, "  7", "  7"});
    table.GOTOP();
    page = std::make_unique<WDTAOBJVERWSCHRAFF_SW>(&owner, 108);
    page->setCMODE(mode);
  }
};

struct StyleCase {
  const char* name;
  const char* button;
  const char* stored;
};

class StyleButtonTest : public ::testing::TestWithParam<StyleCase> {};

} // namespace

TEST_P(StyleButtonTest, AStyleClickWritesItsCodeBehindThePatternPart) {
  const StyleCase& c = GetParam();
  for (const char* mode : {"SW", "F"}) {
    SubPageOnTable sub(c.name, mode);
    sub.page->form()->findChild<QRadioButton*>(c.button)->click();
    const bool colour = QString(mode) == "F";
    EXPECT_EQ(sub.table.FIELDGET(colour ? 2 : 1).toString(), c.stored) << mode;
    EXPECT_EQ(sub.table.FIELDGET(colour ? 1 : 2).toString(), c.name) << "the other version stays";
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, StyleButtonTest,
                         ::testing::Values(StyleCase{"ANSI31", "RDBNORMAL", "ANSI31,_N"},
                                           StyleCase{"ANSI31,_O", "RDBIGNORE", "ANSI31,_I"},
                                           StyleCase{"ANSI31,A", "RDBIGNORE", "ANSI31,_I"},
                                           StyleCase{"  NET  ,_N", "RDBAUSSEN", "  NET,_O"},
                                           StyleCase{",_O", "RDBNORMAL", ",_N"}, StyleCase{"", "RDBNORMAL", ",_N"}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return "Case" + std::to_string(info.index); });

TEST(HatchSubPage, TheStyleOfAStoredNameFollowsTheSearchOrder) {
  const std::pair<const char*, int> cases[] = {{"ANSI31,_n", 2}, {"X,A,_N", 1}, {"X,_I", 0}, {"X,I", 0},
                                               {"X,_O", 1},      {"X", -1},      {"", -1},   {"X,_Q", -1}};
  for (const auto& [name, style] : cases) EXPECT_EQ(WDTAOBJVERWSCHRAFF_SW::islandStyle(name), style) << name;

  // a record without a code presses nothing; a hand-over then presses
  // "äußerer" and stores the name with its code, as the edit shows it
  SubPageOnTable sub("LEER");
  sub.page->NOTIFY(3);
  EXPECT_EQ(sub.page->ui()->RDBGINSEL->value(), "");
  sub.page->SETSCHRAFFURNAME("WALD");
  EXPECT_TRUE(sub.page->ui()->RDBAUSSEN->isChecked());
  EXPECT_EQ(sub.table.FIELDGET(1).toString(), "WALD,_O");
  EXPECT_EQ(sub.page->ui()->HPNAME->text(), "WALD,_O");
  sub.page->ui()->RDBNORMAL->click();
  sub.page->SETSCHRAFFURNAME("GRUEN");
  EXPECT_EQ(sub.table.FIELDGET(1).toString(), "GRUEN,_N");
  EXPECT_EQ(sub.table.FIELDGET(3).toString(), "  7") << "a colour there stays";
}

TEST(HatchSubPage, TheAngleListsTakeFifteenDegreesOnlyWithThePreview) {
  {
    SubPageOnTable sub("X");
    ASSERT_TRUE(sub.page->preview());
    EXPECT_EQ(sub.page->preview()->Metric(), true);
    EXPECT_EQ(sub.page->preview()->ZoomFactor(), 0.5);
    EXPECT_EQ(sub.page->ui()->HPANG->count(), 24);
    EXPECT_EQ(sub.page->ui()->HPANG->itemText(23), "345");
    EXPECT_EQ(sub.page->ui()->HPANG_F->count(), 12);
  }
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.HatchpatternCtrl.1"), true);
  {
    SubPageOnTable sub("X");
    EXPECT_FALSE(sub.page->preview());
    EXPECT_EQ(sub.page->ui()->HPANG->count(), 12);
    EXPECT_EQ(sub.page->ui()->HPANG_F->count(), 12);
    sub.page->SETSCHRAFFURNAME("WALD"); // works without preview
    EXPECT_EQ(sub.table.FIELDGET(1).toString(), "WALD,_O");
  }
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.HatchpatternCtrl.1"), false);
}

// With CIVITECT_SCREENSHOT_DIR set (under Xvfb): the page as it opens on an
// object, with the demo's patterns, the hatch sub-page in both versions and
// the edge-hatch sub-page.
TEST_F(HatchPageTest, Screenshots) {
  if (qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "no screenshot folder";
  openOn("SCHRAFFUR", "0101000000");
  screenshot(kHatchTab, "schraffur-beim-oeffnen.png");
  select("1511000000");
  screenshot(kHatchTab, "schraffur-randschraffur-beim-oeffnen.png");
  select("1506000000");
  chooseFile("CIVITECT.PAT", "D:\\SYS\\SUPPORT\\");
  form()->RDBSW->click();
  pick("GFLRECHT");
  screenshot(kHatchTab, "schraffur-sw.png");
  form()->RDBFARBE->click();
  pick("WALD");
  screenshot(kHatchTab, "schraffur-farbe.png");
  select("1511000000");
  pick("RASEN");
  screenshot(kHatchTab, "schraffur-randschraffur.png");
}
