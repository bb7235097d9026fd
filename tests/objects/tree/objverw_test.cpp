// Object management on the demo profile: the window, the tree, the pages'
// link, the display flags, the record commands, the object-kind page and F1.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QShortcut>
#include <QTest>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>

#include "frame/help/helpdisplay.h"
#include "frame/shell/mytabcontrol.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/tree/wdtaobjverwart.h"
#include "platform/help/helpviewer.h"
#include "platform/xbase/table.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/objects/tree/objverwfixture.h"
#include "tests/support/forked.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"

namespace {

// Both helpers search below the window's form by object name and give null for an unknown one; the
// cases use the result unchecked.
QPushButton* button(WDTAOBJVERW* w, const char* name) { return w->form()->findChild<QPushButton*>(QLatin1String(name)); }
QLineEdit* edit(WDTAOBJVERW* w, const char* name) { return w->form()->findChild<QLineEdit*>(QLatin1String(name)); }

// Types `text` into the edit as a user does.
void type(QLineEdit* e, const QString& text) {
  // setText() does not send textEdited, which QLineEdit keeps for the user's own input, so the
  // signal is sent by hand for the window to treat the text as an edit.
  e->setText(text);
  emit e->textEdited(text);
}

// Answers the key-number question with each text in turn.
testsupport::ModalAnswerer::Answer keyNumbers(QStringList answers) {
  // The list is shared because the answer may be copied and is called once per question: each call
  // takes the next text from the same list.
  auto left = std::make_shared<QStringList>(std::move(answers));
  return testsupport::answerEach<wdlgEingabe>([left](wdlgEingabe* d) {
    // Once the texts are used up, further questions are confirmed with an empty entry.
    d->edit()->setText(left->isEmpty() ? QString() : left->takeFirst());
    QMetaObject::invokeMethod(d, "PB_OK");
  });
}

// Every object of the table, by key number, with its parent's name.
QMap<QString, QString> parentsInTable(dbObjVerw& t) {
  QMap<QString, QString> out;
  // Walks the table from the top to its end and so leaves it at Eof. The map sorts by key number,
  // and of two records with the same key the later one counts.
  for (t.GOTOP(); !t.Eof(); t.SKIP(1)) out.insert(t.FieldGetTrim("CODE_NR").trimmed(), t.FieldGetTrim("PARENT_ID").trimmed());
  return out;
}

} // namespace

TEST_F(ObjectManagementTest, OpensOnTheDemoProfileWithTheTreeOfTheTable) {
  open();
  EXPECT_EQ(window->windowTitle(), "Objektverwaltung [Standard]");
  // The number in the message is the table's record count, so it follows the demo data instead of
  // being fixed here.
  EXPECT_EQ(shell->statusBar()->currentMessage(),
            QStringLiteral("Ich habe %1 Objekte geladen!").arg(window->table()->RECCOUNT()));
  EXPECT_EQ(window->CURRENTTAB(), 1u);
  EXPECT_EQ(window->tabControl()->currentIndex(), 0);
  // Only the page in front is linked to the table; the other ten have no server. Pages count from
  // 1, the tab control's index from 0.
  for (int i = 1; i <= 11; ++i)
    EXPECT_EQ(qobject_cast<MyDataWindow*>(window->page(i))->SERVER() != nullptr, i == 1) << "page " << i;
  EXPECT_FALSE(button(window, "PBHELP")->isVisibleTo(window));
  EXPECT_FALSE(button(window, "CREATEIPDBF")->isVisibleTo(window));
  EXPECT_FALSE(edit(window, "CODE_NR")->isEnabled());
  EXPECT_TRUE(edit(window, "TYPUS")->isEnabled());
  EXPECT_FALSE(window->BUSY());

  // every object stands under the item its parent link names
  dbObjVerw table("CVNT0001", QVariant(), true);
  const QMap<QString, QString> parents = parentsInTable(table);
  QTreeWidgetItem* root = window->tree()->topLevelItem(0);
  ASSERT_EQ(window->tree()->topLevelItemCount(), 1);
  EXPECT_EQ(WDTAOBJVERW::itemName(root), "CVNTROOT");
  EXPECT_EQ(root->text(0), "Civitect-Objekte");
  EXPECT_TRUE(root->isExpanded());
  int items = 0;
  for (auto it = parents.begin(); it != parents.end(); ++it) {
    QTreeWidgetItem* i = item(it.key());
    ASSERT_TRUE(i) << it.key().toStdString();
    ++items;
    const QString parent = WDTAOBJVERW::itemName(i->parent());
    // In the table the parent 0000000000 stands for the root, whose item is named CVNTROOT; any
    // other parent is compared as it is.
    EXPECT_EQ(parent, it.value() == "0000000000" ? QString("CVNTROOT") : it.value()) << it.key().toStdString();
  }
  // A lower bound, so that the loop above cannot pass by having found next to nothing.
  EXPECT_GE(items, 100);
  EXPECT_EQ(item("0603000000")->childCount(), 4) << "the special traffic areas";
  EXPECT_TRUE(item("0104000000")->text(0).startsWith("0104000000 Allgemeine Wohngebiete"));
  // The item carries its image number in the role after Qt::UserRole; for 0104000000 the section
  // is 01 and the image 2.
  EXPECT_EQ(item("0104000000")->data(0, Qt::UserRole + 1).toInt(), 2) << "the icon of section 1";
}

TEST_F(ObjectManagementTest, ItemImagesFollowTheSection) {
  const struct {
    const char* code;
    int image;
  } cases[] = {{"0104000000", 2}, {"1501000000", 16}, {"2000000000", 17}, {"3000000000", 18}, {"4500000000", 24},
               {"1600000000", 25}, {"4700000000", 26}, {"5000000000", 0},  {"xx00000000", 25}, {"0000000000", 25}};
  // The first two characters decide. In sections 01 and 15 the image is one more than the section,
  // giving 2 and 16, but 20 gives 17 and 45 gives 24, so no single formula covers them. Sections
  // 16 and 00 and the letters xx share image 25, while 50 gets 0.
  for (const auto& c : cases) EXPECT_EQ(WDTAOBJVERW::imageOfCode(c.code), c.image) << c.code;
}

TEST_F(ObjectManagementTest, SelectingAnItemLoadsTheRecordAndItsKind) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  EXPECT_EQ(current("CODE_NR"), "0104000000");
  EXPECT_EQ(edit(window, "TYPUS")->text(), "Allgemeine Wohngebiete (WA)");
  // Kind 1 is an area. The display code HA_FL is hatched in its first half, the black-and-white
  // version, and filled in its second.
  EXPECT_EQ(window->NTOPO(), 1);
  EXPECT_TRUE(window->LSWSCHRAFF());
  EXPECT_FALSE(window->LFARBSCHRAFF()) << "HA_FL: the colour version is filled";
  EXPECT_TRUE(button(window, "PBDRAW")->isEnabled());
  EXPECT_TRUE(button(window, "PBCOPY")->isEnabled());
  EXPECT_EQ(window->lastSelectedName(), "0104000000");

  ASSERT_TRUE(window->selectItem("0100000000"));
  // 99 stands for "nothing to draw": a group has it here, and so has the root below, for which
  // there is no record at all.
  EXPECT_EQ(window->NTOPO(), 99) << "a group record";
  EXPECT_FALSE(button(window, "PBDRAW")->isEnabled());

  // The root is an item of the tree only, so selecting it leaves the table at Eof and the commands
  // that need a record are disabled.
  ASSERT_TRUE(window->selectItem("CVNTROOT"));
  EXPECT_TRUE(window->table()->Eof());
  EXPECT_EQ(window->NTOPO(), 99);
  EXPECT_FALSE(button(window, "PBCOPY")->isEnabled());
  EXPECT_FALSE(button(window, "PBLOESCHEN")->isEnabled());
}

TEST_F(ObjectManagementTest, PageNamesChooseTheLinkedPage) {
  // Names are matched with case, so "layer" falls back to page 1 just as an empty or unknown name
  // does.
  const struct {
    const char* page;
    uint tab;
  } cases[] = {{"LAYER", 10}, {"RS", 6}, {"ART", 1}, {"", 1}, {"layer", 1}, {"GIBTESNICHT", 1}};
  for (const auto& c : cases) {
    open({}, QString::fromLatin1(c.page));
    EXPECT_EQ(window->CURRENTTAB(), c.tab) << c.page;
    // LAYER is page 10, which the tab control has at index 9.
    EXPECT_EQ(window->tabControl()->currentIndex(), int(c.tab) - 1) << c.page;
    for (int i = 1; i <= 11; ++i)
      EXPECT_EQ(qobject_cast<MyDataWindow*>(window->page(i))->SERVER() != nullptr, uint(i) == c.tab) << c.page << i;
    // Each name needs a newly opened window. The pointer belongs to the fixture and is cleared so
    // that it does not keep a deleted window.
    delete window;
    window = nullptr;
  }
  open();
  // Changing the tab moves the link: page 10 receives the table and page 1 gives it up.
  window->tabControl()->setCurrentIndex(9);
  EXPECT_EQ(window->CURRENTTAB(), 10u);
  EXPECT_EQ(qobject_cast<MyDataWindow*>(window->page(10))->SERVER(), window->table());
  EXPECT_EQ(qobject_cast<MyDataWindow*>(window->page(1))->SERVER(), nullptr);
}

TEST_F(ObjectManagementTest, DisplayFlagsFollowTheDisplayCode) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  struct Case {
    const char* mode;
    QStringList flags; // the flags that are true
    int line;
  };
  // The half before the underscore sets the LSW flags, the half after it the LFARB flags: RA_KO
  // sets LSWSCHRAFF and LSWRA from RA, and LFARBKO from KO. Codes beginning with MARKI give a line
  // type as well, 4 for MARKI6 and 1 for plain MARKI.
  const Case cases[] = {
      {"HA_FL", {"LSWSCHRAFF"}, 0},
      {"RS_RS", {"LSWRS", "LFARBRS"}, 0},
      {"RA_KO", {"LSWSCHRAFF", "LSWRA", "LFARBKO"}, 0},
      {"HF_HA", {"LSWSCHRAFF", "LFARBSCHRAFF"}, 0},
      {"PO_BS", {"LSWPO", "LFARBBS"}, 0},
      {"PS_US", {"LSWPS", "LFARBUS"}, 0},
      {"UM_UM", {"LSWUM", "LFARBUM"}, 0},
      {"MARKI6", {"LSWRS"}, 4},
      // the line page corrects the window's number on the 9999 that follows:
      // its list has MARK10, and it takes the code as stored
      {"MARK10", {}, 6},
      {"marki2", {}, 0},
      {"MARKI", {}, 1},
      {"", {}, 1},
      {"PUNKT", {}, 0},
  };
  // Every flag is checked for every code, so one that is true without being listed fails as well.
  const QStringList all{"LSWSCHRAFF", "LFARBSCHRAFF", "LSWRS", "LFARBRS", "LSWPO", "LFARBPO", "LSWBS",
                        "LFARBBS", "LSWPS", "LFARBPS", "LSWUS", "LFARBUS", "LSWKO", "LFARBKO",
                        "LSWUM", "LFARBUM", "LSWRA", "LFARBRA", "LSWNEUTRAL", "LFARBNEUTRAL"};
  for (const Case& c : cases) {
    // The field is written past the pages, so the window has to be told with NOTIFY(3) before its
    // flags are read.
    window->table()->FIELDPUT("MODE", QString::fromLatin1(c.mode));
    window->NOTIFY(3);
    for (const QString& f : all)
      EXPECT_EQ(window->property(f.toLatin1()).toBool(), c.flags.contains(f)) << c.mode << " " << f.toStdString();
    EXPECT_EQ(window->LINIENTYP(), c.line) << c.mode;
  }
  // The neutral flag of the black-and-white version comes from a field of its own, and the colour
  // one stays false.
  window->table()->FIELDPUT("DARST_N_SW", "1");
  // LNOSYMBOL has the opposite sense of this field: "1" means with a symbol, so the flag is false.
  window->table()->FIELDPUT("MITSYMB", "1");
  window->NOTIFY(3);
  EXPECT_TRUE(window->LSWNEUTRAL());
  EXPECT_FALSE(window->LFARBNEUTRAL());
  EXPECT_FALSE(window->LNOSYMBOL());
  window->table()->REFRESH();

  EXPECT_EQ(window->CFASSUNG(), "");
  // Each command acts on the state the one before has left. From empty, "+S" gives SY; "+F" turns
  // Y into F, giving SF; "-S" turns S into X, giving XF; "*S" is not understood and leaves XF.
  const std::pair<const char*, const char*> steps[] = {{"+S", "SY"}, {"+F", "SF"}, {"-S", "XF"}, {"*S", "XF"}};
  for (const auto& [command, state] : steps) {
    window->setProperty("CFASSUNG", QString::fromLatin1(command));
    EXPECT_EQ(window->CFASSUNG(), state) << command;
  }
  // XF read back: X for no black-and-white version, F for the colour version.
  EXPECT_FALSE(window->LSWFASSUNG());
  EXPECT_TRUE(window->LFARBFASSUNG());
}

TEST_F(ObjectManagementTest, NewObjectIsStoredUnderTheCurrentOneWithTheDefaults) {
  // Started before the window opens, so that the calls made by the new object are recorded.
  startDesignationServer();
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  {
    // an existing key, then an empty one, one the table cannot store, then
    // a new one with blanks around it
    for (int i = 0; i < 3; ++i) boxes.answer(ui::IDYES);
    testsupport::ModalAnswerer answerer(keyNumbers({"0104000000", "  ", QString::fromUtf8("0104ő00000"), " 0104500000 "}));
    window->PBNEU();
  }
  ASSERT_EQ(boxes.texts().size(), 3);
  EXPECT_EQ(boxes.texts()[0], "Ein Objekt mit der Schlüsselnummer 0104000000 ist bereits vorhanden!\r\n"
                              "Wollen Sie die Eingabe wiederholen?");
  EXPECT_EQ(boxes.texts()[1], "Sie müssen eine gültige Schlüsselnummer eingeben!\r\nWollen Sie die Eingabe wiederholen?");
  EXPECT_EQ(boxes.texts()[2], QString::fromUtf8("Der Wert 0104ő00000 passt nicht in das Feld CODE_NR: das Zeichen ő gibt es "
                                                "in seinem Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!\r\n"
                                                "Wollen Sie die Eingabe wiederholen?"));
  EXPECT_EQ(window->table()->FIELDGET("CODE_NR").toString().trimmed(), "0104500000");
  // Compared without trimming, to show that the blanks typed around the number did not reach the
  // field.
  EXPECT_EQ(window->table()->FIELDGET("CODE_NR").toString(), "0104500000") << "stored without blanks";
  EXPECT_EQ(current("PARENT_ID"), "0104000000");
  EXPECT_EQ(current("MODE"), "MARKI");
  // The default 7 is stored right-aligned in a field three wide.
  EXPECT_EQ(window->table()->FIELDGET("L_F_FAR").toString(), "  7");
  // The new record is committed by the command itself and does not wait for PBSAVE().
  EXPECT_FALSE(window->table()->CHANGED()) << "stored at once";
  QTreeWidgetItem* added = item("0104500000");
  ASSERT_TRUE(added);
  EXPECT_EQ(WDTAOBJVERW::itemName(added->parent()), "0104000000");
  EXPECT_EQ(window->tree()->currentItem(), added);
  EXPECT_EQ(window->CURRENTTAB(), 1u);
  EXPECT_TRUE(designation.calls.contains("REFRESHOBJLIST"));

  // giving up on the question makes nothing
  const int records = window->table()->RECCOUNT();
  // The number exists by now, so the entry is refused, and "Nein" ends the command without another
  // question.
  boxes.answer(ui::IDNO);
  {
    testsupport::ModalAnswerer answerer(keyNumbers({"0104500000"}));
    window->PBNEU();
  }
  EXPECT_EQ(window->table()->RECCOUNT(), records);
  // Looking for a duplicate moves the table to the record found, and giving up leaves it there.
  EXPECT_EQ(current("CODE_NR"), "0104500000") << "the object the last seek found";
}

// A key number that could not stand on AutoCAD's command line is asked for
// again, saying why, for a new object as for a copy.
TEST_F(ObjectManagementTest, KeyNumbersThatWouldLeaveTheirPlaceAreAskedForAgain) {
  open();
  // Each entry has a fault of its own: a blank, a tab, parentheses, a semicolon and a double
  // quote.
  const QStringList typed = {"0104 00003", "0104\t0003", "01(0)00003", "0104;00003", "01\"0400003"};
  for (const char* command : {"PBNEU", "PBCOPY"}) {
    SCOPED_TRACE(command);
    // Selected anew in each round, because the command before left the window on the object it
    // made.
    ASSERT_TRUE(window->selectItem("0104000000"));
    // Boxes add up over both rounds, so each round compares only those from this count on.
    const int before = boxes.texts().size();
    for (int i = 0; i < typed.size(); ++i) boxes.answer(ui::IDYES);
    // The copy needs another number than the new object, which already exists when the second
    // round runs.
    const QString key = QLatin1String(command) == QLatin1String("PBNEU") ? "0104600000" : "0104700000";
    {
      // Five refused texts and then a good one: six questions, five of them followed by a box
      // answered "Ja".
      testsupport::ModalAnswerer answerer(keyNumbers(typed + QStringList{key}));
      QMetaObject::invokeMethod(window, command);
    }
    QStringList expected;
    // Copy and new object must give the same reasons, in the order the texts were typed.
    for (const QString& t : typed) expected << keyNumberRefusal(t) + "\r\nWollen Sie die Eingabe wiederholen?";
    EXPECT_EQ(boxes.texts().mid(before), expected);
    EXPECT_EQ(current("CODE_NR"), key);
  }
}

// The own command's field takes a function call only: what holds a
// parenthesis, a double quote, a semicolon or a control character is
// refused with a box, typed or pasted, and the record keeps its command.
TEST_F(ObjectManagementTest, TheOwnCommandTakesAFunctionCallOnly) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  auto* page = qobject_cast<WDTAOBJVERWART*>(window->page(1));
  ASSERT_TRUE(page);
  // Ticking the box is what enables the command's field.
  page->checkBox("CHKBEFEHL")->click();
  auto* befehl = page->form()->findChild<QLineEdit*>("BEFEHL");
  ASSERT_TRUE(befehl && befehl->isEnabled());
  type(befehl, "c:wa 2");
  EXPECT_EQ(current("BEFEHL"), "c:wa 2");
  const int before = boxes.texts().size();
  // Places the cursor after the text without selecting it, so the next key is added and does not
  // replace the command.
  befehl->end(false);
  QTest::keyClicks(befehl, ")"); // one key: told, not only beeped at
  EXPECT_EQ(befehl->text(), "c:wa 2");
  QApplication::clipboard()->setText(hostile::kErasingCommand);
  // With everything selected the paste would replace the whole text; being refused, it leaves both
  // old text and record as they were.
  befehl->selectAll();
  befehl->paste();
  EXPECT_EQ(befehl->text(), "c:wa 2");
  QTest::keyClicks(befehl, " \""); // the blank is taken, the quote is not
  const QStringList told = boxes.texts().mid(before);
  ASSERT_EQ(told.size(), 3) << told.join(" | ").toStdString();
  // The box quotes the text as it would have become, "c:wa 2)", and not just the key that was
  // refused.
  EXPECT_EQ(told[0], ownCommandRefusal("c:wa 2)"));
  EXPECT_EQ(told[1], ownCommandRefusal(hostile::kErasingCommand));
  EXPECT_EQ(told[2], ownCommandRefusal("c:wa 2 \""));
  EXPECT_EQ(befehl->text(), "c:wa 2 ");
  EXPECT_EQ(current("BEFEHL"), "c:wa 2");
  window->PBSAVE();
  // Reading through a table object of its own shows what was stored, not what the window holds.
  dbObjVerw table("CVNT0001", QVariant(), true);
  ASSERT_TRUE(table.SEEKCODE("0104000000"));
  EXPECT_EQ(table.FieldGetTrim("BEFEHL"), "c:wa 2");
  EXPECT_EQ(table.FieldGetTrim("OBJBEF"), "1");
}

TEST_F(ObjectManagementTest, CopyKeepsEverythingButTheKeyNumber) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  const QString alt = current("ALT_CODE");
  {
    testsupport::ModalAnswerer answerer(keyNumbers({"0104100000"}));
    window->PBCOPY();
  }
  EXPECT_EQ(current("CODE_NR"), "0104100000");
  EXPECT_EQ(current("TYPUS"), "Allgemeine Wohngebiete (WA)");
  // The copy stands beside its original, under the parent 0100000000, whereas a new object is
  // placed under the current one.
  EXPECT_EQ(current("PARENT_ID"), "0100000000");
  EXPECT_EQ(current("ALT_CODE"), alt);
  EXPECT_EQ(current("MODE"), "HA_FL");
  ASSERT_TRUE(item("0104100000"));
  EXPECT_EQ(WDTAOBJVERW::itemName(item("0104100000")->parent()), "0100000000");
  // a copy that was given up leaves nothing for the next "Neu..."
  boxes.answer(ui::IDNO);
  {
    // The number was used by the copy just made, so this attempt is refused and ended with "Nein".
    testsupport::ModalAnswerer answerer(keyNumbers({"0104100000"}));
    window->PBCOPY();
  }
  ASSERT_TRUE(window->selectItem("0104000000"));
  {
    testsupport::ModalAnswerer answerer(keyNumbers({"0104200000"}));
    // Had the abandoned copy kept its values, this new object would receive the original's name
    // instead of an empty one.
    window->PBNEU();
  }
  EXPECT_EQ(current("TYPUS"), "") << "defaults, not a copy";
  EXPECT_EQ(current("PARENT_ID"), "0104000000");
}

TEST_F(ObjectManagementTest, DeleteAsksAndRebuildsTheTree) {
  open();
  ASSERT_TRUE(window->selectItem("0603000000"));
  // The answer has to be queued before the command, which asks while it runs.
  boxes.answer(ui::IDNO);
  window->PBLOESCHEN();
  EXPECT_TRUE(item("0603000000"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Civitect Objekt löschen");
  // "Nein" is the default button, so Enter alone deletes nothing.
  EXPECT_EQ(boxes.boxes()[0].defaultButton, ui::IDNO);

  boxes.answer(ui::IDYES);
  window->PBLOESCHEN();
  EXPECT_FALSE(item("0603000000"));
  dbObjVerw table("CVNT0001", QVariant(), true);
  EXPECT_FALSE(table.SEEKCODE("0603000000"));
  ASSERT_TRUE(table.SEEKCODE("0604000000"));
  // Only the record itself goes; 0604000000 still names the deleted 0603000000, and the rebuilt
  // tree therefore puts it under the root.
  EXPECT_EQ(table.FieldGetTrim("PARENT_ID"), "0603000000") << "children keep their link";
  ASSERT_TRUE(item("0604000000"));
  EXPECT_EQ(WDTAOBJVERW::itemName(item("0604000000")->parent()), "CVNTROOT") << "a missing parent: under the root";
}

TEST_F(ObjectManagementTest, ARefusedTableLockStopsTheDelete) {
  open();
  ASSERT_TRUE(window->selectItem("0906000000"));
  // Both handoffs are made before fork(), so parent and child share them.
  testsupport::Handoff locked("the other workstation's record lock"), done("the end of the test");
  const std::string path = (dbk + "/CVNT0001.DBF").toStdString();
  // The lock is held by a real second process, as it would be with another workstation.
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(path, {});
    // The child locks the record goTop() leaves it on without looking for 0906000000, and the
    // delete is refused all the same.
    other.goTop();
    const bool ok = other.lockRecord();
    // Sent even if the lock failed, so that the parent does not wait in vain; the result travels
    // in the exit code.
    locked.send();
    done.wait();
    // _exit() leaves without running the exit handlers the child inherited from the test program.
    _exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(locked.wait());
  boxes.answer(ui::IDYES);
  window->PBLOESCHEN();
  // The child waits for this before it ends, so it has to come before the wait for its exit.
  done.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation"));
  // The first box is the delete question, the second the refusal.
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_TRUE(boxes.texts()[1].startsWith("Ich kann das Objekt 0906000000 nicht löschen!"));
  EXPECT_TRUE(item("0906000000"));
  dbObjVerw table("CVNT0001", QVariant(), true);
  EXPECT_TRUE(table.SEEKCODE("0906000000"));
}

TEST_F(ObjectManagementTest, StoringAChangeMarksItAndTellsTheDesignationServer) {
  startDesignationServer();
  open();
  ASSERT_TRUE(window->selectItem("0902000000"));
  // Written past the page's controls, so the save button has to be brought up to date with
  // CHKPBSAVE().
  window->table()->FIELDPUT("SYMB", "pz-park2");
  window->CHKPBSAVE();
  EXPECT_TRUE(button(window, "PBSAVE")->isEnabled());
  window->PBSAVE();
  EXPECT_FALSE(button(window, "PBSAVE")->isEnabled());
  // A change that leaves the name alone sends a single notification; a changed name, as below,
  // makes the server read its whole list again.
  EXPECT_EQ(designation.calls, QStringList{"NOTIFY 10"});
  dbObjVerw table("CVNT0001", QVariant(), true);
  ASSERT_TRUE(table.SEEKCODE("0902000000"));
  EXPECT_EQ(table.FieldGetTrim("SYMB"), "pz-park2");
  // USERMOD was not set by the case: storing the change marks the record.
  EXPECT_TRUE(table.FIELDGET("USERMOD").toBool());

  // a new name rebuilds the tree and refreshes the server's list
  type(edit(window, "TYPUS"), "Parkanlage mit Teich");
  window->PBSAVE();
  EXPECT_EQ(designation.calls.last(), "REFRESHOBJLIST");
  EXPECT_EQ(item("0902000000")->text(0), "0902000000 Parkanlage mit Teich");
  // The rebuild makes new items, so the selection must be found again by key number.
  EXPECT_EQ(window->tree()->currentItem(), item("0902000000"));
}

TEST_F(ObjectManagementTest, TheSaveQuestionGuardsUnsavedChanges) {
  open();
  ASSERT_TRUE(window->selectItem("0905000000"));
  type(edit(window, "TYPUS"), "Spielplatz (neu)");
  // Abbrechen: the window stays on the object with its edits
  boxes.answer(ui::IDCANCEL);
  // selectItem() asks the question before it leaves the record, so the cancelled call ends on the
  // old object.
  window->selectItem("0906000000");
  EXPECT_EQ(current("CODE_NR"), "0905000000");
  EXPECT_EQ(window->tree()->currentItem(), item("0905000000"));
  EXPECT_EQ(window->table()->FieldGetTrim("TYPUS"), "Spielplatz (neu)");
  EXPECT_TRUE(window->recordChanged());
  EXPECT_EQ(boxes.texts().last(), "Soll ich die geänderten Daten speichern?");
  // Nein: the edits go
  boxes.answer(ui::IDNO);
  // The edits from the cancelled attempt are still pending, which is why the same move asks again.
  window->selectItem("0906000000");
  EXPECT_EQ(current("CODE_NR"), "0906000000");
  dbObjVerw table("CVNT0001", QVariant(), true);
  ASSERT_TRUE(table.SEEKCODE("0905000000"));
  EXPECT_EQ(table.FieldGetTrim("TYPUS"), "Spielplatz");
  // Ja: stored, with the user's mark
  type(edit(window, "TYPUS"), "Zeltplatz (neu)");
  boxes.answer(ui::IDYES);
  window->selectItem("0907000000");
  EXPECT_EQ(current("CODE_NR"), "0907000000");
  // The seek is repeated because the table object was left on another record.
  ASSERT_TRUE(table.SEEKCODE("0906000000"));
  EXPECT_EQ(table.FieldGetTrim("TYPUS"), "Zeltplatz (neu)");
  EXPECT_TRUE(table.FIELDGET("USERMOD").toBool());
  // One question for each of the three moves and no other box.
  EXPECT_EQ(boxes.boxes().size(), 3);
}

// A name the object has cannot be cleared: "Übernehmen" and "Ja" to the
// save question are refused with a box, and the window keeps the edits and
// its record until the user gives a name.
TEST_F(ObjectManagementTest, AClearedNameIsRefusedAndTheEditsStay) {
  open();
  ASSERT_TRUE(window->selectItem("0905000000"));
  type(edit(window, "TYPUS"), "");
  // A second changed field shows that the missing name holds back the whole record and not only
  // the name.
  window->table()->FIELDPUT("SYMB", "pz-spiel");
  window->PBSAVE();
  // For the save question. "Ja" leads to the same refusal, so the move is given up.
  boxes.answer(ui::IDYES);
  window->selectItem("0906000000");
  ASSERT_EQ(boxes.boxes().size(), 3) << boxes.texts().join(" | ").toStdString();
  // Box 0 comes from PBSAVE() and box 2 from "Ja"; box 1 between them is the save question itself.
  for (int i : {0, 2}) {
    EXPECT_EQ(boxes.captions()[i], "Objektverwaltung");
    EXPECT_EQ(boxes.texts()[i], "Bitte geben Sie einen Namen für das Objekt ein!");
    EXPECT_EQ(boxes.boxes()[i].icon, ui::BoxIcon::Warning);
  }
  EXPECT_EQ(current("CODE_NR"), "0905000000");
  EXPECT_EQ(window->tree()->currentItem(), item("0905000000"));
  EXPECT_EQ(edit(window, "TYPUS")->text(), "");
  EXPECT_EQ(current("SYMB"), "pz-spiel");
  EXPECT_TRUE(window->recordChanged());
  dbObjVerw table("CVNT0001", QVariant(), true);
  ASSERT_TRUE(table.SEEKCODE("0905000000"));
  EXPECT_EQ(table.FieldGetTrim("TYPUS"), "Spielplatz");
  EXPECT_NE(table.FieldGetTrim("SYMB"), "pz-spiel") << "nothing of the record is stored";

  // with a name the same edits are stored
  type(edit(window, "TYPUS"), "Spielfläche");
  // No field is typed again except the name, so the symbol stored here is the edit kept from
  // before.
  window->PBSAVE();
  EXPECT_FALSE(window->recordChanged());
  ASSERT_TRUE(table.SEEKCODE("0905000000"));
  EXPECT_EQ(table.FieldGetTrim("TYPUS"), "Spielfläche");
  EXPECT_EQ(table.FieldGetTrim("SYMB"), "pz-spiel");
  EXPECT_EQ(item("0905000000")->text(0), "0905000000 Spielfläche");
}

TEST_F(ObjectManagementTest, ALockOfASecondProcessKeepsTheEdits) {
  startDesignationServer();
  open();
  ASSERT_TRUE(window->selectItem("0903000000"));
  // Taken before fork(), so the child can lock exactly the record being edited.
  const int recno = window->table()->RECNO();
  type(edit(window, "TYPUS"), "Kleingärten");
  testsupport::Handoff locked("the other workstation's record lock"), done("the end of the test");
  const std::string path = (dbk + "/CVNT0001.DBF").toStdString();
  const pid_t child = fork();
  if (child == 0) {
    xbase::Table other(path, {});
    const bool ok = other.lockRecord(std::uint32_t(recno));
    // The signal goes out whether or not the lock succeeded; the exit code tells the parent which.
    locked.send();
    done.wait();
    _exit(ok ? 0 : 1);
  }
  ASSERT_TRUE(locked.wait());
  window->PBSAVE(); // the store is refused
  boxes.answer(ui::IDYES);
  window->selectItem("0904000000"); // "Ja" is refused too: the window stays
  // Lets the child end and drop its lock, on which the last PBSAVE() depends.
  done.send();
  ASSERT_TRUE(testsupport::childSucceeds(child, "the other workstation"));
  EXPECT_EQ(boxes.captions().count("Änderungen speichern"), 2) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(current("CODE_NR"), "0903000000");
  EXPECT_EQ(window->tree()->currentItem(), item("0903000000"));
  EXPECT_EQ(window->table()->FieldGetTrim("TYPUS"), "Kleingärten");
  EXPECT_TRUE(window->recordChanged());
  // The changed name still owes the tree a rebuild, which the refused store must not forget.
  EXPECT_TRUE(window->treeRebuildPending());
  EXPECT_TRUE(designation.calls.isEmpty()) << "nothing was stored, nobody is told";
  // once the lock is gone the same store goes through
  window->PBSAVE();
  EXPECT_FALSE(window->recordChanged());
  EXPECT_EQ(item("0903000000")->text(0), "0903000000 Kleingärten");
  // The list holds this one call, so the two refused attempts sent nothing.
  EXPECT_EQ(designation.calls, QStringList{"REFRESHOBJLIST"});
}

TEST_F(ObjectManagementTest, ObjectKindPageWritesKindAndDisplayCode) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  auto* page = qobject_cast<WDTAOBJVERWART*>(window->page(1));
  ASSERT_TRUE(page);
  auto* line = page->form()->findChild<QRadioButton*>("RDBLINIE");
  auto* area = page->form()->findChild<QRadioButton*>("RDBFLAECHE");
  EXPECT_TRUE(area->isChecked());
  EXPECT_TRUE(page->checkBox("CHKSYMB")->isEnabled());
  // A click on another kind writes the kind number, 2 for a line, and replaces the display code
  // with that kind's default, MARKI.
  line->click();
  EXPECT_EQ(window->table()->FIELDGET("FLAECHE").toInt(), 2);
  EXPECT_EQ(window->NTOPO(), 2);
  EXPECT_EQ(window->table()->FieldGetTrim("MODE"), "MARKI");
  EXPECT_FALSE(page->checkBox("CHKSYMB")->isEnabled());
  EXPECT_FALSE(page->checkBox("CHKINSEL")->isEnabled());
  // The click itself updates some of the boxes; this one follows only with CHKCONTROLS().
  EXPECT_TRUE(page->checkBox("CHKUEBERLAGERUNG")->isEnabled()) << "until the next check";
  page->CHKCONTROLS();
  EXPECT_FALSE(page->checkBox("CHKUEBERLAGERUNG")->isEnabled());
  area->click();
  // Returning to the area kind brings its default HA_FL, not the code the object had before the
  // line.
  EXPECT_EQ(window->table()->FieldGetTrim("MODE"), "HA_FL");
  EXPECT_EQ(window->NTOPO(), 1);
  // A code other than the default shows whether the click resets it; choosing the kind already set
  // must leave it alone.
  window->table()->FIELDPUT("MODE", "RS_RS");
  area->click();
  EXPECT_EQ(window->table()->FieldGetTrim("MODE"), "RS_RS") << "the kind it has already";

  // Each click flips OBJBEF between "1" and "0", and the command's field is enabled along with it.
  page->checkBox("CHKBEFEHL")->click();
  EXPECT_EQ(window->table()->FieldGetTrim("OBJBEF"), "1");
  EXPECT_TRUE(page->form()->findChild<QWidget*>("BEFEHL")->isEnabled());
  page->checkBox("CHKBEFEHL")->click();
  EXPECT_EQ(window->table()->FieldGetTrim("OBJBEF"), "0");
  EXPECT_FALSE(page->form()->findChild<QWidget*>("BEFEHL")->isEnabled());
  page->checkBox("CHKSYMB")->click();
  EXPECT_EQ(window->table()->FieldGetTrim("MITSYMB"), "1");
  EXPECT_FALSE(window->LNOSYMBOL());
  window->PBSAVE();
  dbObjVerw table("CVNT0001", QVariant(), true);
  ASSERT_TRUE(table.SEEKCODE("0104000000"));
  EXPECT_EQ(table.FieldGetTrim("MODE"), "RS_RS");
  EXPECT_EQ(table.FieldGetTrim("MITSYMB"), "1");
  EXPECT_EQ(table.FIELDGET("FLAECHE").toInt(), 1);

  // a group record: nothing to edit
  ASSERT_TRUE(window->selectItem("0100000000"));
  // The page is locked as a whole for a group and must be released again for the point object
  // selected next.
  EXPECT_TRUE(page->AllControlsDisabled());
  window->CHKIMAGES();
  ASSERT_TRUE(window->selectItem("0907000000"));
  EXPECT_FALSE(page->AllControlsDisabled());
  EXPECT_TRUE(page->form()->findChild<QRadioButton*>("RDBPUNKT")->isChecked());
}

TEST_F(ObjectManagementTest, TreeFromLinksPlacesLateParentsAndBreaksCycles) {
  // The records below are appended to this profile's table, so the case stops if another one is
  // current.
  ASSERT_EQ(GetCurrentProfile(), "CVNT0001");
  {
    // The enclosing block closes this table object before the window opens the table.
    dbObjVerw t("CVNT0001");
    const std::pair<const char*, const char*> extra[] = {
        {"0000000001", "0000000000"}, // sorts first: the table is built from its links
        {"0100000001", "0999000000"}, // a parent that comes later in the parent order
        {"0999000000", "CVNTROOT"},   {"0800000001", "0800000002"}, // a cycle of two
        {"0800000002", "0800000001"}, {"0800000003", "0800000001"}, // hangs off the cycle
        {"0800000004", "4711000000"}};                              // no such parent
    for (const auto& [code, parent] : extra) {
      ASSERT_TRUE(t.APPEND());
      t.FIELDPUT("CODE_NR", QString::fromLatin1(code));
      t.FIELDPUT("PARENT_ID", QString::fromLatin1(parent));
      ASSERT_TRUE(t.COMMIT());
    }
  }
  open();
  // 0100000001 names a parent read after it, so an item cannot be placed for good on the first
  // encounter. 0800000001 and 0800000002 name each other and both go under the root; 0800000003
  // keeps its place below the first.
  expectParents({{"0100000001", "0999000000"}, // found although it comes later
                 {"0999000000", "CVNTROOT"},
                 {"0800000001", "CVNTROOT"}, // the cycle stands under the root
                 {"0800000002", "CVNTROOT"},
                 {"0800000003", "0800000001"},
                 {"0800000004", "CVNTROOT"}, // a missing parent
                 {"0104000000", "0100000000"}});
  dbObjVerw t("CVNT0001", QVariant(), true);
  ASSERT_TRUE(t.SEEKCODE("0800000001"));
  // Breaking the cycle affects the tree only, and the table keeps the link as entered.
  EXPECT_EQ(t.FieldGetTrim("PARENT_ID"), "0800000002") << "the links are not rewritten";
}

TEST_F(ObjectManagementTest, TreeFromKeyNumbersWritesTheLinks) {
  const QString base = dbObjProf::baseNameFor(2);
  ASSERT_TRUE(CREATEOBJECTTABLE(dbk + "/" + base));
  {
    dbObjVerw t(base);
    // No PARENT_ID is given, so the tree has to come from the key numbers, here of 5, 6, 8 and 10
    // characters.
    for (const char* code : {"01000", "01100", "01101", "011011", "0200000000", "0201000000", "0201010000", "02010100"}) {
      ASSERT_TRUE(t.APPEND());
      t.FIELDPUT("CODE_NR", QString::fromLatin1(code));
      ASSERT_TRUE(t.COMMIT());
    }
  }
  // The table belongs to the case and is handed to the window, so it is deleted after the window.
  auto* table = new dbObjVerw(base);
  window = new WDTAOBJVERW(shell.get(), {}, {}, table);
  // The parent is the nearest shorter or zero-filled number present: 011011 lies under 01101, that
  // under 01100, and that under 01000, which has nothing above it but the root.
  const std::initializer_list<std::pair<const char*, const char*>> tree = {
      {"01000", "CVNTROOT"},        {"01100", "01000"},           {"01101", "01100"},
      {"011011", "01101"},          {"0200000000", "CVNTROOT"},   {"0201000000", "0200000000"},
      {"0201010000", "0201000000"}};
  expectParents(tree);
  dbObjVerw check(base, QVariant(), true);
  QMap<QString, QString> links = parentsInTable(check);
  // The root is written to the table as 0000000000, not under its item's name.
  EXPECT_EQ(links["01000"], "0000000000");
  EXPECT_EQ(links["011011"], "01101");
  EXPECT_EQ(links["0201010000"], "0201000000");
  // the next build uses the links and gives the same tree
  delete window;
  delete table;
  // This time the records carry links, so the second window takes the other way of building and
  // must reach the same tree.
  table = new dbObjVerw(base);
  window = new WDTAOBJVERW(shell.get(), {}, {}, table);
  expectParents(tree);
  delete window;
  // The fixture's pointer is cleared so that it does not keep a deleted window.
  window = nullptr;
  delete table;
}

TEST_F(ObjectManagementTest, SymbolUpdateLineEscapesTheKeyNumber) {
  EXPECT_EQ(WDTAOBJVERW::symbolUpdateLine("0104000000"), "(34:SYMB_UPDATE \"0104000000\") ");
  EXPECT_EQ(WDTAOBJVERW::symbolUpdateLine("01\"x\\"), "(34:SYMB_UPDATE \"01\\\"x\\\\\") ");
  EXPECT_EQ(WDTAOBJVERW::symbolUpdateLine("01\n"), "(34:SYMB_UPDATE \"01\\n\") ");
  // For a control character without an escape of its own there is no line at all, so callers must
  // test the result.
  EXPECT_FALSE(WDTAOBJVERW::symbolUpdateLine("01\x07").has_value());
}

TEST_F(ObjectManagementTest, ClosingAWindowOpenedOnAnObjectShowsThePopupAgain) {
  startDesignationServer();
  open();
  // Selecting by key marks the window as opened on an object, which is what makes its close send
  // SHOWPOPUP.
  window->SELECTOBJECT("0104000000");
  EXPECT_TRUE(window->LOPENEDONOBJECT());
  EXPECT_EQ(current("CODE_NR"), "0104000000");
  EXPECT_EQ(window->tree()->currentItem(), item("0104000000"));
  // a refused close changes nothing
  type(edit(window, "TYPUS"), "WA 2");
  boxes.answer(ui::IDCANCEL);
  // After "Abbrechen" the window must remain usable, so the closing flag is false and the table
  // still open.
  EXPECT_FALSE(window->QUERYCLOSE());
  EXPECT_FALSE(window->LCLOSING());
  EXPECT_TRUE(window->table()->USED());
  EXPECT_TRUE(designation.calls.isEmpty());
  boxes.answer(ui::IDNO);
  EXPECT_TRUE(window->QUERYCLOSE());
  EXPECT_TRUE(window->LCLOSING());
  EXPECT_FALSE(window->table()->USED());
  // A single call, because the refused close sent none.
  EXPECT_EQ(designation.calls, QStringList{"SHOWPOPUP"});
}

TEST_F(ObjectManagementTest, SelectObjectWithoutKeyChangesNothing) {
  open();
  // A key of blanks counts as no key, so the mark is not set.
  window->SELECTOBJECT("  ");
  EXPECT_FALSE(window->LOPENEDONOBJECT());
  // A key that finds nothing still sets the mark, and the table is left at Eof: 01 is not
  // completed to 0100000000.
  window->SELECTOBJECT("01");
  EXPECT_TRUE(window->LOPENEDONOBJECT());
  EXPECT_TRUE(window->table()->Eof()) << "a part of a key finds nothing";
}

TEST_F(ObjectManagementTest, F1ShowsTheHelpTopicOfTheFocusControl) {
  open();
  const QList<QShortcut*> shortcuts = window->findChildren<QShortcut*>();
  const auto f1 = std::find_if(shortcuts.begin(), shortcuts.end(),
                               [](QShortcut* s) { return s->key() == QKeySequence(Qt::Key_F1); });
  ASSERT_NE(f1, shortcuts.end()) << "F1 is taken in the whole window";
  EXPECT_EQ((*f1)->context(), Qt::WidgetWithChildrenShortcut);

  // The help file is looked for in SYS, the folder beside the database folder.
  const QString sys = QFileInfo(dbk).path() + QStringLiteral("/SYS");
  // no help file yet: the user is told, nothing opens
  window->tree()->setFocus();
  // Without the file the call gives null after one box, so callers must be ready for no window.
  EXPECT_EQ(window->helpDisplay()->showForFocus(), nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.boxes().first().text.contains("korva5.chm kann nicht geöffnet werden")) << boxes.boxes().first().text.toStdString();

  ASSERT_TRUE(QDir().mkpath(sys));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_DEMO_HELP), sys + QStringLiteral("/korva5.chm")));
  window->SELECTOBJECT("0104000000"); // the object-kind page's controls are enabled on an object
  auto* kind = window->findChild<WDTAOBJVERWART*>();
  ASSERT_TRUE(kind);
  const struct {
    QWidget* focus;
    const char* topic;
  } cases[] = {
      {window->tree(), "/objektbaum.htm"},                                     // "treeview_objektverwaltung"
      {edit(window, "TYPUS"), "/objektverwaltung.htm"},                        // no context: the default topic
      {kind->findChild<QWidget*>(QStringLiteral("RDBFLAECHE")), "/darstellung.htm"}, // "ObjV_rdbFlaeche"
  };
  for (const auto& c : cases) {
    // A disabled control cannot take the focus, and the topic would then be that of another one.
    ASSERT_TRUE(c.focus && c.focus->isEnabled()) << c.topic;
    c.focus->setFocus();
    help::HelpWindow* shown = window->helpDisplay()->showForFocus();
    ASSERT_TRUE(shown) << c.topic;
    EXPECT_EQ(shown->currentTopic(), QLatin1String(c.topic));
  }
  // Still the one box about the missing file: the three topics opened without a message.
  EXPECT_EQ(boxes.boxes().size(), 1);
  // Closed here so that the count of 1 further down can only come from the key.
  qDeleteAll(help::openWindows());

  // the key itself, in the shown shell
  shell->show();
  window->show();
  shell->activateWindow();
  // Shortcuts work in the active window only, so the key is sent after the shell has become
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get(), 5000)) << "the shell window did not become active";
  window->tree()->setFocus();
  QTest::keyClick(window->tree(), Qt::Key_F1);
  ASSERT_EQ(help::openWindows().size(), 1) << "F1 on the tree opened no help window";
  EXPECT_EQ(help::openWindows().first()->currentTopic(), "/objektbaum.htm");
  qDeleteAll(help::openWindows());
}
