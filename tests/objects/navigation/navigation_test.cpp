// Search by key number and by name, and paging in key-number order.
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "lib/kv_class/wdlgauswahl.h"
#include "objects/navigation/objectnavigation.h"
#include "objects/treedrag/treedragdrop.h"
#include "tests/objects/objecthost.h"
#include "tests/support/modal.h"
#include "ui_WDLGAUSWAHL_VO.h"

using objecttest::Host;

namespace {

// The rows are appended out of key order, 0200000000 first, so an expected order by key cannot
// come about by record number. SetUp clears `selected` because selectTreeItem logs its own call;
// the lists then hold only what a test caused.
class Navigation : public ::testing::Test {
protected:
  void SetUp() override {
    path = objecttest::createObjectTable(dir.path(), {{"0200000000", "0000000000", "Gemischte Bauflächen", 99},
                                                      {"0100000000", "0000000000", "Wohnbauflächen", 99},
                                                      {"0101000002", "0100000000", "Reines Wohngebiet", 1},
                                                      {"0101000001", "0100000000", "Allgemeines Wohngebiet", 1}});
    host = std::make_unique<Host>(path);
    host->selectTreeItem("0101000001");
    host->selected.clear();
  }
  // Members are destroyed in reverse order, so the host and its open table go before the directory
  // is removed.
  QTemporaryDir dir;
  QString path;
  std::unique_ptr<Host> host;
};

struct Seen {
  QString title, language;
  QStringList columns;
};

// Answers the choice dialog: picks the row whose `column` reads `text`
// (cancels when `text` is empty) and tells what the dialog showed.
testsupport::ModalAnswerer::Answer choose(const QString& text, Seen* seen, int column = 0) {
  // `text` is copied into the lambda, but `seen` stays a pointer and must outlive the answerer.
  // The headers are appended, which is why each dialog gets a fresh Seen.
  return testsupport::answerEach<wdlgAuswahl>([=](wdlgAuswahl* d) {
    auto* model = static_cast<QStandardItemModel*>(d->form()->BRAUSWAHL->model());
    seen->title = d->windowTitle();
    seen->language = d->language();
    for (int c = 0; c < model->columnCount(); ++c) seen->columns << model->horizontalHeaderItem(c)->text();
    if (text.isEmpty()) return d->PB_ABBRUCH();
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->item(r, column)->text() == text) d->form()->BRAUSWAHL->selectRow(r);
    d->PB_OK();
  });
}

} // namespace

TEST_F(Navigation, SearchByKeyNumberChosenAndCancelled) {
  Seen seen;
  {
    testsupport::ModalAnswerer answerer(choose("0200000000", &seen));
    searchObject(*host);
  }
  EXPECT_EQ(seen.title, "Suche Civitect Objekt");
  EXPECT_EQ(seen.columns, QStringList({"CODE_NR", "TYPUS"}));
  EXPECT_EQ(host->currentCode(), "0200000000");
  // Exactly one entry: the search selects the found object once and nothing on the way.
  EXPECT_EQ(host->selected, QStringList({"0200000000"}));
  EXPECT_FALSE(host->objectTable()->notificationsSuspended());

  Seen cancelled;
  {
    testsupport::ModalAnswerer answerer(choose(QString(), &cancelled));
    searchObject(*host);
  }
  EXPECT_EQ(host->currentCode(), "0200000000");
  EXPECT_EQ(host->selected.last(), "0200000000");
  // The save question comes before the dialog, so the cancelled search has asked it too.
  EXPECT_EQ(host->saveQuestions, 2);
}

TEST_F(Navigation, SearchByNameShowsNameFirstAndHandsTheLanguageOn) {
  Seen seen;
  {
    // The default column 0 is TYPUS in this dialog, so the row is picked by its name here and by
    // its key number in the test above.
    testsupport::ModalAnswerer answerer(choose("Reines Wohngebiet", &seen));
    searchObjectByName(*host, "DEUTSCH");
  }
  EXPECT_EQ(seen.columns, QStringList({"TYPUS", "CODE_NR"}));
  EXPECT_EQ(seen.language, "DEUTSCH");
  EXPECT_EQ(host->currentCode(), "0101000002");
  EXPECT_EQ(host->selected, QStringList({"0101000002"}));

  Seen cancelled;
  {
    testsupport::ModalAnswerer answerer(choose(QString(), &cancelled));
    searchObjectByName(*host, "DEUTSCH");
  }
  EXPECT_EQ(host->currentCode(), "0101000002");
}

TEST_F(Navigation, ARefusedSaveQuestionShowsNoDialogAndStays) {
  // Each of the four calls below must ask once and then stop: four questions, the same record, and
  // no call to selectTreeItem.
  host->saveAnswer = false;
  searchObject(*host); // a dialog here would fail: no answerer
  searchObjectByName(*host, "DEUTSCH");
  stepObject(*host, true);
  stepObject(*host, false);
  EXPECT_EQ(host->saveQuestions, 4);
  EXPECT_EQ(host->currentCode(), "0101000001");
  EXPECT_TRUE(host->selected.isEmpty());
}

TEST_F(Navigation, PagingWrapsBothWaysInKeyOrder) {
  QStringList forward, backward;
  // Four records and five steps, so each direction passes the end once. Forward from 0101000001 it
  // goes over 0200000000 to 0100000000 and stops at 0101000002, where the way back begins.
  for (int i = 0; i < 5; ++i) {
    stepObject(*host, true);
    forward << host->currentCode();
  }
  EXPECT_EQ(forward, QStringList({"0101000002", "0200000000", "0100000000", "0101000001", "0101000002"}));
  for (int i = 0; i < 5; ++i) {
    stepObject(*host, false);
    backward << host->currentCode();
  }
  EXPECT_EQ(backward, QStringList({"0101000001", "0100000000", "0200000000", "0101000002", "0101000001"}));
  // Each step selects exactly one tree item, so the first five logged names are the forward steps.
  EXPECT_EQ(host->selected.mid(0, 5), forward);
}

TEST_F(Navigation, PagingFollowsKeyOrderAfterAMove) {
  // 0101000002 moves under 0200000000; the tree shows it there, paging still
  // goes by key number.
  ASSERT_TRUE(TreeDragDrop::TRANSFERITEM(*host, host->itemByName("0101000002"), host->itemByName("0200000000")));
  EXPECT_EQ(host->itemName(host->itemByName("0101000002")->parent()), "0200000000");
  // Starts again from a known record after the move. Following the tree, 0200000000 would come
  // next and its new child after it; by key number it is the other way round.
  host->selectTreeItem("0101000001");
  stepObject(*host, true);
  EXPECT_EQ(host->currentCode(), "0101000002");
  stepObject(*host, true);
  EXPECT_EQ(host->currentCode(), "0200000000");
}
