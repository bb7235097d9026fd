// The protocol between object management and its tab pages, watched through
// probe pages: which notifications each page gets on a tab change, a timer
// tick, a selection, a store, a delete and a move, and that exactly the page
// on display stays attached to the table and takes the user's input.
#include <QCheckBox>
#include <QMap>
#include <QRadioButton>

#include "objects/display/displaypages.h"
#include "objects/tree/wdtaobjverwart.h"
#include "objects/treedrag/treedragdrop.h"
#include "objects/windowcommands/objverwcommands.h"
#include "tests/objects/tree/objverwfixture.h"

namespace {

// A page that counts the notifications it gets and its re-checks.
template <class Page>
class Probe : public Page {
public:
  using Page::Page;
  void NOTIFY(int code, const QVariant& description = {}) override {
    ++codes[code];
    Page::NOTIFY(code, description);
  }
  void CHKCONTROLS() override {
    ++checks;
    Page::CHKCONTROLS();
  }
  QMap<int, int> codes;
  int checks = 0;
};

using PlainProbe = Probe<OBJVERWTABPAGE>;
using LineProbe = Probe<WDTAOBJVERWDARSTELLUNGLIN>;

class PageProtocolTest : public ObjectManagementTest {
protected:
  void SetUp() override {
    ObjectManagementTest::SetUp();
    // page 1 stays the object-kind page; 3 is the line page; the others
    // are plain pages with a checkbox to click
    for (int position = 2; position <= 11; ++position)
      WDTAOBJVERW::setPageMaker(position, [position](WDTAOBJVERW* owner) -> QWidget* {
        if (position == 3) return new LineProbe(owner, 0);
        auto* page = new PlainProbe(owner, 0);
        (new QCheckBox(page->form()))->setObjectName(QStringLiteral("CHKPROBE"));
        return page;
      });
  }
  void TearDown() override {
    for (int position = 2; position <= 11; ++position) WDTAOBJVERW::setPageMaker(position, {});
    ObjectManagementTest::TearDown();
  }

  // The counts of page `position` since the last reset: its codes and checks.
  QMap<int, int> codes(int position) const {
    if (auto* p = dynamic_cast<PlainProbe*>(window->page(position))) return p->codes;
    if (auto* p = dynamic_cast<LineProbe*>(window->page(position))) return p->codes;
    return {};
  }
  int checks(int position) const {
    if (auto* p = dynamic_cast<PlainProbe*>(window->page(position))) return p->checks;
    if (auto* p = dynamic_cast<LineProbe*>(window->page(position))) return p->checks;
    return -1;
  }
  void reset() {
    for (int position = 2; position <= 11; ++position) {
      if (auto* p = dynamic_cast<PlainProbe*>(window->page(position))) p->codes.clear(), p->checks = 0;
      if (auto* p = dynamic_cast<LineProbe*>(window->page(position))) p->codes.clear(), p->checks = 0;
    }
  }
  // The positions of the pages attached to the table.
  QList<int> attached() const {
    QList<int> out;
    for (int position = 1; position <= 11; ++position)
      if (qobject_cast<MyDataWindow*>(window->page(position))->SERVER()) out << position;
    return out;
  }
  static std::string text(const QMap<int, int>& counts) {
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it) parts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return parts.join(QLatin1Char(' ')).toStdString();
  }
  // Every probe got `expected` (code → count) when it is `page`, `others` otherwise.
  void expectCounts(const char* what, int page, QMap<int, int> expected, QMap<int, int> others) const {
    for (int position = 2; position <= 11; ++position)
      EXPECT_EQ(text(codes(position)), text(position == page ? expected : others)) << what << ", page " << position;
  }
};

} // namespace

TEST_F(PageProtocolTest, NotificationsFollowTheOperations) {
  open({}, QStringLiteral("DARSTELLUNG"));
  ASSERT_TRUE(window->selectItem("0104000000"));
  EXPECT_EQ(attached(), QList<int>{2});

  reset();
  window->tabControl()->setCurrentIndex(5);
  expectCounts("tab change", 6, {{3, 1}}, {});
  EXPECT_EQ(attached(), QList<int>{6});

  reset();
  window->CHKPBSAVE(); // what every tick of the timer runs
  expectCounts("timer tick", 0, {}, {{9999, 1}});

  // the save question's check, then the window's on the new record
  reset();
  ASSERT_TRUE(window->selectItem("0105000000"));
  expectCounts("selection", 6, {{3, 1}, {9999, 2}}, {{9999, 2}});
  EXPECT_EQ(attached(), QList<int>{6});

  window->table()->FIELDPUT("TYPUS", QStringLiteral("Besondere Wohngebiete"));
  reset();
  window->PBSAVE();
  expectCounts("store", 6, {{3, 1}}, {});
  EXPECT_EQ(attached(), QList<int>{6});

  reset();
  boxes.answer(ui::IDYES);
  window->PBLOESCHEN();
  // the save question's check; the deletion (9) and the first record (3);
  // the rebuild's return to it (the window's 9999) and the link again (3)
  expectCounts("delete", 6, {{3, 2}, {9, 1}, {9999, 3}}, {{9999, 3}});
  EXPECT_EQ(attached(), QList<int>{6});

  reset();
  ObjVerwHost host(window);
  ASSERT_TRUE(TreeDragDrop::TRANSFERITEM(host, item("0907000000"), item("0906000000")));
  EXPECT_EQ(codes(6).value(3), 3) << "the moved object's, the rebuild's and the selection's";
  EXPECT_EQ(attached(), QList<int>{6});
  EXPECT_EQ(current("CODE_NR"), "0906000000");

  // -1 from the object-kind page to the symbol page, and nobody else
  window->tabControl()->setCurrentIndex(0);
  ASSERT_TRUE(window->selectItem("0104000000"));
  reset();
  qobject_cast<WDTAOBJVERWART*>(window->page(1))->checkBox("CHKSYMB")->click();
  expectCounts("symbol switch", 4, {{-1, 1}}, {});
  window->table()->REFRESH();
}

TEST_F(PageProtocolTest, TheLinePageChecksOnTheTimerOnlyWhileAnotherPageIsShown) {
  open({}, QStringLiteral("DARSTELL_LIN"));
  ASSERT_TRUE(window->selectItem("0608000000"));
  reset();
  window->CHKPBSAVE();
  EXPECT_EQ(codes(3), (QMap<int, int>{{9999, 1}}));
  EXPECT_EQ(checks(3), 0) << "the line page on display";
  EXPECT_EQ(checks(2), 1);
  window->tabControl()->setCurrentIndex(1);
  reset();
  window->CHKPBSAVE();
  EXPECT_EQ(checks(3), 1);
}

TEST_F(PageProtocolTest, APageDetachedWhileOnDisplayTakesNoInput) {
  open({}, QStringLiteral("RS"));
  ASSERT_TRUE(window->selectItem("0104000000"));
  auto* page = qobject_cast<MyDataWindow*>(window->page(6));
  EXPECT_FALSE(page->AllControlsDisabled());
  window->UNLINKALLTABS();
  window->CHKPBSAVE();
  EXPECT_TRUE(page->AllControlsDisabled()) << "the page on display, detached";
  EXPECT_FALSE(qobject_cast<MyDataWindow*>(window->page(7))->AllControlsDisabled()) << "a page not on display";
  window->LINKCURRENTTAB();
  EXPECT_FALSE(page->AllControlsDisabled());
}

// After a delete and after a move the page on display edits the object the
// tree selects next.
TEST_F(PageProtocolTest, AfterADeleteOrAMoveThePageEditsTheSelectedObject) {
  WDTAOBJVERW::setPageMaker(2, {});
  struct Case {
    const char* what;
    std::function<void(WDTAOBJVERW*)> rebuild;
  };
  const Case cases[] = {
      {"delete",
       [this](WDTAOBJVERW* w) {
         ASSERT_TRUE(w->selectItem("0603000000"));
         boxes.answer(ui::IDYES);
         w->PBLOESCHEN();
       }},
      {"move",
       [](WDTAOBJVERW* w) {
         ObjVerwHost host(w);
         ASSERT_TRUE(TreeDragDrop::TRANSFERITEM(host, w->itemNamed("0906000000"), w->itemNamed("0800000000")));
       }},
  };
  for (const Case& c : cases) {
    installDemoMaster(dbk);
    open();
    c.rebuild(window);
    ASSERT_TRUE(window->selectItem("0907000000")) << c.what;
    auto* kind = qobject_cast<WDTAOBJVERWART*>(window->page(1));
    EXPECT_EQ(kind->SERVER(), window->table()) << c.what;
    auto* line = kind->form()->findChild<QRadioButton*>("RDBLINIE");
    ASSERT_TRUE(line->isEnabled()) << c.what;
    line->click();
    EXPECT_EQ(current("CODE_NR"), "0907000000") << c.what;
    EXPECT_EQ(window->table()->FIELDGET("FLAECHE").toInt(), 2) << c.what;
    EXPECT_EQ(current("MODE"), "MARKI") << c.what;
    window->table()->REFRESH();
    delete window;
    window = nullptr;
  }
}
