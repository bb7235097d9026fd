// A new profile (an archive imported, a profile copied) killed at any
// moment: after the next start the profile list and the tables are as
// before or as after the whole run, every table opens with its orders, and
// nothing of the work (a table beside its name, a mark, a temporary file) is
// left in the work folder.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <stdexcept>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/dictionarysource.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "objects/tree/startupchecks.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "platform/zip/fabzipfile.h"
#include "tests/support/killharness.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "ui_WDLGNEUESPROFIL_VO.h"

namespace killtest = testsupport::killtest;

namespace {

void need(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

// The folder as the work folder of a program: its globals and counter.
void useWorkFolder(const QString& folder) {
  INITGLOBALS(winpath::toWindows(folder));
}

void start(const QString& folder);

// The work folder with the dictionary, the demo master, the profile list
// with "Standard", and a small profile "Klein" (its first twelve objects)
// that is also packed as the archive Archiv/Plan.OED.
void prepare(const QString& folder) {
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  need(source.open(QIODevice::ReadOnly), "no dictionary");
  QList<DictionaryTable> tables;
  QString error;
  need(parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error), "dictionary unreadable");
  need(writeDictionary(tables, folder, error), "dictionary not written");
  for (const char* ext : {".DBF", ".FPT", ".CDX"})
    need(QFile::copy(QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT") + QLatin1String(ext),
                     folder + QStringLiteral("/CIVITECT") + QLatin1String(ext)),
         "no master");
  useWorkFolder(folder);
  { dbObjProf list; need(list.USED(), "no profile list"); list.CLOSE(); }
  {
    xbase::Table standard(QFile::encodeName(folder + QStringLiteral("/CVNT0001.DBF")).toStdString());
    standard.copyTo(QFile::encodeName(folder + QStringLiteral("/KLEIN.DBF")).toStdString(), "RECNO() <= 12");
  }
  QDir().mkpath(folder + QStringLiteral("/Archiv"));
  {
    FabZipFile archive(folder + QStringLiteral("/Archiv/Plan.OED"));
    archive.FILESARG().ADD(folder + QStringLiteral("/KLEIN.DBF"));
    archive.FILESARG().ADD(folder + QStringLiteral("/KLEIN.FPT"));
    need(archive.ADD(), "no archive");
  }
  // "Klein" as a profile of its own, CVNT0002
  for (const char* ext : {".DBF", ".FPT"})
    need(QFile::rename(folder + QStringLiteral("/KLEIN") + QLatin1String(ext),
                       folder + QStringLiteral("/CVNT0002") + QLatin1String(ext)),
         "no small table");
  {
    dbObjProf list;
    need(list.FLOCK() && list.APPEND(), "no entry");
    list.FIELDPUT(QStringLiteral("NR"), 2);
    list.FIELDPUT(QStringLiteral("PNAME"), QStringLiteral("Klein"));
    list.FIELDPUT(QStringLiteral("INFO"), QStringLiteral("Die ersten zwölf Planzeichen"));
    list.FIELDPUT(QStringLiteral("DATEI"), QStringLiteral("CVNT0002"));
    need(list.COMMIT(), "entry not stored");
    list.UNLOCK();
    list.CLOSE();
  }
  // both tables with their orders; the counter past the profiles
  for (const char* table : {"CVNT0001", "CVNT0002"}) {
    dbFestsetz opened(QString::fromLatin1(table));
    opened.CLOSE();
  }
  need(goZaehler->NEWID(QStringLiteral("OBJPROF")) == 2, "counter");
  start(folder); // as a program started on it finds it
}

// What a program's start does with the profiles (KRV2000::START).
void start(const QString& folder) {
  useWorkFolder(folder);
  ui::MessageBoxRecorder boxes;
  CHKDBFESTSETZ();
  MENDOBJEKTPROFILE();
  CHKOBJEKTDBSTRUCTURE();
}

// The profile manager of the folder, with a status bar.
template <class Work>
void withManager(const QString& folder, Work work) {
  useWorkFolder(folder);
  QStatusBar status;
  SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&status));
  {
    ui::MessageBoxRecorder boxes;
    WDTAOBJEKTPROFIL manager(nullptr);
    work(manager);
    if (!status.currentMessage().endsWith(QLatin1String("wurde erzeugt!")) &&
        !status.currentMessage().contains(QLatin1String(" wurde aus ")))
      throw std::runtime_error("no profile made: " + status.currentMessage().toStdString() + " " +
                               boxes.texts().join(QLatin1Char(' ')).toStdString());
  }
  SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
}

// The list, every profile table that may be, and the files of the work
// folder (the engine's record journals aside); the date of an import
// written as "<Datum>".
killtest::State look(const QString& folder) {
  killtest::State state;
  QStringList list = killtest::tableLines(folder + QStringLiteral("/OBJPROF.DBF"));
  list.replaceInStrings(QRegularExpression(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d")), QStringLiteral("<Datum>"));
  state[QStringLiteral("OBJPROF")] = list;
  for (const char* table : {"CVNT0001", "CVNT0002", "CVNT0003"}) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".DBF");
    state[QString::fromLatin1(table)] = QFile::exists(path) ? killtest::tableLines(path) : QStringList{"fehlt"};
  }
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  files = files.filter(QRegularExpression(QStringLiteral("^(?!\\..*\\.jrn$)")));
  state[QStringLiteral("Dateien")] = files;
  return state;
}

TEST(ProfileKilled, AnImportLeavesTheProfileWholeOrNotAtAll) {
  killtest::Case c;
  c.prepare = prepare;
  c.operation = [](const QString& folder) {
    withManager(folder, [&](WDTAOBJEKTPROFIL& manager) {
      testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>(
          [&](QFileDialog* d) { testsupport::chooseFile(d, folder + QStringLiteral("/Archiv/Plan.OED")); }));
      manager.PBIMPORT();
    });
  };
  c.start = start;
  c.look = look;
  EXPECT_TRUE(killtest::underKills(c));
}

TEST(ProfileKilled, ACopyLeavesTheProfileWholeOrNotAtAll) {
  killtest::Case c;
  c.prepare = prepare;
  c.operation = [](const QString& folder) {
    withManager(folder, [&](WDTAOBJEKTPROFIL& manager) {
      const auto items = manager.list()->findItems(QStringLiteral("Klein"), Qt::MatchExactly);
      need(items.size() == 1, "no profile Klein");
      manager.list()->setCurrentItem(items.first());
      testsupport::ModalAnswerer answerer(testsupport::answerEach<WDLGNEUESPROFIL>([](WDLGNEUESPROFIL* d) {
        d->form()->SLENAME->setText(QStringLiteral("Kopie"));
        d->form()->MLEINFO->setPlainText(QStringLiteral("Kopie von Klein"));
        d->PBOK();
      }));
      manager.PBNEU();
    });
  };
  c.start = start;
  c.look = look;
  EXPECT_TRUE(killtest::underKills(c));
}

} // namespace
