// The new-symbol dialog on the layer's profile table, with the stand-in AutoCAD.
#include <QFile>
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
  EXPECT_EQ(d->form()->SLECODE->maxLength(), 10); // the width of CODE_NR
}

TEST_F(NewSymbol, KeyCheckAndOkRule) {
  const QString exists = WDLGNEWSYMBOL::keyExistsHint();
  const struct {
    const char* key;
    const char* name;
    const char* block;
    QString hint;
    bool ok;
  } cases[] = {
      {"0141", "Baum", "BAUM2", exists, false},            // four characters
      {"15099", "", "", QString(), false},                 // a new key, nothing else yet
      {"15099", "Eiche", "", QString(), false},
      {"15099", "Eiche", "EICHE", QString(), true},
      {"15099000", "Eiche", "EICHE", QString(), true},     // longer keys are accepted
      {"15010", "Eiche", "EICHE", exists, false},          // an existing key
      {" 15010 ", "Eiche", "EICHE", exists, false},        // with blanks
      {"x15ab", "Eiche", "EICHE", exists, false},          // in small letters
      {"15099", "Eiche", "..\\DBK\\OBJPROF1", WDLGNEWSYMBOL::blockNameHint(), false}, // a path
      {"15099", "Eiche", "USR/EICHE", WDLGNEWSYMBOL::blockNameHint(), false},
      {"15099", "Eiche", "EI*CHE", WDLGNEWSYMBOL::blockNameHint(), false},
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
  type(*d, " 15099 ", "Eiche ", "EICHE");
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  QTest::mouseClick(d->form()->PBOK, Qt::LeftButton);
  EXPECT_TRUE(d->isEnded());
  EXPECT_EQ(d->RESULT(), 1);
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"15099\" \"EICHE\") "}));
  EXPECT_EQ(owner.refreshes, 1);
  const QStringList records = dbfreadRecords();
  EXPECT_TRUE(records.contains("15099|Eiche|3|EICHE|CVNTROOT|bn-symbol")) << records.join("\n").toStdString();
  ASSERT_TRUE(owner.table->SEEKEXACT("15099"));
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
    type(*d, "15099", "Eiche", "EICHE");
    ui::MessageBoxRecorder boxes({ui::IDNO});
    d->PBOK();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Benutzerdefiniertes Symbol");
    EXPECT_EQ(boxes.boxes()[0].text, "Die Datei " + dbk.toUpper().replace("DBK", "USR") +
                                         "EICHE.DWG ist bereits vorhanden!\r\nSoll ich die Datei überschreiben?");
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNo);
    EXPECT_FALSE(d->isEnded()); // No keeps the dialog and its input
    EXPECT_TRUE(QFile::exists(userBlock("EICHE")));
    EXPECT_FALSE(owner.table->SEEKEXACT("15099"));
    EXPECT_TRUE(journal().isEmpty());
  }
  auto d = open();
  type(*d, "15099", "Eiche", "EICHE");
  ui::MessageBoxRecorder boxes({ui::IDYES});
  d->PBOK();
  EXPECT_EQ(d->RESULT(), 1);
  EXPECT_FALSE(QFile::exists(userBlock("EICHE")));
  EXPECT_TRUE(owner.table->SEEKEXACT("15099"));
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"15099\" \"EICHE\") "}));
}

TEST_F(NewSymbol, AKeyTakenMeanwhileIsNotAddedTwice) {
  auto d = open();
  type(*d, "15099", "Eiche", "EICHE");
  ASSERT_TRUE(d->form()->PBOK->isEnabled());
  {
    // Another workstation adds the key after the check.
    MyServer other(owner.path);
    ASSERT_TRUE(other.APPEND());
    other.FIELDPUT("CODE_NR", "15099");
    ASSERT_TRUE(other.COMMIT());
  }
  d->PBOK();
  EXPECT_FALSE(d->isEnded());
  EXPECT_EQ(d->form()->FTCODEEXISTS->text(), WDLGNEWSYMBOL::keyExistsHint());
  EXPECT_FALSE(d->form()->PBOK->isEnabled());
  EXPECT_EQ(dbfreadRecords().filter(QRegularExpression("^15099\\|")).size(), 1);
  EXPECT_TRUE(journal().isEmpty());
}

TEST_F(NewSymbol, CancelAndTheCloseBoxEndWithTwo) {
  auto d = open();
  type(*d, "15099", "Eiche", "EICHE");
  QTest::mouseClick(d->form()->PBCANCEL, Qt::LeftButton);
  EXPECT_EQ(d->RESULT(), 2);
  auto e = open();
  e->close();
  EXPECT_EQ(e->RESULT(), 2);
  EXPECT_FALSE(owner.table->SEEKEXACT("15099"));
  EXPECT_TRUE(journal().isEmpty());
}
