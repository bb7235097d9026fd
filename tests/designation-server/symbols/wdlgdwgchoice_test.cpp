// The symbol library on a layer of point objects, with the stand-in AutoCAD.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include "designation-server/symbols/wdlgdwgchoice.h"
#include "designation-server/symbols/wdlgnewsymbol.h"
#include "lib/kv_class/mylistview.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/designation-server/symbols/symbolfixture.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_WDLGDWGCHOICE_VO.h"
#include "ui_WDLGNEWSYMBOL_VO.h"

namespace {

class SymbolLibrary : public SymbolFixture {
protected:
  std::unique_ptr<WDLGDWGCHOICE> open(const QVariant& layer = QStringLiteral("16"), const QVariant& size = QVariant(),
                                      const QVariant& divisor = QVariant(), const QVariant& group = QVariant(),
                                      const QVariant& suffix = QVariant()) {
    return std::make_unique<WDLGDWGCHOICE>(&owner, layer, size, divisor, group, suffix);
  }
  QStringList rows(WDLGDWGCHOICE& d) const {
    QStringList out;
    MyListView* list = d.form()->LVDWG;
    for (int row = 0; row < list->ItemCount(); ++row)
      out << list->value(row, "Objekt").toString().simplified() + " | " + list->value(row, "NAME").toString() + " | " +
                 list->value(row, "Pfad").toString().mid(winpath::toWindows(root).size() + 1) + " | " + list->value(row, "Nummer").toString();
    return out;
  }
  QString folder(const char* sub) const { return winpath::toWindows(root + "/" + sub); }
  int rowOf(WDLGDWGCHOICE& d, const QString& objekt) const {
    for (int row = 0; row < d.form()->LVDWG->ItemCount(); ++row)
      if (d.form()->LVDWG->value(row, "Objekt").toString().simplified() == objekt) return row;
    return -1;
  }
  void clickRow(WDLGDWGCHOICE& d, int row) {
    QTreeView* view = d.form()->LVDWG->reportView();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
  }
  int selectedRow(WDLGDWGCHOICE& d) const {
    const QModelIndexList selected = d.form()->LVDWG->reportView()->selectionModel()->selectedRows();
    return selected.size() == 1 ? selected.first().row() : -1;
  }
  int shownFrame(WDLGDWGCHOICE& d) const {
    int shown = 0;
    const QGroupBox* frames[] = {d.form()->GRB1, d.form()->GRB2, d.form()->GRB3, d.form()->GRB4, d.form()->GRB5,
                                 d.form()->GRB6, d.form()->GRB7, d.form()->GRB8, d.form()->GRB9};
    for (int k = 0; k < 9; ++k)
      if (!frames[k]->isHidden()) shown = shown ? -1 : k + 1;
    return shown;
  }
};

} // namespace

TEST_F(SymbolLibrary, ListsThePointObjectsOfTheLayerWhoseDrawingIsOnTheSupportPath) {
  auto d = open(QStringLiteral("16"), QVariant(), QVariant(), QVariant(), QStringLiteral("Punkte"));
  EXPECT_EQ(d->windowTitle(), "Symbolbibliothek Ebene 16 Punkte [Ausstattung von Grün- und Verkehrsflächen]");
  // Sorted by key; the lamp from both folders; two keys on one drawing; no
  // line object, no object without a drawing, nothing of the next layer.
  EXPECT_EQ(rows(*d), QStringList({"1601000000 Laubbaum | sy-laubbaum.dwg | SYS\\SUPPORT | 1",
                                   "1602000000 Nadelbaum | sy-nadelbaum.dwg | SYS\\SUPPORT | 2",
                                   "1603000000 Obstbaum | sy-obstbaum.dwg | SYS\\SUPPORT | 3",
                                   "1604000000 Straßenleuchte | sy-leuchte.dwg | SYS\\SUPPORT | 4",
                                   "1604000000 Straßenleuchte | SY-LEUCHTE.dwg | USR | 5",
                                   "1605000000 Mastleuchte | sy-mastleuchte.dwg | SYS\\SUPPORT | 6",
                                   "1606000000 Sitzbank | sy-bank.dwg | SYS\\SUPPORT | 7",
                                   "1607000000 Parkbank mit Lehne | sy-bank.dwg | SYS\\SUPPORT | 8",
                                   "1608000000 Spielplatz | sy-spielplatz.dwg | SYS\\SUPPORT | 9",
                                   "1609000000 Papierkorb | sy-papierkorb.dwg | SYS\\SUPPORT | 10",
                                   "1610000000 Brunnen | sy-brunnen.dwg | SYS\\SUPPORT | 11",
                                   "1611000000 Fahrradständer | sy-fahrrad.dwg | SYS\\SUPPORT | 12"}));
  MyListView* list = d->form()->LVDWG;
  EXPECT_EQ(list->columnSymbols(), QStringList({"Objekt", "NAME", "Pfad", "Nummer", "Dummy"}));
  EXPECT_TRUE(list->isColumnHidden("Nummer"));
  EXPECT_EQ(d->symbolList().size(), 12); // every point object of the layer, in key order
  EXPECT_EQ(d->symbolList()[6].key, "1607000000");
  EXPECT_EQ(d->symbolList()[6].drawing, "SY-BANK.DWG");
  EXPECT_EQ(d->symbolList()[11].drawing, "SY-FINDLING.DWG");
  // The first page, frame 1, nothing to insert or delete yet.
  EXPECT_EQ(d->thumbnailFile(1), folder("SYS/SUPPORT") + "\\sy-laubbaum.dwg");
  EXPECT_EQ(d->thumbnailFile(9), folder("SYS/SUPPORT") + "\\sy-spielplatz.dwg");
  EXPECT_EQ(shownFrame(*d), 1);
  EXPECT_EQ(selectedRow(*d), 0);
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_FALSE(d->form()->PBDELETE->isEnabled());
  EXPECT_TRUE(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(d->form()->VSCDWG->minimum(), 1);
  EXPECT_EQ(d->form()->VSCDWG->maximum(), 12);
  EXPECT_EQ(d->form()->VSCDWG->pageStep(), 9);
}

TEST_F(SymbolLibrary, PagingToTheEndShowsTheLastSymbolAlone) {
  auto d = open();
  d->show();
  d->form()->VSCDWG->setValue(d->form()->VSCDWG->maximum());
  EXPECT_EQ(d->thumbnailFile(1), folder("SYS/SUPPORT") + "\\sy-fahrrad.dwg");
  for (int k = 2; k <= 9; ++k) EXPECT_TRUE(d->thumbnailFile(k).isEmpty()) << k;
  EXPECT_EQ(d->form()->FTDWG1->text(), d->thumbnailFile(1));
  EXPECT_EQ(d->form()->FTVAL->text(), "12");
  EXPECT_EQ(d->form()->FTMAX->text(), "12");
  EXPECT_TRUE(d->form()->FTVAL->isHidden());
}

TEST_F(SymbolLibrary, ThumbnailAndRowSelectEachOther) {
  auto d = open();
  d->show();
  ASSERT_TRUE(testsupport::waitForExposed(d.get(), "the symbol library"));
  // Thumbnail 5 (the lamp of the user folder) selects its row.
  QTest::mouseClick(d->thumbnail(5), Qt::LeftButton);
  EXPECT_EQ(shownFrame(*d), 5);
  EXPECT_EQ(d->selectedDrawing(), folder("USR") + "\\SY-LEUCHTE.dwg");
  EXPECT_EQ(selectedRow(*d), 3); // the first row of its object
  // Thumbnail 8 selects the row of its object (its drawing serves two).
  QTest::mouseClick(d->thumbnail(8), Qt::LeftButton);
  EXPECT_EQ(selectedRow(*d), 6);
  EXPECT_TRUE(d->form()->PBOK->isEnabled());
  EXPECT_TRUE(d->form()->PBDELETE->isEnabled());
  // A row scrolls its drawing into thumbnail 1 and marks it.
  clickRow(*d, 8);
  EXPECT_EQ(d->form()->VSCDWG->value(), 9);
  EXPECT_EQ(d->thumbnailFile(1), folder("SYS/SUPPORT") + "\\sy-spielplatz.dwg");
  EXPECT_EQ(shownFrame(*d), 1);
  EXPECT_EQ(d->selectedDrawing(), "sy-spielplatz.dwg");
  EXPECT_EQ(d->DWG(), "SY-SPIELPLATZ");
  // A click below the rows chooses nothing.
  QTreeView* view = d->form()->LVDWG->reportView();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 2));
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_FALSE(d->form()->PBDELETE->isEnabled());
}

// At the start the first row and thumbnail are chosen, but nothing is to be
// inserted yet: a press on either, chosen as it is, makes it the symbol to
// insert, as a press on any other does.
TEST_F(SymbolLibrary, APressOnTheRowOrThumbnailChosenAlreadyEnablesInsertAndDelete) {
  for (const bool onRow : {true, false}) {
    SCOPED_TRACE(onRow ? "the first row" : "thumbnail 1");
    auto d = open();
    d->show();
    ASSERT_TRUE(testsupport::waitForExposed(d.get(), "the symbol library"));
    ASSERT_EQ(selectedRow(*d), 0);
    ASSERT_FALSE(d->form()->PBOK->isEnabled());
    if (onRow) clickRow(*d, 0);
    else QTest::mouseClick(d->thumbnail(1), Qt::LeftButton);
    EXPECT_TRUE(d->form()->PBOK->isEnabled());
    EXPECT_TRUE(d->form()->PBDELETE->isEnabled());
    EXPECT_EQ(d->DWG(), "SY-LAUBBAUM");
    EXPECT_EQ(selectedRow(*d), 0);
  }
}

TEST_F(SymbolLibrary, InsertSendsTheSymbolAtTheChosenSize) {
  struct Case {
    QVariant size, divisor;
    bool repeatedly;
    const char* objekt;
    const char* line;
  };
  const Case cases[] = {
      {25, 10, true, "1606000000 Sitzbank", "(c:6_cv-punkt2 \"1606000000\" 2.50 1) "},
      {7, 1, false, "1601000000 Laubbaum", "(c:6_cv-punkt2 \"1601000000\" 7.00 0) "},
      {25, 0, false, "1601000000 Laubbaum", "(c:6_cv-punkt2 \"1601000000\" 25.00 0) "},
      // no finite number counts as 0: never a bare nan or inf on the line
      {25, qQNaN(), false, "1601000000 Laubbaum", "(c:6_cv-punkt2 \"1601000000\" 25.00 0) "},
      {qInf(), -qInf(), false, "1601000000 Laubbaum", "(c:6_cv-punkt2 \"1601000000\" 1.00 0) "},
      // a text is read as a planner writes a number, or counts as 0
      {QStringLiteral("25,0"), QStringLiteral(" 10 "), false, "1601000000 Laubbaum",
       "(c:6_cv-punkt2 \"1601000000\" 2.50 0) "},
      {QStringLiteral("12 Punkte"), QStringLiteral("10 m"), false, "1601000000 Laubbaum",
       "(c:6_cv-punkt2 \"1601000000\" 1.00 0) "},
      {0.5, QVariant(), false, "1601000000 Laubbaum", "(c:6_cv-punkt2 \"1601000000\" 1.00 0) "},
      {QVariant(), QVariant(), true, "1607000000 Parkbank mit Lehne", "(c:6_cv-punkt2 \"1606000000\" 1.0 1) "},
      {QVariant(), 10, false, "1611000000 Fahrradständer", "(c:6_cv-punkt2 \"1611000000\" 1.0 0) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    clearJournal();
    auto d = open(QStringLiteral("16"), c.size, c.divisor);
    d->show();
    EXPECT_EQ(d->form()->GBVORGABE->isHidden(), !c.size.isValid());
    EXPECT_EQ(d->form()->HSLVORGABE->isHidden(), !c.size.isValid());
    d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, QString::fromUtf8(c.objekt)));
    d->form()->CHKMULTI->setChecked(c.repeatedly);
    QTest::mouseClick(d->form()->PBOK, Qt::LeftButton);
    EXPECT_TRUE(d->isEnded());
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(journal(), QStringList({QString::fromUtf8(c.line)}));
  }
}

// The size typed is read as a planner writes it; one that is no number
// sends nothing to AutoCAD, says so, and the dialog stays for it.
TEST_F(SymbolLibrary, ATypedSizeIsReadWithTheCommaOrRefused) {
  const struct {
    const char* typed;
    const char* line; // null: refused
    double divisor = 10;
  } cases[] = {{"12,5", "(c:6_cv-punkt2 \"1601000000\" 1.25 0) "},
               {"7.5", "(c:6_cv-punkt2 \"1601000000\" 0.75 0) "},
               {"abc", nullptr},
               {"", nullptr},
               {"2,5 m", nullptr},
               {"25", nullptr, 1e-308}}; // the scale would be no finite number
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    clearJournal();
    auto d = open(QStringLiteral("16"), 25, c.divisor);
    d->show();
    d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1601000000 Laubbaum"));
    d->form()->SLEVORGABE->clear();
    QTest::keyClicks(d->form()->SLEVORGABE, QString::fromUtf8(c.typed));
    ui::MessageBoxRecorder boxes;
    QTest::mouseClick(d->form()->PBOK, Qt::LeftButton);
    if (c.line) {
      EXPECT_EQ(boxes.texts(), QStringList());
      EXPECT_EQ(journal(), QStringList({QString::fromUtf8(c.line)}));
      EXPECT_TRUE(d->isEnded());
      continue;
    }
    EXPECT_EQ(boxes.captions(), QStringList({"Symbolbibliothek"}));
    EXPECT_EQ(boxes.texts(), QStringList({QString::fromUtf8("Die Größe \"%1\" kann ich nicht als Zahl lesen. Bitte geben Sie "
                                                            "die Größe in Metern als Zahl ein, etwa 2,5.\n\nEs wurde "
                                                            "nichts eingefügt.")
                                              .arg(QString::fromUtf8(c.typed))}));
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_FALSE(d->isEnded());
    EXPECT_TRUE(d->isVisible());
  }
}

TEST_F(SymbolLibrary, SizeEditAndSliderKeepInStep) {
  auto d = open(QStringLiteral("16"), 25, 10, QStringLiteral("Kronendurchmesser"));
  EXPECT_EQ(d->form()->GBVORGABE->title(), "Kronendurchmesser");
  EXPECT_EQ(d->form()->SLEVORGABE->text(), "25");
  EXPECT_EQ(d->form()->HSLVORGABE->value(), 25);
  EXPECT_EQ(d->form()->HSLVORGABE->maximum(), 30);
  d->form()->SLEVORGABE->clear();
  QTest::keyClicks(d->form()->SLEVORGABE, "12,5");
  EXPECT_EQ(d->form()->HSLVORGABE->value(), 12);
  EXPECT_EQ(d->form()->SLEVORGABE->text(), "12,5"); // the slider does not overwrite what is typed
  d->form()->HSLVORGABE->setValue(20);
  EXPECT_EQ(d->form()->SLEVORGABE->text(), "20");
}

// An object drawn by its own function is inserted by it. An own command
// another program wrote that could not stand inside one call is not sent: a
// box says why, and the library stays for another choice.
TEST_F(SymbolLibrary, ObjectsWithTheirOwnFunctionAreDrawnByIt) {
  struct Case {
    QString befehl;
    QStringList sent;
    QString box; // the box's text begins so; "" for none
  };
  const QList<Case> cases = {
      {" c:spielplatz ", {"(c:spielplatz \"1608000000\") "}, ""},
      {hostile::kErasingCommand, {}, QString::fromUtf8("Ich kann das Objekt „Spielplatz“ nicht zeichnen:\r\nDer Befehl")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.befehl.toStdString());
    ASSERT_TRUE(owner.table->SEEKEXACT("1608000000"));
    owner.table->FIELDPUT("OBJBEF", "1");
    owner.table->FIELDPUT("BEFEHL", c.befehl);
    ASSERT_TRUE(owner.table->COMMIT());
    auto d = open(QStringLiteral("16"), 25, 10);
    d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1608000000 Spielplatz"));
    const int before = journal().size();
    ui::MessageBoxRecorder boxes;
    d->PBOK();
    EXPECT_EQ(journal().mid(before), c.sent);
    EXPECT_EQ(d->isEnded(), c.box.isEmpty());
    if (c.box.isEmpty()) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_TRUE(boxes.texts()[0].startsWith(c.box)) << boxes.texts()[0].toStdString();
    }
  }
}

TEST_F(SymbolLibrary, CancelSendsNothing) {
  auto d = open(QStringLiteral("16"), 25, 10);
  d->show();
  d->LISTVIEWMOUSEBUTTONDOWN(2);
  QTest::mouseClick(d->form()->PBABBRUCH, Qt::LeftButton);
  EXPECT_TRUE(d->isEnded());
  EXPECT_TRUE(d->selectedDrawing().isEmpty());
  EXPECT_TRUE(journal().isEmpty());
}

TEST_F(SymbolLibrary, AMissingOrEmptyLayerIsReportedAndListsNothing) {
  RegistryWrite(HKEY_CURRENT_USER, "SOFTWARE\\Terravid\\Civitect\\Korvalis6", "CurrentProfile", "Standard");
  const struct {
    const char* layer;
    const char* text;
  } cases[] = {{"17", "Ich habe im aktuellen Objektprofil (Standard) die Ebene >17< nicht gefunden!"},
               {"", "Ich habe im aktuellen Objektprofil (Standard) die Ebene >< nicht gefunden!"}};
  for (const auto& c : cases) {
    ui::MessageBoxRecorder boxes;
    auto d = open(QString::fromLatin1(c.layer));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Symbolbibliothek");
    EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Error);
    EXPECT_EQ(d->form()->LVDWG->ItemCount(), 0);
    EXPECT_TRUE(d->thumbnailFile(1).isEmpty());
    EXPECT_FALSE(d->form()->PBOK->isEnabled());
  }
}

TEST_F(SymbolLibrary, DeleteUnderAnotherUsersLockKeepsTheRecord) {
  MyServer other(owner.path);
  ASSERT_TRUE(other.SETORDER("CODE_NR"));
  ASSERT_TRUE(other.SEEKEXACT("1606000000"));
  ASSERT_TRUE(other.RLOCK());
  auto d = open();
  d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1606000000 Sitzbank"));
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDOK, ui::IDNO});
  d->PBDELETE();
  // Both objects of the drawing are offered; the locked one stays.
  ASSERT_EQ(boxes.texts(), QStringList({"Soll ich das Symbol mit der Schlüsselnummer 1606000000\r\n für Sitzbank wirklich löschen?",
                                        "Ich konnte das Symbol nicht löschen!\r\nDer Datensatz ist von einem anderen Benutzer gesperrt!",
                                        "Soll ich das Symbol mit der Schlüsselnummer 1607000000\r\n für Parkbank mit Lehne wirklich löschen?"}));
  EXPECT_EQ(boxes.captions(), QStringList({"Symbol löschen", "Symbol löschen", "Symbol löschen"}));
  EXPECT_EQ(d->form()->LVDWG->ItemCount(), 12);
  other.UNLOCK();
  const QStringList records = dbfreadRecords();
  EXPECT_TRUE(records.contains("1606000000|Sitzbank|3|sy-bank|1600000000|bn-moebel")) << records.join("\n").toStdString();
  EXPECT_FALSE(records.filter("deleted").size());
}

// The server opens the profile table anew (korvalis made a profile current)
// while the delete question is open: the table it was asked about is gone,
// nothing is deleted and the planner is told.
TEST_F(SymbolLibrary, DeleteOnATableOpenedAnewMeanwhileDeletesNothing) {
  auto d = open();
  d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1606000000 Sitzbank"));
  ui::MessageBoxRecorder boxes({ui::IDYES});
  ui::MessageBoxResponder recorder;
  recorder = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& box) {
    if (box.buttons == ui::BoxButtons::YesNo) owner.openProfileTable();
    return recorder(box);
  });
  d->PBDELETE();
  ui::setMessageBoxResponder(recorder);
  EXPECT_EQ(boxes.texts(), QStringList({"Soll ich das Symbol mit der Schlüsselnummer 1606000000\r\n für Sitzbank wirklich löschen?",
                                        "Ich konnte das Symbol nicht löschen!\r\n" + WDLGNEWSYMBOL::tableGoneHint()}));
  EXPECT_EQ(d->form()->LVDWG->ItemCount(), 12);
  EXPECT_TRUE(dbfreadRecords().filter("deleted").isEmpty());
}

TEST_F(SymbolLibrary, DeletedObjectLeavesBothListsSoALaterInsertSendsTheOther) {
  auto d = open();
  d->show();
  d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1606000000 Sitzbank"));
  ui::MessageBoxRecorder boxes({ui::IDYES});
  d->PBDELETE();
  ASSERT_EQ(boxes.boxes().size(), 1); // the selection moved to thumbnail 1: 1607000000 is not asked
  EXPECT_EQ(rowOf(*d, "1606000000 Sitzbank"), -1);
  EXPECT_EQ(d->form()->LVDWG->ItemCount(), 11);
  EXPECT_EQ(d->form()->VSCDWG->maximum(), 11);
  EXPECT_EQ(d->selectedDrawing(), folder("SYS/SUPPORT") + "\\sy-laubbaum.dwg");
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_TRUE(dbfreadRecords().contains("1606000000|Sitzbank|3|sy-bank|1600000000|bn-moebel|deleted"));
  // The same drawing now inserts the other object that uses it.
  d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, "1607000000 Parkbank mit Lehne"));
  d->PBOK();
  EXPECT_EQ(journal(), QStringList({"(c:6_cv-punkt2 \"1607000000\" 1.0 0) "}));
}

// Key numbers of new symbols typed as planners type names: stored trimmed
// and upper-cased as the order CODE_NR (UPPER(CODE_NR)) has them ("ß"
// stays), refused again in other letters, listed and deleted by the library.
struct SymbolKeyCase {
  const char* label;
  const char* typed;
  const char* stored;
  const char* other; // the same key as typed another time
};

void PrintTo(const SymbolKeyCase& c, std::ostream* os) { *os << c.label; }

class SymbolKeys : public SymbolLibrary, public ::testing::WithParamInterface<SymbolKeyCase> {
protected:
  void typeKey(WDLGNEWSYMBOL& d, const QString& key) {
    for (auto [edit, text] : {std::pair{d.form()->SLECODE, key}, std::pair{d.form()->SLETYPUS, QStringLiteral("Eiche")},
                              std::pair{d.form()->SLEBLOCKNAME, QStringLiteral("sy-bank")}}) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      // key by key, as the user types (QTest::keyClicks knows no umlauts)
      for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
      }
    }
  }
};

TEST_P(SymbolKeys, AreStoredAsTheOrderHasThemAndFoundAgainToDelete) {
  const QString stored = QString::fromUtf8(GetParam().stored);
  {
    WDLGNEWSYMBOL d(&owner, owner.table.get(), QStringLiteral("16"));
    d.show();
    typeKey(d, QString::fromUtf8(GetParam().typed));
    ASSERT_TRUE(d.form()->PBOK->isEnabled()) << d.form()->FTCODEEXISTS->text().toStdString();
    QTest::mouseClick(d.form()->PBOK, Qt::LeftButton);
    EXPECT_EQ(d.RESULT(), 1);
  }
  EXPECT_TRUE(dbfreadRecords().contains(stored + "|Eiche|3|sy-bank|CVNTROOT|bn-symbol"))
      << dbfreadRecords().join("\n").toStdString();
  {
    WDLGNEWSYMBOL d(&owner, owner.table.get(), QStringLiteral("16"));
    d.show();
    typeKey(d, QString::fromUtf8(GetParam().other));
    EXPECT_EQ(d.form()->FTCODEEXISTS->text(), WDLGNEWSYMBOL::keyExistsHint());
    EXPECT_FALSE(d.form()->PBOK->isEnabled());
  }
  // the drawing's other objects come first (key order); the new one is deleted
  auto d = open();
  ASSERT_GE(rowOf(*d, stored + " Eiche"), 0);
  d->LISTVIEWMOUSEBUTTONDOWN(rowOf(*d, stored + " Eiche"));
  ui::MessageBoxRecorder boxes({ui::IDNO, ui::IDNO, ui::IDYES});
  d->PBDELETE();
  ASSERT_EQ(boxes.texts().size(), 3) << boxes.texts().join(" | ").toStdString();
  EXPECT_EQ(boxes.texts()[2], "Soll ich das Symbol mit der Schlüsselnummer " + stored + "\r\n für Eiche wirklich löschen?");
  EXPECT_EQ(rowOf(*d, stored + " Eiche"), -1);
  EXPECT_TRUE(dbfreadRecords().contains(stored + "|Eiche|3|sy-bank|CVNTROOT|bn-symbol|deleted"));
}

INSTANTIATE_TEST_SUITE_P(SymbolLibrary, SymbolKeys,
                         ::testing::Values(SymbolKeyCase{"Strassen", "16Straßen", "16STRAßEN", "16straßen"},
                                           SymbolKeyCase{"Groesse", "16Größe", "16GRÖßE", "16größe"},
                                           SymbolKeyCase{"Gruenflaeche", "16Grünfl", "16GRÜNFL", "16grünfl"},
                                           SymbolKeyCase{"LeadingBlank", " 16Verkehr", "16VERKEHR", "16verkehr"},
                                           SymbolKeyCase{"TrailingBlank", "16Verkehr ", "16VERKEHR", "16VERKEHR"},
                                           SymbolKeyCase{"Root", "16Root", "16ROOT", "16root"}),
                         [](const ::testing::TestParamInfo<SymbolKeyCase>& info) { return std::string(info.param.label); });

TEST_F(SymbolLibrary, TheLibraryComesBackHoweverTheNewSymbolDialogEnds) {
  auto d = open();
  bool answered = false;
  QTimer::singleShot(0, [&] {
    testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGNEWSYMBOL>([&](WDLGNEWSYMBOL* n) {
      EXPECT_FALSE(d->isVisible()); // hidden while the new-symbol dialog is open
      EXPECT_EQ(n->form()->SLECODE->text(), "16");
      n->close(); // the close box
    }));
    QTest::mouseClick(d->form()->PBNEU, Qt::LeftButton);
    answered = answerer.answered().size() == 1;
    EXPECT_TRUE(d->isVisible());
    d->PBABBRUCH();
  });
  EXPECT_EQ(d->run(), 2);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(journal().isEmpty());
}

// A list raises no box for a file: the drawing without a preview is listed
// with an empty thumbnail.
TEST_F(SymbolLibrary, ADrawingWithoutPreviewIsListedEmptyWithoutABox) {
  testsupport::writeFile(root + "/SYS/SUPPORT/sy-obstbaum.dwg", "AC1015 ohne Voransicht");
  ui::MessageBoxRecorder boxes;
  auto d = open();
  EXPECT_TRUE(boxes.boxes().isEmpty()) << boxes.texts().join(" | ").toStdString();
  auto* empty = qobject_cast<cadwidgets::DwgThumbnail*>(d->thumbnail(3));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->DwgFileName().isEmpty());
  EXPECT_TRUE(empty->preview().isNull());
  auto* shown = qobject_cast<cadwidgets::DwgThumbnail*>(d->thumbnail(2));
  EXPECT_EQ(shown->DwgFileName(), folder("SYS/SUPPORT") + "\\sy-nadelbaum.dwg");
  EXPECT_FALSE(shown->preview().isNull());
  // The row stays: the drawing is there, only its preview is not.
  EXPECT_EQ(rowOf(*d, "1603000000 Obstbaum"), 2);
}
