// The text options dialog: which category's values reach the registry on a
// switch, on OK, on Cancel and on the close box.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "tests/support/hiveblock.h"
#include "topobase/options/textoptions.h"
#include "topobase/options/wdlgtboptions.h"
#include "ui_WDLGTBOPTIONS_VO.h"

namespace {

// "style|height" of a category as the hive holds it; "-" for a value that is missing.
QString stored(const QString& category) {
  const auto value = [&](const char* name) {
    const auto v = registry::readValue(registry::Root::CurrentUser, textoptions::key(category), QString::fromLatin1(name));
    return v ? v->toString() : QStringLiteral("-");
  };
  return value("Textstil") + QLatin1Char('|') + value("Texthoehe");
}

QStringList allStored() {
  QStringList out;
  for (const QString& c : textoptions::categories()) out << stored(c);
  return out;
}

// Chooses `index` in the combo box as the user does.
void choose(wdlgTBOptions& dialog, int index) {
  dialog.form()->CMBTEXTCLASS->setCurrentIndex(index);
  emit dialog.form()->CMBTEXTCLASS->activated(index);
}

void type(wdlgTBOptions& dialog, const QString& style, const QString& height) {
  dialog.form()->SLETEXTSTIL->setText(style);
  dialog.form()->SLETEXTHOEHE->setText(height);
}

} // namespace

TEST(TextOptions, TheSixCategoriesAreOfferedInTheirOrder) {
  wdlgTBOptions dialog(nullptr);
  QStringList shown;
  for (int i = 0; i < dialog.form()->CMBTEXTCLASS->count(); ++i) shown << dialog.form()->CMBTEXTCLASS->itemText(i);
  EXPECT_EQ(shown, QStringList({"Legendenüberschriften", "Legendentext", "Nutzungsschablone", "freie Eingabe",
                                "Flächengrößen", "Flächennummern"}));
  EXPECT_EQ(dialog.windowTitle(), "Topobase-Optionen");
}

TEST(TextOptions, ASwitchStoresTheShownValuesOfTheCategoryLeft) {
  textoptions::write("Legendentext", "Arial", "2.5");
  wdlgTBOptions dialog(nullptr);
  // nothing stored shows the defaults, and nothing is written by showing
  EXPECT_EQ(dialog.form()->SLETEXTSTIL->text(), "Standard");
  EXPECT_EQ(dialog.form()->SLETEXTHOEHE->text(), "1");
  EXPECT_EQ(stored("Legendenüberschriften"), "-|-");
  choose(dialog, 1);
  EXPECT_EQ(stored("Legendenüberschriften"), "Standard|1");
  EXPECT_EQ(dialog.form()->SLETEXTSTIL->text(), "Arial");
  EXPECT_EQ(dialog.form()->SLETEXTHOEHE->text(), "2.5");
  type(dialog, "Times", "3,5");
  choose(dialog, 2);
  EXPECT_EQ(stored("Legendentext"), "Times|3,5"); // stored as typed
  EXPECT_EQ(stored("Nutzungsschablone"), "-|-");
}

// A height is a number as a planner writes it, stored as typed; a text
// that is none is refused with the box, on a switch and on OK alike:
// nothing of the category is stored, and the dialog stays on it.
TEST(TextOptions, AHeightThatIsNoNumberIsRefusedAndNothingOfItsCategoryIsStored) {
  const struct {
    const char* height;
    bool taken;
  } cases[] = {{"2,5", true},     {"0.8", true},     {" 3 ", true},  {"", true},         {"0", true},
               {"abc", false},    {"2,5 mm", false}, {"-1", false},  {"1.000,5", false}, {",", false}};
  const QString category = QString::fromUtf8("Legendenüberschriften");
  for (const auto& c : cases) {
    for (const bool onOk : {false, true}) {
      SCOPED_TRACE(std::string(c.height) + (onOk ? " on OK" : " on a switch"));
      textoptions::write(category, "Vorher", "1");
      wdlgTBOptions dialog(nullptr);
      ui::MessageBoxRecorder boxes;
      type(dialog, "Arial", QString::fromUtf8(c.height));
      if (onOk) dialog.pbOK();
      else choose(dialog, 1);
      if (c.taken) {
        EXPECT_EQ(boxes.boxes().size(), 0);
        EXPECT_EQ(stored(category), "Arial|" + QString::fromUtf8(c.height));
        EXPECT_EQ(onOk ? dialog.RESULT() : dialog.form()->CMBTEXTCLASS->currentIndex(), 1);
        continue;
      }
      ASSERT_EQ(boxes.boxes().size(), 1);
      EXPECT_EQ(boxes.captions(), QStringList({"Topobase-Optionen"}));
      EXPECT_EQ(boxes.texts(), QStringList({QString::fromUtf8("Die Texthöhe \"%1\" für \"%2\" kann ich nicht als Zahl lesen. "
                                                              "Bitte geben Sie eine Zahl ab 0 ein, etwa 2,5.\n\nDie Werte "
                                                              "für \"%2\" wurden nicht gespeichert.")
                                                .arg(QString::fromUtf8(c.height).trimmed(), category)}));
      EXPECT_EQ(stored(category), "Vorher|1");
      EXPECT_FALSE(dialog.isEnded());
      EXPECT_EQ(dialog.form()->CMBTEXTCLASS->currentText(), category);
      EXPECT_EQ(dialog.form()->SLETEXTHOEHE->text(), QString::fromUtf8(c.height)) << "the edit keeps what was typed";
    }
  }
}

TEST(TextOptions, OkStoresOnlyTheShownCategoryBesidesEarlierSwitches) {
  wdlgTBOptions dialog(nullptr);
  type(dialog, "A", "1.1");
  choose(dialog, 3);
  type(dialog, "D", "4.4");
  dialog.pbOK();
  EXPECT_EQ(dialog.RESULT(), 1);
  EXPECT_EQ(allStored(), QStringList({"A|1.1", "-|-", "-|-", "D|4.4", "-|-", "-|-"}));
}

TEST(TextOptions, CancelPutsBackEveryCategoryAsItWasAtOpening) {
  textoptions::write("Flächennummern", "ISO", "3");
  wdlgTBOptions dialog(nullptr);
  for (int i = 1; i < 6; ++i) {
    type(dialog, QStringLiteral("S%1").arg(i), QString::number(i));
    choose(dialog, i);
  }
  dialog.pbCancel();
  EXPECT_EQ(dialog.RESULT(), 2);
  // a category that had no values holds two empty ones
  EXPECT_EQ(allStored(), QStringList({"|", "|", "|", "|", "|", "ISO|3"}));
}

TEST(TextOptions, TheCloseBoxKeepsWhatTheSwitchesStoredAndEscapeCancels) {
  {
    wdlgTBOptions dialog(nullptr);
    type(dialog, "Kept", "5");
    choose(dialog, 4);
    dialog.close();
  }
  EXPECT_EQ(stored("Legendenüberschriften"), "Kept|5");
  wdlgTBOptions dialog(nullptr);
  dialog.show();
  type(dialog, "Weg", "6");
  choose(dialog, 1);
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(dialog.RESULT(), 2);
  EXPECT_EQ(stored("Legendenüberschriften"), "Kept|5");
}

// A registry that cannot be written (a hive on a full disk or a read-only
// share): the values not stored are told by category, and the dialog stays
// on them; a cancel that cannot put back the opening values says which
// categories keep the last ones stored.
struct RefusedCase {
  const char* name;
  std::function<void(wdlgTBOptions&)> before; // while the registry takes writes
  std::function<void(wdlgTBOptions&)> act;    // while it refuses them
  QString box;                                // up to the reason
  bool ended;
  int shownCategory;
  QString shownStyle;
  QStringList stored;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedTextOptions : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTextOptions, AreToldAndTheDialogStaysOnThem) {
  const RefusedCase& c = GetParam();
  wdlgTBOptions dialog(nullptr);
  if (c.before) c.before(dialog);
  ui::MessageBoxRecorder boxes;
  {
    testsupport::HiveBlock block;
    c.act(dialog);
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Topobase-Optionen");
  EXPECT_TRUE(boxes.texts()[0].startsWith(c.box + "\r\n")) << boxes.texts()[0].toStdString();
  EXPECT_EQ(dialog.isEnded(), c.ended);
  EXPECT_EQ(dialog.form()->CMBTEXTCLASS->currentIndex(), c.shownCategory);
  EXPECT_EQ(dialog.form()->SLETEXTSTIL->text(), c.shownStyle);
  EXPECT_EQ(allStored(), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    TextOptions, RefusedTextOptions,
    ::testing::Values(
        RefusedCase{"Ok", nullptr,
                    [](wdlgTBOptions& d) {
                      type(d, "Arial", "2.5");
                      d.pbOK();
                    },
                    "Ich konnte die Textoptionen für \"Legendenüberschriften\" nicht speichern!", false, 0, "Arial",
                    {"-|-", "-|-", "-|-", "-|-", "-|-", "-|-"}},
        RefusedCase{"Switch", nullptr,
                    [](wdlgTBOptions& d) {
                      type(d, "Arial", "2.5");
                      choose(d, 2);
                    },
                    "Ich konnte die Textoptionen für \"Legendenüberschriften\" nicht speichern!", false, 0, "Arial",
                    {"-|-", "-|-", "-|-", "-|-", "-|-", "-|-"}},
        RefusedCase{"Cancel",
                    [](wdlgTBOptions& d) {
                      type(d, "Arial", "2.5");
                      choose(d, 1);
                    },
                    [](wdlgTBOptions& d) { d.pbCancel(); },
                    "Ich konnte die Textoptionen von \"Legendenüberschriften\", \"Legendentext\", "
                    "\"Nutzungsschablone\", \"freie Eingabe\", \"Flächengrößen\", \"Flächennummern\" nicht auf "
                    "die Werte beim Öffnen zurücksetzen; sie behalten die zuletzt gespeicherten.",
                    true, 1, "Standard", {"Arial|2.5", "-|-", "-|-", "-|-", "-|-", "-|-"}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });
