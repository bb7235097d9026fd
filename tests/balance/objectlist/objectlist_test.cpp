// The object list of a balance: its tree from the tables, the zoom of a
// selected object against the stand-in AutoCAD, hiding and showing.
#include <QDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "acad/acadglobals.h"
#include "balance/flserver.h"
#include "balance/objectlist/wexplobjtop.h"
#include "lib/kv_class/mylistview.h"
#include "tests/balance/balancefixture.h"
#include "tests/support/wait.h"

namespace {

// Adds to the balance fixture the opening of a list on its folder and a way to read the tree as
// plain texts.
class ObjectList : public BalanceFixture {
protected:
  std::unique_ptr<WEXPLOBJTOP> open(const QString& name) {
    auto list = std::make_unique<WEXPLOBJTOP>(nullptr, folder, name);
    // The caller's unique_ptr owns the window; if it also deleted itself on closing, it would be
    // destroyed twice.
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    return list;
  }
  // The texts of the children of the item `name`.
  static QStringList children(const WEXPLOBJTOP& list, const QString& name) {
    // A missing item and an item without children both give an empty list, so whether a group
    // exists has to be read from the children of the root.
    QStringList out;
    if (const QTreeWidgetItem* item = list.itemNamed(name))
      for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  }
};

TEST_F(ObjectList, HoldsAGroupPerTableWithRecordsAndAnItemPerObject) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 1250.5, "2A", 1}, {"9.1", "Grünfläche", 300, "2B", 2},
                             {"1.1", "Wohnen", 80.3, "2C", 3}}, 1);
  writeTable("LI_", "PLAN", {{"", "ohne Schlüssel", 12, "3A", 1}, {"5.1", "Hecke", 2500, "3B", 2}}, 0);
  writeTable("ME_", "PLAN", {}, 0);
  FLSERVER(nativeFolder + "/FL_PLAN"); // the index in key-number order is there, as always after CREATEDB
  auto list = open("PLAN");
  EXPECT_EQ(list->windowTitle(), "Civitect-Objekte");
  EXPECT_EQ(list->ITEMTEXT("CVNTROOT"), "Civitect-Objekte");
  EXPECT_EQ(children(*list, "CVNTROOT"), (QStringList{"Flächen", "Linien"})) << "an empty table gives no group";
  // In record order, the value with the table's decimals.
  EXPECT_EQ(children(*list, "FLAECHEN"),
            (QStringList{"1.1 Wohnen (1250.5m²)", "9.1 Grünfläche (300.0m²)", "1.1 Wohnen (80.3m²)"}));
  EXPECT_EQ(children(*list, "LINIEN"), QStringList{"5.1 Hecke (2500m)"}) << "a record without key number is left out";
  // An object's key is its key number followed by its handle: "1.1" and "2A" give "1.12A". That
  // keeps the two records with key number 1.1 apart.
  EXPECT_EQ(WEXPLOBJTOP::handleOf(list->itemNamed("1.12A")), "2A");
  EXPECT_TRUE(list->itemNamed("CVNTROOT")->isExpanded());
  EXPECT_FALSE(list->itemNamed("FLAECHEN")->isExpanded());
  EXPECT_TRUE(list->itemNamed("FLAECHEN")->font(0).bold());
  EXPECT_FALSE(list->itemNamed("1.12A")->font(0).bold());
}

TEST_F(ObjectList, QuantitiesShowNoUnitAndNoTableOnlyTheRoot) {
  writeTable("ME_", "BAEUME", {{"16.1", "Laubbaum", 1, "4A", 1}}, 0);
  auto trees = open("BAEUME");
  EXPECT_EQ(children(*trees, "CVNTROOT"), QStringList{"Punkte"});
  EXPECT_EQ(children(*trees, "PUNKTE"), QStringList{"16.1 Laubbaum"});
  // No table of any kind exists under this name; the list still opens and shows its root.
  auto none = open("KEINE");
  EXPECT_EQ(none->TreeView()->topLevelItemCount(), 1);
  EXPECT_TRUE(children(*none, "CVNTROOT").isEmpty());
}

TEST_F(ObjectList, SelectingAnObjectZoomsToItAndBringsAutoCadToTheFront) {
  registerStandin(16);
  bindStandin();
  writeTable("LI_", "PLAN", {{"5.1", "Hecke", 2500, "3B", 1}, {"5.2", "Zaun", 10, "", 2}}, 0);
  auto list = open("PLAN");
  list->SHOW();
  // Cleared after the window is shown, so that the journal holds only what the selections below
  // send.
  clearJournal();
  // Set to a value other than 1, so that the 1 read after the zoom must come from the selection.
  goAcad.put("WINDOWSTATE", 2);
  list->TreeView()->setCurrentItem(list->itemNamed("LINIEN"));
  EXPECT_TRUE(journal().isEmpty()) << "a group stands for no object";
  // This record has no handle, so its key is the bare key number.
  list->TreeView()->setCurrentItem(list->itemNamed("5.2"));
  EXPECT_TRUE(journal().isEmpty()) << "an object without handle sends nothing";
  list->TreeView()->setCurrentItem(list->itemNamed("5.13B"));
  // The whole journal is compared, which also shows that the zoom is sent once and not repeated.
  EXPECT_EQ(journal(), QStringList{"(C:OBJZEIG \"3B\") "});
  EXPECT_EQ(standinGet({"WINDOWSTATE"}).toInt(), 1);
  EXPECT_EQ(list->selectedItem(), list->itemNamed("5.13B"));
}

TEST_F(ObjectList, ComesBackAboveTheOthersWhereItWasHidden) {
  writeTable("FL_", "PLAN", {{"1.1", "Wohnen", 100, "2A", 1}});
  auto list = open("PLAN");
  EXPECT_EQ(list->size(), QSize(300, 500));
  EXPECT_TRUE(list->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(list->VISIBLE());
  list->SHOW();
  // The position is read only once the window is really on the screen.
  ASSERT_TRUE(testsupport::waitForExposed(list.get(), "the object list"));
  EXPECT_EQ(list->pos(), QPoint(10, 10));
  EXPECT_TRUE(list->VISIBLE());
  // Any place other than the first one, (10, 10), will do: it tells a remembered position from a
  // window that is simply placed anew.
  list->move(140, 90);
  list->AUSBLENDEN();
  EXPECT_FALSE(list->isVisible());
  EXPECT_FALSE(list->VISIBLE());
  list->SHOW();
  EXPECT_EQ(list->pos(), QPoint(140, 90));
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->ListView()->isVisible(), false) << "only the tree is used";
}

TEST_F(ObjectList, Picture) {
  // Makes a picture to look at rather than a check of the content, so it runs only when a target
  // folder is named.
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "CIVITECT_SCREENSHOT_DIR is not set";
  ASSERT_TRUE(QDir().mkpath(dir));
  writeTable("FL_", "PLAN", {{"0104000000", "Allgemeine Wohngebiete (WA)", 6240.5, "2A1", 1},
                             {"0901000000", "Grünflächen", 2810, "2A2", 2}});
  writeTable("LI_", "PLAN", {{"0308000000", "Baugrenze", 184.3, "3B1", 1}, {"1612000000", "Hecke", 96.5, "3B2", 2}});
  writeTable("ME_", "PLAN", {{"1601000000", "Laubbaum", 1, "4C1", 1}}, 0);
  auto list = open("PLAN");
  // Groups start collapsed, so two are opened by hand and the picture shows objects as well as a
  // closed group.
  list->itemNamed("FLAECHEN")->setExpanded(true);
  list->itemNamed("LINIEN")->setExpanded(true);
  list->SHOW();
  ASSERT_TRUE(testsupport::waitForExposed(list.get(), "the object list"));
  EXPECT_TRUE(list->grab().save(dir + "/objektliste.png"));
}

} // namespace
