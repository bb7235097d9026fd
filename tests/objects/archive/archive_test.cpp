// Object archives (.FED): export of the current object, import through
// "Neu...", and archives that must import nothing.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "frame/shell/wdlganimation.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/myserver.h"
#include "objects/archive/objectarchive.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "tests/lib/cv_server/hostileobjects.h"
#include "tests/objects/objecthost.h"
#include "tests/lib/cv_server/demomaster.h"
#include "tests/support/craftzip.h"
#include "tests/support/modal.h"

using objecttest::Host;

namespace {

// Runs a program; its standard output, or a failed test naming it.
QString run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
  // The input is closed before the wait, so a program that reads to its end can finish. A failed
  // start, 30 seconds without an end and a nonzero exit code all record a failure and return an
  // empty string; the calling test goes on.
  QProcess p;
  p.start(program, args);
  p.write(input);
  p.closeWriteChannel();
  if (!p.waitForFinished(30000) || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The entry names `unzip -l` lists.
QStringList unzipNames(const QString& archive) {
  QStringList names;
  // -Z1 makes unzip print bare names, one to a line, in the order of the archive.
  const QStringList lines = run("unzip", {"-Z1", archive}).split('\n', Qt::SkipEmptyParts);
  for (const QString& line : lines) names << line.trimmed();
  return names;
}

QStringList entriesOf(const QString& folder) {
  // Hidden entries count too, so a dot file left behind is found. Sorting makes failure messages
  // steady.
  return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// What the commands left in the temporary folder (the test's own folders,
// named after the test program, aside).
QStringList leftovers(const QString& folder) {
  QStringList names = entriesOf(folder);
  // A QTemporaryDir without a template is named after the application, and since TMPDIR points
  // here, those a test creates while running land beside the commands' folders.
  names.removeIf([](const QString& n) { return n.startsWith(QCoreApplication::applicationName()); });
  return names;
}

// Gives a test a fresh table with a parent, 0100000000, and its child, 0101000001. The child is
// selected, so it is what an export writes unless the test selects something else.
class ObjectArchive : public ::testing::Test {
protected:
  void SetUp() override {
    // The commands' temporary folders go here, so the test sees them go.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // The child's description has a line break and a "§", so that the memo file, the code page and
    // the line ends are all put to use.
    path = objecttest::createObjectTable(work.path(),
                                         {{"0100000000", "0000000000", "Wohnbauflächen", 99},
                                          {"0101000001", "0100000000", "Allgemeines Wohngebiet", 1, "1", "c:wa",
                                           "Baugebiet nach § 4 BauNVO\r\nzweite Zeile"}});
    host = std::make_unique<Host>(path);
    host->selectTreeItem("0101000001");
  }
  // The folder is removed with the fixture; later tests must not be sent to a path that is gone.
  void TearDown() override { qunsetenv("TMPDIR"); }

  // An archive FREMD.FED in `out` of a table written elsewhere with `rows`,
  // its key numbers 40 wide.
  QString foreignArchive(const QList<objecttest::Row>& rows) {
    // Removed on return. By then run() has waited for Python, and the archive holds its own
    // copies.
    QTemporaryDir elsewhere;
    // The width lets long foreign key numbers reach the import uncut: the longest that
    // TheBoxNamesTenRefusedRecordsAndCountsTheRest writes has 33 characters.
    const QString table = objecttest::createObjectTable(elsewhere.path(), rows, "FREMD", 40);
    const QString archive = out.filePath("FREMD.FED");
    run("/usr/bin/python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                             "z.write(sys.argv[2], 'FREMD.DBF'); z.write(sys.argv[3], 'FREMD.FPT')\n",
                             archive, table, elsewhere.filePath("FREMD.FPT")});
    return archive;
  }

  // Members are destroyed in reverse order, so the host goes before the folders that hold its
  // table. The table is in work, the archives are in out, and temp serves as TMPDIR.
  QTemporaryDir work, out, temp;
  QString path;
  std::unique_ptr<Host> host;
};

testsupport::ModalAnswerer::Answer chooseEach(QStringList paths) {
  // Shared, so that copies of the lambda take from one list. Each dialog uses up one path; an
  // empty path or an empty list cancels the dialog.
  auto left = std::make_shared<QStringList>(std::move(paths));
  return testsupport::answerEach<QFileDialog>([left](QFileDialog* d) {
    if (left->isEmpty()) return d->reject();
    const QString next = left->takeFirst();
    next.isEmpty() ? d->reject() : testsupport::chooseFile(d, next);
  });
}

} // namespace

TEST_F(ObjectArchive, AnExportHoldsExactlyTwoEntriesThatDbfreadReads) {
  const QString archive = out.filePath("0101000001.FED");
  QString error;
  ASSERT_TRUE(writeObjectArchive(*host, archive, &error)) << error.toStdString();
  EXPECT_EQ(unzipNames(archive), QStringList({"0101000001.DBF", "0101000001.FPT"}));

  QTemporaryDir look;
  run("unzip", {"-q", archive, "-d", look.path()});
  // Strict decoding makes a byte outside cp1252 fail the script. The line break of the memo is
  // printed as "/", so the record stays on one line of output.
  const QString script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='cp1252', char_decode_errors='strict')\n"
      "rows = list(t)\n"
      "print(len(rows))\n"
      "print(rows[0]['CODE_NR'] + '|' + rows[0]['PARENT_ID'] + '|' + rows[0]['TYPUS'] + '|' + rows[0]['BESCHR'].replace('\\r\\n', '/'))\n";
  // One row: the parent is in the same table but was not selected, so it must not be in the
  // archive.
  EXPECT_EQ(run("/usr/bin/python3", {"-c", script, look.filePath("0101000001.DBF")}),
            QString::fromUtf8("1\n0101000001|0100000000|Allgemeines Wohngebiet|Baugebiet nach § 4 BauNVO/zweite Zeile\n"));
  EXPECT_TRUE(leftovers(temp.path()).isEmpty()) << leftovers(temp.path()).join(',').toStdString();
}

TEST_F(ObjectArchive, ExportWritesNothingBesideTheArchiveAndKeepsItsBaseName) {
  // A user's own tables beside the archive, named like its work files.
  const QString userDbf = out.filePath("plan.DBF"), userFpt = out.filePath("plan.FPT");
  for (const QString& f : {userDbf, userFpt}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("user data");
  }
  // The current folder belongs to the whole process, so an export that changed it would also
  // disturb later relative paths.
  const QString before = QDir::currentPath();
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(chooseEach({out.filePath("plan.fed")}));
  EXPECT_EQ(exportObject(*host), out.filePath("plan.fed"));
  // The entries take their base name from the chosen file, not from the key number, and the ending
  // ".fed" keeps its small letters.
  EXPECT_EQ(unzipNames(out.filePath("plan.fed")), QStringList({"plan.DBF", "plan.FPT"}));
  for (const QString& f : {userDbf, userFpt}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
    // The user's tables have the very names of the archive's entries. Building those beside the
    // archive would overwrite them.
    EXPECT_EQ(file.readAll(), "user data");
  }
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Objekte exportieren");
  EXPECT_EQ(boxes.texts()[0], "Ich habe die Objekte in die Datei " + out.filePath("plan.fed") + " exportiert.");
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_TRUE(leftovers(temp.path()).isEmpty());
}

TEST_F(ObjectArchive, ExportOffersTheKeyNumberAndAsksBeforeReplacing) {
  const QString archive = out.filePath("0101000001.FED");
  QString error;
  host->selectTreeItem("0100000000");
  // Puts the parent into a file named after the child, so that the key number inside tells later
  // whether the file was replaced.
  ASSERT_TRUE(writeObjectArchive(*host, archive, &error));
  host->selectTreeItem("0101000001");
  QString proposed;
  struct Case {
    int answer;
    bool replaced;
  };
  // Cancel has to come first: after Yes the parent's archive is gone and the two outcomes could
  // not be told apart.
  for (const Case& c : {Case{ui::IDCANCEL, false}, Case{ui::IDYES, true}}) {
    ui::MessageBoxRecorder boxes({c.answer});
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      // Taken before another file is chosen, so it is the name the export itself suggests.
      proposed = d->selectedFiles().value(0);
      testsupport::chooseFile(d, archive);
    }));
    exportObject(*host);
    EXPECT_EQ(QFileInfo(proposed).fileName(), "0101000001.FED");
    ASSERT_GE(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Objektprofil exportieren");
    EXPECT_EQ(boxes.texts()[0], "Dieser Ordner enthält bereits eine Datei namens " + archive +
                                    ".\r\nSoll die vorhandene Datei ersetzt werden?");
    EXPECT_EQ(boxes.boxes()[0].buttons, ui::BoxButtons::YesNoCancel);
    // The button chosen by a plain Enter must not replace the file.
    EXPECT_EQ(boxes.boxes()[0].defaultButton, ui::IDNO);
    // The archive is written anew: still two entries, now the other object.
    EXPECT_EQ(unzipNames(archive).size(), 2);
    QTemporaryDir look;
    run("unzip", {"-q", archive, "-d", look.path()});
    MyServer t(look.filePath("0101000001.DBF"), true, true);
    t.GOTOP();
    // After Cancel the archive still holds 0100000000; after Yes it holds the selected 0101000001.
    EXPECT_EQ(t.FieldGetTrim("CODE_NR"), c.replaced ? "0101000001" : "0100000000");
    EXPECT_EQ(boxes.boxes().size(), c.replaced ? 2 : 1); // the success message
  }
}

TEST_F(ObjectArchive, AFailedExportIsReportedAndLeavesNoArchive) {
  QString error;
  // The target folder does not exist. The export must fail with a reason and must not create the
  // folder.
  EXPECT_FALSE(writeObjectArchive(*host, out.filePath("missing/0101000001.FED"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(out.filePath("missing")));

  // The table goes away while the dialog is open: the copy fails.
  {
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      // Closing the table here, and not before the call, lets the export get as far as its dialog
      // and then fail in its work.
      host->objectTable()->CLOSE();
      testsupport::chooseFile(d, out.filePath("plan.FED"));
    }));
    // An empty path is how exportObject tells its caller that nothing was exported.
    EXPECT_TRUE(exportObject(*host).isEmpty());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.boxes()[0].caption, "Objekte exportieren");
    EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Error);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Ich konnte das Objekt nicht in die Datei " + out.filePath("plan.FED")))
        << boxes.texts()[0].toStdString();
  }
  // Neither the failed write nor the failed copy may leave a partial archive in the target folder.
  EXPECT_TRUE(entriesOf(out.path()).isEmpty()) << entriesOf(out.path()).join(',').toStdString();
  EXPECT_TRUE(leftovers(temp.path()).isEmpty());
}

TEST_F(ObjectArchive, AFullFileSystemOffersAnotherChoice) {
  // /proc holds no free byte: the question comes, Yes shows the dialog again.
  ui::MessageBoxRecorder boxes({ui::IDYES, ui::IDNO});
  // The first path fails and Yes brings a second dialog; the second path fails and No ends the
  // command. That makes two boxes and two dialogs.
  testsupport::ModalAnswerer answerer(chooseEach({"/proc/x.FED", "/proc/y.FED"}));
  EXPECT_TRUE(exportObject(*host).isEmpty());
  ASSERT_EQ(boxes.boxes().size(), 2);
  EXPECT_EQ(boxes.boxes()[0].caption, "Objekprofil exportieren");
  EXPECT_EQ(boxes.texts()[0], QString::fromUtf8("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz "
                                                "zur Verfügung.\r\nWollen Sie einen anderen Datenträger wählen?"));
  EXPECT_EQ(answerer.answered().size(), 2);
  EXPECT_FALSE(QFileInfo::exists("/proc/y.FED"));
}

TEST_F(ObjectArchive, TheRootHasNoObjectToExport) {
  host->selectTreeItem("CVNTROOT");
  EXPECT_TRUE(exportObject(*host).isEmpty()); // no file dialog
  QString error;
  // The writing function refuses the root by itself, so callers that skip the command and its
  // dialog are covered as well.
  EXPECT_FALSE(writeObjectArchive(*host, out.filePath("x.FED"), &error));
  EXPECT_TRUE(entriesOf(out.path()).isEmpty());
}

TEST_F(ObjectArchive, ImportHandsEveryRecordToNewWithTheValuesByFieldName) {
  const QString archive = out.filePath("0101000001.FED");
  QString error;
  ASSERT_TRUE(writeObjectArchive(*host, archive, &error));
  const QString before = QDir::currentPath();
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(chooseEach({archive}));
  EXPECT_EQ(importObjects(*host), 1);
  // The host records what is handed to "Neu..." in newCalls, so the test sees the values without a
  // further dialog.
  ASSERT_EQ(host->newCalls.size(), 1);
  EXPECT_EQ(host->newCalls[0].key, "0101000001");
  const QVariantList& values = host->newCalls[0].values;
  // One value for each field of the host's table, in that table's order, whatever the archive
  // contains.
  ASSERT_EQ(values.size(), host->objectTable()->FCOUNT());
  // Fields read from a table can carry padding blanks, hence the trimming.
  EXPECT_EQ(values[1].toString().trimmed(), "0100000000");
  EXPECT_EQ(values[2].toString().trimmed(), "Allgemeines Wohngebiet");
  EXPECT_EQ(values[5].toString().trimmed(), "c:wa");
  EXPECT_TRUE(values[6].toString().startsWith(QString::fromUtf8("Baugebiet nach § 4")));
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(QDir::currentPath(), before);
  EXPECT_TRUE(leftovers(temp.path()).isEmpty()) << leftovers(temp.path()).join(',').toStdString();
}

TEST_F(ObjectArchive, AnOlderTableImportsItsSharedFields) {
  // An archive of a profile without BEFEHL and with a field of its own.
  QTemporaryDir older;
  const std::string dbf = QFile::encodeName(older.filePath("ALT.DBF")).toStdString();
  // TYPUS is the second field here but the third in the host's table. The import has to match
  // names, since matching by position would put it in the place of PARENT_ID.
  xbase::Table::create(dbf, {{"CODE_NR", 'C', 10, 0}, {"TYPUS", 'C', 40, 0}, {"EIGENES", 'C', 5, 0}, {"BESCHR", 'M', 10, 0}});
  {
    MyServer t(older.filePath("ALT.DBF"), false);
    t.APPEND();
    t.FIELDPUT("CODE_NR", "0301000007");
    t.FIELDPUT("TYPUS", "Altes Objekt");
    t.FIELDPUT("EIGENES", "x");
    t.SAVERECORD();
    // Closed before Python reads the files, so that the record and its memo file are complete on
    // disk.
    t.CLOSE();
  }
  const QString archive = out.filePath("ALT.FED");
  run("/usr/bin/python3", {"-c",
                           "import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                           "z.write(sys.argv[2], 'ALT.DBF'); z.write(sys.argv[3], 'ALT.FPT')\n",
                           archive, older.filePath("ALT.DBF"), older.filePath("ALT.FPT")});
  EXPECT_EQ(readObjectArchive(*host, archive), 1);
  ASSERT_EQ(host->newCalls.size(), 1);
  EXPECT_EQ(host->newCalls[0].key, "0301000007");
  const QVariantList& values = host->newCalls[0].values;
  // Index 2 is the place of TYPUS in the host's table. EIGENES has no place there and does not
  // stop the import.
  EXPECT_EQ(values[2].toString().trimmed(), "Altes Objekt");
  EXPECT_FALSE(values[1].isValid()); // PARENT_ID: not in the archive, left unset
  EXPECT_FALSE(values[5].isValid()); // BEFEHL
}

// The records of an archive from elsewhere whose key number or own command
// could not stand on AutoCAD's command line are not handed to "Neu...": one
// box names each such record and what is wrong with it; the others come in.
TEST_F(ObjectArchive, KeyNumbersAndCommandsThatWouldLeaveTheirPlaceAreNotImported) {
  QList<objecttest::Row> rows;
  for (const hostile::Object& h : hostile::objects())
    rows.append({h.code, "0000000000", h.name, h.kind, h.objbef, h.befehl});
  // The good record comes last, which shows that the refusals before it do not end the import.
  rows.append({"0101000006", "0000000000", "Gut", 1, "1", "c:gut 2"});
  const QString archive = foreignArchive(rows);
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(chooseEach({archive}));
  EXPECT_EQ(importObjects(*host), 1);
  ASSERT_EQ(host->newCalls.size(), 1);
  EXPECT_EQ(host->newCalls[0].key, "0101000006");
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Objekte importieren");
  QStringList expected{"Diese Objekte habe ich nicht importiert:"};
  // The loop leaves out the good last row. Records are counted from 1, so rows[0] is "Datensatz
  // 1". A row whose objbef is "1" is expected to be refused for its own command, the others for
  // their key number.
  for (int i = 0; i < rows.size() - 1; ++i)
    expected << QStringLiteral("Datensatz %1 („%2“): ").arg(i + 1).arg(rows[i].name) +
                    (rows[i].objbef == "1" ? ownCommandRefusal(rows[i].befehl) : keyNumberRefusal(rows[i].code));
  EXPECT_EQ(boxes.texts()[0].split("\r\n"), expected);
}

// However many records are refused, the box names the first ten and counts
// the rest, so that the count is not lost where a box cuts its text.
TEST_F(ObjectArchive, TheBoxNamesTenRefusedRecordsAndCountsTheRest) {
  QList<objecttest::Row> rows;
  // Sixty characters, ending in "Entwickl", give long lines like those of real profiles.
  const QString name = QStringLiteral("Fläche für Maßnahmen zum Schutz, zur Pflege und zur Entwicklung ").left(60).trimmed();
  for (int i = 1; i <= 45; ++i)
    rows.append({QStringLiteral("0101 (command \"_erase\" \"_all\") %1").arg(i), "0000000000", name, 1});
  rows.append({"0101000006", "0000000000", "Gut", 1});
  ui::MessageBoxRecorder boxes;
  testsupport::ModalAnswerer answerer(chooseEach({foreignArchive(rows)}));
  EXPECT_EQ(importObjects(*host), 1);
  ASSERT_EQ(boxes.boxes().size(), 1);
  const QStringList lines = boxes.texts()[0].split("\r\n");
  // One heading, ten named records and one line for the rest.
  ASSERT_EQ(lines.size(), 12) << boxes.texts()[0].toStdString();
  EXPECT_EQ(lines[0], "Diese Objekte habe ich nicht importiert:");
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(lines[i], QStringLiteral("Datensatz %1 („%2“): ").arg(i).arg(name) + keyNumberRefusal(rows[i - 1].code));
  // 45 records are refused and ten are named, which leaves 35. The good record is not counted.
  EXPECT_EQ(lines[11], "und 35 weitere");
}

TEST_F(ObjectArchive, ArchivesThatImportNothing) {
  QTemporaryDir src;
  for (const char* name : {"X.DBF", "X.FPT", "Y.TXT"}) {
    QFile f(src.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  struct Case {
    const char* what;
    QStringList entries; // name in the archive, from a file of `src`
  };
  // All the files hold a single "x", so no case has a real table in it; what differs is the
  // number, the names and the paths of the entries.
  const QList<Case> cases = {
      {"an entry leaving the folder", {"../evil.DBF", "X.FPT"}},
      {"an absolute entry", {"/tmp/evil.DBF", "X.FPT"}},
      {"an entry in a folder", {"sub/X.DBF", "X.FPT"}},
      {"three entries", {"X.DBF", "X.FPT", "Y.TXT"}},
      {"one entry", {"X.DBF"}},
      {"no table", {"Y.TXT", "X.FPT"}},
  };
  // Where "../evil.DBF" would land if unpacked straight into the temporary folder. Unpacked into a
  // folder below it, the file would land in temp, where leftovers() finds it.
  const QString outside = QFileInfo(temp.path()).absolutePath() + "/evil.DBF";
  for (const Case& c : cases) {
    const QString archive = out.filePath("bad.FED");
    QFile::remove(archive);
    // writestr stores an entry name as given, so names with ".." or a leading slash get into the
    // archive. The content comes from the file of the same base name, and from X.DBF for evil.DBF.
    QStringList args{"-c",
                     "import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
                     "for n in sys.argv[2:]:\n"
                     "  src = n.split('/')[-1]\n"
                     "  z.writestr(n, open(sys.argv[1] + '.src/' + (src if src != 'evil.DBF' else 'X.DBF'), 'rb').read())\n",
                     archive};
    QDir().mkpath(archive + ".src");
    // QFile::copy does not overwrite: from the second case on, the copies of the first one stay in
    // use.
    for (const char* name : {"X.DBF", "X.FPT", "Y.TXT"}) QFile::copy(src.filePath(name), archive + ".src/" + name);
    args << c.entries;
    run("/usr/bin/python3", args);
    ui::MessageBoxRecorder boxes;
    // The reading function is called without the command around it. It must report 0 objects and
    // show no box of its own.
    EXPECT_EQ(readObjectArchive(*host, archive), 0) << c.what;
    EXPECT_TRUE(host->newCalls.isEmpty()) << c.what;
    EXPECT_TRUE(boxes.boxes().isEmpty()) << c.what;
    EXPECT_FALSE(QFileInfo::exists(outside)) << c.what;
    EXPECT_FALSE(QFileInfo::exists("/tmp/evil.DBF")) << c.what;
    EXPECT_TRUE(leftovers(temp.path()).isEmpty()) << c.what;
  }
}

TEST_F(ObjectArchive, ArchivesWhoseSizesLieAreRefusedNamingTheArchiveAndTheReason) {
  const QString archive = out.filePath("0101000001.FED");
  QString error;
  ASSERT_TRUE(writeObjectArchive(*host, archive, &error)) << error.toStdString();
  QTemporaryDir look;
  // The parts of a real export are the raw material, so that an archive below is wrong in one
  // respect and otherwise genuine.
  run("unzip", {"-q", archive, "-d", look.path()});
  // An entry for craftZip is a list of settings; a case appends ",stated=" or ",missing" to make
  // the archive claim something untrue.
  const QString table = "name=0101000001.DBF,data=file:" + look.filePath("0101000001.DBF");
  const QString memo = "name=0101000001.FPT,data=file:" + look.filePath("0101000001.FPT");
  struct Case {
    const char* what;
    QString file;
    QStringList entries;
    QString caption, box; // the box's text begins so
  };
  // In the first case 67108864 zero bytes stand behind a stated size of 1000. In the second the
  // table claims 1125899906842624 bytes, and the expected text stops within that number because
  // its last digits would change if the memo's size is counted in.
  const QList<Case> cases{
      {"an entry unpacking past its size", out.filePath("Bombe.FED"),
       {table, "name=0101000001.FPT,data=zeros:67108864,stated=1000"}, "Objekte importieren",
       "Ich konnte die Objekte nicht importieren:\r\nDas Archiv " + out.filePath("Bombe.FED") +
           " ist beschädigt: die Datei 0101000001.FPT ist größer als angegeben (1.000 Bytes)."},
      {"a table stated as a petabyte", out.filePath("Riese.FED"), {table + ",stated=1125899906842624", memo},
       "Objektdaten importieren",
       "Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.\r\nDas Archiv " +
           out.filePath("Riese.FED") + " ist größer als der freie Speicherplatz: es entpackt 1.125.899.906.8"},
      {"a table the archive does not hold", out.filePath("Fehlt.FED"), {memo, table + ",missing"}, "Objekte importieren",
       "Ich konnte die Objekte nicht importieren:\r\nDas Archiv " + out.filePath("Fehlt.FED") +
           " ist beschädigt: die Datei 0101000001.DBF fehlt darin."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::craftZip(c.file, c.entries);
    ui::MessageBoxRecorder boxes;
    testsupport::ModalAnswerer answerer(chooseEach({c.file}));
    EXPECT_EQ(importObjects(*host), 0);
    EXPECT_TRUE(host->newCalls.isEmpty());
    // One box for one archive: the reason must not be followed by a second, general message.
    ASSERT_EQ(boxes.boxes().size(), 1) << boxes.texts().join(" | ").toStdString();
    EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
    EXPECT_TRUE(boxes.texts()[0].startsWith(c.box)) << boxes.texts()[0].toStdString();
    EXPECT_TRUE(leftovers(temp.path()).isEmpty()) << leftovers(temp.path()).join(',').toStdString();
  }
}

TEST(DemoProfileArchive, AnObjectOfTheDemoProfileGoesOutAndComesBackWhole) {
  QTemporaryDir work, out;
  installDemoMaster(work.path());
  Host host(work.filePath("CIVITECT.DBF"));
  host.selectTreeItem("0104000000");
  // Stops here if the selection failed, since an export of some other object would make the checks
  // below meaningless.
  ASSERT_EQ(host.currentCode(), "0104000000");
  const QString archive = out.filePath("0104000000.FED");
  QString error;
  ASSERT_TRUE(writeObjectArchive(host, archive, &error)) << error.toStdString();
  EXPECT_EQ(unzipNames(archive), QStringList({"0104000000.DBF", "0104000000.FPT"}));
  QTemporaryDir look;
  run("unzip", {"-q", archive, "-d", look.path()});
  // Reads the table with a library that shares no code with the export, so an error made alike in
  // writing and reading would still show.
  EXPECT_EQ(run("/usr/bin/python3", {"-c",
                                     "import sys, dbfread\n"
                                     "rows = list(dbfread.DBF(sys.argv[1], encoding='cp1252'))\n"
                                     "print(len(rows), rows[0]['CODE_NR'], rows[0]['HPNAME'])\n",
                                     look.filePath("0104000000.DBF")}),
            "1 0104000000 WOHNEN,_O\n");

  EXPECT_EQ(readObjectArchive(host, archive), 1);
  ASSERT_EQ(host.newCalls.size(), 1);
  EXPECT_EQ(host.newCalls[0].key, "0104000000");
  // The comparison uses the table's current record, so it also needs the import to leave the table
  // on the exported object.
  MyServer* table = host.objectTable();
  const QVariantList& values = host.newCalls[0].values;
  ASSERT_EQ(values.size(), table->FCOUNT());
  // Fields are counted from 1 and the values from 0, so field 1 is compared with values[0].
  // Untrimmed values are compared, so padding has to come back as well.
  for (int i = 1; i <= table->FCOUNT(); ++i)
    EXPECT_EQ(values[i - 1], table->FIELDGET(i)) << table->FIELDNAME(i).toStdString();
}
