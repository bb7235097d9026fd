// Project archives: both export forms and the import, checked with tools
// others wrote (python3-dbfread reads the tables, unzip lists the archive,
// python3-dbf and zipfile make the foreign files). Records travel into a
// second work folder with every field and memo and new numbers; an older
// NTX/DBT table imports; an archive with an entry leaving its folder, or
// whose sizes lie, writes and appends nothing; failures are reported.
#include <QCryptographicHash>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "lib/kv_server/myserver.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/table.h"
#include "project/archives/projectarchives.h"
#include "tests/project/projectworkfolder.h"
#include "tests/support/craftzip.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"

namespace {

// Runs python3 (Debian's, with its modules) on `script`; its standard output.
QString python(const QString& script, const QStringList& args, bool* ok = nullptr) {
  // The script sees args from sys.argv[1] on. Passing them as arguments, not pasting them into the
  // source, lets paths contain quotes and backslashes.
  QProcess p;
  p.start("/usr/bin/python3", QStringList{"-c", script} + args);
  const bool finished = p.waitForFinished(60000);
  const bool good = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (ok) *ok = good;
  // The function returns a value, so it cannot use ASSERT: a failing script is recorded with its
  // error output, and the test goes on with whatever was printed. This also holds when the caller
  // passes ok.
  if (!good) ADD_FAILURE() << "python3: " << p.readAllStandardError().toStdString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Every record of a table as one line "FIELD=value|…" without P_NR, read by
// dbfread, sorted.
QStringList recordsOf(const QString& table) {
  // P_NR is left out because an import gives new numbers. Texts lose their padding, and %r writes
  // a line break inside a memo as \n, so each record stays on one output line and the split below
  // is right. Sorting makes tables comparable whose records stand in another order; a table
  // without records gives an empty list.
  const QString out = python(
      "import sys,dbfread\n"
      "rows=[]\n"
      "for r in dbfread.DBF(sys.argv[1],encoding='cp1252'):\n"
      "  rows.append('|'.join('%s=%r'%(k,v.rstrip() if isinstance(v,str) else v) for k,v in r.items() if k!='P_NR'))\n"
      "print('\\n'.join(sorted(rows)))\n",
      {table});
  return out.split('\n', Qt::SkipEmptyParts);
}

// The numbers come in record order, not sorted, so a test can compare them with the order in which
// the projects were appended. int() brings a value that dbfread reads as a float to a whole
// number.
QList<qlonglong> numbersOf(const QString& table) {
  const QString out = python("import sys,dbfread\nprint(' '.join(str(int(r['P_NR'])) for r in dbfread.DBF(sys.argv[1])))",
                             {table});
  QList<qlonglong> numbers;
  for (const QString& n : out.split(' ', Qt::SkipEmptyParts)) numbers << n.toLongLong();
  return numbers;
}

QByteArray hashOf(const QString& file) {
  return QCryptographicHash::hash(testsupport::readFile(file), QCryptographicHash::Sha1);
}

// Starts with a work folder that holds the projects Alpha and Beta, and a separate folder for the
// exported files. The helpers answer the file dialog and the message boxes in advance, because the
// calls under test open them and do not return until they are closed.
class Archives : public projecttest::WorkFolder {
protected:
  void SetUp() override {
    WorkFolder::SetUp();
    // Alpha's memo has umlauts, a line break and more than 300 characters, so a wrong code page, a
    // cut at the line break or a lost tail would show when the records are compared.
    addProjects({{"Alpha", QString("Beschreibung mit Umlauten äöü\nund zweiter Zeile ") + QString(300, 'x')},
                 {"Beta", "B"}});
    exports = testsupport::makeTempDir("exporte");
  }
  // Answers the next file dialog with `file` and the filter `filter` (1 the first).
  testsupport::ModalAnswerer::Answer fileAnswer(const QString& file, int filter = 1) {
    // The lambda copies the file name and the number, because it runs when a dialog opens, long
    // after this function has returned.
    return testsupport::answerEach<QFileDialog>([=](QFileDialog* d) {
      // The filters are counted from 1 here and from 0 in the list. In the export of all projects
      // 1 is the archive and 2 the plain table; in the export of a single project 1 is already the
      // plain table.
      d->selectNameFilter(d->nameFilters().value(filter - 1));
      testsupport::chooseFile(d, file);
    });
  }
  // Moves to a second, empty work folder (its own counter).
  void secondWorkFolder() {
    // The old folder's globals go first, so the counter does not carry on with the old numbers:
    // new projects start at 1000 again. From here on dbk stands for the new folder, so a test that
    // needs the first folder's records must read them before this call.
    DESTROYGLOBALS();
    makeDictionaryWorkFolder(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
  }
  // Exports every project as a plain table into `file`.
  void exportPlain(const QString& file) {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    // The answerer and the recorder must be in place before the export starts, since it waits
    // inside its dialogs.
    testsupport::ModalAnswerer answerer(fileAnswer(file, 2));
    ui::MessageBoxRecorder boxes;
    projectarchives::exportAllProjects(&owner, table);
  }
  // The answers are used up by the message boxes in the order they appear; a test that expects no
  // box passes none and then checks that lastBoxes is empty.
  void importFile(const QString& file, QList<int> answers = {}) {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    // The table starts in another order than the one expected below, so the check shows that the
    // import itself sets the name order.
    table.SETORDER(QStringLiteral("PROJ_NR"));
    testsupport::ModalAnswerer answerer(fileAnswer(file));
    ui::MessageBoxRecorder boxes(answers);
    projectarchives::importProjects(&owner, table);
    EXPECT_EQ(table.ORDERNAME(), "PROJEKTE") << "the explorer seeks by name afterwards";
    lastBoxes = boxes.texts();
  }

  QWidget owner;
  QString exports;
  // Holds the texts of the latest importFile only; each call replaces them.
  QStringList lastBoxes;
};

} // namespace

TEST_F(Archives, TheArchiveCarriesEveryRecordIntoAnotherWorkFolder) {
  // The name has no extension: the export has to add .PED, as the message and the unzip call
  // expect.
  const QString file = exports + "/Alle";
  const QStringList before = recordsOf(dbk + "/PROJEKTE.DBF");
  ASSERT_EQ(before.size(), 2);
  {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    testsupport::ModalAnswerer answerer(fileAnswer(file, 1));
    ui::MessageBoxRecorder boxes;
    projectarchives::exportAllProjects(&owner, table);
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], "Projektinformationen exportieren");
    EXPECT_EQ(boxes.texts()[0], "Ich habe die Projektinformationen in die Datei " + file + ".PED exportiert.");
  }
  QProcess unzip;
  unzip.start("unzip", {"-Z1", file + ".PED"});
  ASSERT_TRUE(unzip.waitForFinished(30000));
  EXPECT_EQ(unzip.readAllStandardOutput(), "PROJEKTE.DBF\nPROJEKTE.FPT\n");

  // The import gets an empty folder as its temp folder, and the last check finds it empty again,
  // so nothing unpacked there may stay behind.
  qputenv("temp", testsupport::makeTempDir("temp").toLocal8Bit());
  secondWorkFolder();
  // Gamma takes 1000 in the new folder, the number Alpha had in the old one. Alpha and Beta must
  // therefore arrive as 1001 and 1002; keeping their numbers would give 1000 twice.
  addProjects({{"Gamma", "G"}});
  importFile(file + ".PED");
  EXPECT_TRUE(lastBoxes.isEmpty()) << lastBoxes.join('|').toStdString();
  EXPECT_EQ(projectNames(), (QStringList{"Gamma", "Alpha", "Beta"}));
  QStringList after = recordsOf(dbk + "/PROJEKTE.DBF");
  // Gamma was never in the exported folder, so it is taken out before the two record lists are
  // compared.
  after.removeIf([](const QString& r) { return r.contains("P_NAME='Gamma'"); });
  EXPECT_EQ(after, before) << "every field and memo but the number";
  EXPECT_EQ(numbersOf(dbk + "/PROJEKTE.DBF"), (QList<qlonglong>{1000, 1001, 1002})) << "new numbers";
  EXPECT_TRUE(QDir(qEnvironmentVariable("temp")).isEmpty()) << "extracted into a private folder";
}

TEST_F(Archives, ThePlainFormWritesTheTableAndItsMemoBesideIt) {
  const QString file = exports + "/Alle.PED";
  MyServer table("PROJEKTE", true, false, "DBFCDX");
  testsupport::ModalAnswerer answerer(fileAnswer(file, 2));
  ui::MessageBoxRecorder boxes;
  projectarchives::exportAllProjects(&owner, table);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.texts()[0], "Ich habe die Datei " + file +
                                  " erstellt.\r\nBitte beachten Sie, dass Sie bei der Weitergabe Ihrer \r\n"
                                  "Projektinformationen folgende Dateien berücksichtigen müssen:\r\n\r\n" +
                                  file + " und \r\n" + exports + "/Alle.FPT");
  // The memo file takes the table's name with its own extension, Alle.PED beside Alle.FPT. dbfread
  // looks for it under that name and fails without it, so the comparison of the records proves the
  // memos too.
  EXPECT_TRUE(QFileInfo::exists(exports + "/Alle.FPT"));
  EXPECT_EQ(recordsOf(file), recordsOf(dbk + "/PROJEKTE.DBF"));
}

TEST_F(Archives, TheMarkedProjectAloneOrNothingWhenNoneIsMarked) {
  MyServer table("PROJEKTE", true, false, "DBFCDX");
  {
    // An empty name means that no project is marked. The export must stop at its message box,
    // before any file dialog opens.
    testsupport::ModalAnswerer answerer([](QWidget*) { return false; }); // no file dialog
    ui::MessageBoxRecorder boxes;
    projectarchives::exportCurrentProject(&owner, table, QString());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith("Bitte markieren Sie zuerst"));
  }
  EXPECT_TRUE(QDir(exports).isEmpty());
  table.GOTOP(); // the table stands elsewhere: the marked name counts
  // With a single project the first filter already writes the plain table, so dbfread can read the
  // .PED file directly.
  testsupport::ModalAnswerer answerer(fileAnswer(exports + "/Projekt.PED"));
  ui::MessageBoxRecorder boxes;
  projectarchives::exportCurrentProject(&owner, table, "Beta");
  const QStringList records = recordsOf(exports + "/Projekt.PED");
  ASSERT_EQ(records.size(), 1);
  // The closing quote and the bar belong to the search text, so a longer name that begins with
  // Beta would not pass.
  EXPECT_TRUE(records[0].contains("P_NAME='Beta'|")) << records[0].toStdString();
  EXPECT_TRUE(QFileInfo::exists(exports + "/Projekt.FPT"));
}

TEST_F(Archives, AnExistingNameIsImportedOnlyWhenWantedWithTodaysDate) {
  const QString file = exports + "/Zwei.PED";
  exportPlain(file);
  // Alpha exists already, so after Ja it comes in as a second project with today's date in
  // brackets, while the original keeps its name. Nein leaves Beta out and does not end the import.
  importFile(file, {ui::IDYES, ui::IDNO}); // Alpha: Ja, Beta: Nein
  ASSERT_EQ(lastBoxes.size(), 2);
  EXPECT_TRUE(lastBoxes[0].startsWith("Das Projekt Alpha ist bereits in Ihrer Projektliste enthalten. \r\n"
                                      "(Zeichnungsverzeichnis: "));
  const QString today = QDate::currentDate().toString("dd.MM.yyyy");
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta", "Alpha (" + today + ")"}));
}

TEST_F(Archives, AProjectImportedAgainOnTheSameDayGetsANameOfItsOwn) {
  const QString file = exports + "/Alpha.PED";
  {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    testsupport::ModalAnswerer answerer(fileAnswer(file));
    ui::MessageBoxRecorder boxes;
    projectarchives::exportCurrentProject(&owner, table, "Alpha");
  }
  const QString dated = "Alpha (" + QDate::currentDate().toString("dd.MM.yyyy") + ")";
  // Takes the second candidate name in advance, in capitals, so that the search for a free name is
  // tested for ignoring case.
  addProjects({{dated.toUpper() + " 2", "in anderen Buchstaben"}});
  // The first round finds the dated name free and takes it. In the second that name is in use, the
  // one with " 2" is held by the project in capitals, and so the copy is called " 3". Each round
  // still asks once, because Alpha itself exists.
  for (int i = 0; i < 2; ++i) {
    importFile(file, {ui::IDYES});
    ASSERT_EQ(lastBoxes.size(), 1);
  }
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta", dated.toUpper() + " 2", dated, dated + " 3"}));
}

TEST_F(Archives, ANameThatOnlyBeginsLikeAProjectIsNoDuplicate) {
  {
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    testsupport::ModalAnswerer answerer(fileAnswer(exports + "/Beta.PED"));
    ui::MessageBoxRecorder boxes;
    projectarchives::exportCurrentProject(&owner, table, "Beta");
  }
  {
    PM_DB table;
    // The name key is in capitals, hence BETA. The seek leaves the table on the record found, and
    // the next line renames exactly that one.
    ASSERT_TRUE(table.SEEKEXACT("BETA"));
    table.P_NAME(QString("Beta Nord"));
    ASSERT_TRUE(table.COMMIT());
  }
  // The work folder now has Beta Nord but no Beta. A seek that accepts a key by its beginning
  // would find it and ask about a duplicate; no box may appear.
  importFile(exports + "/Beta.PED");
  EXPECT_TRUE(lastBoxes.isEmpty()) << "Beta is not Beta Nord: " << lastBoxes.join('|').toStdString();
  EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta Nord", "Beta"}));
}

TEST_F(Archives, APlainExportAsksBeforeReplacingAMemoFileBesideIt) {
  struct Case {
    const char* memo;
    bool all; // all projects in the plain form, else the marked one
    int answer;
  };
  // Only the memo file is there. "Nein" asks for another name (the dialog
  // is then cancelled), "Abbrechen" ends; either writes nothing. "Ja"
  // replaces it.
  const Case cases[] = {{"Alt.FPT", true, ui::IDNO}, {"Alt.fpt", false, ui::IDCANCEL}, {"Alt.fpt", true, ui::IDYES}};
  // Two cases have the memo in small letters: the export itself would write Alt.FPT, yet Alt.fpt
  // must count as in the way, and the question must name the file as it is called on disk.
  for (const Case& c : cases) {
    const QString memo = exports + "/" + c.memo;
    testsupport::writeFile(memo, "Memo einer anderen Tabelle");
    MyServer table("PROJEKTE", true, false, "DBFCDX");
    int dialogs = 0;
    testsupport::ModalAnswerer answerer(testsupport::answerEach<QFileDialog>([&](QFileDialog* d) {
      // The first dialog gets the file name, a later one is cancelled; without this, Nein would
      // lead back to the same name and the same question again and again. The counter starts at 0
      // for each case.
      if (dialogs++ > 0) return d->reject();
      // Index 1 is the plain form when all projects are exported, index 0 when one is.
      d->selectNameFilter(d->nameFilters().value(c.all ? 1 : 0));
      testsupport::chooseFile(d, exports + "/Alt.PED");
    }));
    ui::MessageBoxRecorder boxes({c.answer});
    if (c.all) projectarchives::exportAllProjects(&owner, table);
    else projectarchives::exportCurrentProject(&owner, table, "Beta");
    ASSERT_FALSE(boxes.boxes().isEmpty()) << c.memo;
    EXPECT_EQ(boxes.texts()[0], "Dieser Ordner enthält bereits eine Datei namens " + memo +
                                    ".\r\nSoll die vorhandene Datei ersetzt werden?");
    if (c.answer != ui::IDYES) {
      EXPECT_EQ(boxes.boxes().size(), 1) << c.memo;
      EXPECT_EQ(testsupport::readFile(memo), "Memo einer anderen Tabelle") << c.memo;
      EXPECT_FALSE(QFileInfo::exists(exports + "/Alt.PED")) << c.memo;
      // Alt.FPT and Alt.fpt are two files on a case-sensitive file system, so the memo of this
      // case is removed before the next one puts down its own.
      QFile::remove(memo);
      continue;
    }
    // dbfread reads the memos from the file beside the table, so equal records show that the
    // foreign memo file was really replaced and not left in place.
    EXPECT_EQ(recordsOf(exports + "/Alt.PED"), recordsOf(dbk + "/PROJEKTE.DBF"));
    EXPECT_TRUE(boxes.texts().last().startsWith("Ich habe die Datei " + exports + "/Alt.PED erstellt."));
  }
}

TEST_F(Archives, AnOlderNtxTableInADottedFolderImportsItsNameField) {
  // The dot in the folder's name matters: code that cuts the path at its first dot to change the
  // extension would look for the memo file in the wrong place.
  const QString folder = exports + "/alte.daten";
  QDir().mkpath(folder);
  // The name field is called NAME here, not P_NAME, and the db3 type keeps its memos in a .dbt
  // file. Four backslashes in this source are two in the script and one in the table, so Z_PFAD
  // holds C:\ALT\CAD\.
  python("import sys,dbf\n"
         "t=dbf.Table(sys.argv[1]+'/ALT.DBF','NAME C(60); Z_PFAD C(200); INFO M; LW C(2)',dbf_type='db3',codepage='cp1252')\n"
         "t.open(dbf.READ_WRITE)\n"
         "t.append(('Altprojekt','C:\\\\ALT\\\\CAD\\\\','Memo des alten Projekts','DE'))\n"
         "t.close()\n",
         {folder});
  ASSERT_TRUE(QFileInfo::exists(folder + "/ALT.dbt") || QFileInfo::exists(folder + "/ALT.DBT"));
  importFile(folder + "/ALT.DBF");
  EXPECT_TRUE(lastBoxes.isEmpty()) << lastBoxes.join('|').toStdString();
  PM_DB table;
  ASSERT_TRUE(table.SEEKEXACT("ALTPROJEKT"));
  EXPECT_EQ(table.FieldGetTrim("Z_PFAD"), "C:\\ALT\\CAD\\");
  EXPECT_EQ(table.FieldGetTrim("INFO"), "Memo des alten Projekts");
  EXPECT_EQ(table.FieldGetTrim("LW"), "DE");
  // Alpha and Beta hold 1000 and 1001, so the imported project gets the next number.
  EXPECT_EQ(table.FIELDGET("P_NR").toLongLong(), 1002);
}

TEST_F(Archives, BrokenAndHostileFilesAreReportedAndAppendNothing) {
  // The hashes are taken before the first attempt and compared after the last, so a single changed
  // byte in table or memo shows, even where the list of names looks the same.
  const QByteArray table = hashOf(dbk + "/PROJEKTE.DBF");
  const QByteArray memo = hashOf(dbk + "/PROJEKTE.FPT");
  struct Case {
    const char* what;
    QString file;
    const char* message;
  };
  // a plain table without its memo, a file that is nothing, an archive whose
  // memo entry climbs out of the extraction folder
  QFile::copy(dbk + "/PROJEKTE.DBF", exports + "/OhneMemo.PED");
  testsupport::writeFile(exports + "/Nichts.PED", "kein Archiv");
  // The table entry is sound and comes first; only the memo's name climbs out. The import must
  // refuse the archive as a whole, without taking the table alone.
  python("import sys,zipfile\n"
         "z=zipfile.ZipFile(sys.argv[1],'w')\n"
         "z.write(sys.argv[2],'PROJEKTE.DBF')\nz.write(sys.argv[3],'../PROJEKTE.FPT')\nz.close()\n",
         {exports + "/Boese.PED", dbk + "/PROJEKTE.DBF", dbk + "/PROJEKTE.FPT"});
  // archives whose sizes lie, or that name a table they do not hold
  const QString tableEntry = "name=PROJEKTE.DBF,data=file:" + dbk + "/PROJEKTE.DBF";
  const QString memoEntry = "name=PROJEKTE.FPT,data=file:" + dbk + "/PROJEKTE.FPT";
  testsupport::craftZip(exports + "/Bombe.PED", {tableEntry, "name=PROJEKTE.FPT,data=zeros:67108864,stated=1000"});
  // The message gives the sum of this size, 1.125.899.906.842.624, and the memo's. The sum's last
  // digits depend on how long the memo file is, so the expected text below stops after "906.8".
  testsupport::craftZip(exports + "/Riese.PED", {tableEntry + ",stated=1125899906842624", memoEntry});
  testsupport::craftZip(exports + "/Fehlt.PED", {memoEntry, tableEntry + ",missing"});
  // Nichts.PED is not taken for an archive but for a plain table, so the complaint is about its
  // missing memo file. The message for the climbing entry is checked only for the entry's name.
  const Case cases[] = {
      {"missing memo", exports + "/OhneMemo.PED", "Die Datei %1/OhneMemo.FPT\r\nist nicht vorhanden."},
      {"no archive", exports + "/Nichts", "Die Datei %1/Nichts.FPT\r\nist nicht vorhanden."},
      {"hostile archive", exports + "/Boese.PED", "../PROJEKTE.FPT"},
      {"an entry unpacking past its size", exports + "/Bombe.PED",
       "Das Archiv %1/Bombe.PED ist beschädigt: die Datei PROJEKTE.FPT ist größer als angegeben (1.000 Bytes)."},
      {"a table stated as a petabyte", exports + "/Riese.PED",
       "Das Archiv %1/Riese.PED ist größer als der freie Speicherplatz: es entpackt 1.125.899.906.8"},
      {"a table the archive does not hold", exports + "/Fehlt.PED",
       "Das Archiv %1/Fehlt.PED ist beschädigt: die Datei PROJEKTE.DBF fehlt darin."},
  };
  for (const Case& c : cases) {
    importFile(c.file);
    ASSERT_EQ(lastBoxes.size(), 1) << c.what;
    EXPECT_TRUE(lastBoxes[0].startsWith("Ich kann die Daten nicht importieren!\r\n")) << c.what;
    EXPECT_TRUE(lastBoxes[0].contains(QString::fromUtf8(c.message).arg(exports))) << lastBoxes[0].toStdString();
    EXPECT_EQ(projectNames(), (QStringList{"Alpha", "Beta"})) << c.what;
  }
  EXPECT_EQ(hashOf(dbk + "/PROJEKTE.FPT"), memo);
  EXPECT_EQ(hashOf(dbk + "/PROJEKTE.DBF"), table);
  // From a folder directly under the temp path, "../PROJEKTE.FPT" would land here.
  EXPECT_FALSE(QFileInfo::exists(QDir::tempPath() + "/PROJEKTE.FPT"));
}

// A record comes in only with a name and folders the new-project wizard
// would take: an empty name (a project nobody could open), one that names a
// folder, one with a control character, and a folder with a control
// character (it reaches AutoCAD's command line) are each refused with a box
// naming the record and the value; nothing is stored for them, no number
// taken, and the good records beside them come.
TEST_F(Archives, ANameOrFolderTheWizardRefusesIsNotImported) {
  const QString head = "Der Projektname\r\n";
  const QString folderPart = "\r\nenthält eine Verzeichnisangabe";
  const struct {
    QString name;
    const char* field; // a folder given its own value
    QString folder;
    QString reason; // what the box says after the record
  } cases[] = {
      {"", nullptr, {}, "Der Projektname ist leer."},
      {"..", nullptr, {}, head + ".." + folderPart},
      {"a/b", nullptr, {}, head + "a/b" + folderPart},
      {"a\\b", nullptr, {}, head + "a\\b" + folderPart},
      {"C:x", nullptr, {}, head + "C:x" + folderPart},
      {QString::fromUtf8("Nord\nSüd"), nullptr, {}, head + QString::fromUtf8("Nord[Zeilenumbruch]Süd\r\nenthält einen Zeilenumbruch.")},
      {QString::fromUtf8("Nord\tSüd"), nullptr, {}, head + QString::fromUtf8("Nord[Tabulator]Süd\r\nenthält einen Tabulator.")},
      {"Ost", "Z_PFAD", "C:\\P\\CAD\\\") (command \"_erase\" \"_all\")\n(princ \"",
       "Das Verzeichnis im Feld Z_PFAD\r\nC:\\P\\CAD\\\") (command \"_erase\" \"_all\")[Zeilenumbruch](princ \"\r\n"
       "enthält einen Zeilenumbruch."},
      {"West", "M_PFAD", "C:\\P\\\tMEDIEN\\\r", "Das Verzeichnis im Feld M_PFAD\r\nC:\\P\\[Tabulator]MEDIEN\\[Wagenrücklauf]"},
  };
  {
    // The records are written straight into the table, which takes names and folders that the
    // import must refuse.
    PM_DB table;
    for (const auto& c : cases) {
      ASSERT_TRUE(table.APPEND());
      table.P_NR(goZaehler->NEWID("P_NR"));
      table.P_NAME(c.name);
      // Each record first gets an acceptable drawing folder, and then at most one field of its own
      // is spoiled, so a box can have only the intended reason.
      table.FIELDPUT("Z_PFAD", "C:\\P\\CAD\\");
      if (c.field) table.FIELDPUT(c.field, c.folder);
      ASSERT_TRUE(table.COMMIT()) << table.lastError().toStdString();
    }
  }
  // Two dots within a longer name are allowed; only a name that works as a path, such as ".."
  // alone, is refused.
  addProjects({{"Gut", "neben den anderen"}, {"Abschnitt 1..3", "Punkte im Namen"}});
  const QString file = exports + "/Fremd.PED";
  exportPlain(file);
  secondWorkFolder();
  importFile(file);
  // One box per spoiled record and none for the four good ones, Alpha, Beta, Gut and Abschnitt
  // 1..3.
  ASSERT_EQ(lastBoxes.size(), std::size(cases)) << lastBoxes.join('|').toStdString();
  // the names of the file's records, in record order, as dbfread reads them
  const QJsonArray names = QJsonDocument::fromJson(
      python("import sys,json,dbfread\n"
             "print(json.dumps([r['P_NAME'].rstrip() for r in dbfread.DBF(sys.argv[1],encoding='cp1252')]))",
             {file})
          .toUtf8()).array();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // Records are counted from 1, list positions from 0. A name that is not found gives -1 + 1 = 0
    // and stops the test here. JSON brings the line breaks and tabs in the names through
    // unchanged.
    const qsizetype record = names.toVariantList().indexOf(c.name) + 1;
    ASSERT_GT(record, 0);
    const QString box = "Ich kann das Projekt aus Datensatz " + QString::number(record) + " der Datei " + file +
                        " nicht importieren!\r\n" + c.reason;
    // Exactly one box must begin with this text. The beginning is enough because the reason for
    // West is written down only in part.
    EXPECT_EQ(std::count_if(lastBoxes.begin(), lastBoxes.end(), [&](const QString& b) { return b.startsWith(box); }), 1)
        << box.toStdString() << "\n" << lastBoxes.join('|').toStdString();
  }
  // Gut was added before Abschnitt 1..3 but comes after it here: the way through the file does not
  // keep the source folder's record order.
  EXPECT_EQ(projectNames(), (QStringList{"Abschnitt 1..3", "Alpha", "Beta", "Gut"}));
  EXPECT_EQ(numbersOf(dbk + "/PROJEKTE.DBF"), (QList<qlonglong>{1000, 1001, 1002, 1003})) << "no number taken for them";
  // A record that was appended and then deleted is passed over by the checks above, but dbfread
  // still lists it under deleted.
  EXPECT_EQ(python("import sys,dbfread\nprint(len(dbfread.DBF(sys.argv[1]).deleted))", {dbk + "/PROJEKTE.DBF"}).trimmed(),
            "0")
      << "no record appended and taken back";
}

// An import is one operation: it waits for the disk once, at its end,
// however many projects it brings, and each comes with a number of its own.
TEST_F(Archives, AnImportWaitsForTheDiskOnceWhateverItsProjects) {
  // Builds a file of the given number of projects, imports it and returns how often the import
  // alone waited for the disk. The number is part of each project's name, so a second call meets
  // no duplicates and no box asks anything.
  const auto waitsOfImport = [&](int projects) {
    const QString file = exports + QStringLiteral("/N%1.PED").arg(projects);
    {
      // The source table takes its fields from the real project table. Its P_NR is never filled,
      // so the numbers checked at the end can only come from the import.
      const xbase::Table structure(QFile::encodeName(dbk + "/PROJEKTE.DBF").toStdString());
      structure.copyStructure(QFile::encodeName(file).toStdString());
      MyServer t(file, false);
      t.TURBOEIN();
      for (int i = 0; i < projects; ++i) {
        EXPECT_TRUE(t.APPEND());
        t.FIELDPUT("P_NAME", QStringLiteral("Import %1-%2").arg(projects).arg(i));
        t.FIELDPUT("INFO", QStringLiteral("Projekt %1").arg(i));
        t.FIELDPUT("Z_PFAD", QStringLiteral("P:\\PROJEKTE\\%1\\").arg(i));
        EXPECT_TRUE(t.COMMIT());
      }
      EXPECT_TRUE(t.TURBOAUS());
    }
    // Read after the source table is finished and closed, so the waits for writing it are not
    // counted.
    const std::uint64_t before = disk::syncCount();
    importFile(file);
    const std::uint64_t waits = disk::syncCount() - before;
    EXPECT_TRUE(lastBoxes.isEmpty()) << lastBoxes.join('|').toStdString();
    return waits;
  };
  // The two are evaluated in the order written, so the 20 projects are in the table before the 40
  // are imported; the test relies on this when it expects Import 40-39 as the last name.
  const std::uint64_t some = waitsOfImport(20), twice = waitsOfImport(40);
  EXPECT_GT(some, 0u) << "the projects are on the disk when the import is done";
  // If each project waited for the disk, the second import would wait about twice as often as the
  // first.
  EXPECT_LE(twice, some) << "twice the projects wait no more often";
  const QStringList names = projectNames();
  EXPECT_EQ(names.size(), 2 + 20 + 40);
  EXPECT_EQ(names.last(), "Import 40-39");
  QList<qlonglong> numbers = numbersOf(dbk + "/PROJEKTE.DBF");
  // Sorted, equal numbers stand side by side, where adjacent_find sees them, and the last number
  // is the highest.
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "no number twice";
  // The next number must follow the highest one in use directly; a gap would mean that the import
  // had reserved numbers and not given them back. The call itself takes a number, so it has to
  // come last.
  EXPECT_EQ(goZaehler->NEWID("P_NR"), numbers.last() + 1) << "the numbers the import did not use came back";
}

TEST_F(Archives, AProjectTheTableRefusesIsReportedByNameAndLeavesNoBlankRecord) {
  const QString file = exports + "/Zwei.PED";
  exportPlain(file);
  const QString refused = "Ich konnte das Projekt %1 nicht importieren!\r\n";
  const struct {
    projecttest::Refusal refusal;
    QStringList named; // the projects the boxes name, in this order
  } cases[] = {
      {projecttest::kRefusals[0], {"Alpha", "Beta"}}, // each record is refused; the import goes on
      {projecttest::kRefusals[1], {"Alpha"}},         // nothing can be appended now: the import ends
  };
  // The file was exported once from the first folder; each case imports it into a new, empty one,
  // so whatever stands in the table afterwards came from this import.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.what);
    secondWorkFolder();
    {
      // The inner block ends the refusal before the table is examined, so the checks below see it
      // under normal conditions.
      const projecttest::TableRefuses refusing(c.refusal, dbk);
      importFile(file);
    }
    // The sizes must agree before the loop uses the same index for both lists.
    ASSERT_EQ(lastBoxes.size(), c.named.size()) << lastBoxes.join('|').toStdString();
    for (int i = 0; i < c.named.size(); ++i)
      EXPECT_TRUE(lastBoxes[i].startsWith(refused.arg(c.named[i]))) << lastBoxes[i].toStdString();
    EXPECT_EQ(projectNames(), QStringList{});
    // dbfread reads the file independently of the program's own table class, so a blank record
    // that projectNames passes over would still show here.
    EXPECT_EQ(recordsOf(dbk + "/PROJEKTE.DBF"), QStringList{}) << "no record another program sees";
  }
}

TEST_F(Archives, AFailedExportIsReported) {
  // the archive cannot be written: this process may write no file larger
  // than 100 bytes while it exports
  MyServer table("PROJEKTE", true, false, "DBFCDX");
  testsupport::ModalAnswerer answerer(fileAnswer(exports + "/Gross.PED", 1));
  ui::MessageBoxRecorder boxes;
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Without this the first write beyond the limit would end the whole test program; with the
  // signal ignored, the write returns an error for the export to report.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard one stays as it was, so a process without special
  // rights can raise the soft limit again afterwards.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  projectarchives::exportAllProjects(&owner, table);
  // Limit and signal handler are put back before the first assertion: a failing ASSERT leaves the
  // function at once, and the tests after this one would then run under the 100-byte limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_TRUE(boxes.texts()[0].startsWith("Ich konnte die Projektinformationen nicht in die Datei " + exports +
                                          "/Gross.PED exportieren!"))
      << boxes.texts()[0].toStdString();
  EXPECT_TRUE(QDir(exports).isEmpty()) << "no half-written archive";
}
