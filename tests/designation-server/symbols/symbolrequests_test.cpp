// NEWCODE and CV_USERLIB over automation: a Python client (python3-dbus)
// calls the designation server in a work folder of its own on the demo
// profile, the stand-in AutoCAD records the command lines, and the server's
// dialogs are answered by a scripted planner (cvfsserv-scripted: CVFSServ's
// program with the planner's clicks, scriptedserver.cpp).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "tests/designation-server/serverfixture.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace cvfstest;

namespace {

class SymbolRequests : public ServerTest {
protected:
  void TearDown() override {
    // The object is null if the test failed before startAcad had created it; then there is nothing
    // to quit.
    if (!m_acad.isNull()) {
      m_acad.invoke(QStringLiteral("QUIT"));
      // QUIT may return before the program is gone, and a test that follows could otherwise find
      // the ending instance still registered.
      EXPECT_TRUE(testsupport::waitUntil("the stand-in AutoCAD to end", [] {
        return !automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok();
      }));
    }
    // The variables belong to the whole test process, and servers started by later tests would
    // inherit them.
    qunsetenv("SYMBOL_DIALOG_SCRIPT");
    qunsetenv("SYMBOL_DIALOG_LOG");
    ServerTest::TearDown();
  }
  // The stand-in AutoCAD with a drawing open and `support` as its support path.
  void startAcad(const QString& support) {
    // Set before any program is started here, as a child process gets its environment at its
    // start.
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
    QProcess registration;
    registration.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
    // The registration has to be finished before createObject looks the class up by its name.
    ASSERT_TRUE(testsupport::waitForEnd(registration, QStringLiteral("the stand-in's registration")));
    const automation::Result created = automation::createObject(QStringLiteral("AutoCAD.Application"), 20000);
    ASSERT_TRUE(created.ok());
    m_acad = automation::Object::from(created.value);
    const automation::Object documents = automation::Object::from(m_acad.get(QStringLiteral("DOCUMENTS")).value);
    ASSERT_TRUE(documents.invoke(QStringLiteral("ADD")).ok());
    const automation::Object files = automation::Object::from(m_acad.getPath({QStringLiteral("PREFERENCES"), QStringLiteral("FILES")}).value);
    ASSERT_TRUE(files.put(QStringLiteral("SUPPORTPATH"), support).ok());
  }
  QStringList journal() const {
    QStringList lines;
    for (const QVariant& line : m_acad.invoke(QStringLiteral("STANDINJOURNAL")).value.toList()) lines << line.toString();
    return lines;
  }
  automation::Object m_acad;
};

} // namespace

TEST_F(SymbolRequests, NewCodeAndTheLibraryAnswerWhenTheirDialogCloses) {
  // The designation server of the work folder is the scripted one.
  const QString program = preparedWorkFolder();
  // QFile::copy does not overwrite an existing file, so the ordinary server has to go first.
  ASSERT_TRUE(QFile::remove(program));
  ASSERT_TRUE(QFile::copy(QStringLiteral(SCRIPTED_SERVER), program));
  QFile::setPermissions(program, QFile::permissions(QStringLiteral(SCRIPTED_SERVER)));
  const QString dbk = QFileInfo(program).absolutePath();
  const QString support = QDir(dbk + QStringLiteral("/../SYS/SUPPORT")).absolutePath();
  ASSERT_TRUE(QDir().mkpath(support));
  ASSERT_TRUE(QDir().mkpath(dbk + QStringLiteral("/../USR")));
  for (const QString& f : QDir(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR)).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR "/") + f, support + QLatin1Char('/') + f));
  // The support path is handed over in Windows form, for example /home/x as C:\home\x. A fatal
  // failure inside startAcad leaves only that function, so the wrapper is needed to stop the test
  // as well.
  ASSERT_NO_FATAL_FAILURE(startAcad(QStringLiteral("C:") + QString(support).replace('/', '\\')));

  const QString dialogLog = testsupport::homeDir() + QStringLiteral("/dialogs.log");
  // Six words answer six dialogs but give seven log lines. The first three go to new-symbol
  // dialogs, "new" to the library, and the second "close" to the new-symbol dialog which that
  // library opens. The library then logs "back" without using up a word, and "insert" answers a
  // second library.
  qputenv("SYMBOL_DIALOG_SCRIPT", "ok,cancel,close,new,close,insert");
  qputenv("SYMBOL_DIALOG_LOG", dialogLog.toUtf8());
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  runPythonClient(QStringLiteral(SYMBOL_CLIENT), program, 90000);

  EXPECT_EQ(QString::fromUtf8(testsupport::readFile(dialogLog)).split('\n', Qt::SkipEmptyParts),
            QStringList({"WDLGNEWSYMBOL ok", "WDLGNEWSYMBOL cancel", "WDLGNEWSYMBOL close", "WDLGDWGCHOICE new",
                         "WDLGNEWSYMBOL close", "WDLGDWGCHOICE back", "WDLGDWGCHOICE insert"}));
  // Only "ok" and "insert" reach AutoCAD; the cancelled and closed dialogs leave no line. The
  // final 1 comes from the "mehrfach" box the planner ticks.
  EXPECT_EQ(journal(), QStringList({"(F:CV_UserSymbol \"16990\" \"sy-eiche\") ",
                                    "(c:6_cv-punkt2 \"1606000000\" 2.50 1) "}));
  EXPECT_TRUE(boxes().isEmpty());

  // The new object, as another program reads the profile table.
  QProcess python;
  // Reading the file in another process shows that the record was really written and is not just
  // held by the server. The script prints one line for each record with the key, so a missing
  // record gives empty output and a duplicate gives two lines; both fail the comparison below.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys\nfrom dbfread import DBF\n"
                               "for r in DBF(sys.argv[1], encoding='cp1252'):\n"
                               "    if r['CODE_NR'].strip() == '16990':\n"
                               "        print(r['TYPUS'], r['FLAECHE'], r['SYMB'], r['PARENT_ID'], r['L_N_NAM'], r['L_N_LSTARK'])\n"),
                dbk + QStringLiteral("/CVNT0001.DBF")});
  ASSERT_TRUE(testsupport::waitForEnd(python, QStringLiteral("python3-dbfread")));
  // "Eiche" and "sy-eiche" are what the planner typed; the other four values are filled in by the
  // server's side.
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "Eiche 3 sy-eiche CVNTROOT bn-symbol 25")
      << python.readAllStandardError().toStdString();
}
