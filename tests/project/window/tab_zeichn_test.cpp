// The drawings page on a project's drawings directory: the drawing table
// kept in step with the files (one entry per file date, one general note),
// notes, the preview and the buttons by file type, and the drawing
// commands against the stand-in AutoCAD (the lines its journal records).
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "acad/wdlgacadstart.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_class/mylistview.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/radiogroup.h"
#include "project/window/pm_menu.h"
#include "project/window/projectfilecopy.h"
#include "project/window/projectfilelist.h"
#include "project/window/tab_zeichn.h"
#include "tests/project/window/pagesfixture.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "ui_TAB_ZEICHNUNGEN.h"
#include "ui_WDLGACADSTART_VO.h"

namespace {

const QString kTabZeichnung = projectfiles::kTabZeichnungKey;

// A drawing file whose preview has one pixel of `colour`.
QByteArray drawingBytes(QColor colour) {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::black);
  image.setPixel(20, 15, colour.rgb());
  return drawingWithPreview(image);
}

void setFileDate(const QString& path, const QDate& date) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime(date, QTime(10, 30)), QFileDevice::FileModificationTime));
}

class DrawingsPage : public ProjectPagesFixture {
protected:
  void SetUp() override {
    ProjectPagesFixture::SetUp();
    testsupport::writeFile(dir("CAD") + "/A.DWG", drawingBytes(Qt::red));
    testsupport::writeFile(dir("CAD") + "/B.DWG", drawingBytes(Qt::green));
    testsupport::writeFile(dir("CAD") + "/plan.dxf", "0\nSECTION\n");
    setFileDate(dir("CAD") + "/A.DWG", QDate(2024, 3, 1));
  }
  // The page as the project window builds it, shown as its tab is.
  TAB_ZEICHN* makePage() {
    auto* page = new TAB_ZEICHN(window);
    page->setPFAD(winpath::toWindows(dir("CAD")) + QLatin1Char('\\'));
    page->setTYP(QStringLiteral("*.DWG"));
    page->setICONINDEX(1);
    page->CREATELISTVIEWCOLUMNS();
    page->CREATELISTVIEWITEMS();
    page->resize(900, 450);
    page->SHOW();
    return page;
  }
  int rowOf(TAB_ZEICHN* page, const QString& name) { return page->fileList()->rowOf(name); }
  // The drawing table's records of a drawing of "Nord": dated ones and general ones.
  QPair<int, int> records(const QString& name) {
    dbZeichn table;
    int dated = 0, general = 0;
    for (int recno : table.recordNumbers()) {
      if (table.valueAt(recno, table.FIELDPOS("P_NR")).toInt() != 1001) continue;
      if (table.valueAt(recno, table.FIELDPOS("Z_NAME")).toString().trimmed() != name) continue;
      (table.valueAt(recno, table.FIELDPOS("D_BEARB")).toDate().isValid() ? dated : general)++;
    }
    return {dated, general};
  }
  // The note of a drawing of "Nord" on a date, or its general note.
  QString noteOf(const QString& name, const QDate& date = QDate()) {
    dbZeichn table;
    for (int recno : table.recordNumbers()) {
      if (table.valueAt(recno, table.FIELDPOS("P_NR")).toInt() != 1001) continue;
      if (table.valueAt(recno, table.FIELDPOS("Z_NAME")).toString().trimmed() != name) continue;
      if (table.valueAt(recno, table.FIELDPOS("D_BEARB")).toDate() != date) continue;
      return table.valueAt(recno, table.FIELDPOS("ZINFO")).toString().trimmed();
    }
    return QStringLiteral("<no record>");
  }
  // Every file below the projects' folder, native.
  QStringList allFiles() {
    QStringList out;
    QDirIterator it(projects, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
  }
  QString lastLines(int n) { return journal().mid(journal().size() - n).join(QLatin1Char('|')); }
};

} // namespace

TEST_F(DrawingsPage, KeepsOneHistoryEntryPerFileDateAndOneGeneralNote) {
  TAB_ZEICHN* page = makePage();
  auto* ui = page->formUi();
  EXPECT_EQ(ui->LV_DATEIEN->ItemCount(), 2) << "only the drawings of the mask";
  EXPECT_EQ(records("A.DWG"), qMakePair(1, 1));
  EXPECT_EQ(records("B.DWG"), qMakePair(1, 1));
  EXPECT_EQ(records("plan.dxf"), qMakePair(0, 0));
  // The drawing changes on two more days; the page catches up on each.
  for (const QDate& day : {QDate(2024, 3, 5), QDate(2024, 4, 2), QDate(2024, 4, 2)}) {
    setFileDate(dir("CAD") + "/A.DWG", day);
    page->REFRESHDWGINFO();
  }
  EXPECT_EQ(records("A.DWG"), qMakePair(3, 1));

  EXPECT_EQ(ui->FTNAME->text(), QStringLiteral("<Zeichnung wählen>"));
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  EXPECT_EQ(ui->FTNAME->text(), QStringLiteral("A.DWG"));
  ASSERT_EQ(ui->LVDATUM->ItemCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(ui->LVDATUM->imageOf(r), 2) << "no note yet: the question mark";

  // A note on one date (detail mode), written when the note field loses the focus.
  ui->RDBDETAIL->click();
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kTabZeichnung, QStringLiteral("Detailinfo")), 1);
  page->LVDATUMMOUSEBUTTONDOWN(1);
  ui->ZINFO->setFocus();
  ui->ZINFO->setPlainText(QStringLiteral("Baugrenze verschoben"));
  ui->LV_DATEIEN->setFocus();
  QCoreApplication::processEvents();
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  int noted = 0;
  for (int r = 0; r < 3; ++r) noted += ui->LVDATUM->imageOf(r) == 1;
  EXPECT_EQ(noted, 1) << "the entry with a note shows the information icon";

  // The general note follows the drawing in overview mode.
  ui->RDBGESAMT->click();
  ui->ZINFO->setFocus();
  ui->ZINFO->setPlainText(QStringLiteral("Übersichtsplan"));
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "B.DWG"));
  EXPECT_EQ(ui->ZINFO->toPlainText(), QString());
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  EXPECT_EQ(ui->ZINFO->toPlainText(), QStringLiteral("Übersichtsplan"));

  // A deleted drawing keeps its records; a new file of that name shows them again.
  QFile::remove(dir("CAD") + "/A.DWG");
  page->REFRESHDWGINFO();
  EXPECT_EQ(records("A.DWG"), qMakePair(3, 1));
}

TEST_F(DrawingsPage, APageWithoutDrawingsLeavesTheTableAlone) {
  QFile::remove(dir("CAD") + "/A.DWG");
  QFile::remove(dir("CAD") + "/B.DWG");
  TAB_ZEICHN* page = makePage();
  dbZeichn table;
  EXPECT_EQ(table.RECCOUNT(), 0);
  EXPECT_EQ(page->formUi()->LV_DATEIEN->ItemCount(), 0);
}

TEST_F(DrawingsPage, PreviewAndButtonsFollowTheSelectionAndTheMask) {
  RegistryWrite(HKEY_CURRENT_USER, kTabZeichnung, QStringLiteral("Voransicht"), 1);
  testsupport::writeFile(dir("SACHDAT") + "/FL_B.DBF", "x");
  TAB_ZEICHN* page = makePage();
  auto* ui = page->formUi();
  ASSERT_TRUE(page->previewAvailable());
  EXPECT_TRUE(ui->CHKVORANSICHT->isChecked());
  EXPECT_FALSE(ui->PB_BEARBEITEN->isEnabled());
  EXPECT_FALSE(ui->PBFLAECHE->isEnabled());

  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  EXPECT_TRUE(ui->PB_BEARBEITEN->isEnabled());
  EXPECT_TRUE(ui->PBZUORDNEN->isEnabled());
  EXPECT_FALSE(ui->PBFLAECHE->isEnabled()) << "no balance table beside A";
  ASSERT_FALSE(page->preview()->preview().isNull());
  EXPECT_EQ(page->preview()->preview().pixel(20, 15), QColor(Qt::red).rgb());
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "B.DWG"));
  EXPECT_TRUE(ui->PBFLAECHE->isEnabled());
  // The balance window by class name, on the table the button test found.
  static QStringList balances;
  ui::registerWindowClassWithArgs(QStringLiteral("WDTAFLBIL"), [](QWidget* owner, const QVariantList& args) {
    balances << args.value(0).toString();
    return new QWidget(owner);
  });
  page->PBFLAECHE();
  EXPECT_EQ(balances, QStringList{winpath::toWindows(dir("SACHDAT")) + QStringLiteral("\\FL_B.DBF")});

  // A click on empty space: open and assign go off, the preview stays.
  page->LISTVIEWMOUSEBUTTONDOWN(-1);
  EXPECT_FALSE(ui->PB_BEARBEITEN->isEnabled());
  EXPECT_FALSE(ui->PBZUORDNEN->isEnabled());
  EXPECT_FALSE(page->preview()->preview().isNull());
  EXPECT_EQ(page->drawingTable()->RECNO(), page->drawingTable()->RECCOUNT() + 1) << "the table shows no record";

  // The preview switch is kept.
  ui->CHKVORANSICHT->click();
  EXPECT_EQ(RegistryReadInt(HKEY_CURRENT_USER, kTabZeichnung, QStringLiteral("Voransicht")), 0);
  EXPECT_TRUE(page->preview()->preview().isNull());

  // DXF: no new drawing, no assignment, no preview.
  ui->CB_TYP->setCurrentText(QStringLiteral("*.DXF"));
  page->LISTBOXSELECT();
  EXPECT_FALSE(ui->PB_NEU->isEnabled());
  EXPECT_FALSE(ui->PBZUORDNEN->isEnabled());
  EXPECT_FALSE(ui->CHKVORANSICHT->isEnabled());
  EXPECT_EQ(ui->LV_DATEIEN->ItemCount(), 1);
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, projectfiles::kDateitypKey, QStringLiteral("Zeichnungen")), "*.DXF");
  // "*.*" chosen: no assignment; restored from the registry it leaves assignment on.
  ui->CB_TYP->setCurrentText(QStringLiteral("*.*"));
  page->LISTBOXSELECT();
  EXPECT_FALSE(ui->PBZUORDNEN->isEnabled());
  EXPECT_TRUE(ui->PB_NEU->isEnabled());
  page->hide();
  page->show();
  EXPECT_TRUE(ui->PBZUORDNEN->isEnabled());
  EXPECT_EQ(ui->LV_DATEIEN->ItemCount(), 3);

  // The view is kept; an unknown stored view shows details.
  page->VIEWLIST();
  EXPECT_EQ(RegistryReadString(HKEY_CURRENT_USER, projectfiles::kAnsichtKey, QStringLiteral("Zeichnungen")), "RB_LISTE");
  EXPECT_EQ(page->formUi()->PB_NEU->parentWidget(), page->formUi()->LV_DATEIEN->parentWidget());
  auto* menu = page->fileList()->menu();
  ASSERT_NE(menu->item(1443), nullptr);
  EXPECT_TRUE(menu->item(1443)->isEnabled());
}

// A drawing without a preview in the list shows none, not the preview of the
// drawing chosen before, and raises no box.
TEST_F(DrawingsPage, ADrawingWithoutAPreviewShowsNoneWithoutABox) {
  RegistryWrite(HKEY_CURRENT_USER, kTabZeichnung, QStringLiteral("Voransicht"), 1);
  testsupport::writeFile(dir("CAD") + "/OHNE.DWG", "AC1015 ohne Voransicht");
  TAB_ZEICHN* page = makePage();
  ui::MessageBoxRecorder boxes;
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  ASSERT_FALSE(page->preview()->preview().isNull());
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "OHNE.DWG"));
  EXPECT_TRUE(page->preview()->preview().isNull());
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(DrawingsPage, AMissingThumbnailControlIsReportedOnceAndThePageGoesOn) {
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), true);
  ui::MessageBoxRecorder boxes;
  TAB_ZEICHN* page = makePage();
  cadwidgets::setControlMissing(QStringLiteral("AutoCAD.DWGThumbnailCTRL.1"), false);
  EXPECT_FALSE(page->previewAvailable());
  ASSERT_EQ(boxes.captions(), (QStringList{"ActiveX-Control", "DWG-Voransicht - Systemfehler"}));
  EXPECT_TRUE(boxes.texts()[1].contains(QStringLiteral("'regsvr32 dwgthumbnail.ocx'")));
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  EXPECT_TRUE(page->formUi()->PB_BEARBEITEN->isEnabled());
}

TEST_F(DrawingsPage, OpenNewDxfTcdAndAssignSendTheirLines) {
  registerStandin(16);
  bindStandin();
  TAB_ZEICHN* page = makePage();
  const QString cad = winpath::toWindows(dir("CAD"));
  const auto lisp = [](QString path) { return path.replace(QStringLiteral("\\"), QStringLiteral("\\\\")); };

  // Open a DWG.
  clearJournal();
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  page->PB_BEARBEITEN();
  EXPECT_EQ(journal().last(), QStringLiteral("cv "));
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString(), cad + QStringLiteral("\\A.DWG"));

  // Assign it to the map.
  clearJournal();
  page->PBZUORDNEN();
  EXPECT_EQ(journal(), (QStringList{QStringLiteral("(CV_MapAttach \"") + lisp(cad) + QStringLiteral("\\\\A.DWG\") "),
                                    QStringLiteral("(command \"_mapwspace\" \"_on\") ")}));

  // A TCD start file goes to the add-on's open command, quote-free.
  testsupport::writeFile(dir("CAD") + "/A.TCD", "tcd");
  clearJournal();
  page->setSTARTDATEI(QStringLiteral("A.TCD"));
  page->PB_BEARBEITEN();
  EXPECT_EQ(journal(), (QStringList{QStringLiteral("(command \"ropenex&") + lisp(cad) + QStringLiteral("\\\\A.TCD\") "),
                                    QStringLiteral("cv ")}));
  EXPECT_TRUE(page->STARTDATEI().isEmpty());

  // A DXF in lower case is read into a new drawing saved as PLAN.DWG.
  page->formUi()->CB_TYP->setCurrentText(QStringLiteral("*.DXF"));
  page->LISTBOXSELECT();
  clearJournal();
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "plan.dxf"));
  page->PB_BEARBEITEN();
  QStringList lines = journal();
  ASSERT_GE(lines.size(), 4);
  EXPECT_TRUE(lines.contains(QStringLiteral("(command \"_dxfin\" \"") + lisp(cad) + QStringLiteral("\\\\plan.dxf\") ")));
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{QStringLiteral("(command \"_zoom\" \"_e\") "), QStringLiteral("global "), QStringLiteral("cv ")}));
  EXPECT_TRUE(QFileInfo(dir("CAD") + "/PLAN.DWG").isFile());
  QString error;
  EXPECT_FALSE(cadwidgets::readDwgPreview(dir("CAD") + "/PLAN.DWG", &error).isNull()) << error.toStdString();

  // Again: the existing drawing is not overwritten without a Yes.
  const QByteArray before = testsupport::readFile(dir("CAD") + "/PLAN.DWG");
  clearJournal();
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    page->PB_BEARBEITEN();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Datei überschreiben?"));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("PLAN.DWG, ")));
  }
  EXPECT_FALSE(journal().contains(QStringLiteral("global ")));
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/PLAN.DWG"), before);

  // A new drawing from the start-drawing dialog: created, so "global " follows "cv ".
  page->formUi()->CB_TYP->setCurrentText(QStringLiteral("*.DWG"));
  page->LISTBOXSELECT();
  clearJournal();
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADSTART>([](WDLGACADSTART* d) {
      d->form()->CHKB_PROTOTYP->setChecked(true);
      d->setZEICHNUNGSNAME(QStringLiteral("Plan1"));
      d->PB_OK();
    }));
    page->PB_NEU();
  }
  lines = journal();
  EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{QStringLiteral("cv "), QStringLiteral("global ")}));
  EXPECT_TRUE(QFileInfo(dir("CAD") + "/Plan1.DWG").isFile());
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 3) << "maximised through AutoCAD's object";
  EXPECT_EQ(page->formUi()->LV_DATEIEN->ItemCount(), 4) << "the list shows the new drawing beside PLAN.DWG";

  // Nothing selected and no start file: a warning, nothing opened.
  auto* fresh = makePage();
  ui::MessageBoxRecorder boxes;
  fresh->PB_BEARBEITEN();
  EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus.")});
}

TEST_F(DrawingsPage, PathsAreLispStringsOrNotSentAtAll) {
  registerStandin(16);
  bindStandin();
  testsupport::writeFile(dir("CAD") + "/Pl\"an.DWG", drawingBytes(Qt::blue));
  testsupport::writeFile(dir("CAD") + "/Pl\x07" "an.DWG", drawingBytes(Qt::blue));
  TAB_ZEICHN* page = makePage();
  clearJournal();
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "Pl\"an.DWG"));
  page->PBZUORDNEN();
  ASSERT_FALSE(journal().isEmpty());
  EXPECT_TRUE(journal().first().endsWith(QStringLiteral("\\\\Pl\\\"an.DWG\") "))) << journal().first().toStdString();

  // a name no LISP string carries: nothing is sent, a box says why
  clearJournal();
  ASSERT_GE(rowOf(page, "Pl\x07" "an.DWG"), 0);
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "Pl\x07" "an.DWG"));
  ui::MessageBoxRecorder boxes;
  page->PBZUORDNEN();
  EXPECT_TRUE(journal().isEmpty()) << journal().join(" | ").toStdString();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Zeichnung zuordnen");
  EXPECT_TRUE(boxes.texts()[0].contains("Pl[Steuerzeichen 7]an.DWG")) << boxes.texts()[0].toStdString();
}

TEST_F(DrawingsPage, ImportAsksOncePerExistingFileAndSkipsAFileOntoItself) {
  const QString source = testsupport::makeTempDir(QStringLiteral("quelle"));
  testsupport::writeFile(source + "/A.DWG", "neu");
  testsupport::writeFile(source + "/C.DWG", "c");
  TAB_ZEICHN* page = makePage();
  const QByteArray old = testsupport::readFile(dir("CAD") + "/A.DWG");
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    page->IMPORTDWG({source + "/A.DWG", source + "/C.DWG", dir("CAD") + "/B.DWG"});
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Datei überschreiben?"));
    // The file in the directory by name, the other by its full path.
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Datei \r\n\r\nA.DWG, ")));
    EXPECT_TRUE(boxes.boxes()[0].text.contains(winpath::toWindows(source + "/A.DWG") + QStringLiteral(", 3 Bytes")));
  }
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/A.DWG"), old);
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/C.DWG"), "c");
  EXPECT_FALSE(testsupport::readFile(dir("CAD") + "/B.DWG").isEmpty()) << "never emptied by a copy onto itself";
  EXPECT_EQ(page->formUi()->LV_DATEIEN->ItemCount(), 3);
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->DROP({source + "/A.DWG"});
  }
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/A.DWG"), "neu");

  // Deleting: nothing selected does nothing; No keeps the file.
  {
    ui::MessageBoxRecorder boxes;
    page->PB_LOESCHEN();
    EXPECT_TRUE(boxes.boxes().isEmpty());
  }
  page->LISTVIEWMOUSEBUTTONDOWN(page->fileList()->rowOf("C.DWG"));
  {
    ui::MessageBoxRecorder boxes({ui::IDNO});
    page->PB_LOESCHEN();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Wollen Sie die Zeichnung\r\n") + winpath::toWindows(dir("CAD")) +
                                          QStringLiteral("\\C.DWG\r\nwirklich löschen?"));
  }
  EXPECT_TRUE(QFileInfo(dir("CAD") + "/C.DWG").isFile());
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->PB_LOESCHEN();
  }
  EXPECT_FALSE(QFileInfo(dir("CAD") + "/C.DWG").exists());
  EXPECT_EQ(page->formUi()->LV_DATEIEN->ItemCount(), 2);
  EXPECT_EQ(records("C.DWG"), qMakePair(1, 1)) << "the records stay";
}

// A file whose name a new drawing could not have is not copied in, by the
// import or by a drop: a box names it, and the other files are copied. Dots
// within a name are part of it.
TEST_F(DrawingsPage, ImportAndDropRefuseAFileNameWithAControlCharacterOrAFolder) {
  const QString source = testsupport::makeTempDir(QStringLiteral("quelle"));
  for (const char* name : {"Plan\nB.DWG", "C.DWG", "Tab\tD.DWG", "E.DWG", "Lageplan..dwg", "Stand 2019..2020.dwg"})
    testsupport::writeFile(source + "/" + name, name);
  TAB_ZEICHN* page = makePage();
  const QString from = winpath::toWindows(source);
  const auto refusal = [&](const QString& shown, const QString& what) {
    return "Ich kopiere die Datei " + from + "\\" + shown + " nicht in das Projekt.\r\nDer Name enthält " + what + ".";
  };
  {
    ui::MessageBoxRecorder boxes;
    page->IMPORTDWG({source + "/Plan\nB.DWG", source + "/C.DWG", source + "/Tab\tD.DWG"});
    EXPECT_EQ(boxes.captions(), (QStringList{"Datei kopieren", "Datei kopieren"}));
    EXPECT_EQ(boxes.texts(), (QStringList{refusal("Plan[Zeilenumbruch]B.DWG", "einen Zeilenumbruch"),
                                          refusal("Tab[Tabulator]D.DWG", "einen Tabulator")}));
  }
  {
    ui::MessageBoxRecorder boxes;
    page->DROP({source + "/Tab\tD.DWG", source + "/E.DWG", source + "/Stand 2019..2020.dwg"});
    EXPECT_EQ(boxes.texts(), QStringList{refusal("Tab[Tabulator]D.DWG", "einen Tabulator")});
  }
  {
    ui::MessageBoxRecorder boxes;
    page->IMPORTDWG({source + "/Lageplan..dwg"});
    EXPECT_EQ(boxes.texts(), QStringList{});
  }
  EXPECT_EQ(QDir(dir("CAD")).entryList(QDir::Files, QDir::Name),
            (QStringList{"A.DWG", "B.DWG", "C.DWG", "E.DWG", "Lageplan..dwg", "Stand 2019..2020.dwg", "plan.dxf"}));
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/C.DWG"), "C.DWG");
  EXPECT_EQ(testsupport::readFile(dir("CAD") + "/Lageplan..dwg"), "Lageplan..dwg");
}

// A file's name names no folder: "." and ".." as a whole, or a separator.
TEST(ProjectFileNames, OnlyAFolderPartOrAControlCharacterIsRefused) {
  const QString folder = QStringLiteral("Der Name enthält eine Verzeichnisangabe (\"\\\" oder \"/\") oder ist \".\" oder \"..\".");
  const struct {
    const char* name;
    QString refusal;
  } cases[] = {{"Lageplan..dwg", {}},    {"Stand 2019..2020.dwg", {}}, {"..dwg", {}},     {"Plan.DWG", {}},
               {"..", folder},           {".", folder},                {"a/b", folder},   {"/", folder},
               {"Alt\\Plan.DWG", folder}, {"..\\Plan.DWG", folder},    {"../Plan.DWG", folder},
               {"Plan\nB.DWG", "Der Name enthält einen Zeilenumbruch."}};
  for (const auto& c : cases) EXPECT_EQ(fileNameRefusal(QString::fromUtf8(c.name)), c.refusal) << c.name;
}

// Nor does it name a drive, and an empty name is none.
TEST(ProjectFileNames, ADriveOrNoNameIsRefused) {
  const QString drive = QStringLiteral("Der Name enthält einen Doppelpunkt (\":\"), der ein Laufwerk nennt.");
  const struct {
    const char* name;
    QString refusal;
  } cases[] = {{"C:Plan.DWG", drive}, {"Plan 10:30.dwg", drive}, {"", "Der Name ist leer."}, {"Plan..DWG", {}}};
  for (const auto& c : cases) EXPECT_EQ(fileNameRefusal(QString::fromUtf8(c.name)), c.refusal) << c.name;
}

// "Öffnen" tells DWG, DXF and TCD apart by the suffix of the file's name: a
// ".DXF" or ".tcd" earlier in the name or in a folder does not count.
TEST_F(DrawingsPage, OpenTellsTheFileTypeByTheSuffix) {
  registerStandin(16);
  bindStandin();
  const QString cad = winpath::toWindows(dir("CAD"));
  QDir().mkpath(dir("CAD") + "/Alt.DXF");
  enum Kind { Open, Dxf, Tcd };
  const struct {
    const char* file; // the start file, relative to the drawings directory
    Kind kind;
  } cases[] = {{"Plan.DXF-alt.dwg", Open}, {"X.tcd.dwg", Open},  {"Alt.DXF\\Plan.DWG", Open},
               {"Skizze", Open},           {"Lage.Dxf", Dxf},    {"Alt.DXF\\Karte.dxf", Dxf},
               {"Netz.tcd", Tcd}};
  TAB_ZEICHN* page = makePage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString file = QString::fromLatin1(c.file);
    testsupport::writeFile(dir("CAD") + "/" + QString(file).replace('\\', '/'),
                           c.kind == Dxf ? QByteArray("0\nSECTION\n") : drawingBytes(Qt::blue));
    const QString path = cad + "\\" + file;
    clearJournal();
    ui::MessageBoxRecorder boxes;
    page->setSTARTDATEI(file);
    page->PB_BEARBEITEN();
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
    const QStringList lines = journal();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), "cv ");
    const auto sent = [&](const QString& start) {
      return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
    };
    // a file taken for another type leaves AutoCAD where the next case cannot go on
    ASSERT_EQ(sent("(command \"_dxfin\" \""), c.kind == Dxf ? 1 : 0) << lines.join('|').toStdString();
    ASSERT_EQ(sent("(command \"ropenex&"), c.kind == Tcd ? 1 : 0) << lines.join('|').toStdString();
    const QString active = standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString();
    if (c.kind == Open) {
      EXPECT_EQ(active, path);
    } else if (c.kind == Dxf) { // read in and saved beside it under the upper-cased name
      EXPECT_EQ(active.toUpper(), path.toUpper().chopped(4) + ".DWG");
    }
  }
}

TEST_F(DrawingsPage, ListAndCommandsStayOnTheListedFolderWhenAnotherIsChosenUnsaved) {
  RegistryWrite(HKEY_CURRENT_USER, kTabZeichnung, QStringLiteral("Voransicht"), 1);
  registerStandin(16);
  bindStandin();
  TAB_ZEICHN* page = makePage();
  const QString listed = page->PFAD();
  // The information page's "..." puts another drawings folder into the
  // record, unsaved; the page is shown again.
  const QString other = testsupport::makeTempDir(QStringLiteral("Anderswo"));
  testsupport::writeFile(other + "/A.DWG", drawingBytes(Qt::blue));
  testsupport::writeFile(other + "/D.DWG", drawingBytes(Qt::blue));
  window->SERVER()->FIELDPUT(QStringLiteral("Z_PFAD"), winpath::toWindows(other) + QLatin1Char('\\'));
  page->hide();
  page->show();
  EXPECT_EQ(page->drawingsDirectory(), listed);
  EXPECT_EQ(records("D.DWG"), qMakePair(0, 0)) << "only the listed drawings are synced";

  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  EXPECT_EQ(page->preview()->preview().pixel(20, 15), QColor(Qt::red).rgb()) << "the listed A.DWG previewed";
  page->PB_BEARBEITEN();
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "FULLNAME"}).toString(), listed + QStringLiteral("A.DWG"));
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
    page->PB_LOESCHEN();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(listed + QStringLiteral("A.DWG")));
  }
  EXPECT_FALSE(QFileInfo::exists(dir("CAD") + "/A.DWG")) << "the listed drawing is deleted";
  EXPECT_TRUE(QFileInfo::exists(other + "/A.DWG"));
  EXPECT_EQ(rowOf(page, "A.DWG"), -1);

  const QString source = testsupport::makeTempDir(QStringLiteral("quelle"));
  testsupport::writeFile(source + "/C.DWG", "c");
  page->IMPORTDWG({source + "/C.DWG"});
  EXPECT_TRUE(QFileInfo::exists(dir("CAD") + "/C.DWG"));
  EXPECT_GE(rowOf(page, "C.DWG"), 0);
}

TEST_F(DrawingsPage, ANoteTypedAfterASyncLandsOnTheShownRecord) {
  TAB_ZEICHN* page = makePage();
  auto* ui = page->formUi();
  // The note is written when its field loses the focus: the page's window
  // must be the active one.
  page->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(page->window(), 5000)) << "the page's window did not become active";
  struct Case {
    QAbstractButton* mode;
    QDate date; // of the note's record; none for the general note
    QString newDrawing, note;
  };
  for (const Case& c : {Case{ui->RDBGESAMT, QDate(), "N1.DWG", "Übersicht nach dem Abgleich"},
                        Case{ui->RDBDETAIL, QDate(2024, 3, 1), "N2.DWG", "Änderung nach dem Abgleich"}}) {
    page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
    c.mode->click();
    if (c.date.isValid()) page->LVDATUMMOUSEBUTTONDOWN(0);
    // AutoCAD saves a new drawing into the folder: the page syncs.
    testsupport::writeFile(dir("CAD") + "/" + c.newDrawing, drawingBytes(Qt::red));
    page->REFRESHDWGINFO();
    ASSERT_EQ(records(c.newDrawing), qMakePair(1, 1));
    ui::MessageBoxRecorder boxes;
    ui->ZINFO->setFocus();
    ASSERT_TRUE(ui->ZINFO->hasFocus());
    ui->ZINFO->setPlainText(c.note);
    ui->LV_DATEIEN->setFocus();
    ASSERT_FALSE(ui->ZINFO->hasFocus());
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_EQ(noteOf(QStringLiteral("A.DWG"), c.date), c.note);
  }
}

TEST_F(DrawingsPage, ACommandActsOnNoDrawingOnceTheSelectionIsClearedOrDeleted) {
  registerStandin(16);
  bindStandin();
  TAB_ZEICHN* page = makePage();
  auto* ui = page->formUi();
  PM_MENU* menu = page->fileList()->menu();
  // A click on empty space after B.DWG: the menu's "Löschen..." and
  // "Öffnen" act on nothing.
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "B.DWG"));
  page->LISTVIEWMOUSEBUTTONDOWN(-1);
  EXPECT_EQ(ui->LV_DATEIEN->currentRow(), -1);
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    menu->item(1435)->trigger();
    EXPECT_EQ(boxes.texts(), QStringList());
  }
  EXPECT_TRUE(QFileInfo::exists(dir("CAD") + "/B.DWG"));
  {
    ui::MessageBoxRecorder boxes;
    menu->item(1431)->trigger();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus.")});
  }

  // A deleted drawing leaves nothing selected: opening its name again
  // would make a new empty drawing.
  page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "A.DWG"));
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    page->PB_LOESCHEN();
  }
  EXPECT_FALSE(page->hasSelection());
  EXPECT_FALSE(ui->PB_BEARBEITEN->isEnabled());
  EXPECT_FALSE(ui->PBZUORDNEN->isEnabled());
  {
    ui::MessageBoxRecorder boxes;
    page->PB_BEARBEITEN();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Bitte wählen Sie erste eine Zeichnung aus.")});
  }
  EXPECT_FALSE(QFileInfo::exists(dir("CAD") + "/A.DWG"));
}

// A drawing whose file name the drawing table cannot record (a letter its
// code page lacks, more than Z_NAME's 100 characters) is listed, but gets no
// records, never one under a name with "?" that is not found again; a key
// into its notes says why they cannot be stored. A new drawing is not made
// under such a name.
TEST_F(DrawingsPage, ADrawingWhoseNameCannotBeRecordedSaysSoWhenItsNotesAreEdited) {
  registerStandin(16);
  bindStandin();
  const QString lodz = QString::fromUtf8("Plan-Łódź.DWG");
  const QString longName = QString(97, 'x') + ".DWG"; // 101
  testsupport::writeFile(dir("CAD") + "/" + lodz, drawingBytes(Qt::blue));
  testsupport::writeFile(dir("CAD") + "/" + longName, drawingBytes(Qt::blue));
  ui::MessageBoxRecorder boxes;
  TAB_ZEICHN* page = makePage();
  auto* ui = page->formUi();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  ui->RDBGESAMT->click(); // the general note of the drawing chosen
  QStringList recorded;
  {
    dbZeichn table;
    for (int recno : table.recordNumbers()) recorded << table.valueAt(recno, table.FIELDPOS("Z_NAME")).toString().trimmed();
  }
  recorded.removeDuplicates();
  recorded.sort();
  EXPECT_EQ(recorded, (QStringList{"A.DWG", "B.DWG"}));
  const struct {
    QString name;
    QString why;
  } cases[] = {{lodz, QString::fromUtf8("Feld Z_NAME: die Zeichen Ł und ź gibt es")}, {longName, "Feld Z_NAME, Daten"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    ASSERT_GE(rowOf(page, c.name), 0) << "listed";
    page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, c.name));
    ui::MessageBoxRecorder told;
    ui->ZINFO->setFocus();
    QTest::keyClicks(ui->ZINFO, "Notiz");
    EXPECT_EQ(ui->ZINFO->toPlainText(), QString());
    ASSERT_EQ(told.boxes().size(), 5) << "one box for each key";
    EXPECT_EQ(told.captions()[0], "Notizen zur Zeichnung");
    EXPECT_TRUE(told.texts()[0].startsWith("Zur Zeichnung " + c.name + " kann ich keine Notizen speichern"))
        << told.texts()[0].toStdString();
    EXPECT_TRUE(told.texts()[0].contains(c.why)) << told.texts()[0].toStdString();
    ui->LV_DATEIEN->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(records(c.name), qMakePair(0, 0));
    // a drawing that can be recorded takes notes again
    page->LISTVIEWMOUSEBUTTONDOWN(rowOf(page, "B.DWG"));
    ui::MessageBoxRecorder none;
    ui->ZINFO->setFocus();
    ui->ZINFO->selectAll();
    QTest::keyClicks(ui->ZINFO, "Notiz");
    ui->LV_DATEIEN->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(noteOf("B.DWG"), "Notiz");
    EXPECT_TRUE(none.boxes().isEmpty()) << none.texts().join('|').toStdString();
  }

  const QStringList before = allFiles();
  const qsizetype lines = journal().size();
  testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADSTART>([&](WDLGACADSTART* d) {
    d->setZEICHNUNGSNAME(QString::fromUtf8("Neu-Łódź"));
    d->PB_OK();
  }));
  ui::MessageBoxRecorder told;
  page->PB_NEU();
  ASSERT_EQ(told.boxes().size(), 1) << told.texts().join('|').toStdString();
  EXPECT_EQ(told.captions()[0], "Neue Zeichnung");
  EXPECT_TRUE(told.texts()[0].startsWith(QString::fromUtf8("Die Zeichnung Neu-Łódź.DWG kann ich nicht anlegen:\r\nDer Wert")))
      << told.texts()[0].toStdString();
  EXPECT_EQ(allFiles(), before);
  EXPECT_EQ(journal().size(), lines) << "AutoCAD is not asked";
}

TEST_F(DrawingsPage, ANewDrawingNameWithAFolderIsRefused) {
  registerStandin(16);
  bindStandin();
  TAB_ZEICHN* page = makePage();
  QString typed;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADSTART>([&](WDLGACADSTART* d) {
    d->setZEICHNUNGSNAME(typed);
    d->PB_OK();
  }));
  const struct {
    QString name, shown;
  } cases[] = {{"..\\..\\Ausserhalb", "..\\..\\Ausserhalb"},
               {"Unter/Plan", "Unter/Plan"},
               {"Unter\\Plan", "Unter\\Plan"},
               {"..", ".. kann"},
               {"Plan\n3", "Plan[Zeilenumbruch]3"},
               {"Plan\t3", "Plan[Tabulator]3"}};
  for (const auto& [name, shown] : cases) {
    typed = name;
    const QStringList before = allFiles();
    const qsizetype lines = journal().size();
    ui::MessageBoxRecorder boxes;
    page->PB_NEU();
    ASSERT_EQ(boxes.boxes().size(), 1) << name.toStdString();
    EXPECT_EQ(boxes.boxes()[0].caption, QStringLiteral("Neue Zeichnung"));
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Die Zeichnung " + shown)) << boxes.boxes()[0].text.toStdString();
    EXPECT_EQ(allFiles(), before) << name.toStdString();
    EXPECT_EQ(journal().size(), lines) << "AutoCAD is not asked";
  }
  // dots within a name are part of it
  for (const QString& name : {QStringLiteral("Plan2"), QStringLiteral("Stand 2019..2020"), QStringLiteral("..Plan")}) {
    typed = name;
    ui::MessageBoxRecorder boxes;
    page->PB_NEU();
    EXPECT_EQ(boxes.texts(), QStringList());
    EXPECT_TRUE(QFileInfo::exists(dir("CAD") + "/" + name + ".DWG")) << name.toStdString();
  }
}
