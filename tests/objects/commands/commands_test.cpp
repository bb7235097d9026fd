// The object commands: drawing an object, a new key number, the
// Topobase display model and the line types of the support folders.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "acad/acadcalls.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/commands/drawcommand.h"
#include "objects/commands/hiddencommands.h"
#include "platform/disk/disk.h"
#include "platform/registry/registry.h"
#include "objects/commands/keynumber.h"
#include "objects/commands/linetypes.h"
#include "objects/commands/topobasemodel.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/acad/acadfixture.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/objects/objecthost.h"
#include "tests/support/modal.h"

using objecttest::Host;
using objecttest::Row;

namespace {

// Runs the object commands against real tables and folders in temporary directories and checks
// what they leave behind in the table, the tree, the message boxes and the journal of commands
// sent to AutoCAD. A test first builds its table or support folder, then installs a message box
// recorder and, where a dialog is due, an answerer, and only then calls the command, because the
// modal dialog blocks until it is answered. The simpler tests use a Host alone. Those that talk to
// AutoCAD set up a work folder, and the drawing tests bind a standin whose journal and model space
// can be read back.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A fatal assertion leaves only the function it stands in, which must return void. The calling
  // test is marked as failed but runs on without the file.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

// A support folder with the two files of AutoCAD and one of our own.
void fillSupportFolder(const QString& folder) {
  writeFile(folder + "/ACAD.LIN", "*INCHDASH,Dashed __ __\r\nA,.5,-.25\r\n");
  writeFile(folder + "/ACADISO.LIN", "*ISODASH,Dashed __ __\r\nA,12.7,-6.35\r\n");
  // Each line is a case for the parser: a comment, a plain name, a name without a comma, a name
  // with blanks around it, a name in a single-byte character set (0xDC is Ü in Windows-1252) and a
  // repeated name. Changing one changes the list expected from this file.
  writeFile(folder + "/PLAN.LIN",
            ";; comment\r\n*BAUGRENZE,Baugrenze\r\nA,5,-1.5\r\n*OHNEKOMMA\r\n* SPACED ,x\r\n"
            "*GR\xDC" "N,gr\xFCn\r\n*BAUGRENZE,again\r\nA,1,-1\r\n");
}

// Answers every text-input dialog with `text` (OK) or cancels it.
testsupport::ModalAnswerer::Answer typeInto(const QString& text, bool ok = true) {
  // The text and the flag are captured by value because the answer runs when a dialog opens, after
  // this function has returned.
  return testsupport::answerEach<wdlgEingabe>([text, ok](wdlgEingabe* d) {
    d->edit()->setText(text);
    ok ? d->PB_OK() : d->PB_ABBRUCH();
  });
}

} // namespace

TEST(LineTypes, TheDrawingsUnitsChooseBetweenAcadLinAndAcadIsoLin) {
  QTemporaryDir dir;
  fillSupportFolder(dir.path());
  const QString folder = winpath::toWindows(dir.path());
  struct Case {
    int measurement;
    QString kept, left;
  };
  // Measurement 1 is metric, so ACADISO.LIN is kept and ACAD.LIN dropped; 0 does the reverse.
  // PLAN.LIN belongs to neither side and must survive both turns, which shows that only AutoCAD's
  // own two files are filtered.
  for (const Case& c : {Case{1, "ACADISO.LIN", "ACAD.LIN"}, Case{0, "ACAD.LIN", "ACADISO.LIN"}}) {
    const QStringList files = lineTypeFiles({folder}, c.measurement);
    QStringList names;
    // The paths come back in Windows form, so the part after the last backslash is the file name.
    for (const QString& f : files) names << f.section('\\', -1);
    EXPECT_TRUE(names.contains(c.kept)) << c.measurement;
    EXPECT_FALSE(names.contains(c.left)) << c.measurement;
    EXPECT_TRUE(names.contains("PLAN.LIN")) << c.measurement;
    const QStringList types = lineTypeNames(files);
    // No file in the folder defines this type; the reader puts it in front by itself.
    EXPECT_EQ(types.first(), "continuous");
    EXPECT_EQ(types.contains("ISODASH"), c.measurement == 1);
    EXPECT_EQ(types.contains("INCHDASH"), c.measurement != 1);
  }
}

TEST(LineTypes, NamesStandBetweenStarAndFirstCommaUntrimmedAndRepeated) {
  QTemporaryDir dir;
  fillSupportFolder(dir.path());
  const QStringList types = lineTypeNames({winpath::toWindows(dir.path() + "/PLAN.LIN")});
  // Names keep the order of the file. "* SPACED ,x" gives " SPACED " with both blanks,
  // "*OHNEKOMMA" gives nothing because no comma ends the name, and the second BAUGRENZE is not
  // merged with the first.
  EXPECT_EQ(types, QStringList({"continuous", "BAUGRENZE", " SPACED ", QString::fromUtf8("GRÜN"), "BAUGRENZE"}));
  EXPECT_EQ(lineTypeNames({}), QStringList({"continuous"}));
  // A file that cannot be found adds nothing and is no error, so the result equals that of an
  // empty list.
  EXPECT_EQ(lineTypeNames({winpath::toWindows(dir.path() + "/MISSING.LIN")}), QStringList({"continuous"}));
}

TEST(LineTypes, AWriteProtectedFileIsReadAllTheSame) {
  QTemporaryDir dir;
  fillSupportFolder(dir.path());
  // With write permission taken away, a reader that asked for write access as an ordinary user
  // would fail to open the file and lose its names.
  QFile::setPermissions(dir.path() + "/PLAN.LIN", QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  EXPECT_TRUE(lineTypeNames({winpath::toWindows(dir.path() + "/PLAN.LIN")}).contains("BAUGRENZE"));
}

// Gives each test a fresh table with one group and two objects under it. Members are destroyed in
// reverse order, so the host lets go of the table before the temporary folder is removed; keep dir
// declared first.
class ObjectCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // The columns are key number, parent's key number, name and kind. Kind 99 is the group; its
    // children link to it through the second column.
    path = objecttest::createObjectTable(dir.path(), {{"0100000000", "0000000000", "Wohnbauflächen", 99},
                                                      {"0101000001", "0100000000", "Allgemeines Wohngebiet", 1},
                                                      {"0101000002", "0100000000", "Reines Wohngebiet", 1}});
    host = std::make_unique<Host>(path);
  }
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<Host> host;
};

TEST_F(ObjectCommands, NewKeyNumberIsStoredTrimmedAndReselected) {
  host->selectTreeItem("0101000001");
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto("  0101000005 "));
  changeKeyNumber(*host);
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(host->fieldOf("0101000005", "CODE_NR"), "0101000005");
  EXPECT_EQ(host->fieldOf("0101000005", "TYPUS"), "Allgemeines Wohngebiet");
  // The old key finds no record while the new one carries the old name: the record was renumbered
  // in place, not copied.
  EXPECT_TRUE(host->fieldOf("0101000001", "CODE_NR").isEmpty());
  EXPECT_EQ(host->shownKey, "0101000005");
  EXPECT_EQ(host->stores, 1);
  EXPECT_EQ(host->selected.last(), "0101000005");
  EXPECT_EQ(host->currentCode(), "0101000005");
  EXPECT_EQ(host->focusCalls, 1);
}

TEST_F(ObjectCommands, NewKeyNumberRefusesEmptyAndExistingWholeKeys) {
  struct Case {
    QString typed;
    QString warning; // "" when accepted
  };
  // The accepted case has to stay last. It renames 0101000001, which each turn selects first, and
  // it raises the host's store count, which the refused cases expect to be 0.
  const QList<Case> cases = {
      {"   ", "Sie müssen eine gültige Schlüsselnummer eingeben"},
      {"0101000002", "Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"},
      {" 0101000002 ", "Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"},
      // One the table cannot store: nothing moves.
      {QString::fromUtf8("0101ř00009"),
       QString::fromUtf8("Der Wert 0101ř00009 passt nicht in das Feld CODE_NR: das Zeichen ř gibt es in seinem "
                         "Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!")},
      {"01010000091", "Der Wert 01010000091 passt nicht in das Feld CODE_NR, Daten nicht gespeichert!"},
      // One that could not stand on AutoCAD's command line: nothing moves.
      {"0101 00003", keyNumberRefusal("0101 00003")},
      {"0101\t0003", keyNumberRefusal("0101\t0003")},
      {"01(x)00003", keyNumberRefusal("01(x)00003")},
      {"0101;00003", keyNumberRefusal("0101;00003")},
      {"01\"0100003", keyNumberRefusal("01\"0100003")},
      // A key that only begins like an existing one is free.
      {"01010", ""},
  };
  for (const Case& c : cases) {
    host->selectTreeItem("0101000001");
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(typeInto(c.typed));
    changeKeyNumber(*host);
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.typed.toStdString();
      EXPECT_EQ(host->fieldOf("01010", "TYPUS"), "Allgemeines Wohngebiet");
    } else {
      // Fatal, because the next lines index the first box and an empty list would be read out of
      // bounds.
      ASSERT_EQ(boxes.boxes().size(), 1) << c.typed.toStdString();
      EXPECT_EQ(boxes.boxes()[0].caption, QString::fromUtf8("Schlüsselnummer ändern"));
      EXPECT_EQ(boxes.boxes()[0].text, c.warning);
      EXPECT_EQ(host->fieldOf("0101000001", "TYPUS"), "Allgemeines Wohngebiet") << c.typed.toStdString();
      EXPECT_EQ(host->stores, 0);
    }
  }
}

// A group with two children, a grandchild and a record whose link only
// begins like the group's key number.
const QList<Row> kFamily = {{"0100000000", "0000000000", "Wohnbauflächen", 99},
                            {"0101000001", "0100000000", "Allgemeines Wohngebiet", 1},
                            {"0101000002", "0100000000", "Reines Wohngebiet", 1},
                            {"0101000003", "0101000001", "Teilfläche", 1},
                            {"0102000000", "01000", "Fremd", 99}};

TEST_F(ObjectCommands, NewKeyNumberOfAGroupTakesItsChildrenAlong) {
  Host family(objecttest::createObjectTable(dir.path(), kFamily, "FAMILIE"));
  family.selectTreeItem("0100000000");
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto("0200000000"));
  changeKeyNumber(family);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_EQ(family.stores, 1);
  EXPECT_EQ(family.currentCode(), "0200000000");
  // Only direct children get the new link. 0101000003 hangs under 0101000001, whose own key did
  // not change, and 01000 is merely the beginning of 0100000000, so a prefix match would wrongly
  // move that record.
  const QList<QPair<QString, QString>> links = {
      {"0101000001", "0200000000"}, {"0101000002", "0200000000"}, {"0101000003", "0101000001"}, {"0102000000", "01000"}};
  for (const auto& [code, parent] : links) EXPECT_EQ(family.fieldOf(code, "PARENT_ID"), parent) << code.toStdString();
  // The table alone is not enough: the tree must show the children under the renumbered group as
  // well, and the grandchild still one level below.
  QTreeWidgetItem* group = family.itemByName("0200000000");
  ASSERT_NE(group, nullptr);
  for (const char* child : {"0101000001", "0101000002"}) {
    QTreeWidgetItem* item = family.itemByName(child);
    ASSERT_NE(item, nullptr) << child << " is missing from the tree";
    EXPECT_EQ(item->parent(), group) << child;
  }
  ASSERT_NE(family.itemByName("0101000003"), nullptr);
  EXPECT_EQ(family.itemByName("0101000003")->parent(), family.itemByName("0101000001"));
}

// The children's links move as one operation: a group of twice the
// children waits for the disk no more often, and every child follows it.
TEST_F(ObjectCommands, NewKeyNumberOfAGroupWaitsForTheDiskAsOftenWhateverItsChildren) {
  // Renumbers a group with the given number of children and returns how often that waited for the
  // disk. The table name contains the count, so the two runs do not share a file. The checks
  // inside are non-fatal ones because a fatal assertion cannot stand in a lambda that returns a
  // value.
  const auto waitsOfRenumbering = [&](int count) {
    QList<Row> rows = {{"0100000000", "0000000000", "Wohnbauflächen", 99}};
    for (int i = 1; i <= count; ++i)
      rows.append({QStringLiteral("01010%1").arg(i, 5, 10, QLatin1Char('0')), "0100000000", QStringLiteral("Gebiet %1").arg(i)});
    Host family(objecttest::createObjectTable(dir.path(), rows, QStringLiteral("FAMILIE%1").arg(count)));
    family.selectTreeItem("0100000000");
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(typeInto("0200000000"));
    // Taken after the table and the host are built, so that their own disk waits do not count.
    const std::uint64_t before = disk::syncCount();
    changeKeyNumber(family);
    const std::uint64_t waits = disk::syncCount() - before;
    EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(family.stores, 1);
    for (const Row& row : rows.mid(1)) EXPECT_EQ(family.fieldOf(row.code, "PARENT_ID"), "0200000000") << row.code.toStdString();
    return waits;
  };
  const std::uint64_t some = waitsOfRenumbering(20), twice = waitsOfRenumbering(40);
  // Without this, a counter that never moved would satisfy the comparison below with 0 against 0.
  EXPECT_GT(some, 0u);
  EXPECT_LE(twice, some) << "twice the children wait no more often";
}

// Another workstation holds the group's record or one child's: the
// renumbering is refused whole, with the store's lock message, and the locks
// it took are given back.
TEST_F(ObjectCommands, NewKeyNumberOfAGroupIsRefusedWholeWhenARecordIsLocked) {
  const QString familyPath = objecttest::createObjectTable(dir.path(), kFamily, "FAMILIE");
  // One table serves both turns, since a refusal must leave it unchanged. The turns cover a lock
  // on the object itself and one on a child, where the group and the other child are still free to
  // be locked and must nevertheless stay as they are.
  for (const char* locked : {"0100000000", "0101000002"}) {
    Host family(familyPath);
    // A second handle on the same table plays the other workstation; its lock has to be held
    // before the command starts.
    MyServer other(familyPath, true);
    other.SETORDER("CODE_NR");
    ASSERT_TRUE(other.SEEKEXACT(QString(locked)));
    ASSERT_TRUE(other.RLOCK());
    family.selectTreeItem("0100000000");
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(typeInto("0200000000"));
    changeKeyNumber(family);
    ASSERT_EQ(boxes.boxes().size(), 1) << locked;
    EXPECT_EQ(boxes.boxes()[0].caption, QString::fromUtf8("Änderungen speichern"));
    EXPECT_EQ(boxes.boxes()[0].text, "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!");
    EXPECT_EQ(family.stores, 0) << locked;
    EXPECT_FALSE(family.treeRebuild) << locked;
    EXPECT_EQ(family.currentCode(), "0100000000") << locked;
    EXPECT_TRUE(family.fieldOf("0200000000", "CODE_NR").isEmpty()) << locked;
    for (const char* child : {"0101000001", "0101000002"})
      EXPECT_EQ(family.fieldOf(child, "PARENT_ID"), "0100000000") << locked << " " << child;
    other.UNLOCK();
    // The family's host is still open here, so a lock left behind by the refused change would make
    // one of these attempts fail. The handle's own lock was released just before.
    for (other.GOTOP(); !other.Eof(); other.SKIP()) EXPECT_TRUE(other.RLOCK()) << other.RECNO();
    other.UNLOCK();
  }
}

// The family moves whole or not at all: an object whose store fails gets
// its children back, so no child is left linked to a key number no object
// has. (A key the fields cannot hold moves nothing: see above.)
TEST_F(ObjectCommands, NewKeyNumberOfAnObjectNotStoredLeavesTheFamilyAsItWas) {
  Host family(objecttest::createObjectTable(dir.path(), kFamily, "FAMILIE"));
  family.selectTreeItem("0100000000");
  // Makes the host's store report failure, which is the point where the change has to be taken
  // back.
  family.storeAnswer = false;
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto("0200000000"));
  changeKeyNumber(family);
  EXPECT_TRUE(boxes.boxes().isEmpty()) << "the store tells" << boxes.texts().join('|').toStdString();
  // The host counts attempts, so 1 here means the store was reached and failed. In the locked case
  // above the count stays 0 because the change stops earlier.
  EXPECT_EQ(family.stores, 1);
  EXPECT_EQ(family.currentCode(), "0100000000");
  EXPECT_EQ(family.shownKey, "0100000000");
  EXPECT_TRUE(family.fieldOf("0200000000", "CODE_NR").isEmpty());
  for (const char* child : {"0101000001", "0101000002"})
    EXPECT_EQ(family.fieldOf(child, "PARENT_ID"), "0100000000") << child;
  EXPECT_EQ(family.fieldOf("0101000003", "PARENT_ID"), "0101000001");
  // and the locks are given back
  MyServer other(family.objectTable()->FILESPEC().FULLPATH, true);
  for (other.GOTOP(); !other.Eof(); other.SKIP()) EXPECT_TRUE(other.RLOCK()) << other.RECNO();
  other.UNLOCK();
}

TEST_F(ObjectCommands, NewKeyNumberStopsWhenTheSaveQuestionIsCancelled) {
  host->saveAnswer = false;
  changeKeyNumber(*host); // no dialog: the answerer would fail it
  // The question about unsaved changes comes before the input dialog, so cancelling it ends the
  // command with nothing typed and nothing stored.
  EXPECT_EQ(host->saveQuestions, 1);
  EXPECT_EQ(host->stores, 0);
}

TEST_F(ObjectCommands, TheRootHasNothingToDrawOrRenumber) {
  host->selectTreeItem("CVNTROOT");
  // The root has no record of its own, and selecting it leaves the table at its end. Both commands
  // have to notice this state before they read a field.
  ASSERT_TRUE(host->objectTable()->Eof());
  ui::MessageBoxRecorder boxes;
  EXPECT_TRUE(drawObject(host.get(), *host->objectTable()).isEmpty());
  changeKeyNumber(*host); // no input dialog: the answerer would be missing
  EXPECT_TRUE(boxes.boxes().isEmpty());
  // Having no record is checked even before the save question, so the user is not asked about
  // saving for a command that cannot run.
  EXPECT_EQ(host->saveQuestions, 0);
}

TEST_F(ObjectCommands, ThePointTableHoldsPointsAndAreasWithSymbols) {
  {
    // This handle lives only in the inner block, so it is closed again before the point table is
    // created.
    MyServer edit(path, true);
    edit.SETORDER("CODE_NR");
    // Both areas have the symbol flag set, but only the first names a symbol. The area without one
    // must stay out of the point table, as must the group of kind 99.
    const QList<QStringList> rows = {{"0101000001", "1", "wa_symbol"}, {"0101000002", "1", ""}};
    for (const QStringList& r : rows) {
      ASSERT_TRUE(edit.SEEKEXACT(r[0]));
      edit.FIELDPUT("MITSYMB", r[1]);
      edit.FIELDPUT("SYMB", r[2]);
      ASSERT_TRUE(edit.SAVERECORD());
    }
    edit.APPEND();
    edit.FIELDPUT("CODE_NR", "4001000001");
    edit.FIELDPUT("TYPUS", "Baum");
    edit.FIELDPUT("FLAECHE", 3);
    edit.FIELDPUT("SYMB", "baum");
    ASSERT_TRUE(edit.SAVERECORD());
  }
  QTemporaryDir drive;
  // Maps drive C: to a temporary folder, which is where the point table is then written and looked
  // for.
  ASSERT_TRUE(registry::writeString(registry::Root::LocalMachine, QString::fromLatin1(winpath::kDriveTableKey), "C:",
                                    drive.path()));
  // Creating the table walks through the objects. This selection lets the test see that the
  // current record is put back afterwards.
  host->selectTreeItem("0101000002");
  EXPECT_EQ(createPointTable(*host), 2);
  EXPECT_EQ(host->currentCode(), "0101000002");
  MyServer points(drive.filePath("cvnt_pt.dbf"), true, true, "DBFNTX");
  ASSERT_TRUE(points.USED());
  QStringList rows;
  for (points.GOTOP(); !points.Eof(); points.SKIP())
    rows << points.FieldGetTrim("SCHLUESSEL") + "|" + points.FieldGetTrim("BLOCKNAME") + "|" +
                points.FieldGetTrim("TYPUS") + "|" + points.FieldGetTrim("SYMB");
  // Two rows remain: the area with flag and symbol, and the object of kind 3, which gets in
  // without the flag being set. BLOCKNAME stays empty in both, hence the two bars side by side.
  EXPECT_EQ(rows, QStringList({"0101000001||Allgemeines Wohngebiet|wa_symbol", "4001000001||Baum|baum"}));
}

// The point table is written as one operation: twice the point objects
// wait for the disk no more often, and all of them are in it.
TEST_F(ObjectCommands, ThePointTableWaitsForTheDiskAsOftenWhateverItsRows) {
  QTemporaryDir drive;
  ASSERT_TRUE(registry::writeString(registry::Root::LocalMachine, QString::fromLatin1(winpath::kDriveTableKey), "C:",
                                    drive.path()));
  // Returns the disk waits of one point table with the given number of kind 3 objects. The count
  // starts after the object table exists, so only the writing of the point table is measured.
  const auto waitsOfPoints = [&](int count) {
    QList<Row> rows;
    for (int i = 1; i <= count; ++i) rows.append({QStringLiteral("40010%1").arg(i, 5, 10, QLatin1Char('0')), "0000000000", QStringLiteral("Baum %1").arg(i), 3});
    Host points(objecttest::createObjectTable(dir.path(), rows, QStringLiteral("PUNKTE%1").arg(count)));
    const std::uint64_t before = disk::syncCount();
    EXPECT_EQ(createPointTable(points), count);
    return disk::syncCount() - before;
  };
  const std::uint64_t some = waitsOfPoints(20), twice = waitsOfPoints(40);
  EXPECT_GT(some, 0u) << "the table is on the disk when it is handed over";
  EXPECT_LE(twice, some) << "twice the rows wait no more often";
}

class TopobaseModel : public AcadFixture {
protected:
  // No AutoCAD is registered here, so a call to it can only end by the time-out; the small value
  // keeps that wait short.
  void SetUp() override { makeWorkFolder(iniWithTimeout(2)); }
};

// A work folder without AutoCAD, as for the Topobase button.
class LineTypesWithoutAutoCad : public TopobaseModel {};

TEST_F(LineTypesWithoutAutoCad, TheDrawingCountsAsMetric) {
  // No AutoCAD: MEASUREMENT gives up after the time-out.
  QTemporaryDir dir;
  fillSupportFolder(dir.path());
  // The folder is passed in, so AutoCAD is needed only for MEASUREMENT. When that gets no answer,
  // the result must match measurement 1: ISODASH is in, INCHDASH is out.
  const QStringList types = READLINETYPES(QStringList{winpath::toWindows(dir.path())});
  EXPECT_TRUE(types.contains("ISODASH"));
  EXPECT_FALSE(types.contains("INCHDASH"));
}

TEST_F(TopobaseModel, AnEmptyPasswordOpensNothing) {
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto("   "));
  // Three blanks count as no password, and this is treated like a cancelled dialog: a null result
  // and no warning. The table path need not exist, since these tests only hand it on.
  EXPECT_EQ(WRITETOTB(nullptr, "C:\\X\\OBJEKTE.DBF"), nullptr);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(TopobaseModel, AMissingLibraryIsNamedInTheWarning) {
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto("geheim"));
  // The work folder holds no library at this point, so a valid password leads to the warning and a
  // null result.
  EXPECT_EQ(WRITETOTB(nullptr, "C:\\X\\OBJEKTE.DBF"), nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.contains("libCV_TB26.so ist nicht vorhanden!\r\nBitte installieren Sie Civitect neu!"))
      << boxes.boxes()[0].text.toStdString();
}

TEST_F(TopobaseModel, TheDialogIsMadeByClassNameWithTablePathAndPassword) {
  // The library is looked for in the work folder, so the copy must be there before the call.
  ASSERT_TRUE(QFile::copy(TOPOBASE_FAKE_LIBRARY, winpath::toNative(gcDBKPath + "libCV_TB26.so")));
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(typeInto(" geheim"));
  QWidget* dialog = WRITETOTB(nullptr, "C:\\X\\OBJEKTE.DBF");
  ASSERT_NE(dialog, nullptr) << boxes.texts().join('|').toStdString();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(dialog->objectName(), "wdlgTBDA");
  // The leading blank of the password arrives unchanged: blanks are ignored when testing for an
  // empty entry, but not cut from what is passed on.
  EXPECT_EQ(dialog->property("arguments").toStringList(), QStringList({"C:\\X\\OBJEKTE.DBF", " geheim"}));
  EXPECT_TRUE(dialog->isVisible());
  // The dialog was made without a parent, so no other widget will delete it.
  delete dialog;
  // A class the library does not have: the warning names it.
  EXPECT_EQ(createTopobaseDialog("wdlgNix", nullptr, {}), nullptr);
  // The recorder has been running since the start of the test and was empty after the first
  // dialog, so this one box belongs to the unknown class.
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes()[0].text.startsWith("libCV_TB26.so: wdlgNix")) << boxes.boxes()[0].text.toStdString();
}

class DrawAndLineTypes : public StandinFixture {
protected:
  void SetUp() override {
    makeWorkFolder(iniWithTimeout(5));
    registerStandin(16);
    bindStandin();
    // Comes last, so that the journal each test reads holds only what the test itself sent.
    clearJournal();
  }
};

TEST_F(DrawAndLineTypes, TheDrawLinesReachAutoCad) {
  QTemporaryDir dir;
  const QString path = objecttest::createObjectTable(
      dir.path(), {{"0101000001", "0000000000", "Fläche", 1},
                   {"0201000001", "0000000000", "Linie", 2},
                   {"0301000001", "0000000000", "Punkt", 3},
                   {"4001000001", "0000000000", "Baum", 3, "1", "c:baum"},
                   {"0101000009", "0000000000", "Ohne Art", 0}});
  Host host(path);
  ui::MessageBoxRecorder boxes;
  for (const char* code : {"0101000001", "0201000001", "0301000001", "4001000001"}) {
    host.selectTreeItem(code);
    EXPECT_FALSE(drawObject(&host, *host.objectTable()).isEmpty()) << code;
  }
  // Kinds 1, 2 and 3 each have their own command. The fourth object is also of kind 3, but its own
  // command c:baum takes precedence and is sent as a Lisp call with the key in quotes. The blank
  // at the end of each line matters: AutoCAD takes it as Enter.
  EXPECT_EQ(journal(), QStringList({QString::fromUtf8("cv-fläche 0101000001 "), "cv-markierung 0201000001 ",
                                    "cv-punkt 0301000001 ", "(c:baum \"4001000001\") "}));
  EXPECT_TRUE(boxes.boxes().isEmpty());

  host.selectTreeItem("0101000009");
  EXPECT_TRUE(drawObject(&host, *host.objectTable()).isEmpty());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Objekt zeichnen");
  EXPECT_TRUE(boxes.boxes()[0].text.contains("0101000009"));
  // Still the four lines from before: the object of kind 0 was refused with a warning and sent
  // nothing.
  EXPECT_EQ(journal().size(), 4);
}

// Key numbers and own commands of a table another program wrote (wider than
// the dictionary's fields, any content): "Zeichnen" sends none of them to
// AutoCAD, names each object in a warning, and the drawing keeps what it held.
TEST_F(DrawAndLineTypes, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceReachNothing) {
  QTemporaryDir dir;
  QList<Row> rows;
  for (const hostile::Object& h : hostile::objects())
    rows.append({h.code, "0000000000", h.name, h.kind, h.objbef, h.befehl});
  Host host(objecttest::createObjectTable(dir.path(), rows, "FREMD", 40));
  // Puts one polyline into model space, so that a command getting through could be noticed by the
  // entity count, whether it adds or erases something.
  standinInvoke({"ACTIVEDOCUMENT", "MODELSPACE"}, "ADDLIGHTWEIGHTPOLYLINE", {QVariant(QVariantList{0.0, 0.0, 10.0, 0.0, 10.0, 10.0})});
  ASSERT_EQ(standinGet({"ACTIVEDOCUMENT", "MODELSPACE", "COUNT"}).toInt(), 1);
  MyServer& table = *host.objectTable();
  QStringList told, expected; // each box's caption and first line
  // Walks the table directly instead of selecting tree items, so each record is reached whatever
  // its key contains.
  for (table.GOTOP(); !table.Eof(); table.SKIP()) {
    const QString name = table.FieldGetTrim("TYPUS");
    ui::MessageBoxRecorder boxes;
    EXPECT_TRUE(drawObject(&host, table).isEmpty()) << name.toStdString();
    // Only the first line, which names the object, is compared; the reason below it is left out.
    // Boxes are collected across the whole walk, so an object with no warning or with two makes
    // the lists differ.
    for (const ui::MessageBoxRequest& box : boxes.boxes()) told << box.caption + " | " + box.text.section("\r\n", 0, 0);
    expected << QString::fromUtf8("Objekt zeichnen | Ich kann das Objekt „") + name + QString::fromUtf8("“ nicht zeichnen:");
  }
  // Proves that the walk visited each row. Had it ended early, both lists would be equally short
  // and still match.
  EXPECT_EQ(expected.size(), rows.size());
  EXPECT_EQ(told, expected);
  EXPECT_TRUE(journal().isEmpty()) << journal().join(" | ").toStdString();
  EXPECT_EQ(standinGet({"ACTIVEDOCUMENT", "MODELSPACE", "COUNT"}).toInt(), 1) << "model space is untouched";
}

TEST_F(DrawAndLineTypes, LineTypesFollowAutoCadsSupportPathAndMeasurement) {
  QTemporaryDir dir;
  fillSupportFolder(dir.path());
  // The second folder does not exist. It must be passed over without losing the types of the
  // first.
  ACADSETPROP("SUPPORTPATH", winpath::toWindows(dir.path()) + ";" + winpath::toWindows(dir.path() + "/none"));
  for (int measurement : {1, 0}) {
    // The variable changes between the turns while the folders stay the same, so the units have to
    // be asked again on each call; a remembered answer would fail the second turn.
    standinInvoke({"ACTIVEDOCUMENT"}, "SETVARIABLE", {"MEASUREMENT", measurement});
    const QStringList types = READLINETYPES();
    EXPECT_EQ(types.first(), "continuous");
    EXPECT_EQ(types.contains("ISODASH"), measurement == 1) << measurement;
    EXPECT_EQ(types.contains("INCHDASH"), measurement == 0) << measurement;
    EXPECT_TRUE(types.contains("BAUGRENZE")) << measurement;
  }
}
