// The structure upgrade at start-up (CHKOBJEKTDBSTRUCTURE) of one profile
// table that lacks three fields of the dictionary's object table, two of
// them with a default for every record, at 1,000 and at 10,000 objects with
// their memos, one in twenty deleted; the progress dialog and the shell's
// status bar report as at a start. Against the least any upgrade does with
// the table: a plain copy of its records into a new table (COPYDB). It
// reports the upgrade's time at 10,000 over its time at 1,000, and at each
// size the upgrade's cost over the copy (BM_PairedRatio, the two in turn).
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench/support/runtimes.h"
#include "bench/support/smoke.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dictionarysource.h"
#include "lib/kv_server/myserver.h"
#include "objects/profiles/wdlgupdateobjektdbs.h"
#include "objects/tree/startupchecks.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

const int kSmall = benchsupport::sized(1000, 10), kLarge = benchsupport::sized(10000, 100);
QTemporaryDir* home;
QStatusBar* statusBar;
// the fields the profile table lacks, and the defaults the dictionary gives two of them
const QMap<QString, QString> kAdded{{QStringLiteral("RSFP1VSZ"), QStringLiteral("-1")},
                                    {QStringLiteral("ST_ANPASS"), QStringLiteral("J")},
                                    {QStringLiteral("WERT3"), QString()}};

// The work folder of one size.
QString folder(int objects) { return home->path() + QStringLiteral("/%1/DBK/").arg(objects); }
QString profileTable; // the base name the profile list gives the standard profile

// The globals of the work folder of `objects`, as a start sets them.
void enter(int objects) {
  DESTROYGLOBALS();
  QDir::setCurrent(folder(objects));
  INITGLOBALS(winpath::toWindows(folder(objects)));
  SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(statusBar));
}

// The dictionary with the defaults, the profile list and the older profile
// table PROFIL (kept) of `objects` objects.
void prepareFolder(int objects) {
  const QString dbk = folder(objects);
  QDir().mkpath(dbk);
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  source.open(QIODevice::ReadOnly);
  QList<DictionaryTable> tables;
  QString error;
  parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error);
  std::vector<xbase::FieldDef> fields;
  for (DictionaryTable& table : tables) {
    if (table.name != QLatin1String("CVNT")) continue;
    for (DictionaryTable::Field& field : table.fields) {
      if (kAdded.contains(field.name)) {
        field.defaultText = kAdded.value(field.name);
        continue;
      }
      fields.push_back({field.name.toStdString(), field.type.at(0).toLatin1(), field.length, field.decimals});
    }
  }
  if (!writeDictionary(tables, dbk, error)) qFatal("dictionary: %s", qPrintable(error));
  enter(objects);
  {
    dbObjProf list; // the list with its standard profile
    list.LOCATEPROFILE(dbObjProf::standardName());
    profileTable = list.FieldGetTrim(QStringLiteral("DATEI"));
  }
  const QString profil = dbk + QStringLiteral("PROFIL.DBF");
  xbase::Table::create(QFile::encodeName(profil).toStdString(), fields, "DBFCDX");
  MyServer t(profil, false, false, QStringLiteral("DBFCDX"));
  t.TURBOEIN();
  for (int i = 0; i < objects; ++i) {
    t.APPEND();
    t.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("%1").arg(1010000000 + i));
    t.FIELDPUT(QStringLiteral("PARENT_ID"), QStringLiteral("%1").arg(1010000000 + i / 50 * 50));
    t.FIELDPUT(QStringLiteral("TYPUS"), QStringLiteral("Planzeichen ") + QString::number(i));
    t.FIELDPUT(QStringLiteral("FLAECHE"), 1 + i % 3);
    t.FIELDPUT(QStringLiteral("L_N_NAM"), QStringLiteral("bn-%1").arg(i % 40));
    t.FIELDPUT(QStringLiteral("LEGSATZUNG"), QStringLiteral("Festsetzung %1 nach § 9 Abs. 1 BauGB\r\nZweite Zeile").arg(i));
    t.FIELDPUT(QStringLiteral("BESCHR"), QStringLiteral("Beschreibung des Objekts %1").arg(i));
    t.COMMIT();
    if (i % 20 == 7) t.DELETE();
  }
  t.TURBOAUS();
  t.CREATEORDER(QStringLiteral("CODE_NR"), QString(), QStringLiteral("UPPER(CODE_NR)"));
  t.CLOSE();
}

void prepare() {
  home = new QTemporaryDir;
  qputenv("CIVITECT_HOME", home->path().toUtf8());
  statusBar = new QStatusBar;
  setStructureUpgradeProgressFactory([] { return std::make_unique<UpgradeProgressDialog>(); });
  for (const int objects : {kSmall, kLarge}) prepareFolder(objects);
}

// A fresh profile table from PROFIL, nothing of an earlier upgrade beside,
// and the globals of its folder.
void freshProfile(int objects) {
  const QString dir = folder(objects);
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    QFile::remove(dir + profileTable + QLatin1String(ext));
    QFile::copy(dir + QStringLiteral("PROFIL") + QLatin1String(ext), dir + profileTable + QLatin1String(ext));
    for (const QString& other : {QStringLiteral("KOPIE"), profileTable + QStringLiteral("_New")})
      QFile::remove(dir + other + QLatin1String(ext));
  }
  enter(objects);
}

bool upgradeOf(int) { return CHKOBJEKTDBSTRUCTURE() == 1; }

bool plainCopy(int objects) {
  MyServer table(folder(objects) + profileTable + QStringLiteral(".DBF"), true, false, QStringLiteral("DBFCDX"));
  return table.COPYDB(folder(objects) + QStringLiteral("KOPIE.DBF"));
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  prepare();
  benchsupport::registerAtTwoSizes(freshProfile, upgradeOf, plainCopy, "upgrade", "copy", kSmall, kLarge,
                                   benchsupport::sized(3, 1));
  benchsupport::runAtTwoSizes(&argc, argv, "upgrade", "plain copy", kSmall, kLarge);
  DESTROYGLOBALS();
  setStructureUpgradeProgressFactory({});
  delete statusBar;
  delete home;
  return 0;
}
