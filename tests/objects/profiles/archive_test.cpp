// The manager's profile archives: both export forms round-trip every field
// and memo (checked with python3-dbfread), and bad archives make no profile;
// one whose sizes lie says so, naming the archive.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QStatusBar>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_class/globalstore.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "platform/ui/messagebox.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/objects/profiles/profilefixture.h"
#include "tests/support/craftzip.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

// Runs a program to its end; its standard output, and whether it ended with 0.
std::pair<bool, QString> run(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  const bool ended = testsupport::waitForEnd(p, program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
  return {ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, QString::fromUtf8(p.readAll())};
}

QString script(const char* name) { return testsupport::sourceDir() + QStringLiteral("/objects/profiles/") + QLatin1String(name); }

class ProfileArchive : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    installDemoMaster(dbk);
    out = testsupport::makeTempDir(QStringLiteral("archives"));
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant::fromValue<QObject*>(&status));
    manager = std::make_unique<WDTAOBJEKTPROFIL>(nullptr);
  }
  void TearDown() override {
    manager.reset();
    SetGlobal(QStringLiteral("OSTATUSBAR"), QVariant());
    DESTROYGLOBALS();
  }
  // Exports the selected profile to `path` in the form of filter `filter` (1
  // or 2), the boxes answered with `answers` and then as they default; a file
  // dialog shown again is cancelled. The boxes shown.
  QStringList exportTo(const QString& path, int filter, const QList<int>& answers = {}) {
    ui::MessageBoxRecorder boxes(answers);
    int shown = 0;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      if (shown++ > 0) return d->reject();
      d->selectNameFilter(d->nameFilters().value(filter - 1));
      testsupport::chooseFile(d, path);
    }));
    manager->PBEXPORT();
    return boxes.texts();
  }
  // Imports `path`; the boxes shown.
  QStringList importFrom(const QString& path) {
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(
        testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, path); }));
    manager->PBIMPORT();
    return boxes.texts();
  }
  int profileCount() {
    dbObjProf list;
    int n = 0;
    for (list.GOTOP(); !list.Eof(); list.SKIP(1)) ++n;
    return n;
  }
  void expectSameTable(const QString& a, const QString& b, bool emptyMemos = false) {
    QStringList args{a, b};
    if (emptyMemos) args << QStringLiteral("--empty-memos");
    const auto [ok, output] = run(QStringLiteral("/usr/bin/python3"), QStringList{script("compare_dbf.py")} + args);
    EXPECT_TRUE(ok) << output.toStdString();
    if (!emptyMemos) EXPECT_FALSE(output.contains(QLatin1String(", 0 memos"))) << output.toStdString();
  }
  QString dbk, out;
  QStatusBar status;
  std::unique_ptr<WDTAOBJEKTPROFIL> manager;
};

TEST_F(ProfileArchive, TheZipFormHoldsTableAndMemoAndComesBackAsANewProfile) {
  const QString archive = out + "/Standard.OED";
  EXPECT_EQ(exportTo(archive, 1), QStringList{"Ich habe das Objektprofil in die Datei " + archive + " exportiert."});
  const auto [listed, listing] = run(QStringLiteral("unzip"), {QStringLiteral("-l"), archive});
  ASSERT_TRUE(listed) << listing.toStdString();
  EXPECT_TRUE(listing.contains("CVNT0001.DBF") && listing.contains("CVNT0001.FPT")) << listing.toStdString();
  EXPECT_TRUE(listing.contains("2 files")) << listing.toStdString();
  const QString unpacked = testsupport::makeTempDir(QStringLiteral("unpacked"));
  ASSERT_TRUE(run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive, QStringLiteral("-d"), unpacked}).first);
  expectSameTable(dbk + "/CVNT0001.DBF", unpacked + "/CVNT0001.DBF");

  // replacing the archive writes it anew
  {
    ui::MessageBoxRecorder boxes({ui::IDYES});
    testsupport::ModalAnswerer answerer(
        testsupport::answerEach<QFileDialog>([&](QFileDialog* d) { testsupport::chooseFile(d, archive); }));
    manager->PBEXPORT();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_EQ(boxes.texts()[0], "Dieser Ordner enthält bereits eine Datei namens " + archive +
                                    ".\r\nSoll die vorhandene Datei ersetzt werden?");
  }

  const QStringList boxes = importFrom(archive);
  EXPECT_EQ(boxes, QStringList{"Der von Ihnen eingegebene Name ist bereits vorhanden!\r\nIch ändere den Namen zu Standard1"});
  EXPECT_EQ(status.currentMessage(), "CVNT0002 wurde erzeugt!");
  EXPECT_EQ(profileCount(), 2);
  expectSameTable(dbk + "/CVNT0001.DBF", dbk + "/CVNT0002.DBF");
  EXPECT_TRUE(QFile::exists(dbk + "/CVNT0002.CDX")); // indexed by its first opening
  dbObjProf list;
  ASSERT_TRUE(list.LOCATEPROFILE("Standard1"));
  EXPECT_TRUE(list.FieldGetTrim("INFO").startsWith("Standard (importiert am ")) << list.FieldGetTrim("INFO").toStdString();
}

TEST_F(ProfileArchive, ThePlainFormNamesBothFilesAndImportsWithOrWithoutItsMemo) {
  const QString archive = out + "/Standard.OED";
  const QStringList boxes = exportTo(archive, 2);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], "Die Datei " + archive +
                          " wurde erstellt.\r\nBitte beachten Sie, dass Sie bei der Weitergabe Ihres \r\n"
                          "Objektprofils folgende Dateien berücksichtigen müssen:\r\n\r\n" +
                          archive + " und \r\n" + out + "/Standard.FPT");
  ASSERT_TRUE(QFile::exists(out + "/Standard.FPT"));
  expectSameTable(dbk + "/CVNT0001.DBF", archive);
  importFrom(archive);
  EXPECT_EQ(status.currentMessage(), "CVNT0002 wurde erzeugt!");
  expectSameTable(dbk + "/CVNT0001.DBF", dbk + "/CVNT0002.DBF");

  // without its memo file, as often as wanted: the memos come empty and
  // nothing is written beside the archive
  ASSERT_TRUE(QFile::remove(out + "/Standard.FPT"));
  for (const QString made : {"CVNT0003", "CVNT0004"}) {
    importFrom(archive);
    EXPECT_EQ(status.currentMessage(), made + " wurde erzeugt!");
    expectSameTable(dbk + "/CVNT0001.DBF", dbk + "/" + made + ".DBF", true);
  }
  EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"Standard.OED"});
}

TEST_F(ProfileArchive, ThePlainFormAsksBeforeItReplacesEitherFileAndNeverWritesIntoTheWorkFolder) {
  testsupport::writeFile(out + "/Standard.FPT", "fremd");
  const QByteArray listMemo = testsupport::readFile(dbk + "/OBJPROF.FPT");
  ASSERT_FALSE(listMemo.isEmpty());
  struct Case {
    QString chosen, kept;
    QByteArray before;
    QString box; // answered as it defaults: No, another folder (the file dialog then cancelled)
  };
  const QList<Case> cases{
      {out + "/Standard.OED", out + "/Standard.FPT", "fremd",
       "Dieser Ordner enthält bereits eine Datei namens " + out +
           "/Standard.FPT.\r\nSoll die vorhandene Datei ersetzt werden?"},
      {dbk + "/OBJPROF.OED", dbk + "/OBJPROF.FPT", listMemo,
       "Ich kann das Objektprofil im Format 2000i nicht in das Datenbankverzeichnis " + dbk +
           " exportieren: seine Dateien könnten dort Dateien der Tabellen ersetzen.\r\n"
           "Wollen Sie einen anderen Ordner wählen?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen.toStdString());
    EXPECT_EQ(exportTo(c.chosen, 2), QStringList{c.box});
    EXPECT_FALSE(QFile::exists(c.chosen));
    EXPECT_EQ(testsupport::readFile(c.kept), c.before);
  }
  // asked and answered Yes: both files are the profile's
  EXPECT_EQ(exportTo(out + "/Standard.OED", 2, {ui::IDYES}).size(), 2);
  expectSameTable(dbk + "/CVNT0001.DBF", out + "/Standard.OED");
}

TEST_F(ProfileArchive, BadArchivesMakeNoProfileAndTouchNothingOutside) {
  // entries that leave the extraction folder, made by another program
  const QString evil = out + "/Evil.OED";
  ASSERT_TRUE(run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QStringLiteral("import zipfile,sys\n"
                                                        "z=zipfile.ZipFile(sys.argv[1],'w')\n"
                                                        "z.writestr('../CVNT0001.DBF', b'x'*64)\n"
                                                        "z.writestr('CVNT0001.FPT', b'y'*64)\n"
                                                        "z.close()\n"),
                   evil})
                  .first);
  const QByteArray standardBefore = testsupport::readFile(dbk + "/CVNT0001.DBF");
  importFrom(evil);
  EXPECT_EQ(status.currentMessage(), "CVNT0002 nicht erzeugt!");
  EXPECT_EQ(profileCount(), 1);
  EXPECT_EQ(testsupport::readFile(dbk + "/CVNT0001.DBF"), standardBefore);
  EXPECT_FALSE(QFile::exists(dbk + "/CVNT0002.DBF"));

  // a damaged archive
  const QString damaged = out + "/Kaputt.OED";
  testsupport::writeFile(damaged, QByteArray("PK\x03\x04", 4) + QByteArray(200, '\x11'));
  importFrom(damaged);
  EXPECT_EQ(status.currentMessage(), "CVNT0003 nicht erzeugt!");

  // a table without key numbers
  const QString other = out + "/Fremd.OED";
  profiletest::makeTable(other, {{"NAME", 'C', 10, 0}, {"TEXT", 'M', 10, 0}}, {{{"NAME", "a"}, {"TEXT", "b"}}});
  QFile::rename(out + "/Fremd.FPT", out + "/FREMD.FPT");
  importFrom(other);
  EXPECT_EQ(status.currentMessage(), "CVNT0004 nicht erzeugt!");

  // a plain table whose memo file lacks the blocks it points to: the failed
  // copy leaves nothing of the new table
  const QString cut = out + "/Kurz.OED";
  ASSERT_TRUE(QFile::copy(dbk + "/CVNT0001.DBF", cut));
  ASSERT_TRUE(QFile::copy(dbk + "/CVNT0001.FPT", out + "/Kurz.FPT"));
  ASSERT_TRUE(QFile(out + "/Kurz.FPT").resize(512));
  importFrom(cut);
  EXPECT_EQ(status.currentMessage(), "CVNT0005 nicht erzeugt!");
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) EXPECT_FALSE(QFile::exists(dbk + "/CVNT0005" + ext)) << ext;
  EXPECT_EQ(profileCount(), 1);
  EXPECT_EQ(manager->list()->count(), 1);
}

// A profile archive from elsewhere whose table holds key numbers or own
// commands that could not stand on AutoCAD's command line makes no profile,
// in either form (the copy step takes a table of any field width as it is);
// one box names each such record with what is wrong with it.
TEST_F(ProfileArchive, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceMakeNoProfile) {
  const std::vector<xbase::FieldDef> fields = {{"CODE_NR", 'C', 40, 0}, {"TYPUS", 'C', 60, 0}, {"FLAECHE", 'N', 2, 0},
                                               {"OBJBEF", 'C', 1, 0},   {"BEFEHL", 'C', 40, 0}, {"BESCHR", 'M', 10, 0}};
  QList<QVariantMap> records = {{{"CODE_NR", "0101000001"}, {"TYPUS", "Gut"}, {"FLAECHE", 1}, {"BESCHR", "Text"}}};
  QStringList expected{"Ich habe das Objektprofil nicht importiert: diese Objekte könnte ich nicht an AutoCAD übergeben."};
  for (const hostile::Object& h : hostile::objects()) {
    records.append({{"CODE_NR", h.code}, {"TYPUS", h.name}, {"FLAECHE", h.kind}, {"OBJBEF", h.objbef}, {"BEFEHL", h.befehl}});
    expected << QStringLiteral("Datensatz %1 („%2“): ").arg(records.size()).arg(h.name) +
                    (h.objbef == "1" ? ownCommandRefusal(h.befehl) : keyNumberRefusal(h.code));
  }

  // the plain form with its memo file beside it, and the ZIP form
  const QString plain = out + "/Fremd.OED";
  profiletest::makeTable(plain, fields, records);
  const QString made = testsupport::makeTempDir(QStringLiteral("fremd"));
  profiletest::makeTable(made + "/FREMDZIP.DBF", fields, records);
  const QString zipped = out + "/FremdZip.OED";
  testsupport::craftZip(zipped, {"name=FREMDZIP.DBF,data=file:" + made + "/FREMDZIP.DBF",
                                 "name=FREMDZIP.FPT,data=file:" + made + "/FREMDZIP.FPT"});
  const QStringList tables = QDir(dbk).entryList({"*.DBF"}, QDir::Files);
  int number = 2;
  for (const QString& archive : {plain, zipped}) {
    SCOPED_TRACE(archive.toStdString());
    const QStringList boxes = importFrom(archive);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_EQ(boxes[0].split("\r\n"), expected);
    EXPECT_EQ(status.currentMessage(), QStringLiteral("CVNT%1 nicht erzeugt!").arg(number++, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(profileCount(), 1);
    EXPECT_EQ(QDir(dbk).entryList({"*.DBF"}, QDir::Files), tables);
  }
}

TEST_F(ProfileArchive, ArchivesWhoseSizesLieAreRefusedNamingTheArchiveAndTheReason) {
  const QString table = "name=CVNT0001.DBF,data=file:" + dbk + "/CVNT0001.DBF";
  const QString memo = "name=CVNT0001.FPT,data=file:" + dbk + "/CVNT0001.FPT";
  struct Case {
    const char* what;
    QString file;
    QStringList entries;
    QString box;    // the box's text begins so
    QString status; // the status bar's text afterwards
  };
  const QList<Case> cases{
      {"an entry unpacking past its size", out + "/Bombe.OED", {table, "name=CVNT0001.FPT,data=zeros:67108864,stated=1000"},
       "Ich konnte das Objektprofil nicht importieren:\r\nDas Archiv " + out +
           "/Bombe.OED ist beschädigt: die Datei CVNT0001.FPT ist größer als angegeben (1.000 Bytes).",
       "CVNT0002 nicht erzeugt!"},
      // refused before a profile is made: what it unpacks to exceeds the
      // work folder's free space, however small the archive
      {"a table stated as a petabyte", out + "/Riese.OED", {table + ",stated=1125899906842624", memo},
       "Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.\r\nDas Archiv " + out +
           "/Riese.OED ist größer als der freie Speicherplatz: es entpackt 1.125.899.906.8",
       "CVNT0002 nicht erzeugt!"},
      {"a table the archive does not hold", out + "/Fehlt.OED", {memo, table + ",missing"},
       "Ich konnte das Objektprofil nicht importieren:\r\nDas Archiv " + out +
           "/Fehlt.OED ist beschädigt: die Datei CVNT0001.DBF fehlt darin.",
       "CVNT0003 nicht erzeugt!"},
  };
  const QStringList tables = QDir(dbk).entryList({"*.DBF"}, QDir::Files);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::craftZip(c.file, c.entries);
    const QStringList boxes = importFrom(c.file);
    ASSERT_EQ(boxes.size(), 1) << boxes.join(" | ").toStdString();
    EXPECT_TRUE(boxes[0].startsWith(c.box)) << boxes[0].toStdString();
    EXPECT_EQ(status.currentMessage(), c.status);
    EXPECT_EQ(profileCount(), 1);
    EXPECT_EQ(QDir(dbk).entryList({"*.DBF"}, QDir::Files), tables);
  }
}

} // namespace
