// The help viewer on a help file of our own (fixture/, compiled with chmcmd):
// every HelpViewer method and HHREQUEST prefix, the window types, sitemaps,
// context numbers, keyword and ALink look-ups.
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "frame/help/helpviewer.h"
#include "platform/help/chmfile.h"
#include "platform/ui/messagebox.h"

namespace {

const QString kFixture = QStringLiteral(HELP_FIXTURE);

class Help : public ::testing::Test {
protected:
  void TearDown() override {
    for (help::HelpWindow* w : help::openWindows()) delete w;
  }
  HelpViewer viewer() {
    const QFileInfo file(kFixture);
    return HelpViewer(nullptr, file.fileName(), file.absolutePath() + QLatin1Char('/'), QString(),
                      QStringLiteral("MainHTML"), QStringLiteral("SmallWin"));
  }
};

TEST_F(Help, FileKnowsItsTitleWindowTypesSitemapsAndMap) {
  help::ChmFile file(kFixture);
  ASSERT_TRUE(file.isOpen());
  EXPECT_EQ(file.title(), "Testhilfe für den Betrachter");
  EXPECT_EQ(file.defaultTopic(), "/a.htm");
  ASSERT_NE(file.windowType("mainhtml"), nullptr);
  EXPECT_TRUE(file.windowType("MainHTML")->triPane);
  EXPECT_EQ(file.windowType("MainHTML")->caption, "Testhilfe");
  EXPECT_FALSE(file.windowType("SmallWin")->triPane);
  const QList<help::SitemapEntry> contents = file.contents();
  ASSERT_EQ(contents.size(), 2);
  EXPECT_EQ(contents[1].name, "Seite B");
  EXPECT_EQ(contents[1].depth, 1);
  EXPECT_EQ(file.index().size(), 2);
  EXPECT_EQ(file.topicOfContext(100), "/a.htm");
  EXPECT_EQ(file.topicOfContext(200), "/b.htm");
  EXPECT_EQ(file.topicOfContext(300), "");
}

TEST_F(Help, TopicsInTheFullAndTheSinglePaneWindow) {
  HelpViewer v = viewer();
  v.DISPLAYTOPIC();
  ASSERT_NE(v.lastWindow(), nullptr);
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/a.htm") << "the default topic";
  EXPECT_TRUE(v.lastWindow()->hasNavigation());
  EXPECT_EQ(v.lastWindow()->windowTitle(), "Testhilfe für den Betrachter");
  EXPECT_TRUE(v.lastWindow()->browser()->toPlainText().contains("Flächen werden"));
  help::HelpWindow* full = v.lastWindow();
  if (const QString screens = qEnvironmentVariable("CIVITECT_SCREENS"); !screens.isEmpty())
    full->grab().save(screens + QStringLiteral("/help-viewer.png"));
  v.DISPLAYTOPIC("b.htm");
  EXPECT_EQ(v.lastWindow(), full) << "one window per file and window type";
  EXPECT_EQ(full->currentTopic(), "/b.htm");

  v.DISPLAYTOPICMESSAGE("b.htm");
  ASSERT_NE(v.lastWindow(), full);
  EXPECT_FALSE(v.lastWindow()->hasNavigation());
  EXPECT_EQ(v.lastWindow()->windowTitle(), "Testhilfe für den Betrachter") << "the file's title";

  v.SETSHTMLPATH("unter/");
  v.DISPLAYTOPIC("a.htm");
  EXPECT_EQ(full->currentTopic(), "") << "the topic folder goes in front of the topic";
}

TEST_F(Help, ContentsIndexAndContextNumbers) {
  HelpViewer v = viewer();
  v.DISPLAYTOC();
  help::HelpWindow* w = v.lastWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->tabs()->currentIndex(), 0);
  ASSERT_EQ(w->contentsTree()->topLevelItemCount(), 1);
  EXPECT_EQ(w->contentsTree()->topLevelItem(0)->child(0)->text(0), "Seite B");
  v.DISPLAYINDEX();
  EXPECT_EQ(w->tabs()->currentIndex(), 1);
  v.CONTEXTFROMINDEX("Lin");
  EXPECT_EQ(w->indexList()->currentItem()->text(), "Linie");
  v.CONTEXTFROMID(200);
  EXPECT_EQ(w->currentTopic(), "/b.htm");
  v.CONTEXTFROMIDMSG(100);
  EXPECT_FALSE(v.lastWindow()->hasNavigation());
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/a.htm");
}

TEST_F(Help, KeywordAndALinkLookUpsWithAndWithoutMessages) {
  HelpViewer v = viewer();
  ui::MessageBoxRecorder boxes;
  v.CONTEXTFROMKEYWORD("fläche");
  ASSERT_NE(v.lastWindow(), nullptr);
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/a.htm");
  v.CONTEXTFROMKEYWORD("Signatur");
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/b.htm") << "a keyword a page carries";
  v.CONTEXTFROMALINK("Linienobjekt");
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/b.htm");
  v.CONTEXTFROMALINKMSG("Flächenobjekt");
  EXPECT_FALSE(v.lastWindow()->hasNavigation());
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/a.htm");

  v.CONTEXTFROMALINK("Gibtsnicht");
  ASSERT_NE(v.lastWindow(), nullptr) << "nothing found: the index";
  EXPECT_EQ(v.lastWindow()->tabs()->currentIndex(), 1);
  EXPECT_TRUE(boxes.boxes().isEmpty());

  v.CONTEXTFROMALINKERR("Gibtsnicht");
  v.CONTEXTFROMKEYWORDERRMSG("Auchnicht");
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[0].caption, "ALink search : Not found");
  EXPECT_EQ(boxes.boxes()[0].text, "There is some mistake in this ALink name: Gibtsnicht");
  EXPECT_EQ(boxes.boxes()[1].caption, "Keyword not found");
  EXPECT_EQ(boxes.boxes()[1].text, "There is some mistake in this Keyword Auchnicht");
  EXPECT_EQ(v.lastWindow(), nullptr);
}

struct Request {
  const char* text;
  bool messages;
  const char* topic; // "" nothing shown
  bool navigation;
};

class HhRequest : public Help, public ::testing::WithParamInterface<Request> {};

TEST_P(HhRequest, DispatchesByItsPrefix) {
  const Request r = GetParam();
  HelpViewer v = viewer();
  ui::MessageBoxRecorder boxes;
  v.HHREQUEST(QString::fromUtf8(r.text), r.messages);
  if (QString::fromLatin1(r.topic).isEmpty()) {
    EXPECT_EQ(v.lastWindow(), nullptr) << r.text;
    EXPECT_TRUE(help::openWindows().isEmpty()) << r.text;
    return;
  }
  ASSERT_NE(v.lastWindow(), nullptr) << r.text;
  EXPECT_EQ(v.lastWindow()->currentTopic(), QString::fromLatin1(r.topic)) << r.text;
  EXPECT_EQ(v.lastWindow()->hasNavigation(), r.navigation) << r.text;
}

INSTANTIATE_TEST_SUITE_P(
    Prefixes, HhRequest,
    ::testing::Values(Request{"AL_Linienobjekt", false, "/b.htm", true}, Request{"al_Linienobjekt", true, "/b.htm", false},
                      Request{"KL_Linie", false, "/b.htm", true}, Request{"kl_Fläche", true, "/a.htm", false},
                      Request{"ID_200", false, "/b.htm", true}, Request{"Id_100", true, "/a.htm", false},
                      Request{"FI_b.htm", false, "/b.htm", true}, Request{"FI_a.htm", true, "/a.htm", false},
                      Request{"FI_", false, "", false}, Request{"XX_a.htm", false, "", false},
                      Request{"ab", false, "", false}));

TEST(MyHelp, AFileThatCannotBeOpenedIsErrorOne) {
  ui::MessageBoxRecorder boxes;
  MYHELP help(QStringLiteral("/gibt/es/nicht.chm"));
  EXPECT_FALSE(help.SHOW());
  EXPECT_EQ(help.HELPERROR(), 1);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Fehler");
  EXPECT_EQ(boxes.boxes()[0].text, "The help operation could not open the help database.");
}

} // namespace
