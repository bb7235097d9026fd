// The object commands in the object-management window on the demo profile:
// search, paging, drag and drop, a new key number, the Topobase button and
// an object archive exported and imported again.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "frame/globals/language.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_server/valueconvert.h"
#include "objects/treedrag/treedragdrop.h"
#include "objects/windowcommands/objverwcommands.h"
#include "platform/zip/fabzipfile.h"
#include "tests/acad/acadfixture.h"
#include "tests/objects/tree/objverwfixture.h"
#include "tests/support/modal.h"
#include "tests/support/wait.h"
#include "ui_WDLGAUSWAHL_VO.h"

namespace {

// Runs the object commands by name through the window's RUNCOMMAND, or drags with the mouse, and
// compares three views afterwards: the tree's current item, the record the window's table stands
// on, and the file as a separate server reads it. Dialogs that a command opens are answered by a
// ModalAnswerer that lives in a block around the command, so that each step has its own answers.
// The base fixture supplies the window, the recorded message boxes and the recorded calls to the
// designation server; set-up adds the registration of the commands.
class ObjectCommandsInWindow : public ObjectManagementTest {
protected:
  void SetUp() override {
    ObjectManagementTest::SetUp();
    registerObjectCommands();
  }
  // The key numbers of the table in key-number order.
  QStringList keysInOrder() {
    QStringList keys;
    // Opens the file through a server of its own, so that walking it leaves the record pointer of
    // the window's table alone; tests compare that pointer by current().
    MyServer look(window->table()->FILESPEC().FULLPATH, true, true);
    look.SETORDER("CODE_NR");
    for (look.GOTOP(); !look.Eof(); look.SKIP()) keys << look.FieldGetTrim("CODE_NR").trimmed();
    return keys;
  }
  // Gives an empty string both for a key that is not in the table and for a field that is blank.
  // Tests use this to see that a key has gone: they ask for TYPUS, which they have found filled
  // before.
  QString fieldOf(const QString& code, const char* field) {
    MyServer look(window->table()->FILESPEC().FULLPATH, true, true);
    look.SETORDER("CODE_NR");
    return look.SEEKEXACT(dbKey(code)) ? look.FieldGetTrim(QLatin1String(field)).trimmed() : QString();
  }
  QString selectedName() const { return WDTAOBJVERW::itemName(window->tree()->currentItem()); }
  // The window shown on the shell, with the designation server running, so
  // that a drag can be made with the mouse.
  void openShown() {
    startDesignationServer();
    open();
    shell->show();
    window->resize(900, 620);
    window->show();
    // The window has just been shown and resized; handling the pending events first gives the tree
    // its final geometry before at() turns items into mouse positions.
    QApplication::processEvents();
  }
  TreeDragDrop* drag() const { return window->findChild<TreeDragDrop*>(); }
  QPoint at(const QString& name) {
    QTreeWidgetItem* i = item(name);
    EXPECT_NE(i, nullptr) << name.toStdString();
    if (!i) return {};
    // Scrolls first and measures afterwards, because visualItemRect is relative to the visible
    // part. A point taken earlier for another item holds only as long as nothing scrolls, so the
    // drags press at the source before they ask for the target.
    window->tree()->scrollToItem(i);
    return window->tree()->visualItemRect(i).center();
  }
};

testsupport::ModalAnswerer::Answer typeInto(const QString& text) {
  // The text is captured by value, since the returned answer runs later, when the dialog opens and
  // the caller's string may be gone. It confirms through PB_OK, the dialog's own handler.
  return testsupport::answerEach<wdlgEingabe>([text](wdlgEingabe* d) {
    d->edit()->setText(text);
    d->PB_OK();
  });
}

} // namespace

TEST_F(ObjectCommandsInWindow, PagingWrapsInKeyOrderAndSearchesChooseOrCancel) {
  open();
  window->show();
  const QStringList keys = keysInOrder();
  ASSERT_GT(keys.size(), 3);
  ASSERT_TRUE(window->selectItem(keys.first()));
  // Starting from the first key, one step back has to land on the last, one step forward on the
  // first again and another on keys[1]. Both wraps are thus covered, and the tree has to follow
  // the table.
  window->RUNCOMMAND("PBZURUECK");
  EXPECT_EQ(current("CODE_NR"), keys.last());
  EXPECT_EQ(selectedName(), keys.last());
  window->RUNCOMMAND("PBVOR");
  EXPECT_EQ(current("CODE_NR"), keys.first());
  window->RUNCOMMAND("PBVOR");
  EXPECT_EQ(current("CODE_NR"), keys[1]);
  EXPECT_EQ(selectedName(), keys[1]);

  for (const char* button : {"PBSUCHEN", "PBSUCHENAME"}) {
    const bool byName = QByteArray(button) == "PBSUCHENAME";
    QString language;
    {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([&](wdlgAuswahl* d) {
        language = d->language();
        // The static_cast relies on the list's model being a QStandardItemModel. The key number is
        // compared in column 1 when searching by name and in column 0 otherwise, and the row found
        // is selected before the dialog is confirmed.
        auto* model = static_cast<QStandardItemModel*>(d->form()->BRAUSWAHL->model());
        for (int r = 0; r < model->rowCount(); ++r)
          if (model->item(r, byName ? 1 : 0)->text() == "0104000000") d->form()->BRAUSWAHL->selectRow(r);
        d->PB_OK();
      }));
      window->RUNCOMMAND(button);
    }
    EXPECT_EQ(current("CODE_NR"), "0104000000") << button;
    EXPECT_EQ(selectedName(), "0104000000") << button;
    EXPECT_EQ(language, byName ? gcLanguage : QString()) << button;
    {
      // The second run cancels the same dialog; the object found before has to stay the current
      // one.
      testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([](wdlgAuswahl* d) { d->PB_ABBRUCH(); }));
      window->RUNCOMMAND(button);
    }
    EXPECT_EQ(current("CODE_NR"), "0104000000") << button;
    // Moves away from 0104000000, so that the next button has to find it again rather than profit
    // from the first search.
    ASSERT_TRUE(window->selectItem(keys[1]));
  }
}

TEST_F(ObjectCommandsInWindow, DraggingAnObjectOntoAnotherMovesItThere) {
  openShown();
  ASSERT_NE(drag(), nullptr);
  QWidget* viewport = window->tree()->viewport();
  const QPoint from = at("0104000000");
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, from + QPoint(0, 14));
  ASSERT_TRUE(drag()->dragging());
  const QPoint to = at("0106000000");
  QTest::mouseMove(viewport, to);
  EXPECT_EQ(WDTAOBJVERW::itemName(drag()->dropTarget()), "0106000000");
  ASSERT_NE(drag()->dragImage(), nullptr);
  if (const QByteArray folder = qgetenv("CIVITECT_SCREENSHOT_DIR"); !folder.isEmpty())
    window->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("objverw-drag-under-way.png"));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);

  EXPECT_FALSE(drag()->dragging());
  EXPECT_EQ(fieldOf("0104000000", "PARENT_ID"), "0106000000");
  EXPECT_EQ(WDTAOBJVERW::itemName(item("0104000000")->parent()), "0106000000");
  EXPECT_EQ(selectedName(), "0104000000");
  EXPECT_EQ(current("CODE_NR"), "0104000000");
  EXPECT_TRUE(designation.calls.contains("REFRESHOBJLIST")) << designation.calls.join(',').toStdString();

  // Onto the root: CVNTROOT.
  QTest::mousePress(viewport, Qt::LeftButton, {}, at("0104000000"));
  // The positions are asked for again after the first drop, because the object now hangs below
  // 0106000000 and the rows have moved.
  QTest::mouseMove(viewport, at("0104000000") + QPoint(0, 14));
  QTest::mouseMove(viewport, at("CVNTROOT"));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at("CVNTROOT"));
  EXPECT_EQ(fieldOf("0104000000", "PARENT_ID"), "CVNTROOT");
  EXPECT_EQ(WDTAOBJVERW::itemName(item("0104000000")->parent()), "CVNTROOT");
}

TEST_F(ObjectCommandsInWindow, ANewKeyNumberIsRefusedWhenEmptyOrTakenAndStoredOtherwise) {
  startDesignationServer();
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  // The two inputs lead to different boxes: the empty text to the demand for a valid key number,
  // 0106000000 to the remark that the number is in use. The object keeps its own number both
  // times.
  for (const char* taken : {"", "0106000000"}) {
    testsupport::ModalAnswerer answerer(typeInto(taken));
    window->RUNCOMMAND("PBCHANGECODE");
  }
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.texts()[0], QString::fromUtf8("Sie müssen eine gültige Schlüsselnummer eingeben"));
  EXPECT_EQ(boxes.texts()[1], QString::fromUtf8("Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"));
  EXPECT_FALSE(fieldOf("0104000000", "TYPUS").isEmpty());

  // The refused key left the table on the object that holds it.
  EXPECT_EQ(current("CODE_NR"), "0106000000");
  // After the refusal the table stands on 0106000000, although 0104000000 was the object selected
  // in the tree. The detour over the root makes the next selection a real change of item, which
  // brings tree and table together again.
  ASSERT_TRUE(window->selectItem("CVNTROOT"));
  ASSERT_TRUE(window->selectItem("0104000000"));
  const QString name = fieldOf("0104000000", "TYPUS");
  {
    // The blanks around the number are part of the test: it has to be stored as 0104000077. The
    // old number then finds no record, so the object was renumbered and not copied.
    testsupport::ModalAnswerer answerer(typeInto(" 0104000077 "));
    window->RUNCOMMAND("PBCHANGECODE");
  }
  EXPECT_TRUE(fieldOf("0104000000", "TYPUS").isEmpty());
  EXPECT_EQ(fieldOf("0104000077", "TYPUS"), name);
  EXPECT_EQ(selectedName(), "0104000077");
  EXPECT_NE(item("0104000077"), nullptr);
  EXPECT_TRUE(designation.calls.contains("REFRESHOBJLIST"));
}

// Key numbers typed as planners type names: stored trimmed, and found again
// by the tree's selection, the search and a drag, as the order CODE_NR
// (UPPER(CODE_NR), "ß" stays) has them.
struct NameCase {
  // Serves as the test's name, which in googletest may hold only ASCII letters, digits and
  // underscores; the name under test has umlauts and blanks and cannot be used for that.
  const char* label;
  const char* name;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class ObjectNames : public ObjectCommandsInWindow, public ::testing::WithParamInterface<NameCase> {};

// Renames 0104000000 to the parameter and then reaches the object by each way in turn: selection,
// search by name, mouse. Before the selection and the search another object is selected, so that a
// hit is not just the old state. All comparisons use the trimmed key, while the untrimmed name is
// what gets typed.
TEST_P(ObjectNames, AreFoundAgainBySelectionSearchAndDrag) {
  openShown();
  const QString name = QString::fromUtf8(GetParam().name);
  const QString key = name.trimmed();
  ASSERT_TRUE(window->selectItem("0104000000"));
  const QString typus = fieldOf("0104000000", "TYPUS");
  {
    testsupport::ModalAnswerer answerer(typeInto(name));
    window->RUNCOMMAND("PBCHANGECODE");
  }
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_EQ(fieldOf(key, "TYPUS"), typus);
  EXPECT_EQ(selectedName(), key);
  EXPECT_EQ(current("CODE_NR"), key) << "the table stands on the selected object";

  // selected again, and found by the search by name
  ASSERT_TRUE(window->selectItem("CVNTROOT"));
  ASSERT_TRUE(window->selectItem(key));
  EXPECT_EQ(current("CODE_NR"), key);
  ASSERT_TRUE(window->selectItem("0106000000"));
  {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<wdlgAuswahl>([&](wdlgAuswahl* d) {
      auto* model = static_cast<QStandardItemModel*>(d->form()->BRAUSWAHL->model());
      for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r, 1)->text() == key) d->form()->BRAUSWAHL->selectRow(r);
      d->PB_OK();
    }));
    window->RUNCOMMAND("PBSUCHENAME");
  }
  EXPECT_EQ(selectedName(), key);
  EXPECT_EQ(current("CODE_NR"), key);

  // the same key number in other letters is taken
  ASSERT_TRUE(window->selectItem("0106000000"));
  {
    // For Straßen this types straßen. Both become STRAßEN in the order's upper case, so the number
    // counts as taken and exactly one box has appeared in the whole test up to here.
    testsupport::ModalAnswerer answerer(typeInto(key.toLower()));
    window->RUNCOMMAND("PBCHANGECODE");
  }
  EXPECT_EQ(boxes.texts(), QStringList{"Ein Objekt mit dieser Schlüsselnummer ist bereits vorhanden!"});

  // dragged onto another object
  QWidget* viewport = window->tree()->viewport();
  const QPoint from = at(key);
  QTest::mousePress(viewport, Qt::LeftButton, {}, from);
  QTest::mouseMove(viewport, from + QPoint(0, 14));
  ASSERT_TRUE(drag()->dragging());
  QTest::mouseMove(viewport, at("0106000000"));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, at("0106000000"));
  EXPECT_EQ(fieldOf(key, "PARENT_ID"), "0106000000");
  ASSERT_NE(item(key), nullptr);
  EXPECT_EQ(WDTAOBJVERW::itemName(item(key)->parent()), "0106000000");
  EXPECT_EQ(current("CODE_NR"), key);
}

INSTANTIATE_TEST_SUITE_P(ObjectCommandsInWindow, ObjectNames,
                         ::testing::Values(NameCase{"Strassen", "Straßen"}, NameCase{"Groesse", "Größe"},
                                           NameCase{"Gruenflaeche", "Grünfläche"}, NameCase{"LeadingBlank", " Verkehr"},
                                           NameCase{"TrailingBlank", "Verkehr "}, NameCase{"Root", "Root"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(ObjectCommandsInWindow, ARenumberedGroupKeepsItsObjects) {
  startDesignationServer();
  open();
  ASSERT_TRUE(window->selectItem("0100000000"));
  {
    testsupport::ModalAnswerer answerer(typeInto("1900000000"));
    window->RUNCOMMAND("PBCHANGECODE");
  }
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join('|').toStdString();
  EXPECT_EQ(selectedName(), "1900000000");
  // Renumbering a group has to rewrite the parent link in the records of its children too;
  // otherwise they would still name 0100000000, which no longer exists. The tree is checked for
  // the same links afterwards.
  for (const char* code : {"0101000000", "0117000000"}) EXPECT_EQ(fieldOf(code, "PARENT_ID"), "1900000000") << code;
  expectParents({{"0101000000", "1900000000"}, {"0117000000", "1900000000"}, {"1900000000", "CVNTROOT"}});
  EXPECT_TRUE(designation.calls.contains("REFRESHOBJLIST"));
}

TEST_F(ObjectCommandsInWindow, TheTopobaseButtonNamesTheMissingLibrary) {
  open();
  testsupport::ModalAnswerer answerer(typeInto("geheim"));
  window->RUNCOMMAND("PBTOPOBASE");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains("libCV_TB26.so ist nicht vorhanden!")) << boxes.texts()[0].toStdString();
}

TEST_F(ObjectCommandsInWindow, AnExportedObjectImportedAgainAsksForANewKeyNumber) {
  open();
  ASSERT_TRUE(window->selectItem("0104000000"));
  QTemporaryDir out;
  const QString archive = out.filePath("0104000000.FED");
  {
    testsupport::ModalAnswerer answerer(
        testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, archive); }));
    window->RUNCOMMAND("PBEXPORT");
  }
  ASSERT_TRUE(QFileInfo::exists(archive));
  ASSERT_EQ(boxes.texts().size(), 1);
  EXPECT_EQ(boxes.texts()[0], "Ich habe die Objekte in die Datei " + archive + " exportiert.");

  QStringList prompts;
  {
    // One answerer serves both dialogs of the import and tells them apart by type. True means the
    // widget was answered; false leaves it unanswered.
    testsupport::ModalAnswerer answerer([&](QWidget* w) {
      if (auto* f = dynamic_cast<QFileDialog*>(w)) {
        testsupport::chooseFile(f, archive);
        return true;
      }
      if (auto* e = dynamic_cast<wdlgEingabe*>(w)) {
        prompts << e->windowTitle();
        e->edit()->setText("0104000099");
        e->PB_OK();
        return true;
      }
      return false;
    });
    window->RUNCOMMAND("PBIMPORT");
  }
  EXPECT_EQ(prompts.size(), 1); // the archive's key number is taken
  EXPECT_EQ(fieldOf("0104000099", "TYPUS"), fieldOf("0104000000", "TYPUS"));
  EXPECT_EQ(fieldOf("0104000099", "HPNAME"), fieldOf("0104000000", "HPNAME"));
  // The imported copy carries the new number but the values of the original, which still exists
  // beside it, so the two records can be compared directly.
  EXPECT_EQ(fieldOf("0104000099", "PARENT_ID"), fieldOf("0104000000", "PARENT_ID"));
  EXPECT_NE(item("0104000099"), nullptr);
}

// An archive of several objects comes in as it always did: each object is
// stored with the archive's values (its parent link too; a child may come
// before its parent, a key number the profile holds is asked for anew),
// the tree shows them as the table gives it, and the object stored last is
// selected on the first page. The designation server is told once, AutoCAD
// of every object, in one command line.
TEST_F(ObjectCommandsInWindow, AnArchiveOfSeveralObjectsComesInWholeAndTellsTheServerOnce) {
  startDesignationServer();
  standintest::registerStandin(16);
  standintest::bindStandin();
  // A destructor does the quitting, so it also happens when an ASSERT leaves the test early.
  struct QuitStandin {
    ~QuitStandin() { standintest::quitStandin(); }
  } quitStandin;
  open();
  ASSERT_TRUE(window->selectItem("0201000000"));
  struct Planned {
    const char* from; // the demo object copied
    const char* code;
    const char* parent;
  };
  const QList<Planned> planned = {{"0101000000", "9901000000", "9900000000"}, // before its parent
                                  {"0100000000", "9900000000", "0000000000"}, // a new group
                                  {"0104000000", "9902000000", "9900000000"},
                                  {"0109000000", "0104000001", "0104000000"}, // under an object
                                  {"0203000000", "0299000000", "0200000000"}, // another group
                                  {"0105000000", "0105000000", "0100000000"}}; // asked for anew
  QTemporaryDir out;
  const QString dbf = out.filePath("MEHRERE.DBF"), archive = out.filePath("MEHRERE.FED");
  // Creates an empty table with the same fields in the same order; the copying below by field
  // position depends on it.
  window->table()->table()->copyStructure(QFile::encodeName(dbf).toStdString());
  {
    MyServer source(window->table()->FILESPEC().FULLPATH, true, true);
    source.SETORDER("CODE_NR");
    // Both servers live in this block, so the copy is closed before its files are packed into the
    // archive.
    MyServer copy(dbf, false);
    for (const Planned& p : planned) {
      ASSERT_TRUE(source.SEEKEXACT(QLatin1String(p.from))) << p.from;
      ASSERT_TRUE(copy.APPEND());
      for (int pos = 1; pos <= source.FCOUNT(); ++pos) copy.FIELDPUT(pos, source.FIELDGET(pos));
      // Key and parent are set after the loop has copied all fields, which would otherwise
      // overwrite them with those of the demo object.
      copy.FIELDPUT("CODE_NR", QLatin1String(p.code));
      copy.FIELDPUT("PARENT_ID", QLatin1String(p.parent));
      ASSERT_TRUE(copy.COMMIT()) << copy.lastError().toStdString();
    }
  }
  FabZipFile zip(archive);
  zip.FILESARG().ADD(dbf);
  zip.FILESARG().ADD(out.filePath("MEHRERE.FPT"));
  ASSERT_TRUE(zip.ADD()) << zip.errorString().toStdString();

  {
    const auto choose = testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, archive); });
    const auto newKey = typeInto("0105000099");
    // Each answer returns whether it dealt with the widget, so the key-number answer is tried only
    // for what the file dialog's answer declined.
    testsupport::ModalAnswerer answerer([&](QWidget* w) { return choose(w) || newKey(w); });
    window->RUNCOMMAND("PBIMPORT");
    EXPECT_EQ(answerer.answered().size(), 2) << "the file dialog and one key-number question";
  }
  EXPECT_EQ(boxes.texts().join(" | "), "");

  // every object as the archive has it, marked as the user's
  {
    MyServer archived(dbf, true, true), stored(window->table()->FILESPEC().FULLPATH, true, true);
    stored.SETORDER("CODE_NR");
    for (archived.GOTOP(); !archived.Eof(); archived.SKIP()) {
      QString code = archived.FieldGetTrim("CODE_NR").trimmed();
      if (code == "0105000000") code = "0105000099";
      ASSERT_TRUE(stored.SEEKEXACT(code)) << code.toStdString();
      for (int pos = 1; pos <= archived.FCOUNT(); ++pos) {
        const QString name = archived.FIELDNAME(pos);
        // Two fields are left out of the comparison: the key, which differs for the object asked
        // for anew, and USERMOD, which the import sets and which is checked on its own below.
        if (name == "CODE_NR" || name == "USERMOD") continue;
        EXPECT_EQ(stored.FIELDGET(name), archived.FIELDGET(pos)) << code.toStdString() << " " << name.toStdString();
      }
      EXPECT_TRUE(stored.FIELDGET("USERMOD").toBool()) << code.toStdString();
    }
  }
  expectParents({{"9901000000", "9900000000"}, {"9900000000", "CVNTROOT"}, {"9902000000", "9900000000"},
                 {"0104000001", "0104000000"}, {"0299000000", "0200000000"}, {"0105000099", "0100000000"}});
  EXPECT_EQ(selectedName(), "0105000099");
  EXPECT_EQ(current("CODE_NR"), "0105000099");
  EXPECT_EQ(window->lastSelectedName(), "0105000099");
  EXPECT_EQ(window->CURRENTTAB(), 1u);
  EXPECT_EQ(designation.calls.join(", "), "REFRESHOBJLIST");
  // One entry per object in the order of the archive, the last under its new number 0105000099
  // instead of the archive's 0105000000.
  EXPECT_EQ(standintest::journal().join(""), "(34:SYMB_UPDATE \"9901000000\") (34:SYMB_UPDATE \"9900000000\") "
                                             "(34:SYMB_UPDATE \"9902000000\") (34:SYMB_UPDATE \"0104000001\") "
                                             "(34:SYMB_UPDATE \"0299000000\") (34:SYMB_UPDATE \"0105000099\") ");
  // the tree is the one the table gives, item for item
  const auto shape = [this] {
    QStringList items;
    // Writes each item as its name behind one blank per level, in the order the iterator visits
    // them, so equal lists mean equal nesting and equal order. The list taken after the import is
    // compared with the one after INITDATA has filled the tree anew.
    for (QTreeWidgetItemIterator it(window->tree()); *it; ++it) {
      int depth = 0;
      for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
      items << QString(depth, ' ') + (*it)->text(0);
    }
    return items;
  };
  const QStringList shown = shape();
  window->INITDATA();
  EXPECT_EQ(shown, shape());
}

TEST_F(ObjectCommandsInWindow, TheLineTypesOfTheWindowStartWithContinuous) {
  open();
  ASSERT_FALSE(window->LINETYPES().isEmpty());
  EXPECT_EQ(window->LINETYPES().first(), "continuous");
}
