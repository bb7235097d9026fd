// The help viewer on a help file of our own (fixture/, compiled with chmcmd):
// every HelpViewer method and HHREQUEST prefix, the window types, sitemaps,
// context numbers, keyword and ALink look-ups; and the same file damaged
// where chmlib divides, allocates or walks, which is refused with the
// viewer's message.
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include "frame/help/helpdisplay.h"
#include "frame/help/helpviewer.h"
#include "platform/help/chmfile.h"
#include "platform/ui/messagebox.h"
#include "tests/support/forked.h"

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

// The bytes of a compiled help file and where its parts lie, found as the
// public description of the format lays them out: the ITSF header (the
// directory at 0x48, the content at 0x58), the ITSP directory header (the
// chunk length at 0x10, the chunks behind its 0x54 bytes), listing chunks
// (PMGL) of entries whose name length, section, start and length are
// encoded integers (7 bits a byte, the high bit set on all but the last).
class ChmBytes {
public:
  struct Unit {
    QByteArray name;
    quint64 space = 0, start = 0, length = 0;
  };

  explicit ChmBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    bytes = file.readAll();
    data = get64(0x58);
    chunks = get64(0x48) + 0x54;
    chunkLength = quint32(get64(get64(0x48) + 0x10) & 0xffffffffu);
  }

  quint64 get64(quint64 at) const {
    quint64 v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | quint8(bytes[qsizetype(at) + i]);
    return v;
  }
  void put(quint64 at, quint64 value, int width) {
    for (int i = 0; i < width; ++i) bytes[qsizetype(at) + i] = char(value >> (8 * i));
  }

  // The entries of the first listing chunk.
  QList<Unit> units() const {
    QList<Unit> out;
    const qsizetype chunk = qsizetype(chunks);
    qsizetype at = chunk + 0x14;
    const qsizetype end = chunk + chunkLength - qsizetype(get64(chunks + 4) & 0xffffffffu);
    while (at < end) {
      Unit u;
      const quint64 nameLength = encint(at);
      u.name = bytes.mid(at, qsizetype(nameLength));
      at += qsizetype(nameLength);
      u.space = encint(at);
      u.start = encint(at);
      u.length = encint(at);
      out.append(u);
    }
    return out;
  }
  Unit unit(const QByteArray& name) const {
    for (const Unit& u : units())
      if (u.name == name) return u;
    ADD_FAILURE() << "the fixture has no " << name.toStdString();
    return {};
  }
  // The first listing chunk written anew with `name` stating `length`.
  void setLength(const QByteArray& name, quint64 length) {
    QByteArray entries;
    for (Unit u : units()) {
      if (u.name == name) u.length = length;
      entries += encode(quint64(u.name.size())) + u.name + encode(u.space) + encode(u.start) + encode(u.length);
    }
    const qsizetype chunk = qsizetype(chunks);
    bytes.replace(chunk + 0x14, entries.size(), entries);
    const qsizetype freeSpace = chunkLength - 0x14 - entries.size();
    bytes.replace(chunk + 0x14 + entries.size(), freeSpace, QByteArray(freeSpace, '\0'));
    put(chunks + 4, quint64(freeSpace), 4);
  }
  void save(const QString& path) const {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }

  QByteArray bytes;
  quint64 data = 0, chunks = 0;
  quint32 chunkLength = 0;

private:
  quint64 encint(qsizetype& at) const {
    quint64 v = 0;
    for (;;) {
      const quint8 b = quint8(bytes[at++]);
      v = v << 7 | (b & 0x7f);
      if (b < 0x80) return v;
    }
  }
  static QByteArray encode(quint64 v) {
    QByteArray out(1, char(v & 0x7f));
    while (v >>= 7) out.prepend(char(0x80 | (v & 0x7f)));
    return out;
  }
};

const QByteArray kControlData = "::DataSpace/Storage/MSCompressed/ControlData";
const QByteArray kResetTable =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/ResetTable";

struct Damage {
  const char* name; // of the test
  const char* what;
  std::function<void(ChmBytes&)> apply;
  const char* reason; // ChmFile::errorString()
};

class DamagedHelp : public Help, public ::testing::WithParamInterface<Damage> {};

// chmlib would divide by zero, allocate what the file states, or walk the
// directory for ever: the file is refused before chmlib sees it, with the
// viewer's message, and the program goes on. Everything that reads the file
// runs first in a child process, bounded, so that a crash or a hang fails
// this test alone.
TEST_P(DamagedHelp, IsRefusedWithTheViewersMessageAndTheProgramGoesOn) {
  const Damage& d = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("korva5.chm"));
  ChmBytes file(kFixture);
  d.apply(file);
  file.save(path);

  const QString answer = dir.filePath(QStringLiteral("answer.txt"));
  const pid_t child = fork();
  if (child == 0) {
    try { // nothing may leave the child: it would run on into the next test
      help::ChmFile chm(path);
      // what the viewer does with an open file: every page, keywords, ALinks
      for (const QString& page : chm.pages()) chm.data(page);
      chm.keywordTopics(QStringLiteral("Fläche"));
      chm.alinkTopics(QStringLiteral("Linienobjekt"));
      QFile out(answer);
      if (!out.open(QIODevice::WriteOnly)) _exit(2);
      out.write((chm.isOpen() ? QStringLiteral("offen") : chm.errorString()).toUtf8());
      out.close();
    } catch (...) {
      _exit(3);
    }
    _exit(0);
  }
  ASSERT_TRUE(testsupport::childSucceeds(child, std::string("reading the help file with ") + d.what, 20000));
  QFile read(answer);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(read.readAll()), QString::fromUtf8(d.reason)) << d.what;

  // the viewer says so, naming the file, and opens no window
  QWidget owner;
  HelpDisplay display(&owner, path);
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(display.show(QString()), nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1) << d.what;
  EXPECT_EQ(boxes.boxes()[0].caption, "Hilfe");
  EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Die Hilfedatei %1 kann nicht geöffnet werden.\r\n%2")
                                       .arg(path, QString::fromUtf8(d.reason)));
  EXPECT_TRUE(help::openWindows().isEmpty());
  // a law text opened as the desktop opens one says the same
  EXPECT_FALSE(help::openFile(path, nullptr));
  ASSERT_EQ(boxes.boxes().size(), 2) << d.what;
  EXPECT_EQ(boxes.boxes()[1].text, boxes.boxes()[0].text);
  // and the intact file still opens
  HelpViewer v = viewer();
  v.DISPLAYTOPIC();
  ASSERT_NE(v.lastWindow(), nullptr);
  EXPECT_EQ(v.lastWindow()->currentTopic(), "/a.htm");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedHelp,
    ::testing::Values(
        Damage{"StoredEntryOf1TiB", "a stored entry of 1 TiB", [](ChmBytes& f) { f.setLength("/#SYSTEM", quint64(1) << 40); },
               "Die Datei ist beschädigt: der Eintrag /#SYSTEM reicht über das Dateiende hinaus."},
        Damage{"CompressedEntryOf1TiB", "a compressed entry of 1 TiB", [](ChmBytes& f) { f.setLength("/#STRINGS", quint64(1) << 40); },
               "Die Datei ist beschädigt: der Eintrag /#STRINGS reicht über die komprimierten Daten hinaus."},
        Damage{"WindowSize0", "a window size 0", [](ChmBytes& f) { f.put(f.data + f.unit(kControlData).start + 0x10, 0, 4); },
               "Die Datei ist beschädigt: die Fenstergröße der Kompression ist ungültig (0)."},
        Damage{"CompressionVersion0", "a compression version 0", [](ChmBytes& f) { f.put(f.data + f.unit(kControlData).start + 0x08, 0, 4); },
               "Die Datei ist beschädigt: die Kompression hat die unbekannte Version 0."},
        Damage{"ResetTableBlockLength0", "a reset-table block length 0", [](ChmBytes& f) { f.put(f.data + f.unit(kResetTable).start + 0x20, 0, 8); },
               "Die Datei ist beschädigt: die Blocklänge der Kompression ist ungültig (0)."},
        Damage{"ChunkNamingItselfNext", "a directory chunk that names itself as the next", [](ChmBytes& f) { f.put(f.chunks + 0x10, 0, 4); },
               "Die Datei ist beschädigt: die Verzeichnisblöcke verweisen im Kreis."}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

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
