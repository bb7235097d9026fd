// The stand-in's menu "Civitect" against the real suite: korvalis with the
// demo projects (it starts the stand-in AutoCAD program), CVFSServ started
// by the menu. The window whose menu is used is this process's stand-in,
// with the demo's development plan as its active drawing.
#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

#include "platform/automation/automation.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/acaddocument.h"
#include "standins/acad/standinwindow.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

using automation::Object;

class CivitectMenuWithTheSuite : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("CIVITECT_MESSAGEBOX_LOG", m_boxLog.toUtf8());
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
  }
  void TearDown() override {
    // The servers must not outlive the test: korvalis, CVFSServ and the AutoCAD korvalis started.
    for (const char* progId : {"Korvalis2000.Application", "CVFSServ.Application", "AutoCAD.Application"}) {
      const automation::Result bound = automation::getActiveObject(QString::fromLatin1(progId));
      if (!bound.ok()) continue;
      const auto pid = QDBusConnection::sessionBus().interface()->servicePid(Object::from(bound.value).service());
      if (pid.isValid() && pid.value() > 0) ::kill(pid_t(pid.value()), SIGKILL);
    }
    qunsetenv("CIVITECT_MESSAGEBOX_LOG");
    QDir::setCurrent(m_folder);
  }

  void run(const QString& program, const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ASSERT_TRUE(testsupport::waitForEnd(p, program + QLatin1Char(' ') + args.join(QLatin1Char(' '))));
    ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
  }

  // A demo work folder with korvalis and CVFSServ, the dictionary, the master
  // table, the samples and the demo projects; the three servers registered.
  void prepareDemo() {
    const QString root = testsupport::makeTempDir(QStringLiteral("Civitect"));
    m_dbk = root + QStringLiteral("/DBK");
    for (const char* sub : {"DBK", "SYS", "GFK"}) QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    const auto copyFolder = [](const QString& from, const QString& to) {
      const QDir source(from);
      for (const QString& f : source.entryList(QDir::Files)) {
        QFile::copy(source.filePath(f), to + QLatin1Char('/') + f);
        QFile(to + QLatin1Char('/') + f).setPermissions(QFile::permissions(source.filePath(f)) | QFileDevice::WriteOwner);
      }
    };
    copyFolder(QStringLiteral(SAMPLE_WORKDIR "/DBK"), m_dbk);
    copyFolder(QStringLiteral(DICTIONARY_DIR), m_dbk);
    copyFolder(QStringLiteral(MASTER_DIR), m_dbk);
    copyFolder(QStringLiteral(DEMO_GFK_DIR), root + QStringLiteral("/GFK"));
    for (const QString& program : {QStringLiteral(KORVALIS_PROGRAM), QStringLiteral(CVFSSERV_PROGRAM)}) {
      const QString copy = m_dbk + QLatin1Char('/') + QFileInfo(program).fileName();
      ASSERT_TRUE(QFile::copy(program, copy));
      QFile::setPermissions(copy, QFile::permissions(program));
    }
    testsupport::writeFile(m_dbk + QStringLiteral("/Civitect.INI"), "[System]\r\nLogging=1\r\n[ACAD]\r\nTimeout=5\r\n");
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(DEMOPROJECTS_PROGRAM), {m_dbk}, m_dbk));
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER")}, m_dbk));
    for (const char* program : {"korvalis", "CVFSServ"})
      ASSERT_NO_FATAL_FAILURE(run(m_dbk + QLatin1Char('/') + QLatin1String(program), {QStringLiteral("/REGSERVER")}, m_dbk));
  }

  // korvalis started as the CAD side starts it, through its start-up, with
  // `name` open as the active project.
  void startKorvalis(const QString& name) {
    // The CAD side starts it in its work folder, where it keeps its log.
    QDir::setCurrent(m_dbk);
    const automation::Result started = automation::createObject(QStringLiteral("Korvalis2000.Application"));
    ASSERT_TRUE(started.ok()) << started.error->description.toStdString();
    m_korvalis = Object::from(started.value);
    ASSERT_TRUE(testsupport::waitUntil("korvalis's start-up to show its shell window", [&] {
      m_shell = Object::from(m_korvalis.get(QStringLiteral("APPLICATIONWINDOW")).value);
      return !m_shell.isNull() && m_shell.get(QStringLiteral("visible")).value.toBool();
    }));
    ASSERT_TRUE(testsupport::waitUntil("the project " + name + " to become the active one", [&] {
      m_shell.invoke(QStringLiteral("DATEIPROJEKTBEARBEITEN"), {name});
      m_project = Object::from(m_shell.get(QStringLiteral("ACTIVEDOCUMENT")).value);
      return !m_project.isNull() &&
             m_project.get(QStringLiteral("TESTSTRING")).value.toString() == QStringLiteral("Ich bin das Projekt ") + name;
    }));
  }

  void choose(const QString& text) {
    auto* menu = m_app->window()->findChild<QMenu*>(QStringLiteral("CivitectMenu"));
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions())
      if (a->text() == text) return a->trigger();
    FAIL() << "no entry " << text.toStdString();
  }

  QString korvalisLog() {
    for (const QString& f : QDir(m_dbk).entryList({QStringLiteral("*.LOG")}, QDir::Files))
      if (!f.endsWith(QStringLiteral("-DB.LOG"), Qt::CaseInsensitive))
        return QString::fromUtf8(testsupport::readFile(m_dbk + QLatin1Char('/') + f));
    return QString();
  }
  QStringList suiteBoxes() {
    QStringList out;
    for (const QByteArray& line : testsupport::readFile(m_boxLog).split('\n'))
      if (!line.trimmed().isEmpty()) out << QJsonDocument::fromJson(line).object().value("text").toString();
    return out;
  }

  QString m_folder = QDir::currentPath();
  QString m_boxLog = testsupport::homeDir() + QStringLiteral("/boxes.jsonl");
  QString m_dbk;
  Object m_korvalis, m_shell, m_project;
  std::unique_ptr<AcadApplication> m_app;
};

TEST_F(CivitectMenuWithTheSuite, EveryEntryIsAnsweredByTheSuite) {
  ASSERT_NO_FATAL_FAILURE(prepareDemo());
  ASSERT_NO_FATAL_FAILURE(startKorvalis(QStringLiteral("Bebauungsplan Altstadt Nord")));

  // The stand-in whose menu is used, on the project's development plan.
  const QString folder = testsupport::makeTempDir(QStringLiteral("acad"));
  m_app = std::make_unique<AcadApplication>(AcadRelease::make(16), folder + QStringLiteral("/acad-standin"),
                                            folder + QStringLiteral("/acad-standin.journal"));
  const QString drawings = winpath::toNative(m_project.get(QStringLiteral("Z_PFAD")).value.toString());
  QString error;
  ASSERT_TRUE(m_app->documents()->active()->load(drawings + QStringLiteral("/Entwurf.dwg"), &error)) << error.toStdString();
  ui::MessageBoxRecorder standinBoxes;

  // The balance of the drawing and its object list, from the project's balance tables.
  choose(QStringLiteral("&Bilanz der Zeichnung"));
  const Object balance = Object::from(m_project.get(QStringLiteral("BALANCEWINDOW")).value);
  ASSERT_FALSE(balance.isNull()) << "no balance window";
  EXPECT_TRUE(balance.get(QStringLiteral("visible")).value.toBool());
  EXPECT_TRUE(balance.get(QStringLiteral("DATEINAME")).value.toString().endsWith(QStringLiteral("\\FL_Entwurf.DBF"), Qt::CaseInsensitive))
      << balance.get(QStringLiteral("DATEINAME")).value.toString().toStdString();
  choose(QStringLiteral("Objekt&liste der Zeichnung"));
  const Object objects = Object::from(m_project.get(QStringLiteral("OBJECTLIST")).value);
  ASSERT_FALSE(objects.isNull()) << "no object list";
  EXPECT_TRUE(objects.get(QStringLiteral("VISIBLE")).value.toBool());
  EXPECT_EQ(objects.invoke(QStringLiteral("ITEMTEXT"), {QStringLiteral("01040000002A1")}).value.toString(),
            QStringLiteral("0104000000 Allgemeine Wohngebiete (WA) (6240.50m²)"));

  // The popup of the designation server, which the entry starts.
  choose(QStringLiteral("Civitect &Objekte"));
  const automation::Result designations = automation::getActiveObject(QStringLiteral("CVFSServ.Application"));
  ASSERT_TRUE(designations.ok()) << "CVFSServ was not started";
  EXPECT_EQ(Object::from(designations.value).get(QStringLiteral("POPUPVISIBLE")).value.toString(), QStringLiteral("1"));

  // The object management on the picked area of the general residential zone.
  testsupport::ModalAnswerer answerer([&](QWidget* w) {
    auto* list = w->findChild<QListWidget*>();
    if (!list || w->windowTitle() != QStringLiteral("Objekt wählen")) return false;
    const auto found = list->findItems(QStringLiteral("Schlüsselnummer 0104000000"), Qt::MatchEndsWith);
    if (!found.isEmpty()) list->setCurrentItem(found.first());
    qobject_cast<QDialog*>(w)->accept();
    return true;
  });
  choose(QStringLiteral("Objekt&verwaltung..."));
  EXPECT_EQ(answerer.answered().size(), 1);
  EXPECT_TRUE(testsupport::waitUntil("korvalis to log the opened object management", [&] {
    return korvalisLog().contains(QStringLiteral("Objektverwaltung öffnen (Objektverwaltung ["));
  })) << korvalisLog().right(800).toStdString();

  // The Topobase export reaches the active project, which has no exchange
  // library in this work folder and says so.
  choose(QStringLiteral("&Topobase-Export..."));
  EXPECT_EQ(suiteBoxes().filter(QStringLiteral("libCV_TB26.so ist nicht vorhanden!")).size(), 1)
      << suiteBoxes().join(" | ").toStdString();

  EXPECT_TRUE(standinBoxes.boxes().isEmpty()) << standinBoxes.texts().join(" | ").toStdString();
  for (const char* line : {"ActiveX-Anfrage: ShowFlBil Entwurf", "ActiveX-Anfrage: ShowObjList Entwurf"})
    EXPECT_TRUE(korvalisLog().contains(QString::fromUtf8(line))) << line;
}

} // namespace
