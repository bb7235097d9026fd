// The balance-schema manager: a schema built through the window (prompts
// answered by the test) and shown alike after reopening, areas appended and
// taken out again, groups deleted with everything beneath them (the table
// then read with python3-dbfread), schemas deleted, the button "&Neu...",
// the refusal while a balance window is open, and the rules kept beyond
// the tables': unique element names, schema numbers up to 999, the area
// list by key number, another workstation's locks.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "balance/flbilschema.h"
#include "balance/schema/wdtaflbildef.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/forked.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"

// Texts in the failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// Stands outside the unnamed namespace because gtest finds PrintTo through the namespace of the
// argument's type, and the Qt types live in the global one.
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  for (const QString& s : list) *os << '"' << s.toStdString() << "\", ";
  *os << '}';
}

namespace {

// One object of the test profile, as SetUp writes it.
struct Area {
  const char* code;
  const char* name;
  int kind; // FLAECHE: 1 area, 2 line
};

// Four areas and one line. The line is there to show that it stays out of the area list, which is
// why a full list has four entries throughout these tests.
const Area kProfile[] = {{"0104000000", "Allgemeine Wohngebiete (WA)", 1},
                         {"0109000000", "Mischgebiete (MI)", 1},
                         {"0601000000", "Straßenverkehrsflächen", 1},
                         {"0602000000", "Straßenbegrenzungslinie", 2},
                         {"0901000000", "Grünflächen", 1}};

// Answers the input dialogs one after the other with `texts`.
testsupport::ModalAnswerer::Answer typing(QStringList texts) {
  // Shared, so that copies of the answering function take their texts from one list and not each
  // from its own beginning.
  auto left = std::make_shared<QStringList>(std::move(texts));
  return testsupport::answerEach<wdlgEingabe>([left](wdlgEingabe* d) {
    if (left->isEmpty()) {
      // An unexpected prompt is reported and cancelled. Left unanswered, the modal dialog would
      // keep the test waiting.
      ADD_FAILURE() << "a prompt more than the test answers";
      d->PB_ABBRUCH();
      return;
    }
    d->edit()->setText(left->takeFirst());
    d->PB_OK();
  });
}

// Types `text` key by key, as the user does (QTest::keyClicks knows no
// umlauts).
void typeText(QWidget* edit, const QString& text) {
  // The events carry key code 0 and only the character as text, which is enough for a line edit to
  // insert it and works for letters that have no key code of their own.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
  }
}

// A double click as the user makes it: the press that selects, then the
// double click.
void doubleClick(QWidget* viewport, const QPoint& at) {
  // The single click comes first because a double click sent alone would lack the selection that a
  // user's first press makes.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

// The tree as text: "name(child,child)" from the top.
QString shape(const QTreeWidgetItem* item) {
  // An item without children is written without brackets, so an empty group and an area look alike
  // except for their text.
  QString out = item->text(0);
  if (item->childCount() == 0) return out;
  QStringList children;
  for (int i = 0; i < item->childCount(); ++i) children << shape(item->child(i));
  return out + QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Covers the first top-level item only. A test that expects several has to go through them itself.
QString shape(const QTreeWidget* tree) {
  return tree->topLevelItemCount() ? shape(tree->topLevelItem(0)) : QString();
}

QStringList listed(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}

// Gives each test a dictionary folder with the five-object profile and opens the window on demand.
// The message recorder and the window live as long as the test, so a test may close the window,
// change the tables directly and open it again.
class SchemaManager : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    dbFestsetz profile(GetCurrentProfile(true));
    ASSERT_TRUE(profile.USED());
    for (const Area& a : kProfile) {
      ASSERT_TRUE(profile.APPEND());
      profile.FIELDPUT("CODE_NR", QString::fromUtf8(a.code));
      profile.FIELDPUT("TYPUS", QString::fromUtf8(a.name));
      profile.FIELDPUT("FLAECHE", a.kind);
      ASSERT_TRUE(profile.COMMIT());
    }
    // A process-wide flag. It is reset here so that a test which ended early while it was set
    // cannot make the next one fail.
    glFlBilOpen = false;
  }
  // The window goes first, while the globals it works with are still there. The retry window is
  // shared by all managers, so the value that one test lowers to 300 is put back to 5000.
  void TearDown() override {
    manager.reset();
    WDTAFLBILDEF::setLockRetryWindow(5000);
    DESTROYGLOBALS();
  }

  WDTAFLBILDEF* open() {
    // The new window is built before reset destroys the previous one, so for a moment both exist.
    // Tests that reopen therefore close the old one with PBABBRUCH beforehand.
    manager.reset(new WDTAFLBILDEF(nullptr));
    manager->setAttribute(Qt::WA_DeleteOnClose, false);
    manager->show();
    EXPECT_TRUE(testsupport::waitForExposed(manager.get(), "the schema manager"));
    return manager.get();
  }
  // Keys are the upper-cased names, so "WOHNEN" selects the item shown as Wohnen. A failed
  // assertion leaves only this helper, and the calling test goes on.
  void select(const QString& key) {
    QTreeWidgetItem* item = manager->itemOfKey(key);
    ASSERT_TRUE(item) << key.toStdString();
    manager->TRVSCHEMA()->setCurrentItem(item);
  }
  // A double click on the area list's entry of `code`.
  void appendArea(const QString& code) {
    QListWidget* list = manager->LSTFLAECHEN();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).toString() == code) {
        // The row is made current before its rectangle is taken. The rectangle is in viewport
        // coordinates, and so the clicks go to the viewport and not to the list.
        list->setCurrentRow(i);
        const QRect at = list->visualItemRect(list->item(i));
        doubleClick(list->viewport(), at.center());
        // Must end the loop: an area that was appended has left the list, and the count and the
        // rows are no longer those the loop began with.
        return;
      }
    ADD_FAILURE() << "no entry " << code.toStdString();
  }
  void newGroup(const QString& parentKey, const QString& name) {
    select(parentKey);
    // Set up before the call, because NEUEGRUPPE does not return until its prompt has been
    // answered.
    testsupport::ModalAnswerer answerer(typing({name}));
    manager->NEUEGRUPPE();
  }
  // A new schema through the combo box and "&Neu...", its sum element
  // named `sum`.
  void newSchema(const QString& name, const QString& sum) {
    QLineEdit* edit = manager->CMBSCHEMA()->lineEdit();
    // Cleared and then typed key by key, since the state of "&Neu..." follows the typing. Setting
    // the text in one go would pass over the check made for each letter.
    edit->clear();
    typeText(edit, name);
    ASSERT_TRUE(manager->PBNEUBUTTON()->isEnabled());
    testsupport::ModalAnswerer answerer(typing({sum}));
    QTest::mouseClick(manager->PBNEUBUTTON(), Qt::LeftButton);
  }
  // Bebauungsplan: Summe > Bauflächen > Wohnen > WA; Bauflächen > MI;
  // Summe > Verkehr > Straßen.
  void buildThreeLevels() {
    // The order matters: a group must exist before it can be selected, and an area goes under the
    // group selected at that moment. The result is seven element records, with "Wohnen" as the
    // third, and later tests rely on both facts.
    newSchema("Bebauungsplan", "Summe");
    newGroup("SUMME", "Bauflächen");
    newGroup("BAUFLÄCHEN", "Wohnen");
    select("WOHNEN");
    appendArea("0104000000");
    select("BAUFLÄCHEN");
    appendArea("0109000000");
    newGroup("SUMME", "Verkehr");
    select("VERKEHR");
    appendArea("0601000000");
  }

  // A schema without elements, written as elsewhere.
  static void writeSchemaRecord(qlonglong number, const QString& name) {
    // Goes past the window and its checks, and the number is given by the caller instead of being
    // taken from the counter.
    dbFlBil schemas;
    ASSERT_TRUE(schemas.APPEND());
    schemas.FIELDPUT("BIL_NR", number);
    schemas.FIELDPUT("NAME", name);
    ASSERT_TRUE(schemas.COMMIT());
  }
  // Elements of schema `number` in this order, written as elsewhere: the sum
  // element (parent "ROOT") on level 1, the others on 2; an area (with a key
  // number) of ART 1.
  struct Element {
    QString name, code, parent;
  };
  static void writeElements(qlonglong number, const QList<Element>& elements) {
    dbFlBilDef table;
    for (const Element& e : elements) {
      ASSERT_TRUE(table.APPEND());
      table.FIELDPUT("BIL_NR", number);
      table.FIELDPUT("NAME", e.name);
      table.FIELDPUT("CODE_NR", e.code);
      // Stored as given, so a caller has to pass the parent's upper-case key: "SUMME" for an
      // element under "Summe".
      table.FIELDPUT("PARENTNAME", e.parent);
      table.FIELDPUT("EBENE", e.parent == "ROOT" ? 1 : 2);
      table.FIELDPUT("ART", e.code.isEmpty() ? 0 : 1);
      ASSERT_TRUE(table.COMMIT());
    }
  }

  // The element table's records (fields by name) and deleted records, as
  // python3-dbfread reads them.
  QJsonObject readElements() const {
    // An independent reader looks at the file itself. It lists deleted records apart from the live
    // ones, which is how the tests tell a packed table from one whose records are only marked.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json,sys\nfrom dbfread import DBF\n"
                            "t=DBF(sys.argv[1],encoding='cp1252',load=True)\n"
                            "s=lambda r:{k:(v.strip() if isinstance(v,str) else v) for k,v in r.items()}\n"
                            "print(json.dumps({'records':[s(r) for r in t.records],"
                            "'deleted':[s(r) for r in t.deleted]}))\n"),
             dbk + QStringLiteral("/FLBILDEF.DBF")});
    EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("python3-dbfread on FLBILDEF.DBF")));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // If the script fails, the object is empty and so are both of its lists; the check of the exit
    // code above is what reports it.
    return QJsonDocument::fromJson(out).object();
  }
  // Keeps the order of the records, so comparisons with a list also check the order in which they
  // were written.
  static QStringList names(const QJsonArray& records) {
    QStringList out;
    for (const QJsonValue& r : records) out << r.toObject().value("NAME").toString();
    return out;
  }

  QString dbk;
  // Collects from the beginning of the test onwards. Counts and indexes in the tests therefore
  // include the boxes of earlier steps, and a question answered with Yes counts as well.
  ui::MessageBoxRecorder boxes;
  std::unique_ptr<WDTAFLBILDEF> manager;
};

TEST_F(SchemaManager, BuildsAThreeLevelSchemaAndShowsItAlikeAfterReopening) {
  open();
  EXPECT_EQ(manager->windowTitle(), "Flächenbilanzen verwalten");
  EXPECT_EQ(manager->CMBSCHEMA()->count(), 0);
  EXPECT_EQ(listed(manager->LSTFLAECHEN()),
            (QStringList{"0104000000 Allgemeine Wohngebiete (WA)", "0109000000 Mischgebiete (MI)",
                         "0601000000 Straßenverkehrsflächen", "0901000000 Grünflächen"}))
      << "the profile's area objects, sorted; the line stays out";
  buildThreeLevels();
  const QString built = QStringLiteral("Summe(Bauflächen(Wohnen(0104000000 Allgemeine Wohngebiete (WA)),"
                                       "0109000000 Mischgebiete (MI)),Verkehr(0601000000 Straßenverkehrsflächen))");
  EXPECT_EQ(shape(manager->TRVSCHEMA()), built);
  EXPECT_EQ(listed(manager->LSTFLAECHEN()), QStringList{"0901000000 Grünflächen"});
  EXPECT_TRUE(manager->TRVSCHEMA()->topLevelItem(0)->font(0).bold());
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();

  // the records: the sum element on level 1, every other element on 2
  dbFlBilDef elements;
  // Order 0 is the plain record order, so the rows come out as the window wrote them, whatever the
  // index would make of them.
  elements.SETORDER(0);
  QStringList rows;
  for (elements.GOTOP(); !elements.Eof(); elements.SKIP(1))
    rows << QStringLiteral("%1|%2|%3|%4|%5")
                .arg(elements.FieldGetTrim("NAME"), elements.FieldGetTrim("EBENE"), elements.FieldGetTrim("ART"),
                     elements.FieldGetTrim("CODE_NR"), elements.FieldGetTrim("PARENTNAME"));
  // Parents are stored by key and not by the name shown: the area under "Wohnen" has WOHNEN. Depth
  // is not recorded either, since the area three steps below the sum element has level 2 just like
  // its groups.
  EXPECT_EQ(rows, (QStringList{"Summe|1|0||ROOT", "Bauflächen|2|0||SUMME", "Wohnen|2|0||BAUFLÄCHEN",
                               "0104000000 Allgemeine Wohngebiete (WA)|2|1|0104000000|WOHNEN",
                               "0109000000 Mischgebiete (MI)|2|1|0109000000|BAUFLÄCHEN", "Verkehr|2|0||SUMME",
                               "0601000000 Straßenverkehrsflächen|2|1|0601000000|VERKEHR"}));
  elements.CLOSE();

  // Cancelling only closes the window. The elements were written as they were added, and the
  // reopened window shows them all.
  manager->PBABBRUCH();
  open();
  EXPECT_EQ(manager->CMBSCHEMA()->currentText(), "Bebauungsplan");
  EXPECT_EQ(shape(manager->TRVSCHEMA()), built);
  EXPECT_TRUE(manager->itemOfKey("WOHNEN")->isExpanded()) << "opened fully expanded";
  EXPECT_EQ(manager->currentItem(), manager->TRVSCHEMA()->topLevelItem(0));
  EXPECT_EQ(listed(manager->LSTFLAECHEN()), QStringList{"0901000000 Grünflächen"});
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SchemaManager, AreasGoOnlyIntoGroupsAndComeBackByDoubleClick) {
  open();
  buildThreeLevels();
  // An area's key is its whole text in capitals, key number included.
  select("0109000000 MISCHGEBIETE (MI)");
  EXPECT_FALSE(manager->contextMenu()->action(39403)->isEnabled()) << "no group under an area";
  manager->NEUEGRUPPE();
  // The selected item is still an area, so this is refused with the second box and the entry stays
  // in the list.
  appendArea("0901000000");
  ASSERT_EQ(boxes.texts(), (QStringList{"Eine Fläche kann keine Untergruppe besitzen!",
                                        "Sie müssen eine Gruppe markieren, um Flächen anzufügen!"}));
  EXPECT_EQ(boxes.captions(), (QStringList{"Flächenbilanz", "Flächenbilanz"}));
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0901000000 Grünflächen"));

  // the double click on an area takes it out of the schema
  QTreeWidgetItem* wa = manager->itemOfKey("0104000000 ALLGEMEINE WOHNGEBIETE (WA)");
  // Positions come from the tree and are clicked on its viewport, as in the area list.
  QTreeWidget* tree = manager->TRVSCHEMA();
  doubleClick(tree->viewport(), tree->visualItemRect(wa).center());
  EXPECT_FALSE(manager->itemOfKey("0104000000 ALLGEMEINE WOHNGEBIETE (WA)"));
  EXPECT_EQ(manager->currentItem(), manager->itemOfKey("WOHNEN")) << "the item above is selected";
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0104000000 Allgemeine Wohngebiete (WA)"));
  // groups are not taken out by a double click
  doubleClick(tree->viewport(), tree->visualItemRect(manager->itemOfKey("WOHNEN")).center());
  // The group has just lost its only area, and even an empty group is not removed by a double
  // click.
  EXPECT_TRUE(manager->itemOfKey("WOHNEN"));
  manager->PBABBRUCH();
  open();
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0104000000 Allgemeine Wohngebiete (WA)"));
  EXPECT_FALSE(manager->itemOfKey("0104000000 ALLGEMEINE WOHNGEBIETE (WA)"));
}

TEST_F(SchemaManager, DeletingAGroupTakesItsWholeSubtreeAndPacks) {
  open();
  buildThreeLevels();
  // Four of the seven records lie in this subtree: the group itself, "Wohnen" and one area under
  // each. Three must remain, and both areas must return to the list.
  select("BAUFLÄCHEN");
  manager->DELETEELEM();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe(Verkehr(0601000000 Straßenverkehrsflächen))");
  EXPECT_TRUE(manager->itemOfKey("VERKEHR")->isExpanded());
  EXPECT_EQ(listed(manager->LSTFLAECHEN()),
            (QStringList{"0104000000 Allgemeine Wohngebiete (WA)", "0109000000 Mischgebiete (MI)",
                         "0901000000 Grünflächen"}));
  const QJsonObject table = readElements();
  EXPECT_EQ(names(table.value("records").toArray()),
            (QStringList{"Summe", "Verkehr", "0601000000 Straßenverkehrsflächen"}));
  EXPECT_TRUE(table.value("deleted").toArray().isEmpty()) << "packed";
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(SchemaManager, WhileAnotherProcessHasTheTableOpenTheDeletedRecordsStayBlankAndHidden) {
  open();
  buildThreeLevels();
  // The first handoff makes sure that the table is open elsewhere before the deletion starts, the
  // second that it stays open until the deletion is over.
  testsupport::Handoff opened("the other workstation's open table"), done("the end of the test");
  const std::string path = (dbk + "/FLBILDEF.DBF").toStdString();
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(path, {});
    opened.send();
    done.wait();
    _exit(0);
  }
  ASSERT_TRUE(opened.wait());
  select("BAUFLÄCHEN");
  manager->DELETEELEM();
  done.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation"));
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe(Verkehr(0601000000 Straßenverkehrsflächen))");
  const QJsonObject table = readElements();
  EXPECT_EQ(names(table.value("records").toArray()),
            (QStringList{"Summe", "Verkehr", "0601000000 Straßenverkehrsflächen"}));
  const QJsonArray deleted = table.value("deleted").toArray();
  // The four records of the subtree. They cannot be packed away while the table is in use
  // elsewhere, so they stay in the file, marked as deleted.
  ASSERT_EQ(deleted.size(), 4) << "not packed";
  for (const QJsonValue& r : deleted) {
    EXPECT_EQ(r.toObject().value("NAME").toString(), "");
    EXPECT_EQ(r.toObject().value("PARENTNAME").toString(), "");
    // The reader may give a blanked number as nothing or as 0, and either one shows that the
    // record no longer belongs to a schema.
    EXPECT_TRUE(r.toObject().value("BIL_NR").isNull() || r.toObject().value("BIL_NR").toInt() == 0);
  }
}

TEST_F(SchemaManager, DeletingTheSumElementAsksForANewOne) {
  open();
  buildThreeLevels();
  select("SUMME");
  {
    // Deleting the sum element takes the whole schema tree with it, and the prompt for the new
    // name comes up inside the call, so the answer has to be waiting.
    testsupport::ModalAnswerer answerer(typing({"Gesamt"}));
    manager->DELETEELEM();
  }
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Gesamt");
  // All four areas are free again, since none is left in the tree.
  EXPECT_EQ(manager->LSTFLAECHEN()->count(), 4);
  EXPECT_EQ(names(readElements().value("records").toArray()), QStringList{"Gesamt"});
}

TEST_F(SchemaManager, DeletingASchemaRemovesItAndShowsTheFirstRemaining) {
  open();
  // This schema is made first but sorts after "Bebauungsplan". With both present, the deletion has
  // another schema to fall back on, and its elements must survive.
  newSchema("Zweites", "Summe Zwei");
  newGroup("SUMME ZWEI", "Grün");
  select("GRÜN");
  appendArea("0901000000");
  buildThreeLevels();
  ASSERT_EQ(manager->CMBSCHEMA()->currentText(), "Bebauungsplan");
  // The answer No is tried first, so the same schema is still there for the deletion that follows.
  boxes.answer(ui::IDNO);
  manager->PBLOESCHEN();
  EXPECT_EQ(manager->CMBSCHEMA()->count(), 2) << "No keeps it";
  boxes.answer(ui::IDYES);
  QTest::mouseClick(manager->PBLOESCHENBUTTON(), Qt::LeftButton);
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[1].caption, "Flächenbilanzschema löschen");
  EXPECT_EQ(boxes.boxes()[1].text, "Wollen Sie das Flächenbilanzschema \r\nBebauungsplan\r\nwirklich löschen?");
  EXPECT_EQ(boxes.boxes()[1].defaultButton, ui::IDNO);
  EXPECT_EQ(manager->CMBSCHEMA()->count(), 1);
  EXPECT_EQ(manager->CMBSCHEMA()->currentText(), "Zweites");
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe Zwei(Grün(0901000000 Grünflächen))");
  // The remaining schema uses one of the four areas; the areas of the deleted schema are free
  // again.
  EXPECT_EQ(listed(manager->LSTFLAECHEN()).size(), 3);
  const QJsonObject table = readElements();
  EXPECT_EQ(names(table.value("records").toArray()),
            (QStringList{"Summe Zwei", "Grün", "0901000000 Grünflächen"}));
  for (const QJsonValue& r : table.value("deleted").toArray())
    EXPECT_EQ(r.toObject().value("NAME").toString(), "") << "blanked before deleted";
}

TEST_F(SchemaManager, AnotherWorkstationsLockDuringASchemaDeletionIsNamed) {
  open();
  buildThreeLevels();
  dbFlBilDef elements;
  elements.SETORDER(0);
  // The other process locks by record number, so it is checked here that number 3 really is
  // "Wohnen" before the final message is expected to name it.
  elements.GOTO(3);
  ASSERT_EQ(elements.FieldGetTrim("NAME"), "Wohnen");
  elements.CLOSE();
  testsupport::Handoff locked("the other workstation's record lock"), done("the end of the test");
  const std::string path = (dbk + "/FLBILDEF.DBF").toStdString();
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(path, {});
    // The child cannot report a failed lock through gtest. It puts the result into its exit code,
    // which childSucceeds checks after the deletion.
    const bool ok = other.lockRecord(3);
    locked.send();
    done.wait();
    _exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(locked.wait());
  // Shortened so that the deletion soon gives up on the locked record.
  WDTAFLBILDEF::setLockRetryWindow(300);
  boxes.answer(ui::IDYES);
  manager->PBLOESCHEN();
  done.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation"));
  // The first box is the question whether to delete, the second names what could not be deleted.
  ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.texts()[1], "Diese Elemente des Flächenbilanzschemas Bebauungsplan sind an einem anderen "
                              "Arbeitsplatz gesperrt und wurden nicht gelöscht:\r\nWohnen");
  // A single lock does not stop the rest: six of the seven elements go, and so does the schema's
  // own entry in the combo box.
  EXPECT_EQ(names(readElements().value("records").toArray()), QStringList{"Wohnen"});
  EXPECT_EQ(manager->CMBSCHEMA()->count(), 0);
}

TEST_F(SchemaManager, ASchemaAnotherWorkstationHoldsStaysWithItsElements) {
  open();
  buildThreeLevels();
  testsupport::Handoff locked("the other workstation's record lock"), done("the end of the test");
  const std::string path = (dbk + "/FLBIL.DBF").toStdString();
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(path, {});
    // Here the lock is on the record of the schema and not on one of its elements, and the outcome
    // is the opposite of the test above: nothing is deleted.
    const bool ok = other.lockRecord(1);
    locked.send();
    done.wait();
    _exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(locked.wait());
  boxes.answer(ui::IDYES);
  manager->PBLOESCHEN();
  done.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation"));
  ASSERT_EQ(boxes.boxes().size(), 2) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.captions()[1], "Flächenbilanzschema löschen");
  EXPECT_EQ(manager->CMBSCHEMA()->count(), 1);
  // All seven elements are still there, so a schema that cannot be removed is not left behind
  // without its contents.
  EXPECT_EQ(names(readElements().value("records").toArray()).size(), 7) << "no element was taken";
}

// A text typed into the combo box and whether "&Neu..." must then be enabled, with "Bebauungsplan"
// as the only existing schema.
struct NewButtonCase {
  const char* name;
  const char* typed;
  bool enabled;
};

// Lets gtest print the case by its name instead of its raw bytes.
void PrintTo(const NewButtonCase& c, std::ostream* os) { *os << c.name; }

class NewButton : public SchemaManager, public ::testing::WithParamInterface<NewButtonCase> {};

TEST_P(NewButton, FollowsTheTypedName) {
  open();
  newSchema("Bebauungsplan", "Summe");
  QLineEdit* edit = manager->CMBSCHEMA()->lineEdit();
  edit->clear();
  // Plain keyClicks is enough here, as the typed texts have no umlauts.
  QTest::keyClicks(edit, QString::fromUtf8(GetParam().typed));
  EXPECT_EQ(manager->PBNEUBUTTON()->isEnabled(), GetParam().enabled);
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe") << "typing does not change the schema shown";
}

// Capitals and outer blanks make no new name, so "BEBAUUNGSPLAN" and "bebauungsplan " are taken as
// the existing one. The mere beginning "Bebau" is a name of its own, and blanks alone are none.
INSTANTIATE_TEST_SUITE_P(SchemaManager, NewButton,
                         ::testing::Values(NewButtonCase{"SameNameInCapitals", "BEBAUUNGSPLAN", false},
                                           NewButtonCase{"SameNameWithABlank", "bebauungsplan ", false},
                                           NewButtonCase{"BeginningOfAName", "Bebau", true},
                                           NewButtonCase{"AnotherName", "Anderes", true},
                                           NewButtonCase{"OnlyBlanks", "   ", false}),
                         [](const ::testing::TestParamInfo<NewButtonCase>& info) { return std::string(info.param.name); });

TEST_F(SchemaManager, OpeningIsRefusedWhileABalanceWindowIsOpen) {
  // The window is opened by its class name below, which works only after this registration.
  registerBalanceSchemaManager();
  glFlBilOpen = true;
  EXPECT_EQ(ui::openWindowClass(QStringLiteral("EXTRASFLBIL"), nullptr), nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Flächenbilanz");
  EXPECT_EQ(boxes.boxes()[0].text, "Ich kann die Flächenbilanzverwaltung nicht laden,\r\n"
                                   "wenn eine Flächenbilanz angezeigt wird!\r\n"
                                   "Bitte schließen Sie das Flächenbilanzfenster!");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  // The same call must now succeed, which shows that the flag alone caused the refusal.
  glFlBilOpen = false;
  QWidget* opened = ui::openWindowClass(QStringLiteral("EXTRASFLBIL"), nullptr);
  ASSERT_TRUE(qobject_cast<WDTAFLBILDEF*>(opened));
  // This window is not held by the fixture's pointer, so the test deletes it, before TearDown
  // takes the globals away.
  delete opened;
}

TEST_F(SchemaManager, AGroupNameAnotherElementHasIsRefused) {
  open();
  buildThreeLevels();
  // "wohnen" has the key of the existing "Wohnen", although it would go under a different group.
  // Names must be unique in the whole schema, because an element names its parent by key alone.
  newGroup("VERKEHR", "wohnen");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ein Element mit dem Namen \"wohnen\" gibt es in diesem Flächenbilanzschema schon!"));
  EXPECT_EQ(shape(manager->TRVSCHEMA()),
            "Summe(Bauflächen(Wohnen(0104000000 Allgemeine Wohngebiete (WA)),0109000000 Mischgebiete (MI)),"
            "Verkehr(0601000000 Straßenverkehrsflächen))");
  EXPECT_EQ(names(readElements().value("records").toArray()).count("wohnen"), 0);
}

TEST_F(SchemaManager, ANamesakeInsideAGroupEndsTheDeletion) {
  // An older schema whose group A holds a group a (the same tree key).
  writeSchemaRecord(5, "Alt");
  dbFlBilDef elements;
  // Both "A" and "a" have the key A, and "a" names A as its parent. A deletion that follows keys
  // alone would find "a" among its own children again and again. The records are written directly,
  // since the window refuses such a name.
  const struct {
    const char *name, *code, *parent;
    int level, art;
  } rows[] = {{"S", "", "ROOT", 1, 0},
              {"A", "", "S", 2, 0},
              {"a", "", "A", 2, 0},
              {"0901000000 Grünflächen", "0901000000", "A", 2, 1}};
  for (const auto& r : rows) {
    ASSERT_TRUE(elements.APPEND());
    elements.FIELDPUT("BIL_NR", 5);
    elements.FIELDPUT("NAME", QString::fromUtf8(r.name));
    elements.FIELDPUT("CODE_NR", QString::fromUtf8(r.code));
    elements.FIELDPUT("PARENTNAME", QString::fromUtf8(r.parent));
    elements.FIELDPUT("EBENE", r.level);
    elements.FIELDPUT("ART", r.art);
    ASSERT_TRUE(elements.COMMIT());
  }
  elements.CLOSE();
  open();
  // Deleting must come to an end and take both namesakes and the area, leaving only the sum
  // element.
  select("A");
  manager->DELETEELEM();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "S");
  EXPECT_EQ(names(readElements().value("records").toArray()), QStringList{"S"});
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0901000000 Grünflächen"));
}

// A profile of more areas than the list shows at once (one key number
// twice) and a schema written elsewhere with groups on three levels beside
// each other, areas under most of them and straight under the sum element,
// an area whose key number the profile lacks, elements written before their
// group and one whose group is gone: every element hangs under the first
// item of its parent's key, or at the top when there is none yet; every
// area of the schema takes the first entry of its key number out of the
// list, once.
TEST_F(SchemaManager, OpensAWideSchemaOverALargeProfileAsWritten) {
  {
    dbFestsetz profile(GetCurrentProfile(true));
    ASSERT_TRUE(profile.USED());
    const auto add = [&](const QString& code, const QString& name) {
      ASSERT_TRUE(profile.APPEND());
      profile.FIELDPUT("CODE_NR", code);
      profile.FIELDPUT("TYPUS", name);
      profile.FIELDPUT("FLAECHE", 1);
      ASSERT_TRUE(profile.COMMIT());
    };
    // The numbers are filled up to two digits, from 0200000001 to 0200000060, so that sorting them
    // as text agrees with sorting them as numbers.
    for (int i = 1; i <= 60; ++i) add(QStringLiteral("02000000%1").arg(i, 2, 10, QLatin1Char('0')), "F" + QString::number(i));
    // Shares its key number with F7. When the schema takes that number, only one of the two
    // entries may leave the list.
    add("0200000007", "F7 alt");
  }
  writeSchemaRecord(5, "Plan");
  // name, its key number, PARENTNAME; groups have no key number
  const std::pair<const char*, const char*> elements[] = {
      {"Summe", "ROOT"},         {"Bauflächen", "SUMME"},   {"Wohnen", "BAUFLÄCHEN"},
      {"0200000044 F44", "SPÄT"}, {"Gewerbe", "BAUFLÄCHEN"}, {"Verkehr", "SUMME"},
      {"0200000031 F31", "WOHNEN"}, {"0200000007 F7", "WOHNEN"}, {"0200000012 F12", "GEWERBE"},
      {"0200000003 F3", "BAUFLÄCHEN"}, {"0200000058 F58", "VERKEHR"}, {"0200000020 F20", "SUMME"},
      {"0200000026 F26", "GRÜN"}, {"0300000001 Fremd", "VERKEHR"}, {"Grün", "SUMME"},
      {"Spielplätze", "GRÜN"}, {"0200000049 F49", "SPIELPLÄTZE"}, {"0200000015 F15", "GRÜN"},
      {"0200000002 F2", "WOHNEN"}, {"0200000060 F60", "WEG"}, {"0200000033 F33", "GEWERBE"},
      {"0200000041 F41", "VERKEHR"}, {"0104000000 Allgemeine Wohngebiete (WA)", "WOHNEN"}, {"Spät", "SUMME"}};
  QList<Element> written;
  for (const auto& [name, parent] : elements) {
    const QString text = QString::fromUtf8(name);
    // A text that begins with a digit is an area and gives its key number up to the first blank:
    // "0200000044 F44" becomes 0200000044. Group names give an empty key number.
    written.append({text, text.at(0).isDigit() ? text.section(' ', 0, 0) : QString(), QString::fromUtf8(parent)});
  }
  writeElements(5, written);

  open();
  QTreeWidget* tree = manager->TRVSCHEMA();
  QStringList tops;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) tops << shape(tree->topLevelItem(i));
  // Four items stand at the top. F44 and F26 were written ahead of their groups "Spät" and "Grün"
  // and are not moved when these appear, and the group of F60 does not exist at all.
  EXPECT_EQ(tops, (QStringList{"Summe(Bauflächen(Wohnen(0200000031 F31,0200000007 F7,0200000002 F2,"
                               "0104000000 Allgemeine Wohngebiete (WA)),Gewerbe(0200000012 F12,0200000033 F33),"
                               "0200000003 F3),Verkehr(0200000058 F58,0300000001 Fremd,0200000041 F41),0200000020 F20,"
                               "Grün(Spielplätze(0200000049 F49),0200000015 F15),Spät)",
                               "0200000044 F44", "0200000026 F26", "0200000060 F60"}));
  // every item: its key the name's, its value the key number, the sum
  // element and groups with image 1, areas with 2; only the sum bold
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const QString text = (*it)->text(0);
    const bool area = text.at(0).isDigit();
    EXPECT_EQ((*it)->data(0, WDTAFLBILDEF::KeyRole).toString(), dbKey(text));
    EXPECT_EQ((*it)->data(0, WDTAFLBILDEF::ValueRole).toString(), area ? text.section(' ', 0, 0) : QString()) << text.toStdString();
    EXPECT_EQ((*it)->data(0, WDTAFLBILDEF::ImageRole).toInt(), area ? 2 : 1) << text.toStdString();
    EXPECT_EQ((*it)->font(0).bold(), text == "Summe") << text.toStdString();
  }
  // The index counts areas too: "Bauflächen", "Verkehr" and F20 come before "Grün" under the sum
  // element.
  EXPECT_EQ(manager->itemOfKey("GRÜN"), tree->topLevelItem(0)->child(3));
  EXPECT_EQ(manager->currentItem(), tree->topLevelItem(0));

  // the list: the profile's areas in its order (of key numbers), the first
  // entry of each key number in the schema taken out
  QStringList expected{"0104000000 Allgemeine Wohngebiete (WA)", "0109000000 Mischgebiete (MI)"};
  for (int i = 1; i <= 60; ++i) {
    expected << QStringLiteral("02000000%1 F%2").arg(i, 2, 10, QLatin1Char('0')).arg(i);
    // The second entry with number 7 follows the first and stays when F7 is taken out below.
    if (i == 7) expected << "0200000007 F7 alt";
  }
  expected << "0601000000 Straßenverkehrsflächen" << "0901000000 Grünflächen";
  // The first letter tells areas from groups. removeOne takes out a single match and does nothing
  // for the foreign area, which is not in the list.
  for (const auto& [name, parent] : elements)
    if (QChar(*name).isDigit()) expected.removeOne(QString::fromUtf8(name));
  EXPECT_EQ(listed(manager->LSTFLAECHEN()), expected);
  // Four areas from SetUp and 61 from this test, less 15. The schema holds 16 areas, but one of
  // them has no entry to take out.
  EXPECT_EQ(expected.size(), 4 + 61 - 15) << "the key number 0300000001 is not in the profile";
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
}

// A group may take the text of an area not yet in the schema as its name,
// and that area may then be appended elsewhere: what hangs under the group
// stays under the group, not under its namesake area.
TEST_F(SchemaManager, AnAreaNamedLikeAGroupTakesNothingFromIt) {
  writeSchemaRecord(5, "Plan");
  // The third and fourth elements have the same text and therefore the same key. The group was
  // written first, but the area stands higher in the tree, under "Bauflächen", so a search through
  // the tree from the top would hand the last element to the area.
  writeElements(5, {{"Summe", "", "ROOT"},
                    {"Bauflächen", "", "SUMME"},
                    {"0901000000 Grünflächen", "", "SUMME"},
                    {"0901000000 Grünflächen", "0901000000", "BAUFLÄCHEN"},
                    {"0601000000 Straßenverkehrsflächen", "0601000000", "0901000000 GRÜNFLÄCHEN"}});
  open();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe(Bauflächen(0901000000 Grünflächen),"
                                         "0901000000 Grünflächen(0601000000 Straßenverkehrsflächen))");
}

TEST_F(SchemaManager, AGroupWhoseNameBeginsAnAreasTextLeavesTheAreaInTheList) {
  open();
  newSchema("Plan", "Summe");
  // "0104" is also how the key number 0104000000 begins. The list must be reduced by the key
  // numbers stored with the elements, and a group has none.
  newGroup("SUMME", "0104");
  manager->PBABBRUCH();
  open();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe(0104)");
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0104000000 Allgemeine Wohngebiete (WA)"));
}

TEST_F(SchemaManager, ASchemaNumberAbove999IsRefusedAndNothingIsWritten) {
  open();
  newSchema("Erstes", "Summe");
  // Brings the counter to where the next schema would get 1000, one more than the highest number
  // allowed.
  ASSERT_TRUE(goZaehler->RAISECOUNTER(QStringLiteral("BIL_NR"), 1000));
  QLineEdit* edit = manager->CMBSCHEMA()->lineEdit();
  edit->clear();
  QTest::keyClicks(edit, "Zuviel");
  manager->PBNEU();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts()[0], "Ich kann kein weiteres Flächenbilanzschema anlegen:\r\ndie Schemanummer 1000 ist größer als 999.");
  dbFlBil schemas;
  QStringList all;
  // The table itself is read, to show that the refused schema left no record behind.
  for (schemas.GOTOP(); !schemas.Eof(); schemas.SKIP(1)) all << schemas.FieldGetTrim("NAME");
  EXPECT_EQ(all, QStringList{"Erstes"});
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe");
}

// A letter the tables' code page lacks in a schema's name (typed, or given
// before "&Neu..."), its sum's name or a group's name is refused with a box
// naming the field and the letter, before anything is written; the sum's
// name is asked for again.
TEST_F(SchemaManager, ALetterTheSchemaTablesCannotStoreIsRefusedBeforeAnythingIsWritten) {
  // Builds the expected message from the refused value and the letter that Windows-1252 lacks.
  const auto refused = [](const QString& value, const char* letter) {
    return "Der Wert " + value + " passt nicht in das Feld NAME: das Zeichen " + QString::fromUtf8(letter) +
           " gibt es in seinem Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!";
  };
  open();
  QLineEdit* edit = manager->CMBSCHEMA()->lineEdit();
  typeText(edit, QString::fromUtf8("Plan Győr"));
  // Only the one letter is dropped, and the "r" typed after it is still accepted. The box quotes
  // the text as it would have stood at that moment, "Plan Győ".
  EXPECT_EQ(edit->text(), "Plan Gyr") << "the letter typed is not taken";
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts()[0], refused(QString::fromUtf8("Plan Győ"), "ő"));

  // Setting the text sends no key events and so passes the check on typing. "&Neu..." has to test
  // the name again itself.
  edit->setText(QString::fromUtf8("Plan Győr"));
  manager->PBNEU();
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.captions()[1], "Flächenbilanz");
  EXPECT_EQ(boxes.texts()[1], refused(QString::fromUtf8("Plan Győr"), "ő"));
  {
    dbFlBil schemas;
    schemas.GOTOP();
    EXPECT_TRUE(schemas.Eof()) << "no schema was made";
  }

  // the sum's name is asked for again
  edit->clear();
  typeText(edit, "Plan");
  {
    // The first text is refused and the second accepted within a single click, which is why only
    // one box is added.
    testsupport::ModalAnswerer answerer(typing({QString::fromUtf8("Summe ≥ 1 ha"), "Summe"}));
    QTest::mouseClick(manager->PBNEUBUTTON(), Qt::LeftButton);
  }
  ASSERT_EQ(boxes.boxes().size(), 3);
  EXPECT_EQ(boxes.texts()[2], refused(QString::fromUtf8("Summe ≥ 1 ha"), "≥"));
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe");

  // A refused group name ends the action without a second prompt; another prompt would find no
  // text left and be reported as a failure.
  newGroup("SUMME", QString::fromUtf8("Grünflächen Łazienki"));
  ASSERT_EQ(boxes.boxes().size(), 4);
  EXPECT_EQ(boxes.texts()[3], refused(QString::fromUtf8("Grünflächen Łazienki"), "Ł"));
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe");
  EXPECT_EQ(names(readElements().value("records").toArray()), QStringList{"Summe"});
}

TEST_F(SchemaManager, AnEmptySchemaNameIsRefused) {
  open();
  // The method is called directly, because the button is disabled as long as no name has been
  // typed.
  manager->PBNEU();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts()[0], "Bitte geben Sie einen Namen für das neue Flächenbilanzschema ein!");
  dbFlBil schemas;
  schemas.GOTOP();
  EXPECT_TRUE(schemas.Eof());
}

TEST_F(SchemaManager, TheKeysOfSchema7AreNotThoseOf17Or70) {
  // Numbers are set to the right in three places. Without the leading blanks, keys of schema 7
  // would be the beginning of those of schema 70.
  EXPECT_EQ(schemaKey(7), "  7");
  // Three places for the schema and ten for the key number, filled with blanks on the right. The
  // key number is trimmed first, so " 0104000000 " fits exactly.
  EXPECT_EQ(areaKey(7, "1"), "  71         ");
  EXPECT_EQ(areaKey(17, " 0104000000 "), " 170104000000");
}

// The names a planner types, each through every place that stores a name
// and finds it again: the schema (created, typed again, chosen, deleted),
// a group (created, areas added, reopened, deleted with "Löschen"), an area
// and the sum element named with "ß" (deleted with "Löschen"). The tables
// upper-case as UPPER() does ("ß" stays), and names are stored trimmed.
struct NameCase {
  // Becomes part of the test's name, for which gtest accepts only plain letters and digits, so
  // umlauts are spelt out.
  const char* label;
  const char* name;
  const char* key; // the tree key and PARENTNAME; empty: the name is reserved
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// The manager's fixture run once for each name, with a reader for the schemas in the combo box.
class SchemaNames : public SchemaManager, public ::testing::WithParamInterface<NameCase> {
protected:
  QStringList schemaNames() const {
    QStringList out;
    for (int i = 0; i < manager->CMBSCHEMA()->count(); ++i) out << manager->CMBSCHEMA()->itemText(i);
    return out;
  }
};

TEST_P(SchemaNames, AreStoredTrimmedAndFoundAgainWhereverTheyAreUsed) {
  const QString name = QString::fromUtf8(GetParam().name);
  const QString shown = name.trimmed();
  // An empty key marks the reserved name, and the steps below take a different course for it.
  const bool reserved = *GetParam().key == 0;
  const QString sum = QStringLiteral("Gesamtfläche Straßenbau");
  const QString sumKey = QStringLiteral("GESAMTFLÄCHE STRAßENBAU");
  const QString area = QStringLiteral("0601000000 Straßenverkehrsflächen");
  open();
  newSchema("Zweites", "Summe Zwei");
  // The number of this schema is 2, since "Zweites" was made first. "Root" is accepted here: the
  // name is reserved among the elements and not among the schemas.
  newSchema(name, sum);
  EXPECT_EQ(manager->CMBSCHEMA()->currentText(), shown);
  EXPECT_EQ(shape(manager->TRVSCHEMA()), sum);
  // the same name typed again, in other letters: no second schema
  QLineEdit* edit = manager->CMBSCHEMA()->lineEdit();
  edit->clear();
  // Lower case without outer blanks, so "GRÖßE", "Größe" and "größe" must count as one name.
  typeText(edit, shown.toLower());
  EXPECT_FALSE(manager->PBNEUBUTTON()->isEnabled()) << "a second schema " << shown.toLower().toStdString();
  EXPECT_EQ(schemaNames(), (QStringList{shown, "Zweites"}));

  // a group of that name under the sum element; "Root" marks the sum element
  newGroup(sumKey, name);
  // The name as stored: " Verkehr" and "Verkehr " both become "Verkehr" with the key VERKEHR.
  QString group = shown, groupKey = QString::fromUtf8(GetParam().key);
  if (reserved) {
    ASSERT_EQ(boxes.texts(), QStringList{"Der Name \"" + shown + "\" ist im Flächenbilanzschema reserviert!\r\n"
                                         "Bitte wählen Sie einen anderen Namen."});
    EXPECT_EQ(boxes.captions(), QStringList{"Flächenbilanz"});
    EXPECT_EQ(shape(manager->TRVSCHEMA()), sum) << "nothing written";
    // A second spelling of the reserved name must fail too, before an ordinary group takes its
    // place for the remaining steps.
    newGroup(sumKey, "root ");
    EXPECT_EQ(boxes.boxes().size(), 2) << "in any letters, with blanks";
    group = QStringLiteral("Gruppe");
    groupKey = QStringLiteral("GRUPPE");
    newGroup(sumKey, group);
  }
  select(groupKey);
  appendArea("0601000000");
  appendArea("0901000000");
  const QString built = sum + "(" + group + "(" + area + ",0901000000 Grünflächen))";
  EXPECT_EQ(shape(manager->TRVSCHEMA()), built);
  QStringList rows;
  // Looks the area up in the file and not in the tree, because a wrong parent key would show only
  // after reopening.
  for (const QJsonValue& r : readElements().value("records").toArray())
    if (r.toObject().value("NAME").toString() == area) rows << r.toObject().value("PARENTNAME").toString();
  EXPECT_EQ(rows, QStringList{groupKey}) << "the area hangs under the group's key";
  dbFlBilDef elements;
  elements.SETORDER(QStringLiteral("NAME"));
  // The search key is the schema number in three places followed by the name in capitals. A
  // leading blank left in the stored name would make this exact search fail.
  EXPECT_TRUE(elements.SEEKEXACT(QStringLiteral("  2") + groupKey)) << "the group's name, stored trimmed";
  elements.CLOSE();

  // reopened, and chosen again after another schema
  manager->PBABBRUCH();
  open();
  QComboBox* box = manager->CMBSCHEMA();
  box->setCurrentIndex(box->findText("Zweites"));
  // The index is set by the program, so the handler for a choice is called here as well.
  manager->LISTBOXSELECT(box);
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe Zwei");
  box->setCurrentIndex(box->findText(shown));
  manager->LISTBOXSELECT(box);
  EXPECT_EQ(shape(manager->TRVSCHEMA()), built);
  manager->EXPANDCOLLAPSEALLCHILDS(true);

  // "Löschen" on the area, the group and the sum element
  select(dbKey(area));
  manager->DELETEELEM();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), sum + "(" + group + "(0901000000 Grünflächen))");
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains(area));
  select(groupKey);
  manager->DELETEELEM();
  EXPECT_EQ(shape(manager->TRVSCHEMA()), sum);
  EXPECT_TRUE(listed(manager->LSTFLAECHEN()).contains("0901000000 Grünflächen"));
  select(sumKey);
  {
    // a sum element "Root" is refused and asked for again
    testsupport::ModalAnswerer answerer(typing(reserved ? QStringList{name, "Summe"} : QStringList{"Summe"}));
    manager->DELETEELEM();
  }
  EXPECT_EQ(shape(manager->TRVSCHEMA()), "Summe");
  // In record order, with the element of the other schema first and untouched by the three
  // deletions.
  EXPECT_EQ(names(readElements().value("records").toArray()), (QStringList{"Summe Zwei", "Summe"}));

  // the schema itself
  const int before = int(boxes.boxes().size());
  boxes.answer(ui::IDYES);
  manager->PBLOESCHEN();
  ASSERT_EQ(boxes.boxes().size(), before + 1);
  EXPECT_EQ(boxes.texts().last(), "Wollen Sie das Flächenbilanzschema \r\n" + shown + "\r\nwirklich löschen?");
  EXPECT_EQ(schemaNames(), QStringList{"Zweites"});
  EXPECT_EQ(names(readElements().value("records").toArray()), QStringList{"Summe Zwei"});
  // For an ordinary name the question about the schema is the only box of the whole run. The
  // reserved name adds two refusals as a group and one as the sum element.
  EXPECT_EQ(boxes.boxes().size(), reserved ? 4 : 1) << boxes.texts().join(" | ").toStdString();
}

// The names cover "ß" with and without an umlaut, an umlaut alone, a blank on either side and the
// reserved name. "ß" has no capital in these keys, so "Straßen" gives STRAßEN and not STRASSEN.
INSTANTIATE_TEST_SUITE_P(SchemaManager, SchemaNames,
                         ::testing::Values(NameCase{"Strassen", "Straßen", "STRAßEN"},
                                           NameCase{"Groesse", "Größe", "GRÖßE"},
                                           NameCase{"Gruenflaeche", "Grünfläche", "GRÜNFLÄCHE"},
                                           NameCase{"LeadingBlank", " Verkehr", "VERKEHR"},
                                           NameCase{"TrailingBlank", "Verkehr ", "VERKEHR"},
                                           NameCase{"Root", "Root", ""}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

// With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), the manager's picture.
TEST_F(SchemaManager, Picture) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(dir));
  open();
  buildThreeLevels();
  manager->show();
  ASSERT_TRUE(testsupport::waitForExposed(manager.get(), "the schema manager"));
  manager->EXPANDCOLLAPSEALLCHILDS(true, manager->TRVSCHEMA()->topLevelItem(0));
  select("WOHNEN");
  // Lets pending layout and paint events run, so that the picture shows the finished window.
  QCoreApplication::processEvents();
  EXPECT_TRUE(manager->grab().save(dir + "/schemaverwaltung.png"));
  // A second picture of the enlarged window shows how its controls follow a change of size.
  manager->resize(manager->width() + 200, manager->height() + 120);
  QCoreApplication::processEvents();
  EXPECT_TRUE(manager->grab().save(dir + "/schemaverwaltung-gross.png"));
}

} // namespace
