// The CAD side's requests to the active project from a Python client, against
// the real korvalis with the demo projects and the stand-in AutoCAD.
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>
#include <signal.h>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/automation/classregistry.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

const QString kClsid = QStringLiteral("{6FDF7710-2A20-11D3-944A-0000C01B80C4}");

// Tests run prepareDemo() first and then a Python client through run(). The server is a separate
// process, so what it did is read afterwards from the files it leaves behind.
class CadSide : public ::testing::Test {
protected:
  void SetUp() override { qputenv("CIVITECT_MESSAGEBOX_LOG", m_boxLog.toUtf8()); }
  void TearDown() override {
    qunsetenv("CIVITECT_MESSAGEBOX_LOG");
    // The client starts the server, so there is no QProcess here to stop it with. The session bus
    // gives the pid of whoever owns the name; with no owner the reply is invalid and nothing is
    // killed. A server left running could answer the next test from the old work folder.
    const auto pid = QDBusConnection::sessionBus().interface()->servicePid(automation::busNameForClassId(kClsid));
    if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
  }

  QProcessEnvironment environment() const {
    // systemEnvironment() reads the environment anew at each call, so ACAD_STANDIN_JOURNAL, which
    // prepareDemo() sets with qputenv(), reaches the programs run after it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CIVITECT_HOME"), testsupport::homeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CIVITECT_MESSAGEBOX_LOG"), m_boxLog);
    return env;
  }
  // Runs a program in `folder` (a server the program starts inherits it).
  void run(const QString& program, const QStringList& args, const QString& folder, int ms = testsupport::kWaitMs) const {
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const auto ended = testsupport::waitForEnd(p, program + QLatin1Char(' ') + args.join(QLatin1Char(' ')), ms);
    const QString output = QString::fromUtf8(p.readAll());
    // A fatal failure here leaves run() only. prepareDemo() would go on to its next step; the test
    // stops because it wraps prepareDemo() in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(ended) << output.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << output.toStdString();
    // A client script has to print "ok" as well as exit with 0; the other programs are judged by
    // their exit code alone.
    if (args.value(0).endsWith(QLatin1String(".py")))
      EXPECT_TRUE(output.contains(QStringLiteral("ok"))) << output.toStdString();
  }
  // The boxes korvalis showed, as "caption: text".
  QStringList boxes() const {
    QStringList out;
    // The log holds one JSON object per line. Line breaks inside a text are escaped there, so
    // splitting at '\n' keeps a box whole; the empty piece after the last line end is skipped.
    for (const QByteArray& line : testsupport::readFile(m_boxLog).split('\n'))
      if (!line.trimmed().isEmpty()) {
        const QJsonObject box = QJsonDocument::fromJson(line).object();
        out << box.value("caption").toString() + QStringLiteral(": ") + box.value("text").toString();
      }
    return out;
  }

  // A work folder with the program, the dictionary, the samples, the demo
  // projects and the prototype drawings; the stand-in and korvalis registered.
  void prepareDemo(QString& dbk, QString& program) const {
    // The results go back through the reference parameters because ASSERT_* needs a function that
    // returns void.
    const QString root = testsupport::makeTempDir(QStringLiteral("Civitect"));
    dbk = root + QStringLiteral("/DBK");
    for (const char* sub : {"DBK", "SYS", "GFK"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    program = dbk + QStringLiteral("/korvalis");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVALIS_PROGRAM), program));
    QFile::setPermissions(program, QFile::permissions(QStringLiteral(KORVALIS_PROGRAM)));
    // QFile::copy() does not overwrite. A file name found in both the sample folder and the
    // dictionary keeps the sample's content, so the order of the first two pairs matters.
    for (const auto& [from, to] : {std::pair{QStringLiteral(SAMPLE_WORKDIR "/DBK"), dbk},
                                   std::pair{QStringLiteral(DICTIONARY_DIR), dbk},
                                   std::pair{QStringLiteral(CIVITECT_DEMO_GFK_DIR), root + QStringLiteral("/GFK")}}) {
      const QDir source(from);
      for (const QString& f : source.entryList(QDir::Files)) QFile::copy(source.filePath(f), to + QLatin1Char('/') + f);
    }
    testsupport::writeFile(dbk + QStringLiteral("/Civitect.INI"), "[System]\r\nLogging=1\r\n[ACAD]\r\nTimeout=5\r\n");
    run(QStringLiteral(DEMOPROJECTS_PROGRAM), {dbk}, dbk);
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
    run(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER")}, dbk);
    run(program, {QStringLiteral("/REGSERVER")}, dbk);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("ACAD-Plotstiltabelle"), QStringLiteral("1"));
  }

  QString m_boxLog = testsupport::homeDir() + QStringLiteral("/boxes.jsonl");
};

} // namespace

TEST_F(CadSide, PythonClientFillsABalanceOfTheActiveProject) {
  QString dbk, program;
  ASSERT_NO_FATAL_FAILURE(prepareDemo(dbk, program));

  // the CAD side starts korvalis in its work folder, which keeps its log there
  QFile::remove(dbk + QLatin1Char('/') + QDir(dbk).entryList({QStringLiteral("*.LOG")}).value(0));
  // A log left by the registration run was removed just before, so the entries checked below come
  // from the server this client uses. The client gets a longer time limit than run() has by
  // default.
  run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(BALANCE_CLIENT), program, QStringLiteral(APPLICATION_TESTS)},
      dbk, 100000);

  const QStringList shown = boxes();
  EXPECT_TRUE(shown.contains(QStringLiteral("Bilanz: Kein Dateiname für Bilanz angegeben!"))) << shown.join(" | ").toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Write: Datenbank nicht geöffnet!"))) << shown.join(" | ").toStdString();
  // filter() matches substrings, so the caption with its colon counts these boxes whatever their
  // text says.
  EXPECT_EQ(shown.filter(QStringLiteral("Fehler beim Erzeugen der Sachdatenbank!: ")).size(), 2)
      << shown.join(" | ").toStdString();
  EXPECT_EQ(shown.filter(QStringLiteral("TB-Civitect Prototyp-Zeichnung erstellen: ")).size(), 1);
  const QString log = QString::fromUtf8(testsupport::readFile(dbk + QLatin1Char('/') +
                                                              QDir(dbk).entryList({QStringLiteral("*.LOG")}).value(0)));
  // The beginning of an entry is enough: "ShowFlBil " ends in a blank and leaves open what
  // follows.
  for (const char* line : {"ActiveX-Anfrage: CreateDB PLAN1 FL", "ActiveX-Anfrage: WriteDB 0110000000 wieder 2a",
                           "ActiveX-Anfrage: NumDB()", "ActiveX-Anfrage: ShowFlBil "})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << " in " << log.right(600).toStdString();
}

TEST_F(CadSide, PythonClientShowsTheBalanceWindowAndTheObjectList) {
  QString dbk, program;
  ASSERT_NO_FATAL_FAILURE(prepareDemo(dbk, program));
  run(QStringLiteral("/usr/bin/python3"),
      {QStringLiteral(BALANCEWINDOW_CLIENT), program, QStringLiteral(APPLICATION_TESTS)}, dbk, 100000);
  const QStringList shown = boxes();
  // Comparing the whole list makes an additional box of any kind fail the test too.
  EXPECT_EQ(shown, QStringList{"Civitect - Bilanzierung: Keine Bilanzdaten vorhanden!\r\nIch kann keine Bilanz anzeigen."})
      << shown.join(" | ").toStdString();
}
