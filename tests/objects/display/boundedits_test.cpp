// What a planner types or picks on the pages of object management is what
// the object table stores: a text edit takes no more characters than its
// field holds (a longer text pasted is refused with the box), a number edit
// refuses text that is no number and decimals its field has not, and a
// block chosen whose name its field cannot hold is refused, each with the
// box that names field and value, and nothing is stored.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMessageBox>
#include <QTest>

#include "objects/display/displaypages.h"
#include "objects/display/wdtasubstellplatz.h"
#include "objects/layers/wdtaobjverwsymbole.h"
#include "objects/pickers/wdlgdwgchoice.h"
#include "platform/winpath/winpath.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "tests/support/printto.h"
#include "tests/support/testhome.h"

namespace {

constexpr const char* kParking = "0610000000"; // MARK10, parking spaces

// A control of a page (or of a sub-window on it) and the field it writes.
struct Edit {
  const char* tab;
  const char* code;
  int page;
  const char* control;
  const char* field;
};

QString refusal(const QString& value, const char* field) {
  return QStringLiteral("Der Wert ") + value + QStringLiteral(" passt nicht in das Feld ") + QLatin1String(field) +
         QStringLiteral(", Daten nicht gespeichert!");
}

// `n` characters of a name as planners write them (keys a test can type).
QString longName(int n) {
  return QString::fromUtf8("Kinderspielplatz mit Sandkasten und Rutsche und Schaukel am Stadtpark Nord ")
      .repeated(4)
      .left(n);
}

class BoundEditsTest : public DisplayPageTest {
protected:
  QLineEdit* openEdit(const Edit& e) {
    if (!window) openOn(e.tab, e.code);
    else select(e.code);
    window->tabControl()->setCurrentIndex(e.page - 1);
    return control<QLineEdit>(e.page, e.control);
  }
  QString stored(const char* name) const { return window->table()->storedValue(QLatin1String(name)).toString().trimmed(); }
  // With CIVITECT_SCREENSHOT_DIR set, the box that pasting `pasted` into
  // `edit` brings, over the page.
  void refusalScreenshot(QLineEdit* edit, const QString& pasted, const char* file) {
    const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    ui::MessageBoxResponder previous = ui::setMessageBoxResponder([&](const ui::MessageBoxRequest& r) {
      QMessageBox box(QMessageBox::Warning, r.caption, r.text, QMessageBox::Ok, r.owner);
      box.show();
      EXPECT_TRUE(testsupport::waitForExposed(&box, QStringLiteral("the refusal box")));
      EXPECT_TRUE(box.grab().save(dir + QLatin1Char('/') + QLatin1String(file)));
      return int(ui::IDOK);
    });
    QApplication::clipboard()->setText(pasted);
    edit->selectAll();
    edit->paste();
    ui::setMessageBoxResponder(previous);
  }
  int width(const char* name) const { return window->table()->FIELDSPEC(QLatin1String(name)).length; }
};

} // namespace

// Typing on at a field's end takes no key beyond its width; pasting a
// longer text is refused with the box and the edit keeps what it had. The
// record saved holds what the edit shows.
TEST_F(BoundEditsTest, ATextEditTakesNoMoreCharactersThanItsFieldHolds) {
  const Edit edits[] = {{"RS", "1101000000", 6, "RS_BLK", "RS_BLK"}, // "Block:" of "Randsignaturen"
                        {"RS", "1103000000", 6, "RS_EBLK_F", "RS_EBLK_F"}, // the corner block
                        {"BS", "0504000000", 8, "BS_LIN_SW", "BS_LIN_SW"},
                        {"RSPOLY", "1301000000", 9, "RS_VSZ", "RS_VSZ"},
                        {"LAYER", "0505000000", 10, "L_N_LTP", "L_N_LTP"},
                        {"INFO", "1302000000", 11, "RECHT", "RECHT"},
                        {"INFO", "1302000000", 11, "SLEBLOCK", "LEGBLOCK"}, // written by the page itself
                        {"SBL", "0403000000", 4, "SLESYMB", "SYMB"},
                        {"DARSTELL_LIN", kParking, 3, "ST_BLK", "ST_BLK"}}; // the parking-space sub-window
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.control);
    ui::MessageBoxRecorder told;
    QLineEdit* edit = openEdit(e);
    ASSERT_TRUE(edit && edit->isEnabled());
    const int n = width(e.field);
    ASSERT_GT(n, 0);
    const QString typed = longName(n + 5);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    EXPECT_EQ(edit->text().toStdString(), typed.left(n).toStdString());
    EXPECT_EQ(field(e.field), typed.left(n).trimmed());
    EXPECT_TRUE(told.boxes().isEmpty()) << "a key beyond the width is not taken, without a box";

    const QString pasted = QString::fromUtf8("Grünfläche_") + longName(n);
    QApplication::clipboard()->setText(pasted);
    edit->selectAll();
    edit->paste();
    EXPECT_EQ(told.texts(), QStringList{refusal(pasted.trimmed(), e.field)});
    EXPECT_EQ(told.captions(), QStringList{"Änderungen speichern"});
    EXPECT_EQ(edit->text(), typed.left(n));
    EXPECT_EQ(field(e.field), typed.left(n).trimmed());

    window->PBSAVE();
    EXPECT_EQ(stored(e.field), typed.left(n).trimmed()) << "stored as the edit shows it";
    EXPECT_EQ(told.boxes().size(), 1);
  }
  openEdit(edits[0]);
  screenshot(6, "randsignaturen-block-volle-breite.png");
  refusalScreenshot(control<QLineEdit>(6, "RS_BLK"), "Kinderspielplatz_mit_Sandkasten_und_Rutsche_gross",
                    "randsignaturen-block-eingefuegt.png");
}

// A number edit keeps what was typed; saving refuses text that is no number
// and decimals the field has not (the German comma is a decimal mark), with
// the box, and stores nothing of the record. What the field can store is
// stored.
TEST_F(BoundEditsTest, ANumberEditRefusesWhatItsFieldCannotStore) {
  struct Case {
    Edit edit;
    const char* typed;
    const char* stored; // nullptr: refused
  };
  const Edit wert1{"INFO", "1302000000", 11, "WERT1", "WERT1"}; // "Wertigkeit 1:", N(3)
  const Edit wert2{"INFO", "1302000000", 11, "WERT2", "WERT2"};
  const Edit wert3{"INFO", "1302000000", 11, "WERT3", "WERT3"};
  const Edit minbr{"DARSTELL_LIN", kParking, 3, "ST_MINBR", "ST_MINBR"}; // parking width, N(6,2)
  const Edit maxbr{"DARSTELL_LIN", kParking, 3, "ST_MAXBR", "ST_MAXBR"};
  const Case cases[] = {{wert1, "12 Punkte", nullptr}, {wert2, "1.6", nullptr},   {wert3, "1000", nullptr},
                        {wert1, "-7", "-7"},            {wert2, "12,0", "12"},     {minbr, "2,5 m", nullptr},
                        {maxbr, "2,555", nullptr},      {minbr, "2,25", "2.25"},   {maxbr, "-0.5", "-0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit.field) + " " + c.typed);
    ui::MessageBoxRecorder told;
    QLineEdit* edit = openEdit(c.edit);
    ASSERT_TRUE(edit);
    const QString before = stored(c.edit.field);
    const QString name = stored("TYPUS");
    type(control<QLineEdit>(11, "RECHT"), "Neuer Legendentext");
    type(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(field(c.edit.field), QString::fromUtf8(c.stored ? c.stored : c.typed)) << "the buffer holds what the edit shows";
    window->PBSAVE();
    if (c.stored) {
      EXPECT_TRUE(told.boxes().isEmpty());
      EXPECT_EQ(stored(c.edit.field), c.stored);
      continue;
    }
    EXPECT_EQ(told.texts(), QStringList{refusal(QString::fromUtf8(c.typed), c.edit.field)});
    EXPECT_EQ(stored(c.edit.field), before);
    EXPECT_NE(stored("RECHT"), "Neuer Legendentext") << "nothing of the record is stored";
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed)) << "the edit still shows it";
    EXPECT_TRUE(window->table()->CHANGED()) << "the edits stay for the planner to mend";
    EXPECT_EQ(stored("TYPUS"), name);
    window->table()->REFRESH();
  }
}

// A block chosen in the block chooser whose name its field cannot hold is
// refused with the box: the field, the edit and the preview keep the block
// they had, and the record is not changed.
TEST_F(BoundEditsTest, AChosenBlockItsFieldCannotHoldIsRefused) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("Symbole"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR) + QStringLiteral("/pz-baum.dwg"),
                          folder + QStringLiteral("/Kinderspielplatz_mit_Sandkasten_und_Rutsche_gross.dwg")));
  const QString chosen = QStringLiteral("KINDERSPIELPLATZ_MIT_SANDKASTEN_UND_RUTSCHE_GROSS");
  struct Case {
    Edit edit;
    const char* button;
    bool subWindow; // the button is the parking-space sub-window's
  };
  const Case cases[] = {{{"INFO", "1302000000", 11, "SLEBLOCK", "LEGBLOCK"}, "PBBLOCK", false},
                        {{"RS", "1101000000", 6, "RS_BLK", "RS_BLK"}, "PBSUCHEDWGSW", false},
                        {{"BS", "0504000000", 8, "RS_BLK_F", "RS_BLK_F"}, "PBSUCHEF", false},
                        {{"SBL", "0403000000", 4, "SLESYMB", "SYMB"}, "PBSUCHEDWG", false},
                        {{"DARSTELL_LIN", kParking, 3, "ST_BLK", "ST_BLK"}, "PBSUCHEDWG", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ui::MessageBoxRecorder told;
    QLineEdit* edit = openEdit(c.edit);
    ASSERT_TRUE(edit);
    window->setSUPPORTPATH({winpath::toWindows(folder)});
    const QString before = field(c.edit.field);
    const QString shown = edit->text();
    QObject* target = window->page(c.edit.page);
    if (c.subWindow) target = qobject_cast<WDTAOBJVERWDARSTELLUNGLIN*>(target)->parkingSpaces();
    {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGDWGCHOICE>([](WDLGDWGCHOICE* d) { d->OCXDWGDBLCLICK(1); }));
      ASSERT_TRUE(QMetaObject::invokeMethod(target, c.button));
    }
    EXPECT_EQ(told.texts(), QStringList{refusal(chosen, c.edit.field)});
    EXPECT_EQ(field(c.edit.field), before);
    EXPECT_EQ(edit->text(), shown);
    EXPECT_FALSE(window->table()->CHANGED());
  }
}

// The number template edits of the pages: the line-type factors of
// "Layer" (text fields, "9.99") and the offsets of the double and triple
// polyline (number fields, "999.99"). The German comma is the decimal mark;
// a line-type factor is stored with the point, as the CAD side reads it.
// A key or a paste that leaves no number within the template is refused
// with the box, and the saved record holds what was taken.
TEST_F(BoundEditsTest, ANumberTemplateEditReadsTheCommaAndRefusesWhatDoesNotFit) {
  struct Case {
    Edit edit;
    const char* keys;   // typed over the whole text
    const char* pasted; // then pasted over the whole text, when given
    const char* stored; // as the record holds it
    QStringList refused; // the values the boxes name
  };
  const Edit ltscale{"LAYER", "0505000000", 10, "LTSCALE", "LTSCALE"};
  const Edit ltscaleS{"LAYER", "0505000000", 10, "LTSCALE_S", "LTSCALE_S"};
  const Edit ltscaleF{"LAYER", "0505000000", 10, "LTSCALE_F", "LTSCALE_F"};
  const Edit ltscaleN{"LAYER", "0505000000", 10, "LTSCALE_N", "LTSCALE_N"};
  const Edit offset{"DARSTELL_LIN", "0804000000", 3, "RSFP1ABR", "RSFP1ABR"}; // double polyline, N(8,2)
  const Edit offset3{"DARSTELL_LIN", "0804000000", 3, "RSFP3ABR", "RSFP3ABR"};
  const Case cases[] = {
      {ltscale, "0,5", nullptr, "0.5", {}},
      {ltscaleS, "1,5", nullptr, "1.5", {}},
      {ltscaleN, "1.25", nullptr, "1.25", {}},
      {ltscaleF, "12,5", nullptr, "1.5", {"12"}}, // told at the key that leaves the template
      {ltscale, "2", "12,5", "2", {"12,5"}},
      {ltscaleN, "2", "abc", "2", {"abc"}},
      {ltscaleS, "2", "0,255", "2", {"0,255"}},
      {offset, "12,5", nullptr, "12.5", {}},
      {offset3, "7", "1234", "7", {"1234"}},
      {offset, "1,255", nullptr, "1.25", {"1,255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit.field) + " " + c.keys + " " + (c.pasted ? c.pasted : ""));
    ui::MessageBoxRecorder told;
    QLineEdit* edit = openEdit(c.edit);
    ASSERT_TRUE(edit && edit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(c.keys));
    if (c.pasted) {
      QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
      edit->selectAll();
      edit->paste();
    }
    QStringList expected;
    for (const QString& value : c.refused) expected << refusal(value, c.edit.field);
    EXPECT_EQ(told.texts(), expected);
    window->PBSAVE();
    EXPECT_EQ(told.boxes().size(), c.refused.size()) << "the record is saved without a word";
    EXPECT_EQ(textOfValue(window->table()->storedValue(QLatin1String(c.edit.field))).trimmed(), c.stored);
  }
  QLineEdit* factor = openEdit(ltscale);
  screenshot(10, "layer-linientypfaktor.png");
  refusalScreenshot(factor, "12,5", "layer-linientypfaktor-eingefuegt.png");
}
