#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "lib/kv_class/datasource.h"
#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_class/slestandard.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"

namespace {

using FT = DataSource::FieldType;

// A table of three objects, and a form over it with an edit, a template
// edit, a radio group and a check box named like the fields.
class BoundForm : public testing::Test {
protected:
  void SetUp() override {
    table = new MemoryDataSource({{"CODE_NR", FT::Character},
                                  {"BETRAG", FT::Numeric},
                                  {"MODE", FT::Character},
                                  {"MITSYMB", FT::Character},
                                  {"DATUM", FT::Date}},
                                 &owner);
    table->addRecord({"1001", 1.5, "HA", "1", QDate(2024, 5, 1)});
    table->addRecord({"1002", 2.25, "FL", "0", QDate()});
    table->addRecord({"1003", 0.0, "MARKI", "0", QDate(2025, 1, 31)});
    owner.resize(500, 700);
    owner.show();
    window = makeWindow();
  }

  MyDataWindow* makeWindow() {
    auto* w = new MyDataWindow(&owner);
    auto* layout = new QVBoxLayout(w->form());
    auto* code = new QLineEdit(w->form());
    code->setObjectName("code_nr"); // names match without case
    auto* betrag = new sleStandard(w->form(), "9.99");
    betrag->setObjectName("BETRAG");
    auto* mode = new ui::RadioGroup("Darstellung", w->form());
    mode->setObjectName("MODE");
    auto* modeLayout = new QVBoxLayout(mode);
    for (const char* v : {"FL", "HA", "RS"}) {
      auto* b = new QRadioButton(v, mode);
      b->setObjectName(QStringLiteral("RDB") + v);
      b->setProperty("value", v);
      modeLayout->addWidget(b);
    }
    auto* symbol = new QCheckBox("Symbol", w->form());
    symbol->setObjectName("MITSYMB");
    for (QWidget* c : std::initializer_list<QWidget*>{code, betrag, mode, symbol}) layout->addWidget(c);
    w->Use(table);
    w->resize(400, 300);
    w->show();
    return w;
  }

  template <class T> T* control(MyDataWindow* w, const char* name) {
    return w->form()->findChild<T*>(name);
  }
  void typeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  QWidget owner;
  MemoryDataSource* table = nullptr;
  MyDataWindow* window = nullptr;
};

TEST_F(BoundForm, ShowsTheRecordAndLoadingIsNoEdit) {
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "1001");
  EXPECT_EQ(control<QLineEdit>(window, "BETRAG")->text(), "1.5");
  EXPECT_EQ(control<ui::RadioGroup>(window, "MODE")->value(), "HA");
  EXPECT_TRUE(control<QCheckBox>(window, "MITSYMB")->isChecked());
  table->GOTO(3);
  // MARKI is a line code: no area button has it, so none is pressed.
  EXPECT_EQ(control<ui::RadioGroup>(window, "MODE")->value(), "");
  EXPECT_FALSE(control<QCheckBox>(window, "MITSYMB")->isChecked());
  EXPECT_FALSE(table->isChanged()); // filling the controls wrote nothing
}

TEST_F(BoundForm, UserEditsGoToTheBufferAndSaveUnderTheLock) {
  ui::MessageBoxRecorder boxes;
  typeInto(control<QLineEdit>(window, "code_nr"), "2002");
  QTest::mouseClick(control<QRadioButton>(window, "RDBRS"), Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseClick(control<QCheckBox>(window, "MITSYMB"), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(table->isChanged());
  EXPECT_EQ(table->FIELDGET("CODE_NR").toString(), "2002");
  EXPECT_EQ(table->FIELDGET("MODE").toString(), "RS");
  EXPECT_EQ(table->FIELDGET("MITSYMB").toString(), "0"); // a text field gets "1"/"0"
  EXPECT_EQ(table->storedValue(1, 1).toString(), "1001"); // nothing written yet

  window->SAVERECORD();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(table->storedValue(1, 1).toString(), "2002");
  EXPECT_EQ(table->storedValue(1, 3).toString(), "RS");
  EXPECT_FALSE(table->isChanged());
  EXPECT_FALSE(table->isLocked()); // the lock is released
}

TEST_F(BoundForm, RefusedLockWritesNothingAndKeepsTheEdits) {
  ui::MessageBoxRecorder boxes;
  typeInto(control<QLineEdit>(window, "code_nr"), "2002");
  table->setLockRefused(true); // another workstation holds the record
  window->SAVERECORD();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions().first(), QString::fromUtf8("Änderungen speichern"));
  EXPECT_EQ(boxes.texts().first(), "Datensatz konnte nicht gesperrt werden, Daten nicht gespeichert!");
  EXPECT_EQ(table->storedValue(1, 1).toString(), "1001");
  EXPECT_TRUE(table->isChanged());
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "2002");

  // Moving on would drop the edits: the window stays on the record.
  window->SKIPNEXT();
  EXPECT_EQ(table->RECNO(), 1);
  EXPECT_EQ(table->FIELDGET("CODE_NR").toString(), "2002");
  EXPECT_EQ(boxes.boxes().size(), 2);

  // An edit in place in the browse view is refused the same way.
  window->VIEWTABLE();
  auto* model = window->BROWSER()->model();
  model->setData(model->index(0, 1), "9.5", Qt::EditRole);
  EXPECT_EQ(boxes.boxes().size(), 4); // the view switch and the cell edit each report it
  EXPECT_DOUBLE_EQ(table->storedValue(1, 2).toDouble(), 1.5);

  table->setLockRefused(false); // once the lock is free, the same edits are saved
  window->SAVERECORD();
  EXPECT_EQ(table->storedValue(1, 1).toString(), "2002");
  EXPECT_DOUBLE_EQ(table->storedValue(1, 2).toDouble(), 9.5);
}

// A number template edit ("9.99") reads the German decimal comma as the
// point; a key, paste or drop that leaves no number within its places is
// refused with the box that names field and value, and the edit and the
// field keep what they had.
TEST_F(BoundForm, ANumberTemplateEditTakesTheCommaAndRefusesWhatDoesNotFitOutLoud) {
  auto* betrag = control<sleStandard>(window, "BETRAG");
  const struct {
    const char* keys;   // typed over the whole text, key by key
    const char* pasted; // then pasted over the whole text, when given
    const char* shown;
    double stored;
    QStringList refused; // the values the boxes name
  } cases[] = {
      {"4,25", nullptr, "4,25", 4.25, {}},
      {"0.5", nullptr, "0.5", 0.5, {}},
      {"4x", nullptr, "4", 4, {"4x"}},         // a letter is told, not dropped
      {"12", nullptr, "1", 1, {"12"}},         // the second place before the mark is none of "9.99"
      {"1,255", nullptr, "1,25", 1.25, {"1,255"}},
      {"-", nullptr, "1,25", 1.25, {"-"}},     // no sign in "9.99"
      {"3", "2,5", "2,5", 2.5, {}},
      {"3", "12,5", "3", 3, {"12,5"}},         // a paste is not cut to what fits
      {"3", "abc", "3", 3, {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys + std::string(" ") + (c.pasted ? c.pasted : ""));
    ui::MessageBoxRecorder boxes;
    typeInto(betrag, c.keys);
    if (c.pasted) {
      QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
      betrag->selectAll();
      betrag->paste();
    }
    EXPECT_EQ(betrag->text(), c.shown);
    EXPECT_DOUBLE_EQ(table->FIELDGET("BETRAG").toDouble(), c.stored);
    QStringList expected;
    for (const QString& value : c.refused)
      expected << "Der Wert " + value + " passt nicht in das Feld BETRAG, Daten nicht gespeichert!";
    EXPECT_EQ(boxes.texts(), expected);
  }
  EXPECT_TRUE(sleStandard::fitsPicture("!!-99", "ab-12"));
  EXPECT_FALSE(sleStandard::fitsPicture("!!-99", "ab-1x"));
}

TEST_F(BoundForm, EveryAttachedWindowFollowsTheRecord) {
  MyDataWindow* second = makeWindow();
  table->GOTO(2);
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "1002");
  EXPECT_EQ(control<QLineEdit>(second, "code_nr")->text(), "1002");
  window->SKIPNEXT();
  EXPECT_EQ(control<QLineEdit>(second, "code_nr")->text(), "1003");
  window->SKIPNEXT(); // past the last record it stays on the last
  EXPECT_EQ(table->RECNO(), 3);
  window->GOTOP();
  EXPECT_EQ(control<ui::RadioGroup>(second, "MODE")->value(), "HA");
}

TEST_F(BoundForm, BrowseViewShowsRowsEditsInPlaceAndMovesTheRecord) {
  ui::MessageBoxRecorder boxes;
  window->VIEWTABLE();
  QTableView* browser = window->BROWSER();
  ASSERT_TRUE(browser->isVisible());
  auto* model = browser->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "CODE_NR");
  EXPECT_EQ(model->index(1, 0).data().toString(), "1002");
  EXPECT_EQ(model->index(0, 4).data().toString(), "01.05.2024");

  // Choosing a row moves the record; the form shows it after switching back.
  browser->setCurrentIndex(model->index(2, 0));
  EXPECT_EQ(table->RECNO(), 3);

  // An edit in place of another row goes there and is written at once.
  ASSERT_TRUE(model->setData(model->index(1, 1), "7,5", Qt::EditRole));
  EXPECT_EQ(table->RECNO(), 2);
  EXPECT_DOUBLE_EQ(table->storedValue(2, 2).toDouble(), 7.5);
  EXPECT_FALSE(table->isChanged());

  window->VIEWFORM();
  EXPECT_FALSE(browser->isVisible());
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "1002");
  EXPECT_EQ(control<QLineEdit>(window, "BETRAG")->text(), "7.5");
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(BoundForm, ViewSwitchWithRefusedLockWarnsAndStillSwitches) {
  ui::MessageBoxRecorder boxes;
  typeInto(control<QLineEdit>(window, "code_nr"), "9");
  table->setLockRefused(true);
  window->VIEWAS(MyDataWindow::BROWSEVIEW);
  EXPECT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(window->currentView(), MyDataWindow::BROWSEVIEW);
  EXPECT_EQ(table->storedValue(1, 1).toString(), "1001");
}

TEST_F(BoundForm, DeleteAsksAndNoKeepsTheTable) {
  ui::MessageBoxRecorder boxes({ui::IDNO, ui::IDYES});
  window->VIEWTABLE();
  window->DS_DELETE();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions().first(), QString::fromUtf8("Datensatz löschen"));
  EXPECT_EQ(boxes.texts().first(),
            QString::fromUtf8("Sind Sie sicher, daß Sie den markierten Datensatz löschen wollen?"));
  EXPECT_EQ(boxes.boxes().first().buttons, ui::BoxButtons::YesNo);
  EXPECT_EQ(table->recordNumbers().size(), 3);
  window->DS_DELETE();
  EXPECT_EQ(table->recordNumbers(), (QList<int>{2, 3}));
  EXPECT_EQ(window->BROWSER()->model()->rowCount(), 2);
}

TEST_F(BoundForm, CopyMakesAnEqualRecordAndStandsOnIt) {
  MyDataWindow* second = makeWindow();
  second->VIEWTABLE();
  window->DS_COPY();
  EXPECT_EQ(table->RECCOUNT(), 4);
  EXPECT_EQ(table->RECNO(), 4);
  for (int pos = 1; pos <= table->FCOUNT(); ++pos)
    EXPECT_EQ(table->storedValue(4, pos), table->storedValue(1, pos)) << pos;
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "1001");
  EXPECT_EQ(second->BROWSER()->model()->rowCount(), 4); // the other view shows the copy
  EXPECT_EQ(second->BROWSER()->currentIndex().row(), 3);

  window->DS_NEU();
  EXPECT_EQ(table->RECNO(), 5);
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "");
}

TEST_F(BoundForm, DefaultFormForAnyTable) {
  MyDataWindow w;
  w.Use(table);
  w.buildDefaultForm();
  w.show();
  auto* date = w.form()->findChild<QLineEdit*>("DATUM");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->text(), "01.05.2024");
  typeInto(date, "24.12.2026");
  EXPECT_EQ(table->FIELDGET("DATUM").toDate(), QDate(2026, 12, 24));
}

TEST_F(BoundForm, ListAndComboEntriesStandForTheirHiddenValues) {
  MyDataWindow w(&owner);
  auto* layout = new QVBoxLayout(w.form());
  auto* list = new QListWidget(w.form());
  list->setObjectName("MODE");
  for (auto [text, value] : {std::pair{"Flächenfüllung", "FL"}, {"Schraffur", "HA"}, {"keine", "KO"}}) {
    auto* item = new QListWidgetItem(QString::fromUtf8(text), list);
    item->setData(Qt::UserRole, value);
  }
  auto* combo = new QComboBox(w.form());
  combo->setObjectName("MITSYMB");
  combo->addItem("mit Symbol", "1");
  combo->addItem("ohne Symbol", "0");
  layout->addWidget(list);
  layout->addWidget(combo);
  w.Use(table);
  w.show();
  EXPECT_EQ(list->currentItem()->text(), "Schraffur"); // "HA"
  EXPECT_EQ(combo->currentText(), "mit Symbol");      // "1"
  table->GOTO(3);                                     // "MARKI": no entry has it
  EXPECT_EQ(list->currentRow(), -1);
  table->GOTO(1);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_EQ(table->FIELDGET("MODE").toString(), "KO");
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(table->FIELDGET("MITSYMB").toString(), "0");
  EXPECT_EQ(control<QLineEdit>(window, "code_nr")->text(), "1001"); // other windows unchanged
}

TEST_F(BoundForm, SubWindowSharesItsOwnersServer) {
  auto* sub = new MySubDataWindow(window->form());
  auto* code = new QLineEdit(sub->form());
  code->setObjectName("CODE_NR");
  sub->bindControls();
  sub->show();
  EXPECT_EQ(sub->SERVER(), table);
  EXPECT_EQ(code->text(), "1001");
  table->GOTO(2);
  EXPECT_EQ(code->text(), "1002");
  MemoryDataSource other({{"CODE_NR", FT::Character}});
  other.addRecord({"X"});
  MySubDataWindow own(window, &other); // a server of its own wins
  EXPECT_EQ(own.SERVER(), &other);
}

TEST(DataWindowControls, EnableDisableAndDynamicLayout) {
  MyDataWindow w;
  auto* a = new QLineEdit(w.form());
  auto* b = new QCheckBox(w.form());
  a->setGeometry(10, 10, 100, 20);
  b->setGeometry(10, 40, 100, 20);
  EXPECT_FALSE(w.AllControlsDisabled());
  w.DisableControls();
  EXPECT_TRUE(w.AllControlsDisabled());
  EXPECT_FALSE(IsEnabled(a));
  w.EnableControls();
  EXPECT_TRUE(IsEnabled(b));

  // Controls in group boxes and plain containers count as well: a control a
  // page disabled inside a group is enabled again, and one enabled control
  // anywhere keeps the page from counting as disabled. A combo box with its
  // edit and list is one control.
  auto* group = new QGroupBox(w.form());
  auto* inGroup = new QLineEdit(group);
  auto* container = new QWidget(w.form());
  auto* inContainer = new QCheckBox(container);
  auto* combo = new QComboBox(w.form());
  combo->setEditable(true);
  inGroup->setEnabled(false);
  w.EnableControls();
  EXPECT_TRUE(IsEnabled(inGroup));
  EXPECT_TRUE(w.controls().contains(inContainer));
  EXPECT_FALSE(w.controls().contains(combo->lineEdit()));
  w.DisableControls();
  EXPECT_TRUE(w.AllControlsDisabled());
  EXPECT_FALSE(inContainer->isEnabled());
  group->setEnabled(true);
  EXPECT_FALSE(w.AllControlsDisabled()) << "the group is usable";
  group->setEnabled(false);
  container->setEnabled(true);
  EXPECT_FALSE(w.AllControlsDisabled()) << "the container is";
  container->setEnabled(false);
  inContainer->setEnabled(true);
  EXPECT_TRUE(w.AllControlsDisabled()) << "a control in a disabled container is not usable";

  w.REGISTERDYNCONTROL(a, MyDataWindow::WIDTH);
  SETDYNWIDTH(a, 50);
  SETDYNWIDTH(a, 30); // relative to the registered geometry, not cumulative
  EXPECT_EQ(a->width(), 130);
  SETDYNYPOS(a, 5);
  EXPECT_EQ(a->y(), 15);
}

} // namespace
