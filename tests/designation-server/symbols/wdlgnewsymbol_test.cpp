// The new-symbol dialog on the layer's profile table, with the stand-in AutoCAD.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include "designation-server/symbols/wdlgnewsymbol.h"
#include "platform/ui/messagebox.h"
#include "tests/designation-server/symbols/symbolfixture.h"
#include "tests/support/testhome.h"
#include "ui_WDLGNEWSYMBOL_VO.h"

namespace {

class NewSymbol : public SymbolFixture {
protected:
  std::unique_ptr<WDLGNEWSYMBOL> open(const QString& start = QStringLiteral("014")) {
    auto d = std::make_unique<WDLGNEWSYMBOL>(&owner, owner.table.get(), start);
    d->show();
    return d;
  }
  // Types the three texts as a user does (each edit emptied first).
  void type(WDLGNEWSYMBOL& d, const QString& key, const QString& name, const QString& block) {
    for (auto [edit, text] : {std::pair{d.form()->SLECODE, key}, std::pair{d.form()->SLETYPUS, name},
                              std::pair{d.form()->SLEBLOCKNAME, block}}) {
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_Delete);
      QTest::keyClicks(edit, text);
    }
  }
  QString userBlock(const QString& name) const { return root + "/USR/" + name + ".dwg"; }
};

} // namespace

TEST_F(NewSymbol, StartsOnTheGivenKeyAskingForFiveDigits) {
  auto d = open();
  EXPECT_EQ(d->windowTitle(), "Benutzerdefiniertes Symbol erstellen");
  EXPECT_EQ(d->form()->SLECODE->text(), "014");
  EXPECT_FALSE(d->form()->SLECODE->hasSelectedText());
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_EQ(d->form()->FTCODEEXISTS->text(), "Bitte geben Sie eine fünfstellige Schlüsselnummer ein!");
}

// The edits take what the profile table stores: typing stops at the width of
// the block name (40, SYMB) and the description (100, TYPUS); a longer text
// pasted, and a letter the tables' code page lacks (pasted, typed, or given
// before "OK"), is refused with the box naming field and value, before a
// file of the user folder is touched or the CAD side is asked for the block.
// Nothing is stored and the dialog stays open.
TEST_F(NewSymbol, WhatTheTableCannotStoreIsRefusedBeforeTheCadSideIsAsked) {
  const QString pastedBlock = QString("sy-kinderspielplatz-mit-sandkasten-und-x"); // 40
  const QString longText = QString("Kinderspielplatz mit Sandkasten, Rutsche und Schaukel am Stadtpark Nord, "
                                   "erweitert um eine Boulebahnen"); // 102
  const auto refusal = [](const QString& value, const char* field, const char* letters = nullptr) {
    return "Der Wert " + value + " passt nicht in das Feld " + field +
           (letters ? QString::fromUtf8(letters) + " gibt es in seinem Zeichensatz Windows-1252 nicht" : QString()) +
           ", Daten nicht gespeichert!";
  };
  enum How { Paste, TypeKey, GiveAndOk };
  const struct {
    const char* what;
    How how;
    int edit; // 0 key, 1 description, 2 block
    QString text;
    QString told;
  } cases[] = {
      {"a block name of 41 pasted", Paste, 2, pastedBlock + "1", refusal(pastedBlock + "1", "SYMB")},
      {"a description of 101 pasted", Paste, 1, longText, refusal(longText, "TYPUS")},
      {"a letter pasted into the block", Paste, 2, QString::fromUtf8("sy-łódź"),
       refusal(QString::fromUtf8("sy-łódź"), "SYMB", ": die Zeichen ł und ź")},
      {"a letter typed into the description", TypeKey, 1, QString::fromUtf8("ő"),
       refusal(QString::fromUtf8("Eicheő"), "TYPUS", ": das Zeichen ő")},
      {"a letter in the block at OK", GiveAndOk, 2, QString::fromUtf8("sy-łódź"),
       refusal(QString::fromUtf8("sy-łódź"), "SYMB", ": die Zeichen ł und ź")},
      {"a letter in the description at OK", GiveAndOk, 1, QString::fromUtf8("Fläche ≥ 1 ha"),
       refusal(QString::fromUtf8("Fläche ≥ 1 ha"), "TYPUS", ": das Zeichen ≥")},
      {"a letter in the key at OK", GiveAndOk, 0, QString::fromUtf8("16ő90"),
       refusal(QString::fromUtf8("16Ő90"), "CODE_NR", ": das Zeichen Ő")}};
  // a drawing of the user folder under the refused name is left alone
  testsupport::writeFile(userBlock(QString::fromUtf8("sy-łódź")), "AC1015");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = open();
    type(*d, "16990", "Eiche", "EICHE");
    QLineEdit* edit = c.edit == 0 ? d->form()->SLECODE : c.edit == 1 ? d->form()->SLETYPUS : d->form()->SLEBLOCKNAME;
    const QString before = edit->text();
    ui::MessageBoxRecorder boxes;
    if (c.how == Paste) {
      QApplication::clipboard()->setText(c.text);
      edit->selectAll();
      edit->paste();
    } else if (c.how == TypeKey) {
      edit->end(false);
      QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.text);
      QApplication::sendEvent(edit, &key);
    } else {
      edit->setText(c.text);
    }
    if (c.how == GiveAndOk) {
      d->PBOK();
      EXPECT_FALSE(d->isEnded());
    } else {
      EXPECT_EQ(edit->text(), before) << "the edit keeps what it had";
      d->PBCANCEL();
    }
    EXPECT_EQ(boxes.texts(), QStringList{c.told});
    EXPECT_EQ(boxes.captions(), QStringList{c.how == GiveAndOk ? "Benutzerdefiniertes Symbol" : "Änderungen speichern"});
    EXPECT_TRUE(journal().isEmpty()) << "the CAD side is not asked";
    EXPECT_FALSE(owner.table->SEEKEXACT("16990"));
    EXPECT_EQ(testsupport::readFile(userBlock(QString::fromUtf8("sy-łódź"))), "AC1015");
  }
  // typing stops at the width of each field, without a box
  auto d = open();
  ui::MessageBoxRecorder boxes;
  type(*d, "16990", longText, pastedBlock + "123");
  EXPECT_EQ(d->form()->SLETYPUS->text(), longText.left(100));
  EXPECT_EQ(d->form()->SLEBLOCKNAME->text(), pastedBlock);
  EXPECT_TRUE(boxes.boxes().isEmpty());
}

TEST_F(NewSymbol, KeyCheckAndOkRule) {
  const QString exists = WDLGNEWSYMBOL::keyExistsHint();
  {
    // A key with letters, stored in capitals.
    ASSERT_TRUE(owner.table->APPEND());
    owner.table->FIELDPUT("CODE_NR", "16AB000000");
    ASSERT_TRUE(owner.table->COMMIT());
  }
  const struct {
    const char* key;
    const char* name;
    const char* block;
    QString hint;
    bool ok;
  } cases[] = {
      {"0141", "Baum", "BAUM2", exists, false},              // four characters
      {"16990", "", "", QString(), false},                   // a new five-digit key, nothing else yet
      {"16990", "Eiche", "", QString(), false},
      {"16990", "Eiche", "sy-eiche", QString(), true},
      {"1699000000", "Eiche", "sy-eiche", QString(), true},  // longer keys are accepted
      {"16990000001", "Eiche", "sy-eiche", WDLGNEWSYMBOL::keyTooLongHint(10), false}, // up to the field's width
      {"1601000000", "Eiche", "sy-eiche", exists, false},    // an existing key
      {" 1601000000 ", "Eiche", "sy-eiche", exists, false},  // with blanks
      {"16ab000000", "Eiche", "sy-eiche", exists, false},    // in small letters
      {"16990", "Eiche", "..\\DBK\\CIVITECT", WDLGNEWSYMBOL::blockNameHint(), false}, // a path
      {"16990", "Eiche", "USR/EICHE", WDLGNEWSYMBOL::blockNameHint(), false},
      {"16990", "Eiche", "EI*CHE", WDLGNEWSYMBOL::blockNameHint(), false},
      // keys that could not stand on AutoCAD's command line
      {"1699 00003", "Eiche", "sy-eiche", WDLGNEWSYMBOL::keyCharactersHint(), false},
      {"1699(0)003", "Eiche", "sy-eiche", WDLGNEWSYMBOL::keyCharactersHint(), false},
      {"1699;00003", "Eiche", "sy-eiche", WDLGNEWSYMBOL::keyCharactersHint(), false},
      {"1699\"00003", "Eiche", "sy-eiche", WDLGNEWSYMBOL::keyCharactersHint(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + c.name + " / " + c.block);
    auto d = open();
    type(*d, QString::fromUtf8(c.key), QString::fromUtf8(c.name), QString::fromUtf8(c.block));
    EXPECT_EQ(d->form()->FTCODEEXISTS->text(), c.hint);
    EXPECT_EQ(d->form()->PBOK->isEnabled(), c.ok);
  }
}

TEST_F(NewSymbol, OkAppendsThePointObjectAndAsksTheCadSideForItsBlock) {
  auto d = open();
  type(*d, " 16990 ", "Eiche ", "EICHE");
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  QTest::mouseClick(d->form()->PBOK, Qt::LeftButton);
  EXPECT_TRUE(d->isEnded());
  EXPECT_EQ(d->RESULT(), 1);
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"16990\" \"EICHE\") "}));
  EXPECT_EQ(owner.refreshes, 1);
  const QStringList records = dbfreadRecords();
  EXPECT_TRUE(records.contains("16990|Eiche|3|EICHE|CVNTROOT|bn-symbol")) << records.join("\n").toStdString();
  ASSERT_TRUE(owner.table->SEEKEXACT("16990"));
  const struct {
    const char* field;
    const char* value;
  } fixed[] = {{"L_N_FAR", "255"}, {"L_N_LTP", "continuous"}, {"L_N_LSTARK", "25"}, {"L_N_PLOT", "1"},
               {"S_WIN", "0"},     {"S_X_FACT", "1"},         {"S_Y_FACT", "1"},     {"M_SCAL", "0"},
               {"LTSCALE_N", "1.0"}, {"OBJBEF", ""}};
  for (const auto& f : fixed) EXPECT_EQ(owner.table->FieldGetTrim(f.field), f.value) << f.field;
}

TEST_F(NewSymbol, AnExistingBlockFileIsAskedAboutFirst) {
  testsupport::writeFile(userBlock("EICHE"), "AC1015");
  {
    auto d = open();
    type(*d, "16990", "Eiche", "EICHE");
    ui::MessageBoxRecorder boxes({ui::IDNO});
    d->PBOK();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Benutzerdefiniertes Symbol");
    EXPECT_EQ(boxes.boxes()[0].text, "Die Datei " + dbk.toUpper().replace("DBK", "USR") +
                                         "EICHE.DWG ist bereits vorhanden!\r\nSoll ich die Datei überschreiben?");
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNo);
    EXPECT_FALSE(d->isEnded()); // No keeps the dialog and its input
    EXPECT_TRUE(QFile::exists(userBlock("EICHE")));
    EXPECT_FALSE(owner.table->SEEKEXACT("16990"));
    EXPECT_TRUE(journal().isEmpty());
  }
  auto d = open();
  type(*d, "16990", "Eiche", "EICHE");
  ui::MessageBoxRecorder boxes({ui::IDYES});
  d->PBOK();
  EXPECT_EQ(d->RESULT(), 1);
  EXPECT_FALSE(QFile::exists(userBlock("EICHE")));
  EXPECT_TRUE(owner.table->SEEKEXACT("16990"));
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"16990\" \"EICHE\") "}));
}

// Dots within a block name are part of it: the planner's drawing of that
// name in the user folder is found (and asked about), and the symbol is made.
TEST_F(NewSymbol, ABlockNameWithDotsWithinMakesTheSymbol) {
  testsupport::writeFile(userBlock("EICHE..ALT"), "AC1015");
  auto d = open();
  type(*d, "16990", "Eiche", "EICHE..ALT");
  EXPECT_EQ(d->form()->FTCODEEXISTS->text(), QString());
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  ui::MessageBoxRecorder boxes({ui::IDYES});
  d->PBOK();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].text, "Die Datei " + dbk.toUpper().replace("DBK", "USR") +
                                       "EICHE..ALT.DWG ist bereits vorhanden!\r\nSoll ich die Datei überschreiben?");
  EXPECT_EQ(d->RESULT(), 1);
  EXPECT_FALSE(QFile::exists(userBlock("EICHE..ALT")));
  EXPECT_TRUE(owner.table->SEEKEXACT("16990"));
  EXPECT_EQ(owner.table->FieldGetTrim("SYMB"), "EICHE..ALT");
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"16990\" \"EICHE..ALT\") "}));
}

TEST_F(NewSymbol, AKeyTakenMeanwhileIsNotAddedTwice) {
  // The planner's drawing of that name is to be overwritten.
  testsupport::writeFile(userBlock("EICHE"), "AC1015");
  auto d = open();
  type(*d, "16990", "Eiche", "EICHE");
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  {
    // Another workstation adds the key after the check.
    MyServer other(owner.path);
    ASSERT_TRUE(other.APPEND());
    other.FIELDPUT("CODE_NR", "16990");
    ASSERT_TRUE(other.COMMIT());
  }
  ui::MessageBoxRecorder boxes({ui::IDYES});
  d->PBOK();
  EXPECT_EQ(boxes.boxes().size(), 1); // the overwrite question
  EXPECT_FALSE(d->isEnded());
  EXPECT_EQ(d->form()->FTCODEEXISTS->text(), WDLGNEWSYMBOL::keyExistsHint());
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_EQ(dbfreadRecords().filter(QRegularExpression("^16990\\|")).size(), 1);
  EXPECT_TRUE(journal().isEmpty());
  EXPECT_TRUE(QFile::exists(userBlock("EICHE"))) << "no symbol was made: the drawing stays";
}

// The drawing to be overwritten goes only once the symbol's record is
// stored: when the table refuses the record, or the drawing cannot be
// erased, it stays, a box says why, and nothing of the symbol is left, not
// even a deleted record.
TEST_F(NewSymbol, ADrawingToOverwriteStaysWhenTheSymbolIsNotMade) {
  const struct {
    const char* trouble;
    const char* key;
    bool readOnlyTable; // else the drawing is a folder
    QStringList boxes;  // their captions
  } cases[] = {
      {"the table refuses the record", "16991", true, {"Benutzerdefiniertes Symbol", "Benutzerdefiniertes Symbol"}},
      {"the drawing cannot be erased", "16992", false, {"Benutzerdefiniertes Symbol", "Benutzerdefiniertes Symbol"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trouble);
    const QString block = QStringLiteral("EICHE") + c.key;
    if (c.readOnlyTable) {
      testsupport::writeFile(userBlock(block), "AC1015");
      owner.table = std::make_unique<MyServer>(owner.path, true, true); // read-only
      ASSERT_TRUE(owner.table->SETORDER("CODE_NR"));
    } else {
      // A folder of that name: it cannot be removed as a file.
      testsupport::writeFile(userBlock(block) + "/inhalt.txt", "besetzt");
    }
    auto d = open();
    type(*d, c.key, "Eiche", block);
    ASSERT_TRUE(d->form()->PBOK->isEnabled());
    ui::MessageBoxRecorder boxes({ui::IDYES});
    d->PBOK();
    ASSERT_EQ(boxes.captions(), c.boxes) << boxes.texts().join(" | ").toStdString();
    if (!c.readOnlyTable) {
      EXPECT_TRUE(boxes.texts().last().startsWith("Ich kann die vorhandene Datei ")) << boxes.texts().last().toStdString();
    }
    EXPECT_FALSE(d->isEnded());
    EXPECT_TRUE(QFileInfo::exists(userBlock(block)));
    EXPECT_EQ(QDir(root + "/USR").entryList({block + "*"}), QStringList{block + ".dwg"}) << "nothing put aside is left";
    EXPECT_TRUE(journal().isEmpty());
    owner.openProfileTable();
    EXPECT_FALSE(owner.table->SEEKEXACT(c.key));
    EXPECT_EQ(dbfreadRecords().filter(QRegularExpression("^" + QString::fromLatin1(c.key))), QStringList{})
        << "no record of the key, deleted or not";
  }
}

// korvalis makes a profile current while the dialog is open: the server
// opens the profile table anew, and the dialog, which no longer has the
// table it was opened on, stores nothing and says so.
TEST_F(NewSymbol, ATableOpenedAnewMeanwhileIsNotWrittenTo) {
  auto d = open();
  type(*d, "16990", "Eiche", "EICHE");
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  owner.openProfileTable();
  QTest::keyClick(d->form()->SLECODE, Qt::Key_1);
  EXPECT_EQ(d->form()->FTCODEEXISTS->text(), WDLGNEWSYMBOL::tableGoneHint());
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  ui::MessageBoxRecorder boxes;
  d->PBOK();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Benutzerdefiniertes Symbol");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Ich konnte das Symbol nicht im Objektprofil speichern!\r\n" + WDLGNEWSYMBOL::tableGoneHint());
  EXPECT_FALSE(d->isEnded());
  EXPECT_FALSE(owner.table->SEEKEXACT("169901"));
  EXPECT_TRUE(journal().isEmpty());
}

TEST_F(NewSymbol, CancelAndTheCloseBoxEndWithTwo) {
  auto d = open();
  type(*d, "16990", "Eiche", "EICHE");
  QTest::mouseClick(d->form()->PBCANCEL, Qt::LeftButton);
  EXPECT_EQ(d->RESULT(), 2);
  auto e = open();
  e->close();
  EXPECT_EQ(e->RESULT(), 2);
  EXPECT_FALSE(owner.table->SEEKEXACT("16990"));
  EXPECT_TRUE(journal().isEmpty());
}
