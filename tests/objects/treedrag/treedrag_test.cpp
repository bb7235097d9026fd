// Moving objects in the tree by dragging, driven by mouse events.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "lib/kv_server/myserver.h"
#include "objects/treedrag/treedragdrop.h"
#include "platform/ui/messagebox.h"
#include "tests/objects/objecthost.h"

using objecttest::Host;

namespace {

// Drives TreeDragDrop with synthetic mouse events on the viewport of the host's tree and checks
// what a drag leaves in the table, the tree and the host's counters. The table holds two groups,
// an object in each and a further object nested in 0101000001, so drops onto a stranger, onto the
// root and into the own branch can be told apart. The helpers turn an item's name into a viewport
// point; a drag is a press, a short move that starts it, a move to the target and a release.
// Set-up clears the record of selections last, so a test sees just its own.
class TreeDrag : public ::testing::Test {
protected:
  void SetUp() override {
    path = objecttest::createObjectTable(dir.path(), {{"0100000000", "0000000000", "Wohnbauflächen", 99},
                                                      {"0101000001", "0100000000", "Allgemeines Wohngebiet", 1},
                                                      {"0101000002", "0101000001", "Teilgebiet", 1},
                                                      {"0200000000", "0000000000", "Gemischte Bauflächen", 99},
                                                      {"0201000001", "0200000000", "Mischgebiet", 1}});
    host = std::make_unique<Host>(path);
    drag = std::make_unique<TreeDragDrop>(*host);
    host->show();
    host->selectTreeItem("0101000001");
    host->selected.clear();
  }
  // The override cursor belongs to the application, not to the fixture: one left by a test that
  // stopped in mid-drag would still be there for the cursor checks of the next.
  void TearDown() override { QApplication::restoreOverrideCursor(); }

  QWidget* viewport() { return host->objectTree()->viewport(); }
  // Looks the item up at each call, because a rebuilt or scrolled tree puts it elsewhere. An
  // unknown name records a failure and yields the null point instead of dereferencing null.
  QPoint at(const QString& name) {
    QTreeWidgetItem* item = host->itemByName(name);
    EXPECT_NE(item, nullptr) << name.toStdString();
    return item ? host->objectTree()->visualItemRect(item).center() : QPoint();
  }
  void press(const QString& name) { QTest::mousePress(viewport(), Qt::LeftButton, {}, at(name)); }
  void moveTo(const QPoint& p) { QTest::mouseMove(viewport(), p); }
  void release(const QPoint& p) { QTest::mouseRelease(viewport(), Qt::LeftButton, {}, p); }
  // Press on `from`, move a little, then to `to`, and release there.
  void dragTo(const QString& from, const QPoint& to) {
    press(from);
    // Moves 12 pixels down from the item's centre, the same step after which other tests here
    // assert dragging().
    moveTo(at(from) + QPoint(0, 12));
    moveTo(to);
    release(to);
  }
  // With no override cursor the answer is BitmapCursor, which is neither of the shapes expected
  // here, so a cursor that was not set fails both kinds of check.
  Qt::CursorShape cursor() const {
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::BitmapCursor;
  }

  QTemporaryDir dir;
  QString path;
  // Members are destroyed in reverse order: the drag goes before the host it was built on, and the
  // host before the directory that holds its table.
  std::unique_ptr<Host> host;
  std::unique_ptr<TreeDragDrop> drag;
};

} // namespace

TEST_F(TreeDrag, DropOntoAnObjectMakesItsChildAndSelectsTheMovedObject) {
  press("0201000001");
  moveTo(at("0201000001") + QPoint(0, 12));
  ASSERT_TRUE(drag->dragging());
  ASSERT_NE(drag->dragImage(), nullptr);
  EXPECT_TRUE(drag->dragImage()->isVisible());
  moveTo(at("0101000001"));
  EXPECT_EQ(host->itemName(drag->dropTarget()), "0101000001");
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
  // The picture follows the pointer: 20 left of it, 30 below.
  const QPoint pointer = host->mapFromGlobal(viewport()->mapToGlobal(at("0101000001")));
  EXPECT_EQ(drag->dragImage()->pos(), pointer + QPoint(-20, 30));
  if (const QByteArray folder = qgetenv("CIVITECT_SCREENSHOT_DIR"); !folder.isEmpty())
    host->grab().save(QDir(QString::fromLocal8Bit(folder)).filePath("treedrag-under-way.png"));
  release(at("0101000001"));

  EXPECT_FALSE(drag->dragging());
  EXPECT_EQ(drag->dragImage(), nullptr);
  EXPECT_EQ(host->fieldOf("0201000001", "PARENT_ID"), "0101000001");
  EXPECT_EQ(host->itemName(host->itemByName("0201000001")->parent()), "0101000001");
  // The record holds the drop target first and the moved object last; the selection has to end on
  // the object that moved.
  EXPECT_EQ(host->selected, QStringList({"0101000001", "0201000001"}));
  EXPECT_EQ(host->itemName(host->objectTree()->currentItem()), "0201000001");
  EXPECT_EQ(host->refreshes, 1);
  EXPECT_EQ(host->saveQuestions, 1);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TreeDrag, DropOntoTheRootWritesCvntroot) {
  dragTo("0101000002", at("CVNTROOT"));
  EXPECT_EQ(host->fieldOf("0101000002", "PARENT_ID"), "CVNTROOT");
  EXPECT_EQ(host->itemName(host->itemByName("0101000002")->parent()), "CVNTROOT");
  EXPECT_EQ(host->refreshes, 1);
}

TEST_F(TreeDrag, DropsThatMoveNothing) {
  struct Case {
    const char* what;
    QString from;
    // Called when its case runs, not when the list is built, since the earlier drags may have
    // changed the layout.
    std::function<QPoint()> to;
  };
  const QList<Case> cases = {
      {"onto itself", "0101000001", [&] { return at("0101000001"); }},
      {"into its own branch", "0100000000", [&] { return at("0101000002"); }},
      {"outside the tree", "0101000002", [&] { return QPoint(-40, 10); }},
      {"below the tree", "0101000002", [&] { return QPoint(10, viewport()->height() + 30); }},
      {"the root onto an object", "CVNTROOT", [&] { return at("0201000001"); }},
  };
  for (const Case& c : cases) {
    const int rebuilds = host->rebuilds;
    host->selected.clear();
    dragTo(c.from, c.to());
    EXPECT_FALSE(drag->dragging()) << c.what;
    EXPECT_EQ(host->rebuilds, rebuilds) << c.what;
    EXPECT_EQ(host->refreshes, 0) << c.what;
    EXPECT_EQ(host->selected, QStringList({c.from})) << c.what; // the dragged item is selected again
  }
  EXPECT_EQ(host->fieldOf("0101000001", "PARENT_ID"), "0100000000");
  EXPECT_EQ(host->fieldOf("0100000000", "PARENT_ID"), "0000000000");
  EXPECT_EQ(host->fieldOf("0101000002", "PARENT_ID"), "0101000001");
}

TEST_F(TreeDrag, TheCursorForbidsOutsideTheTreeAndInsideTheOwnBranch) {
  press("0100000000");
  moveTo(at("0100000000") + QPoint(0, 12));
  ASSERT_TRUE(drag->dragging());
  moveTo(at("0101000002"));
  EXPECT_EQ(cursor(), Qt::ForbiddenCursor);
  EXPECT_EQ(drag->dropTarget(), nullptr);
  moveTo(at("0201000001"));
  EXPECT_EQ(cursor(), Qt::ArrowCursor);
  EXPECT_EQ(host->itemName(drag->dropTarget()), "0201000001");
  // The target is only highlighted: the selection stays on the pressed item.
  EXPECT_EQ(host->itemName(host->objectTree()->currentItem()), "0100000000");
  moveTo(QPoint(viewport()->width() + 20, 5));
  EXPECT_EQ(cursor(), Qt::ForbiddenCursor);
  EXPECT_EQ(drag->dropTarget(), nullptr);
  release(QPoint(viewport()->width() + 20, 5));
  EXPECT_EQ(host->fieldOf("0100000000", "PARENT_ID"), "0000000000");
}

TEST_F(TreeDrag, BelowTheTreeTheTreeScrollsDown) {
  // At a height of 90 the 30 added children do not fit, which gives the scroll bar the range it
  // needs for its value to grow.
  host->resize(320, 90);
  for (int i = 0; i < 30; ++i) host->objectTree()->topLevelItem(0)->addChild(new QTreeWidgetItem({QString("x%1").arg(i)}));
  QApplication::processEvents();
  press("0101000001");
  moveTo(at("0101000001") + QPoint(0, 12));
  const int before = host->objectTree()->verticalScrollBar()->value();
  moveTo(QPoint(10, viewport()->height() + 5));
  moveTo(QPoint(10, viewport()->height() + 6));
  EXPECT_GT(host->objectTree()->verticalScrollBar()->value(), before);
  release(QPoint(10, viewport()->height() + 6));
}

TEST_F(TreeDrag, ACancelledSaveQuestionMovesNothing) {
  host->saveAnswer = false;
  dragTo("0201000001", at("0101000001"));
  EXPECT_EQ(host->saveQuestions, 1);
  EXPECT_EQ(host->fieldOf("0201000001", "PARENT_ID"), "0200000000");
  EXPECT_EQ(host->refreshes, 0);
}

TEST_F(TreeDrag, AMoveTheLockRefusesIsNeitherRebuiltNorAnnounced) {
  // A second server on the same file holds the record lock, so the host's attempt to write the new
  // parent fails and is reported in a box.
  MyServer other(path, true);
  other.SETORDER("CODE_NR");
  ASSERT_TRUE(other.SEEKEXACT("0201000001"));
  ASSERT_TRUE(other.RLOCK());
  const int rebuilds = host->rebuilds;
  ui::MessageBoxRecorder boxes;
  dragTo("0201000001", at("0101000001"));
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].contains("nicht gespeichert"));
  EXPECT_EQ(host->rebuilds, rebuilds);
  EXPECT_EQ(host->refreshes, 0);
  other.UNLOCK();
  EXPECT_EQ(host->fieldOf("0201000001", "PARENT_ID"), "0200000000");
  EXPECT_FALSE(host->objectTable()->CHANGED());
}
