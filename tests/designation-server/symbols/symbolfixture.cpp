#include "tests/designation-server/symbols/symbolfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

void TestOwner::openProfileTable() {
  ++opens;
  // The new table is opened before the assignment destroys the old one, so a pointer taken earlier
  // from profileTable() dangles after this call.
  table = std::make_unique<MyServer>(path);
  table->SETORDER(QStringLiteral("CODE_NR"));
}

void SymbolFixture::SetUp() {
  makeWorkFolder(iniWithTimeout(5));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/SYS/SUPPORT")));
  // The demo's master table is the profile: its layer "16" holds the points.
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    const QString to = root + QStringLiteral("/DBK/CIVITECT") + QLatin1String(ext);
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT") + QLatin1String(ext), to)) << ext;
    // QFile::copy carries the permissions over, so a copy of a read-only master could not be
    // written to without this.
    QFile(to).setPermissions(QFile(to).permissions() | QFileDevice::WriteOwner);
  }
  owner.path = root + QStringLiteral("/DBK/CIVITECT.DBF");
  owner.folder = dbk.toUpper();
  owner.openProfileTable();
  // Counting starts at zero after the fixture's own opening, so a test sees only later ones.
  owner.opens = 0;
  ASSERT_TRUE(owner.table->USED()) << owner.table->lastError().toStdString();

  // The demo's symbol drawings; the lamp also in the user folder, in capitals.
  for (const char* name : {"sy-laubbaum", "sy-nadelbaum", "sy-obstbaum", "sy-leuchte", "sy-mastleuchte", "sy-bank",
                           "sy-spielplatz", "sy-papierkorb", "sy-brunnen", "sy-fahrrad"})
    writeDrawing(QStringLiteral("SYS/SUPPORT"), QString::fromLatin1(name));
  // writeDrawing lower-cases the name for the source only: this reads sy-leuchte.dwg and writes
  // USR/SY-LEUCHTE.dwg.
  writeDrawing(QStringLiteral("USR"), QStringLiteral("SY-LEUCHTE"));
  testsupport::writeFile(root + QStringLiteral("/SYS/SUPPORT/LIESMICH.TXT"), "kein Symbol");

  registerStandin(16);
  bindStandin();
  standinInvoke({QStringLiteral("DOCUMENTS")}, QStringLiteral("ADD"));
  const automation::Object files = automation::Object::from(standinGet({QStringLiteral("PREFERENCES"), QStringLiteral("FILES")}));
  ASSERT_TRUE(files.put(QStringLiteral("SUPPORTPATH"), winpath::toWindows(root + QStringLiteral("/SYS/SUPPORT")) +
                                                             QLatin1Char(';') + winpath::toWindows(root + QStringLiteral("/USR")))
                  .ok());
  // Drops what the setup left in the journal, so that tests can compare it whole.
  clearJournal();
}

void SymbolFixture::TearDown() {
  owner.table.reset();
  quitStandin();
  StandinFixture::TearDown();
}

void SymbolFixture::writeDrawing(const QString& folder, const QString& name) {
  const QString to = root + QLatin1Char('/') + folder + QLatin1Char('/') + name + QStringLiteral(".dwg");
  ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_DEMO_SYMBOLS_DIR "/") + name.toLower() + QStringLiteral(".dwg"), to)) << to.toStdString();
}

QStringList SymbolFixture::dbfreadRecords() const {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', ignore_missing_memofile=True)
for deleted, records in ((False, t.records), (True, t.deleted)):
    for r in records:
        print('|'.join(str(r[f]).strip() for f in ('CODE_NR', 'TYPUS', 'FLAECHE', 'SYMB', 'PARENT_ID', 'L_N_NAM')) + ('|deleted' if deleted else ''))
)"),
                owner.path});
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method has
  // one to return.
  EXPECT_TRUE(testsupport::waitForEnd(python, QStringLiteral("python3-dbfread")));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
