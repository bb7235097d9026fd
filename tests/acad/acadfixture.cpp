#include "tests/acad/acadfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>

#include "acad/acadglobals.h"
#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using automation::Object;

void AcadFixture::makeWorkFolder(const QByteArray& ini) {
  root = testsupport::makeTempDir(QStringLiteral("acad")) + QStringLiteral("/Civitect");
  for (const char* sub : {"DBK", "SYS", "USR", "PRG", "GFK", "MNU", "DGM"})
    ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub)));
  iniPath = root + QStringLiteral("/DBK/Civitect.INI");
  testsupport::writeFile(iniPath, ini);
  dbk = winpath::toWindows(root + QStringLiteral("/DBK")) + QLatin1Char('\\');
  // The folder change needs the native path, while INITGLOBALS gets the Windows form. A failed
  // ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_TRUE(QDir::setCurrent(root + QStringLiteral("/DBK")));
  INITGLOBALS(dbk);
}

void AcadFixture::writeIni(const QByteArray& ini) {
  testsupport::writeFile(iniPath, ini);
  // The INI object notices a change by size and time stamp; file times are
  // coarse, so a rewrite of the same size within a few milliseconds needs a
  // time stamp of its own.
  static int generation = 0;
  QFile file(iniPath);
  // setFileTime needs an open file; nothing is written through this handle, so the content stays
  // as it is.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // The counter lasts for the whole process: the third call sets a stamp three seconds ahead of
  // the clock, so two writes in the same moment still differ.
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(++generation), QFileDevice::FileModificationTime));
}

void AcadFixture::TearDown() {
  // These are shared by the whole process; the next test must not start with a bound AutoCAD.
  goAcad = Object();
  gcAcadVersion.clear();
  gcAcadCaption.reset();
  DESTROYGLOBALS();
}

// Lines in `more` that come before a section header of their own still belong to [ACAD].
QByteArray iniWithTimeout(int seconds, const QByteArray& more) {
  return "[ACAD]\r\nTimeout=" + QByteArray::number(seconds) + "\r\n" + more;
}

namespace standintest {

void registerStandin(int release, const QStringList& extra) {
  // Tests run side by side from one build folder: each keeps its own journal file.
  qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
  QStringList args{QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:%1").arg(release)};
  args << extra;
  QProcess p;
  // The child inherits the environment, so the journal variable has to be set before this.
  p.start(QStringLiteral(ACAD_STANDIN_PROGRAM), args);
  ASSERT_TRUE(testsupport::waitForEnd(p, QStringLiteral("the stand-in's registration")));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void bindStandin() {
  const automation::Result created = automation::createObject(QStringLiteral("AutoCAD.Application"));
  ASSERT_TRUE(created.ok()) << created.error->description.toStdString();
  goAcad = Object::from(created.value);
  gcAcadVersion = goAcad.get(QStringLiteral("VERSION")).value.toString();
  ASSERT_FALSE(gcAcadVersion.isEmpty());
}

Object standin() {
  // Finds only an object that is already running and starts none. Failure is an ordinary answer
  // here, since quitStandin waits for it.
  const automation::Result bound = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
  return bound.ok() ? Object::from(bound.value) : Object();
}

void quitStandin() {
  Object acad = standin();
  if (acad.isNull()) return;
  // Both are set back to 0 first, so that QUIT does not meet what a test has set through them.
  acad.invoke(QStringLiteral("STANDINREFUSE"), {0});
  acad.invoke(QStringLiteral("STANDINDELAY"), {0});
  acad.invoke(QStringLiteral("QUIT"));
  acad.release();
  goAcad = Object();
  EXPECT_TRUE(testsupport::waitUntil("the stand-in to end after QUIT", [] { return standin().isNull(); }));
}

QStringList journal() {
  const automation::Result r = standin().invoke(QStringLiteral("STANDINJOURNAL"));
  // EXPECT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(r.ok());
  QStringList lines;
  for (const QVariant& v : r.value.toList()) lines << v.toString();
  return lines;
}

} // namespace standintest

void StandinFixture::registerStandin(int release, const QStringList& extra) { standintest::registerStandin(release, extra); }
void StandinFixture::bindStandin() { standintest::bindStandin(); }

QString standinProductKey(int release) {
  // Any release other than 14 and 15 gets the last product; 15 gives
  // Software\Autodesk\AutoCAD\R15.0\ACAD-3001:407.
  const char* product = release == 14 ? "ACAD-1:407" : release == 15 ? "ACAD-3001:407" : "ACAD-201:407";
  return QStringLiteral("Software\\Autodesk\\AutoCAD\\R%1.0\\").arg(release) + QLatin1String(product);
}

Object StandinFixture::standin() const { return standintest::standin(); }
bool StandinFixture::standinRunning() const { return !standin().isNull(); }
void StandinFixture::quitStandin() { standintest::quitStandin(); }
QStringList StandinFixture::journal() const { return standintest::journal(); }

void StandinFixture::clearJournal() const { standin().invoke(QStringLiteral("STANDINCLEARJOURNAL")); }

QVariant StandinFixture::standinGet(const QStringList& path) const {
  const automation::Result r = standin().getPath(path);
  EXPECT_TRUE(r.ok()) << path.join('.').toStdString() << ": "
                      << (r.error ? r.error->description.toStdString() : std::string());
  return r.value;
}

QVariant StandinFixture::standinInvoke(const QStringList& path, const QString& member, const QVariantList& args) const {
  Object target = standin();
  // An empty path aims at the application object itself.
  if (!path.isEmpty()) target = Object::from(standinGet(path));
  const automation::Result r = target.invoke(member, args);
  EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << (r.error ? r.error->description.toStdString() : std::string());
  return r.value;
}

void StandinFixture::TearDown() {
  quitStandin();
  AcadFixture::TearDown();
}
