// What a client names over the bus: a text longer than a path can be, which
// every member that takes a file or table name refuses at once while the
// server keeps serving the other clients; files that are no regular file or
// too large to be read; targets of a copy that name no file.
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <sys/stat.h>

#include "tests/designation-server/serverfixture.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "tests/support/watchedcall.h"

using namespace cvfstest;
using automation::Object;

namespace {

// The bound within which a refused name is answered and the other client is
// served: generous for a busy machine, far below the tens of seconds these
// calls held every client before.
constexpr int kPromptMs = 10000;

// A name of 16 MB, as a client may send one.
const QString& hugeName() {
  static const QString name(16 << 20, QLatin1Char('A'));
  return name;
}

const QString kTooLong = QStringLiteral("länger, als ein Pfad sein kann");
// The code of an error object that brings none of its own.
constexpr qint64 kDispException = -2147352567;

// Every file below `folder` with its size and time: what a call wrote.
QStringList filesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    files << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
  }
  files.sort();
  return files;
}

QString windowsPath(const QString& native) { return QStringLiteral("C:") + QString(native).replace('/', '\\'); }

qint64 serverPid() {
  return QDBusConnection::sessionBus().interface()->servicePid(busName()).value();
}

// A server in a prepared work folder and, opened read-only by OPENDB, its
// master table CIVITECT.DBF.
class Names : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    m_program = preparedWorkFolder();
    m_dbk = QFileInfo(m_program).absolutePath();
    m_server = startThroughRegistration(m_program);
    ASSERT_FALSE(m_server.isNull());
    ASSERT_TRUE(boxes().isEmpty());
    const automation::Result table =
        m_server.invoke(QStringLiteral("OPENDB"), {windowsPath(m_dbk) + QStringLiteral("\\CIVITECT"), true, true});
    ASSERT_TRUE(table.ok()) << table.error->description.toStdString();
    m_table = Object::from(table.value);
  }

  // The server still serves: its NAME and a look at the table.
  void expectServing() {
    EXPECT_EQ(m_server.get(QStringLiteral("NAME")).value.toString(), QStringLiteral("Civitect_ActiveXServer"));
    EXPECT_GT(m_table.invoke(QStringLiteral("LASTREC")).value.toInt(), 0);
  }

  static testsupport::WatchedCall watched(const Object& target, const QString& method, const QString& member,
                                          const QVariantList& args) {
    return testsupport::callWhileAnotherAsks(busName(), target.path(), method, member, args, kPromptMs);
  }

  QString m_program, m_dbk;
  Object m_server, m_table;
};

// ---------------------------------------------------------------- names longer than a path

enum class On { Root, Table };
// What the member answers a name it refuses: its error object for a bad
// name (with its code), the empty text with the reason in ERRORMESSAGE, or
// (a property) the value it had.
enum class Answer { Error, EmptyText, FormerValue };

struct NameCase {
  const char* member;
  On on;
  const char* method;
  QVariantList (*args)(const QString& name);
  Answer answer;
  qint64 code = 0;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.member; }

class HugeName : public Names, public ::testing::WithParamInterface<NameCase> {};

TEST_P(HugeName, IsRefusedAtOnceWhileAnotherClientIsServed) {
  const NameCase& c = GetParam();
  const Object target = c.on == On::Root ? m_server : m_table;
  const QString member = QString::fromLatin1(c.member);
  const QVariant former = c.answer == Answer::FormerValue ? target.get(member).value : QVariant();
  const QStringList before = filesBelow(m_dbk);

  const testsupport::WatchedCall w = watched(target, QString::fromLatin1(c.method), member, c.args(hugeName()));
  ASSERT_TRUE(w.answered) << c.member << " gave no answer within " << kPromptMs << " ms";
  RecordProperty("tookMs", int(w.tookMs));
  RecordProperty("anotherClientWaitedMs", int(w.longestWaitMs));
  EXPECT_LT(w.longestWaitMs, kPromptMs) << "another client waited behind " << c.member;
  EXPECT_TRUE(w.othersAnswered);
  switch (c.answer) {
  case Answer::Error:
    ASSERT_FALSE(w.result.ok()) << c.member << " answered " << w.result.value.toString().left(80).toStdString();
    EXPECT_EQ(w.result.error->subSystem, QStringLiteral("DBFCDX"));
    EXPECT_EQ(w.result.error->code, c.code);
    EXPECT_TRUE(w.result.error->description.contains(kTooLong)) << w.result.error->description.left(200).toStdString();
    EXPECT_LT(w.result.error->description.size(), 1000) << "the error repeats the name";
    break;
  case Answer::EmptyText:
    ASSERT_TRUE(w.result.ok()) << w.result.error->description.left(200).toStdString();
    EXPECT_EQ(w.result.value, QVariant(QString()));
    EXPECT_TRUE(m_server.get(QStringLiteral("ERRORMESSAGE")).value.toString().contains(kTooLong));
    break;
  case Answer::FormerValue:
    ASSERT_TRUE(w.result.ok()) << w.result.error->description.left(200).toStdString();
    EXPECT_EQ(w.result.value, former);
    break;
  }
  EXPECT_EQ(filesBelow(m_dbk), before);
  expectServing();
}

QVariantList alone(const QString& name) { return {name}; }

INSTANTIATE_TEST_SUITE_P(
    Members, HugeName,
    ::testing::Values(NameCase{"OPENDB", On::Root, "Invoke", alone, Answer::Error, 21},
                      NameCase{"CV_FILEREAD", On::Root, "Invoke", alone, Answer::EmptyText},
                      NameCase{"DEFAULTFILEPATH", On::Root, "Put", alone, Answer::FormerValue},
                      NameCase{"COPYDB", On::Table, "Invoke", alone, Answer::Error, 1},
                      NameCase{"APPENDDB", On::Table, "Invoke", alone, Answer::Error, 1},
                      NameCase{"SETINDEX", On::Table, "Invoke", alone, Answer::Error, 1},
                      NameCase{"CREATEORDER", On::Table, "Invoke",
                               [](const QString& name) { return QVariantList{QStringLiteral("NEU"), name, QStringLiteral("CODE_NR")}; },
                               Answer::Error, 1},
                      NameCase{"CHKSTRUCFROMDIC", On::Table, "Invoke", alone, Answer::Error, kDispException},
                      NameCase{"CREATEFROMDIC", On::Table, "Invoke", alone, Answer::Error, 1},
                      NameCase{"CHKINDEXFROMDIC", On::Table, "Invoke", alone, Answer::Error, 1}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.member); });

// ---------------------------------------------------------------- what is no file

struct FifoCase {
  const char* member;
  On on;
  const char* name; // of the FIFO in the work folder
  bool errorObject; // the refusal is the call's error, else ERRORMESSAGE with the empty text
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.member; }

class Fifo : public Names, public ::testing::WithParamInterface<FifoCase> {};

// Reading a FIFO waits until something writes into it, and the server serves
// nobody meanwhile: a FIFO is refused, naming it, and nothing ever writes
// into it here.
TEST_P(Fifo, IsRefusedNamingItWithoutWaitingForIt) {
  const FifoCase& c = GetParam();
  const QString fifo = m_dbk + QLatin1Char('/') + QString::fromLatin1(c.name);
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
  const Object target = c.on == On::Root ? m_server : m_table;

  const testsupport::WatchedCall w = watched(target, QStringLiteral("Invoke"), QString::fromLatin1(c.member), {windowsPath(fifo)});
  ASSERT_TRUE(w.answered) << c.member << " waits for the FIFO";
  EXPECT_TRUE(w.othersAnswered);
  ASSERT_EQ(w.result.ok(), !c.errorObject) << (w.result.ok() ? w.result.value.toString() : w.result.error->description).toStdString();
  const QString why = c.errorObject ? w.result.error->description
                                    : m_server.get(QStringLiteral("ERRORMESSAGE")).value.toString();
  if (!c.errorObject) {
    EXPECT_EQ(w.result.value, QVariant(QString()));
  }
  EXPECT_TRUE(why.contains(QStringLiteral("Named Pipe (FIFO)")) && why.contains(QString::fromLatin1(c.name)))
      << why.toStdString();
  expectServing();
}

INSTANTIATE_TEST_SUITE_P(Members, Fifo,
                         ::testing::Values(FifoCase{"CV_FILEREAD", On::Root, "fifo.txt", false},
                                           FifoCase{"OPENDB", On::Root, "FIFO.DBF", true},
                                           FifoCase{"APPENDDB", On::Table, "FIFO.DBF", true}),
                         [](const ::testing::TestParamInfo<FifoCase>& info) { return std::string(info.param.member); });

// A file larger than a reply can carry is refused before anything is read:
// the server neither takes the file into memory nor keeps the others
// waiting while it reads.
TEST_F(Names, AFileLargerThanAReplyIsNotRead) {
  const QString large = m_dbk + QStringLiteral("/gross.txt");
  {
    QFile file(large);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(qint64(300) << 20)); // sparse: takes no room on the disk
  }
  const qint64 peakBefore = testsupport::peakMemoryKib(serverPid());
  ASSERT_GT(peakBefore, 0);

  const testsupport::WatchedCall w = watched(m_server, QStringLiteral("Invoke"), QStringLiteral("CV_FILEREAD"), {windowsPath(large)});
  ASSERT_TRUE(w.answered);
  EXPECT_LT(w.longestWaitMs, kPromptMs);
  ASSERT_TRUE(w.result.ok()) << w.result.error->description.toStdString();
  EXPECT_EQ(w.result.value, QVariant(QString()));
  const QString why = m_server.get(QStringLiteral("ERRORMESSAGE")).value.toString();
  EXPECT_TRUE(why.contains(QStringLiteral("gross.txt")) && why.contains(QString::number(qint64(300) << 20)))
      << why.toStdString();
  EXPECT_LT(testsupport::peakMemoryKib(serverPid()) - peakBefore, 100 * 1024) << "the server read the file";
  expectServing();
}

// ---------------------------------------------------------------- targets of a copy

class CopyTarget : public Names, public ::testing::WithParamInterface<const char*> {};

// A target without a file name, or one naming a folder, is refused; nothing
// is written there or anywhere in the work folder.
TEST_P(CopyTarget, ThatNamesNoFileIsRefusedAndNothingIsWritten) {
  ASSERT_TRUE(QDir(m_dbk).mkdir(QStringLiteral("Ordner")));
  const QString target = QString::fromUtf8(GetParam()).replace(QStringLiteral("<dbk>"), windowsPath(m_dbk));
  const QStringList before = filesBelow(m_dbk);
  const bool rootHadDbf = QFile::exists(QStringLiteral("/.DBF")), rootHadFpt = QFile::exists(QStringLiteral("/.FPT"));
  // a copy made before the mend is taken away again
  const auto cleanUp = qScopeGuard([&] {
    if (!rootHadDbf) QFile::remove(QStringLiteral("/.DBF"));
    if (!rootHadFpt) QFile::remove(QStringLiteral("/.FPT"));
  });

  const automation::Result r = m_table.invoke(QStringLiteral("COPYDB"), {target});
  ASSERT_FALSE(r.ok()) << "COPYDB(" << target.toStdString() << ") copied";
  EXPECT_EQ(r.error->code, 1) << r.error->description.toStdString();
  EXPECT_TRUE(r.error->description.startsWith(QStringLiteral("Ich kopiere die Tabelle nicht: ")))
      << r.error->description.toStdString();
  EXPECT_EQ(filesBelow(m_dbk), before);
  EXPECT_EQ(QFile::exists(QStringLiteral("/.DBF")), rootHadDbf);
  EXPECT_EQ(QFile::exists(QStringLiteral("/.FPT")), rootHadFpt);
  expectServing();
}

// What COPYDB does with a target that names a file stays: a name in a folder
// gets the table's extension there.
TEST_F(Names, ATargetInAFolderIsCopiedTo) {
  ASSERT_TRUE(QDir(m_dbk).mkdir(QStringLiteral("Ordner")));
  const automation::Result r = m_table.invoke(QStringLiteral("COPYDB"), {windowsPath(m_dbk) + QStringLiteral("\\Ordner\\KOPIE")});
  ASSERT_TRUE(r.ok()) << r.error->description.toStdString();
  EXPECT_TRUE(QFile::exists(m_dbk + QStringLiteral("/Ordner/KOPIE.DBF")));
}

INSTANTIATE_TEST_SUITE_P(Targets, CopyTarget,
                         ::testing::Values("/", "\\", "<dbk>\\Ordner", "<dbk>\\Ordner\\", "<dbk>/Ordner/", "   "));

} // namespace
