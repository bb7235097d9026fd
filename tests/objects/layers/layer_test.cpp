// The page "Layer" in object management on the demo profile: the layer-name
// check, colours, line types, line weights and plot flags of the four sets,
// which sets an object uses, and AutoCAD release 14.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "acad/acadglobals.h"
#include "lib/kv_class/wdlgauswahl.h"
#include "objects/layers/layerpages.h"
#include "objects/pickers/wdlgacadclrwahl.h"
#include "platform/automation/object.h"
#include "platform/cadwidgets/acicolorctrl.h"
#include "tests/objects/display/pagefixture.h"
#include "tests/support/modal.h"
#include "ui_WDLGAUSWAHL_VO.h"
#include "ui_WDTAOBJVERWLAYER_VO.h"

namespace {

// window->page() takes this number as it is, while the tab control counts from 0, hence kLayer - 1
// where the tab's text is read.
constexpr int kLayer = 10;

// Both helpers fetch the page from the window on each call. page() is null when page 10 is of
// another class, and ui() needs it non-null, so each test calls openOn before using either.
class LayerPageTest : public DisplayPageTest {
protected:
  WDTAOBJVERWLAYER* page() const { return qobject_cast<WDTAOBJVERWLAYER*>(window->page(kLayer)); }
  Ui::WDTAOBJVERWLAYER_VO* ui() const { return page()->ui(); }
  // Answers the choice list with `entry` (cancels when null).
  static testsupport::ModalAnswerer::Answer pickLineType(const char* entry, QStringList* offered = nullptr,
                                                         QString* title = nullptr) {
    // The lambda copies the pointers, not what they point to, so `offered` and `title` must
    // outlive the answerer. The entries are collected before anything is chosen, and a cancelled
    // dialog reports them too.
    return testsupport::answerEach<wdlgAuswahl>([=](wdlgAuswahl* d) {
      QListWidget* list = d->form()->LBAUSWAHL;
      if (offered)
        for (int i = 0; i < list->count(); ++i) *offered << list->item(i)->text();
      if (title) *title = d->windowTitle();
      if (!entry) return d->PB_ABBRUCH();
      // The match is exact, so " Y " has to be given with its blanks. A text the list does not
      // hold leaves the selection alone, and the dialog is still confirmed.
      const auto found = list->findItems(QLatin1String(entry), Qt::MatchExactly);
      if (!found.isEmpty()) list->setCurrentItem(found.first());
      d->PB_OK();
    });
  }
};

} // namespace

TEST_F(LayerPageTest, LayerNamesAreCheckedWhileTyped) {
  openOn("LAYER", "0104000000");
  EXPECT_EQ(window->tabControl()->tabText(kLayer - 1), "Layer");
  const struct {
    const char* typed;
    const char* refused; // named in the box, null for none
    const char* stored;
  } cases[] = {
      {"bg-wa ", nullptr, "bg-wa"},       // a trailing blank passes
      {"bg-wa x", " ", "bg-wax"},         // an inner blank does not
      {" b,g.x,y ", ",", "bg.xy"},        // the comma comes first, every one goes, the outer blanks too
      {"grün", "ü", "grn"},               {"Straße", "ß", "Strae"},
      {"bg-Wohnen_1", nullptr, "bg-Wohnen_1"}, {"a\"b", "\"", "ab"},
      {"x€y", "€", "xy"},
  };
  // Both arrays keep the order G, S, F, N, because one index picks the edit to type into and the
  // field to read back.
  QLineEdit* edits[] = {ui()->L_G_NAM, ui()->L_S_NAM, ui()->L_F_NAM, ui()->L_N_NAM};
  const char* fields[] = {"L_G_NAM", "L_S_NAM", "L_F_NAM", "L_N_NAM"};
  for (int set = 0; set < 4; ++set) {
    for (const auto& c : cases) {
      // The count before typing shows how many boxes this one text raised. For " b,g.x,y " it must
      // grow by exactly one: both commas go, but a single box names the comma, and "bg.xy" is
      // stored.
      const qsizetype seen = boxes.boxes().size();
      type(edits[set], QString::fromUtf8(c.typed));
      if (c.refused) {
        // An assertion rather than an expectation, since the next lines read the last box and
        // would otherwise look at one from an earlier case.
        ASSERT_EQ(boxes.boxes().size(), seen + 1) << c.typed;
        EXPECT_EQ(boxes.boxes().last().caption, "Layername");
        EXPECT_EQ(boxes.boxes().last().text, QString::fromUtf8("Das Zeichen '") + QString::fromUtf8(c.refused) +
                                             QString::fromUtf8("' ist nicht zulässig!"));
        EXPECT_EQ(edits[set]->text(), QString::fromUtf8(c.stored));
        // Taking a character out means setting the text anew, and the user must be able to type on
        // at its end afterwards.
        EXPECT_EQ(edits[set]->cursorPosition(), edits[set]->text().size());
      } else {
        EXPECT_EQ(boxes.boxes().size(), seen) << c.typed;
      }
      EXPECT_EQ(field(fields[set]), QString::fromUtf8(c.stored)) << c.typed;
    }
  }
  // Pins the size of the refused set, of which the cases above try only a few. Adding or dropping
  // a character means changing this number too.
  EXPECT_EQ(WDTAOBJVERWLAYER::refusedCharacters().size(), 43);
  window->table()->REFRESH();
}

TEST_F(LayerPageTest, ColoursComeFromTheColourDialogRightAligned) {
  openOn("LAYER", "0505000000"); // an area with a symbol: every set usable
  const struct {
    QPushButton* button;
    QLineEdit* edit;
    const char* field;
  } sets[] = {{ui()->PBLAYERCLRGRENZEN, ui()->L_G_FAR, "L_G_FAR"},
              {ui()->PBLAYERCLRSW, ui()->L_S_FAR, "L_S_FAR"},
              {ui()->PBLAYERCLRFARBE, ui()->L_F_FAR, "L_F_FAR"},
              {ui()->PBLAYERCLRNEUTRAL, ui()->L_N_FAR, "L_N_FAR"}};
  for (const auto& s : sets) {
    // The first value is typed into the edit, the second is the colour the dialog must open with:
    // 42 is taken over, while text that is no number and an empty edit both fall back to 7.
    for (const auto& [start, shown] : {std::pair{"42", 42}, std::pair{"abc", 7}, std::pair{"", 7}}) {
      type(s.edit, QLatin1String(start));
      // Starts at a value no case expects, so a dialog that never opened fails the comparison
      // below.
      int opened = -1;
      // The answerer has to exist before the click, because click() returns only after the modal
      // dialog has closed. By then `opened` is filled through the captured reference.
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADCLRWAHL>([&](WDLGACADCLRWAHL* d) {
        opened = d->control()->GetSelColorIndex();
        QTest::mouseClick(d->control(), Qt::LeftButton, {}, d->control()->swatchRect(7).center());
        d->PBOK();
      }));
      // click() does nothing on a disabled button, so the set must be usable for the rest to mean
      // anything.
      ASSERT_TRUE(s.button->isEnabled()) << s.field;
      s.button->click();
      EXPECT_EQ(opened, shown) << start << " (0 is no colour of a layer)";
      // Read with FIELDGET as a plain string so that the blanks count: the dialog's 7 is stored as
      // three characters with two leading blanks, while the edit shows it bare.
      EXPECT_EQ(window->table()->FIELDGET(QLatin1String(s.field)).toString(), "  7");
      EXPECT_EQ(s.edit->text(), "7");
    }
    // cancelled: edit and field stay
    type(s.edit, "12");
    {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGACADCLRWAHL>([](WDLGACADCLRWAHL* d) { d->PBCANCEL(); }));
      s.button->click();
    }
    EXPECT_EQ(s.edit->text(), "12");
    EXPECT_EQ(field(s.field), "12") << "typed, stored as typed";
  }
  window->table()->REFRESH();
}

TEST_F(LayerPageTest, LineTypesComeFromTheWindowsList) {
  openOn("LAYER", "0505000000");
  // The list mixes upper and lower case and one entry with outer blanks. It must be offered
  // unchanged and in this order.
  window->setLINETYPES({"continuous", "DASHED", "X", " Y ", "HIDDEN2"});
  const struct {
    QPushButton* button;
    QLineEdit* edit;
    const char* field;
  } sets[] = {{ui()->PBSUCHELTPGRENZEN, ui()->L_G_LTP, "L_G_LTP"},
              {ui()->PBSUCHELTPSW, ui()->L_S_LTP, "L_S_LTP"},
              {ui()->PBSUCHELTPFARBE, ui()->L_F_LTP, "L_F_LTP"},
              {ui()->PBSUCHELTPNEUTRAL, ui()->L_N_LTP, "L_N_LTP"}};
  for (const auto& s : sets) {
    // Declared inside the loop because pickLineType appends to it; one list shared by the four
    // sets would grow with each dialog.
    QStringList offered;
    QString title;
    {
      testsupport::ModalAnswerer answerer(pickLineType("DASHED", &offered, &title));
      s.button->click();
    }
    EXPECT_EQ(offered, window->LINETYPES());
    EXPECT_EQ(title, QString::fromUtf8("Linientyp wählen..."));
    EXPECT_EQ(s.edit->text(), "DASHED");
    EXPECT_EQ(field(s.field), "DASHED");
    // "X" and " Y " are confirmed with OK and yet must change nothing, just like the cancelled
    // dialog. The field still holds DASHED from the choice above, so a wrong write would show. The
    // cast gives the null the same type as the two literals, which the braced list needs.
    for (const char* ignored : {"X", " Y ", static_cast<const char*>(nullptr)}) {
      testsupport::ModalAnswerer answerer(pickLineType(ignored));
      s.button->click();
      EXPECT_EQ(field(s.field), "DASHED") << (ignored ? ignored : "cancelled");
      EXPECT_EQ(s.edit->text(), "DASHED");
    }
    // Typing is not bound to the list: this name is not among the five entries and is stored all
    // the same.
    type(s.edit, "my-type");
    EXPECT_EQ(field(s.field), "my-type") << "typed by hand";
  }
  window->table()->REFRESH();
}

TEST_F(LayerPageTest, LineWeightsAndPlotFlags) {
  openOn("LAYER", "0505000000");
  QComboBox* boxes4[] = {ui()->CMBL_G_LSTARK, ui()->CMBL_S_LSTARK, ui()->CMBL_F_LSTARK, ui()->CMBL_N_LSTARK};
  QCheckBox* plots[] = {ui()->CHKPLOT_G, ui()->CHKPLOT_S, ui()->CHKPLOT_F, ui()->CHKPLOT_N};
  // The letters follow the order of the two arrays above, so index 1 means CMBL_S_LSTARK,
  // CHKPLOT_S and the fields L_S_LSTARK and L_S_PLOT.
  const char* sets = "GSFN";
  ASSERT_EQ(boxes4[0]->count(), 25);
  for (int i = 0; i < 4; ++i) {
    const QString weight = QStringLiteral("L_%1_LSTARK").arg(QLatin1Char(sets[i]));
    const QString plot = QStringLiteral("L_%1_PLOT").arg(QLatin1Char(sets[i]));
    // stored → shown
    for (const auto& [stored, shown] : {std::pair{-1, "Vorgabe"}, std::pair{210, "2.11 mm"}, std::pair{211, "2.11 mm"},
                                        std::pair{35, "0.35 mm"}, std::pair{7, ""}}) {
      // Writes past the controls and has the page load again. The two directions are not mirror
      // images: 210 and 211 both show "2.11 mm", but choosing that entry stores 211. A weight
      // without an entry, such as 7, shows an empty box.
      window->table()->FIELDPUT(weight, stored);
      window->NOTIFYCURRENTPAGE();
      EXPECT_EQ(boxes4[i]->currentText(), shown) << stored;
    }
    // chosen → stored
    for (const auto& [shown, stored] : {std::pair{"2.11 mm", 211}, std::pair{"Vorgabe", -1}, std::pair{"0.00 mm", 0}}) {
      const int index = boxes4[i]->findText(QLatin1String(shown));
      boxes4[i]->setCurrentIndex(index);
      // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
      // test sends the signal itself, after the index is set.
      emit boxes4[i]->activated(index);
      EXPECT_EQ(window->table()->FIELDGET(weight).toInt(), stored) << shown;
    }
    // Only 1 counts as ticked. From the unticked 2 the first click therefore ticks the box and
    // writes 1, and the second writes 0; had 2 been shown as ticked, the first click would have
    // cleared it.
    window->table()->FIELDPUT(plot, 2);
    window->NOTIFYCURRENTPAGE();
    EXPECT_FALSE(plots[i]->isChecked()) << "2 is not 1";
    plots[i]->click();
    EXPECT_EQ(window->table()->FIELDGET(plot).toInt(), 1);
    plots[i]->click();
    EXPECT_EQ(window->table()->FIELDGET(plot).toInt(), 0);
  }
  window->table()->REFRESH();
}

TEST_F(LayerPageTest, TheObjectDecidesWhichSetsApply) {
  // One row gives the fields to write over the selected record and the sets expected to be usable.
  // A null leaves the record's own value in place.
  struct Object {
    const char* what;
    const char* code;
    const char* mode; // written before the load, unless null
    const char* neutral; // DARST_N_SW and DARST_N_F, unless null
    const char* mitsymb;
    bool g, s, f, n;
  };
  // In `neutral` the first digit is for black/white, the second for colour. "10" moves only
  // black/white to the neutral set, so G, F and N stay usable; "11" moves both and leaves G and N.
  // The order of the rows counts as well: MARK10 after MARKI9 shows that sets opened by one object
  // are closed again for the next.
  const Object objects[] = {
      {"area HA_FL", "0104000000", nullptr, nullptr, nullptr, true, true, true, false},
      {"area on the neutral layers", "0104000000", "HA_FL", "11", nullptr, true, false, false, true},
      {"area UM_UM without symbol", "0104000000", "UM_UM", "00", "0", true, false, false, false},
      {"area UM_UM with symbol", "0104000000", "UM_UM", "00", "1", true, false, false, true},
      {"area KO_FL, black/white neutral", "0104000000", "KO_FL", "10", "0", true, false, true, true},
      {"area UM_FL, black/white neutral", "0104000000", "UM_FL", "10", "0", true, false, true, true},
      {"line MARKI", "0602000000", "MARKI", nullptr, nullptr, false, false, false, true},
      {"line MARKI2", "0602000000", "MARKI2", nullptr, nullptr, false, false, true, true},
      {"line MARKI3", "0602000000", "MARKI3", nullptr, nullptr, false, false, false, true},
      {"line MARKI6", "0602000000", "MARKI6", nullptr, nullptr, true, false, false, true},
      {"line MARKI9", "0602000000", "MARKI9", nullptr, nullptr, true, false, true, true},
      {"line MARK10 after MARKI9", "0602000000", "MARK10", nullptr, nullptr, false, false, false, true},
      {"line MARKI2 again", "0602000000", "MARKI2", nullptr, nullptr, false, false, true, true},
      {"line of an unknown kind", "0602000000", "XYZ", nullptr, nullptr, false, false, false, true},
      {"point", "0403000000", nullptr, nullptr, nullptr, false, false, false, true},
      {"group", "0100000000", nullptr, nullptr, nullptr, false, false, false, false},
  };
  openOn("LAYER", "0104000000");
  for (const Object& o : objects) {
    select(o.code);
    // The fields are written after select, which brings in the record, and before the
    // notifications, on which the page decides from the values it finds.
    if (o.mode) window->table()->FIELDPUT("MODE", QLatin1String(o.mode));
    if (o.neutral) {
      window->table()->FIELDPUT("DARST_N_SW", QString(QLatin1Char(o.neutral[0])));
      window->table()->FIELDPUT("DARST_N_F", QString(QLatin1Char(o.neutral[1])));
    }
    if (o.mitsymb) window->table()->FIELDPUT("MITSYMB", QLatin1String(o.mitsymb));
    window->NOTIFY(3);
    window->NOTIFYCURRENTPAGE();
    window->CHKPBSAVE();
    // Each set is tested by its group box and one control, a different kind for each set: name,
    // line type button, line weight and plot flag.
    EXPECT_EQ(ui()->GRBGRENZEN->isEnabled(), o.g) << o.what;
    EXPECT_EQ(ui()->L_G_NAM->isEnabled(), o.g) << o.what;
    EXPECT_EQ(ui()->GRBSW->isEnabled(), o.s) << o.what;
    EXPECT_EQ(ui()->PBSUCHELTPSW->isEnabled(), o.s) << o.what;
    EXPECT_EQ(ui()->GRBFARBE->isEnabled(), o.f) << o.what;
    EXPECT_EQ(ui()->CMBL_F_LSTARK->isEnabled(), o.f) << o.what;
    EXPECT_EQ(ui()->GRBNEUTRAL->isEnabled(), o.n) << o.what;
    EXPECT_EQ(ui()->CHKPLOT_N->isEnabled(), o.n) << o.what;
    // One usable set is enough for image 2. In this table only the group, which has none, expects
    // 1.
    EXPECT_EQ(tabImage(kLayer), o.g || o.s || o.f || o.n ? 2 : 1) << o.what;
    window->table()->REFRESH();
  }
  // Goes back to an area, so the picture shows three sets in use; the last row left a group
  // selected, with all four disabled.
  select("0104000000");
  screenshot(kLayer, "page-layer.png");
}

// Under AutoCAD release 14 (the stand-in at /RELEASE:14) the line weights and
// plot flags are not shown, and nothing writes their fields.
TEST_F(LayerPageTest, ReleaseFourteenHidesLineWeightsAndPlotFlags) {
  QProcess registration;
  registration.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {"/REGSERVER", "/RELEASE:14"});
  ASSERT_TRUE(testsupport::waitForEnd(registration, QStringLiteral("the stand-in's registration")));
  ASSERT_EQ(registration.exitCode(), 0);
  const automation::Result created = automation::createObject(QStringLiteral("AutoCAD.Application"));
  ASSERT_TRUE(created.ok());
  // Both globals are filled before the window is opened, so the page finds release 14 from the
  // start.
  goAcad = automation::Object::from(created.value);
  gcAcadVersion = goAcad.get(QStringLiteral("VERSION")).value.toString();
  ASSERT_TRUE(gcAcadVersion.contains("14")) << gcAcadVersion.toStdString();

  openOn("LAYER", "0104000000");
  const QVariantList before{window->table()->FIELDGET("L_G_LSTARK"), window->table()->FIELDGET("L_N_PLOT")};
  // isVisibleTo asks whether the control would show if the page did, so the answer does not depend
  // on which tab is in front. The list names QWidget* because combo boxes and check boxes share no
  // type it could deduce.
  for (QWidget* hidden : std::initializer_list<QWidget*>{ui()->CMBL_G_LSTARK, ui()->CMBL_S_LSTARK, ui()->CMBL_F_LSTARK,
                                                         ui()->CMBL_N_LSTARK, ui()->CHKPLOT_G, ui()->CHKPLOT_S,
                                                         ui()->CHKPLOT_F, ui()->CHKPLOT_N})
    EXPECT_FALSE(hidden->isVisibleTo(page())) << hidden->objectName().toStdString();
  EXPECT_TRUE(ui()->L_G_NAM->isVisibleTo(page()));
  // Loading and typing are the two occasions on which the page could write the hidden fields. The
  // name must still arrive, while one line weight and one plot flag keep the values read before.
  window->NOTIFYCURRENTPAGE();
  type(ui()->L_G_NAM, "bg-r14");
  EXPECT_EQ(field("L_G_NAM"), "bg-r14");
  EXPECT_EQ((QVariantList{window->table()->FIELDGET("L_G_LSTARK"), window->table()->FIELDGET("L_N_PLOT")}), before);
  window->table()->REFRESH();

  goAcad.invoke(QStringLiteral("QUIT"));
  goAcad = automation::Object();
  gcAcadVersion.clear();
  EXPECT_TRUE(testsupport::waitUntil("the stand-in to end", [] {
    return !automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok();
  }));
}
