// The CAD side's requests to the application object, tried in this process
// on a work folder of the test's own: code tables, messages, folders, law
// texts, tables created and opened for the client.
#include <QClipboard>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "app/krv2000.h"
#include "app/mycomdbserver.h"
#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/globalstore.h"
#include "platform/automation/automation.h"
#include "platform/shell/shell.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

// A work folder DBK (with the dictionary and the demo's code tables) and its
// sibling SYS, the globals built on it, and the application object.
class Requests : public ::testing::Test {
protected:
  // Googletest runs this once for each suite, so the fixtures derived from Requests each run it
  // again and get a new work folder and a new application object. The order matters: the folders
  // and tables come first, then the globals built on them, then the object.
  static void SetUpTestSuite() {
    root = testsupport::makeTempDir(QStringLiteral("Civitect"));
    dbk = root + QStringLiteral("/DBK/");
    sys = root + QStringLiteral("/SYS/");
    QDir().mkpath(dbk);
    QDir().mkpath(sys);
    // QFile::copy does not overwrite, so where both source folders have a file of the same name,
    // the one from DICTIONARY_DIR stays.
    for (const QString& dir : {QStringLiteral(DICTIONARY_DIR), QStringLiteral(SAMPLE_DBK)}) {
      const QDir from(dir);
      for (const QString& f :
           from.entryList({QStringLiteral("*.DBF"), QStringLiteral("*.CDX"), QStringLiteral("*.rpt")}, QDir::Files))
        QFile::copy(from.filePath(f), dbk + f);
    }
    // Written before INITGLOBALS, so that the file is in place when the globals are built on the
    // folder. Many tests below read the log.
    testsupport::writeFile(dbk + QStringLiteral("Civitect.INI"), "[System]\r\nLogging=1\r\n");
    QDir::setCurrent(dbk);
    INITGLOBALS(winpath::toWindows(dbk));
    app = new KRV2000({QStringLiteral("korvalis"), QStringLiteral("/Automation")});
  }
  static void TearDownTestSuite() {
    delete app;
    app = nullptr;
  }
  // The application object outlives the single test, so a code table left open would change the
  // "1" or "0" the next test gets. Closing a table that is not open only answers "0", so all three
  // can be closed here whatever the test did.
  void TearDown() override {
    app->CLOSEARCINFODB();
    app->CLOSESTADTBAUDB();
    app->CLOSEWSLCDB();
  }

  // Reads from disk again at each call, so a request's line has to be in the file by the time the
  // request returns.
  static QString log() { return QString::fromUtf8(testsupport::readFile(dbk + gcComputerName + QStringLiteral(".LOG"))); }

  // Static members of the base, hence one set for all derived fixtures. Each suite's set-up
  // overwrites them, which works because suites run one after the other and the old object is
  // deleted in between.
  static inline QString root, dbk, sys;
  static inline KRV2000* app = nullptr;
};

// One look-up and its expected answer. An empty keyNumber stands for a code that is not found.
struct LookUp {
  const char* table;
  const char* code;
  const char* keyNumber;
};

// WithParamInterface and not TestWithParam, because Requests already brings in ::testing::Test and
// a second copy of that base would be ambiguous.
class CodeLookUp : public Requests, public ::testing::WithParamInterface<LookUp> {};

// The table name picks the request. It must be spelled exactly as one of the three below, since
// with another name no request is made and result stays empty.
TEST_P(CodeLookUp, MatchesTheWholeTrimmedUpperCasedCode) {
  const LookUp c = GetParam();
  const QString table = QString::fromLatin1(c.table);
  QString result;
  if (table == QLatin1String("ArcInfo")) result = app->CODEARCINFOTOKRV(QString::fromUtf8(c.code));
  if (table == QLatin1String("Stadtbau")) result = app->CODESTADTBAUTOKRV(QString::fromUtf8(c.code));
  if (table == QLatin1String("WSLC")) result = app->CODEWSLCTOKRV(QString::fromUtf8(c.code));
  EXPECT_EQ(result, QString::fromLatin1(c.keyNumber)) << c.table << " \"" << c.code << "\"";
}

// " wr " is found as WR, so blanks and case do not count. "12" begins both 121 and 1211 and still
// finds nothing, while those two give different key numbers: a seek that accepted the beginning of
// a key would fail here.
INSTANTIATE_TEST_SUITE_P(
    DemoTables, CodeLookUp,
    ::testing::Values(LookUp{"ArcInfo", " wr ", "0103000000"}, LookUp{"ArcInfo", "W", "0101000000"},
                      LookUp{"ArcInfo", "X", ""}, LookUp{"Stadtbau", "1130", "0104000000"},
                      // the beginning of a code is not the code
                      LookUp{"Stadtbau", "11", ""}, LookUp{"WSLC", "12", ""}, LookUp{"WSLC", "121", "0113000000"},
                      LookUp{"WSLC", "1211", "0114000000"}, LookUp{"WSLC", "", ""}));

// "1" means that this call changed the state, "0" that the table was already open or already
// closed. The look-up after the second close opens the table by itself, and the last close answers
// "1" because of that.
TEST_F(Requests, OpenAndCloseTellWhetherThisCallDidItAndALookUpReopens) {
  EXPECT_EQ(app->OPENWSLCDB(), "1");
  EXPECT_EQ(app->OPENWSLCDB(), "0");
  EXPECT_EQ(app->CLOSEWSLCDB(), "1");
  EXPECT_EQ(app->CLOSEWSLCDB(), "0");
  EXPECT_EQ(app->CODEWSLCTOKRV("111"), "0104000000");
  EXPECT_TRUE(app->codeTableOpen(KRV2000::CodeTable::WSLC)) << "the look-up leaves the table open";
  EXPECT_EQ(app->CLOSEWSLCDB(), "1");
  const QString lines = log();
  for (const char* line : {"ActiveX-Anfrage: OpenWSLCDB", "ActiveX-Anfrage: CloseWSLCDB", "ActiveX-Anfrage: CodeWSLCToKrv 111"})
    EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
}

// The table's file is overwritten with bytes that are no table, then put back. The look-up in
// between tries to open it too and answers with an empty string, and the close after it answers
// "0", so neither failed attempt left a half-open table.
TEST_F(Requests, OpenOfATableThatCannotBeOpenedAnswers0AndKeepsNothing) {
  const QString file = dbk + QStringLiteral("STADTBAU.DBF");
  const QByteArray good = testsupport::readFile(file);
  testsupport::writeFile(file, QByteArray(64, '\x07'));
  EXPECT_EQ(app->OPENSTADTBAUDB(), "0");
  EXPECT_FALSE(app->codeTableOpen(KRV2000::CodeTable::Stadtbau));
  EXPECT_EQ(app->CODESTADTBAUTOKRV("1130"), "");
  EXPECT_EQ(app->CLOSESTADTBAUDB(), "0") << "nothing was kept open";
  // The folder is shared by the whole suite, so the good bytes must come back. The checks above
  // are EXPECT and not ASSERT, so that a failed one still gets to this line.
  testsupport::writeFile(file, good);
  EXPECT_EQ(app->OPENSTADTBAUDB(), "1") << "the next request tries again";
  EXPECT_EQ(app->CODESTADTBAUTOKRV("1130"), "0104000000");
}

// The field name is taken in any case, as "code_nr" shows. A missing field and a missing code both
// answer with an empty string, so the caller cannot tell the two apart.
TEST_F(Requests, WslcFieldLookUps) {
  EXPECT_EQ(app->GETWSLCDESCRIPTION("121"), "Industrie- und Gewerbeflächen");
  EXPECT_EQ(app->GETWSLCSPECIFY("121"), "Gewerbe, öffentliche Einrichtungen");
  EXPECT_EQ(app->GETWSLCFIELD("code_nr", "121"), "0113000000");
  EXPECT_EQ(app->GETWSLCFIELD("FEHLT", "121"), "") << "a field the table lacks";
  EXPECT_EQ(app->GETWSLCFIELD("DESCRIPT", "999"), "") << "a code the table lacks";
  EXPECT_TRUE(log().contains("ActiveX-Anfrage: GetWSLCField FEHLT 121"));
}

// The recorder takes the boxes in place of the screen, in the order they were asked for. The kind
// is trimmed and its case ignored, "|" becomes a line break, and an unknown or omitted kind brings
// up the error box, so five calls give five boxes.
TEST_F(Requests, ShowMessageKindsAndTheProgramErrorBox) {
  ui::MessageBoxRecorder boxes;
  app->SHOWMESSAGE(" info ", "Erste Zeile|Zweite Zeile");
  app->SHOWMESSAGE("WARNING", "Achtung");
  app->SHOWMESSAGE("error", "Fehler");
  app->SHOWMESSAGE("HINWEIS", "nicht gezeigt");
  app->SHOWMESSAGE();
  ASSERT_EQ(boxes.boxes().size(), 5);
  const auto& info = boxes.boxes()[0];
  EXPECT_EQ(info.caption, "Civitect");
  EXPECT_EQ(info.text, "Erste Zeile\r\nZweite Zeile");
  EXPECT_EQ(info.icon, ui::BoxIcon::Information);
  EXPECT_TRUE(info.topMost);
  EXPECT_EQ(info.owner, nullptr);
  EXPECT_EQ(boxes.boxes()[1].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes.boxes()[2].icon, ui::BoxIcon::Error);
  EXPECT_EQ(boxes.boxes()[3].caption, "Programmfehler");
  EXPECT_EQ(boxes.boxes()[3].text, "Messagebox vom Typ HINWEIS nicht verfügbar!");
  EXPECT_TRUE(boxes.boxes()[3].topMost);
  // Two blanks between "Typ" and "nicht": the omitted kind is an empty string set between the
  // blank before it and the blank after it.
  EXPECT_EQ(boxes.boxes()[4].text, "Messagebox vom Typ  nicht verfügbar!");
  // The log has the kind as it was passed, not trimmed: the separating blank plus the one in "
  // info " make two on either side of the word.
  EXPECT_TRUE(log().contains("ActiveX-Anfrage: ShowMessage  info  Erste Zeile|Zweite Zeile"));
}

// Keys are trimmed and their case is ignored. The SYS folder is derived here as the upper-cased
// work folder with DBK replaced by SYS, which fits the sibling folders made in the set-up.
TEST_F(Requests, SystemInfoKeys) {
  MYSHELLWINDOW shell;
  app->setApplicationWindow(&shell);
  const QString work = app->WORKINGDIRECTORY().toUpper();
  EXPECT_EQ(app->GETSYSTEMINFO(" sys-pfad "), QString(work).replace("DBK", "SYS"));
  EXPECT_EQ(app->GETSYSTEMINFO("DBK-PFAD"), app->WORKINGDIRECTORY());
  EXPECT_EQ(app->GETSYSTEMINFO("REG"), "SOFTWARE\\Terravid\\Civitect\\Korvalis6");
  EXPECT_EQ(app->GETSYSTEMINFO("LAUFWERK").size(), 2);
  EXPECT_EQ(app->GETSYSTEMINFO("AKTIVES-PROJEKT"), "") << "no active project";
  shell.setAKTIVESPROJEKT("Projekt Nord 2");
  EXPECT_EQ(app->GETSYSTEMINFO("aktives-projekt"), "PROJEKT_NORD_2");
  shell.setAKTIVESPROJEKT("Grünzug Süd");
  // The project name comes back in upper case, with blanks as underscores and umlauts written out:
  // "Grünzug Süd" gives GRUENZUG_SUED.
  EXPECT_EQ(app->GETSYSTEMINFO("AKTIVES-PROJEKT"), "GRUENZUG_SUED");
  EXPECT_EQ(app->GETSYSTEMINFO("unbekannt"), "");
  // The window is a local of this test while the application object lives on, so the pointer has
  // to be taken back before the window is destroyed.
  app->setApplicationWindow(nullptr);
  // Here the log has the key after trimming and upper-casing, unlike ShowMessage, and the answer
  // follows on a line of its own.
  EXPECT_TRUE(log().contains("ActiveX-Anfrage: GetSystemInfo SYS-PFAD\r\nErgebnis: " + QString(work).replace("DBK", "SYS")));
}

// Only the clipboard gets the line break. The log keeps the "|" as passed, and there is no blank
// between its label and the text.
TEST_F(Requests, CopyPutsTheTextWithLineBreaksOnTheClipboard) {
  EXPECT_EQ(app->COPY("Fläche|12,5 m²"), 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Fläche\r\n12,5 m²");
  EXPECT_TRUE(log().contains("ActiveX-Anfrage: Copy (Clipboard)Fläche|12,5 m²"));
}

TEST_F(Requests, LawTextOpensOnlyABareNameOfTheSysFolder) {
  testsupport::writeFile(sys + QStringLiteral("BAUGB.HLP"), "Hilfe");
  // This file really exists, so when nothing is opened below, the reason is the form of the name
  // and not a missing file.
  testsupport::writeFile(dbk + QStringLiteral("GEHEIM.HLP"), "nicht für Zeichnungen");
  QStringList opened;
  // The runner replaces the start of outside programs and notes what would have been started. It
  // refers to the local list, so the previous runner must be set again before the test ends.
  const shell::Runner previous = shell::setRunner([&](const QString& what, const QStringList& args) {
    opened << what + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return true;
  });
  // Each name leaves the SYS folder in another way: by a backslash path, a slash path without
  // extension, a drive letter, a path from the root, and the parent folder alone.
  for (const char* name : {"..\\DBK\\GEHEIM.HLP", "../DBK/GEHEIM", "C:GEHEIM.HLP", "\\tmp\\GEHEIM.HLP", ".."})
    app->SHOWGESETZ(QString::fromLatin1(name));
  EXPECT_TRUE(opened.isEmpty()) << opened.join(", ").toStdString();
  EXPECT_TRUE(log().contains("kein einfacher Dateiname: ..\\DBK\\GEHEIM.HLP"));
  // The bare name is trimmed, upper-cased in the log and completed with .HLP.
  app->SHOWGESETZ(" BauGB ");
  shell::setRunner(previous);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].contains("BAUGB.HLP")) << opened[0].toStdString();
  EXPECT_TRUE(log().contains("ActiveX-Anfrage: ShowGesetz BAUGB"));
}

// Dots within a law text's name are part of it: the file is found and opened.
TEST_F(Requests, ALawTextWithDotsInItsNameIsOpened) {
  testsupport::writeFile(sys + QStringLiteral("BauGB..2023.HLP"), "Hilfe");
  QStringList opened;
  const shell::Runner previous = shell::setRunner([&](const QString& what, const QStringList& args) {
    opened << what + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return true;
  });
  app->SHOWGESETZ("BauGB..2023");
  shell::setRunner(previous);
  ASSERT_EQ(opened.size(), 1) << log().toStdString();
  // The opened path has the spelling of the file on disk, mixed case included. What follows the
  // last dot of the request, 2023, is not taken for an extension, so .HLP is still added.
  EXPECT_TRUE(opened[0].contains("BauGB..2023.HLP")) << opened[0].toStdString();
  EXPECT_FALSE(log().contains("kein einfacher Dateiname")) << log().toStdString();
}

// The set-up copies only tables, indexes and reports to the work folder, so the import program is
// not there. The request then answers 0 and shows one box.
TEST_F(Requests, PointImportWithoutTheProgramSaysSo) {
  ui::MessageBoxRecorder boxes;
  EXPECT_EQ(app->IMPORTPOINTSFROMDB(), 0);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Civitect Punktimport");
  EXPECT_EQ(boxes.boxes()[0].text,
            "Ich habe das Programm zum Importieren der Punkte nicht gefunden!\r\n(IMPPOINT.EXE fehlt!)");
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Error);
}

// The answer is the same whether the window was found or not, so success shows only in the window
// itself, which is maximized. It is looked up by its title.
TEST_F(Requests, WindowToTopAnswersFalseEitherWay) {
  QWidget window;
  window.setWindowTitle("Zielfenster");
  window.show();
  EXPECT_FALSE(app->WINDOWTOTOP("Zielfenster"));
  EXPECT_TRUE(window.isMaximized());
  EXPECT_FALSE(app->WINDOWTOTOP("Gibt es nicht"));
}

// Fields are separated by semicolons, and each has four parts joined by hyphens: name, type,
// length, decimals. WERT-N-10-2 becomes a numeric field of length 10 with 2 decimals.
TEST_F(Requests, CreateDbBuildsTheFieldsInOrder) {
  const QString file = dbk + QStringLiteral("NEU1.DBF");
  EXPECT_EQ(app->CREATEDB(file, "NAME-C-40-0;WERT-N-10-2;TAG-D-8-0;OK-L-1-0;TEXT-M-10-0"), 1);
  xbase::Table t(file.toStdString());
  ASSERT_EQ(t.fieldCount(), 5);
  EXPECT_EQ(t.fields()[0].name, "NAME");
  EXPECT_EQ(t.fields()[0].length, 40);
  EXPECT_EQ(t.fields()[1].type, 'N');
  EXPECT_EQ(t.fields()[1].length, 10);
  EXPECT_EQ(t.fields()[1].decimals, 2);
}

class MalformedSpecification : public Requests, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedSpecification, Answers0AndCreatesNothing) {
  const QString file = dbk + QStringLiteral("KAPUTT.DBF");
  EXPECT_EQ(app->CREATEDB(file, QString::fromLatin1(GetParam())), 0);
  EXPECT_FALSE(QFile::exists(file));
}

// In order: no field at all, three parts, a trailing semicolon, an empty field in the middle, no
// name, an unknown type, five parts, a type of two letters, length zero. One bad field is enough
// to refuse the whole table, even next to a good one.
INSTANTIATE_TEST_SUITE_P(Specifications, MalformedSpecification,
                         ::testing::Values("", "NAME-C-40", "NAME-C-40-0;", "NAME-C-40-0;;WERT-N-10-2", "-C-10-0",
                                           "NAME-X-10-0", "NAME-C-40-0-1", "NAME-CC-40-0", "NAME-C-0-0"));

TEST_F(Requests, CreateDbReplacesATableOnlyWhenNobodyHasItOpen) {
  const QString file = dbk + QStringLiteral("NEU2.DBF");
  ASSERT_EQ(app->CREATEDB(file, "ALT-C-5-0"), 1);
  {
    // Keeps the table open for the length of this block. Its end closes it, which the successful
    // replacement further down depends on.
    xbase::Table inUse(file.toStdString());
    EXPECT_EQ(app->CREATEDB(file, "NEU-N-4-0"), 0);
  }
  // The unnamed table lives only to the end of this statement, so it no longer holds the file when
  // CREATEDB is called on the next line.
  EXPECT_EQ(xbase::Table(file.toStdString()).fields()[0].name, "ALT") << "the table in use stayed";
  EXPECT_EQ(app->CREATEDB(file, "NEU-N-4-0"), 1);
  EXPECT_EQ(xbase::Table(file.toStdString()).fields()[0].name, "NEU");
}

// OPENDB over the bus: a client connection of its own, as the CAD side.
class OpenDb : public Requests {
protected:
  // Makes BILANZ.DBF anew for each test, with a single record, so what one test stores is not seen
  // by the next. The field numbers used below follow the order of creation: 0 NAME, 1 WERT, 2 TAG,
  // 3 OK, 4 TEXT.
  void SetUp() override {
    // The client finds the object by its ProgID in this test's registry.
    ASSERT_TRUE(automation::writeClassKeys({{KRV2000::kProgId + QStringLiteral("\\CLSID"), CLSID_KRV2000}}).ok);
    // Qt keeps connections by name and would hand out the existing one again, so TearDown
    // disconnects it to give each test a new client.
    client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cadside"));
    const automation::Result bound = automation::getActiveObject(KRV2000::kProgId, client);
    ASSERT_TRUE(bound.ok()) << (bound.error ? bound.error->description.toStdString() : "");
    korvalis = automation::Object::from(bound.value);
    file = dbk + QStringLiteral("BILANZ.DBF");
    xbase::Table::create(file.toStdString(),
                         {{"NAME", 'C', 20, 0}, {"WERT", 'N', 10, 2}, {"TAG", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"TEXT", 'M', 10, 0}});
    xbase::Table t(file.toStdString());
    t.append();
    t.put(4, xbase::Value::text("Zeile 1\r\nZeile 2"));
    t.put(2, xbase::Value::date("20261224"));
    t.put(3, xbase::Value::logical(true));
    // Commit comes before unlock, so that the record is written while it is still held. NAME and
    // WERT are not filled, and tests below count on NAME being blank.
    t.commit();
    t.unlock();
  }
  void TearDown() override {
    // The object is let go before the connection it was bound through is closed.
    korvalis = {};
    QDBusConnection::disconnectFromBus(QStringLiteral("cadside"));
    Requests::TearDown();
  }
  // For requests that are expected to succeed: a failure is reported with the member's name, and
  // the test goes on. EXPECT is needed because ASSERT can only be used in functions that return
  // nothing. Tests that expect an error call invoke themselves.
  QVariant call(const automation::Object& o, const QString& member, const QVariantList& args = {}) {
    const automation::Result r = o.invoke(member, args);
    EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << (r.error ? r.error->description.toStdString() : "");
    return r.value;
  }
  // QDBusConnection has no default constructor, so the member starts with an unconnected name
  // until SetUp assigns the real connection.
  QDBusConnection client{QStringLiteral("none")};
  automation::Object korvalis;
  QString file;
};

// Reading converts: a memo's line break becomes the two characters \n, the date 20261224 becomes
// 24.12.2026, true becomes "1", and a text field comes padded to its full 20 characters. Writing
// turns the date back into 20270201 but leaves the \n of a memo as two characters.
TEST_F(OpenDb, FieldValuesTravelAsTheCadSideReadsThem) {
  const automation::Object t = automation::Object::from(call(korvalis, "OPENDB", {winpath::toWindows(file)}));
  ASSERT_FALSE(t.isNull());
  call(t, "GOTOP");
  EXPECT_EQ(call(t, "FIELDGET", {"TEXT"}), QVariant("Zeile 1\\nZeile 2"));
  EXPECT_EQ(call(t, "FIELDGET", {"TAG"}), QVariant("24.12.2026"));
  EXPECT_EQ(call(t, "FIELDGET", {"OK"}), QVariant("1"));
  EXPECT_EQ(call(t, "FIELDGET", {"NAME"}), QVariant(QString(20, ' ')));

  call(t, "RLOCK");
  call(t, "FIELDPUT", {"TEXT", "Zeile 1\\nZeile 2"});
  call(t, "FIELDPUT", {"TAG", "01.02.2027"});
  call(t, "FIELDPUT", {"WERT", 12.5});
  call(t, "COMMIT");
  call(t, "UNLOCK");
  xbase::Table check(file.toStdString());
  check.goTo(1);
  EXPECT_EQ(check.get(4).asText(), "Zeile 1\\nZeile 2") << "the two characters stay";
  EXPECT_EQ(check.get(2).asText(), "20270201");

  const automation::Result text = t.invoke("FIELDPUT", {"WERT", "12,5"});
  ASSERT_FALSE(text.ok()) << "a numeric field needs a number";
  EXPECT_EQ(text.error->subSystem, "DBFCDX");
}

// A program's FIELDPUT and COMMIT of a text or memo with a letter the
// tables' code page lacks: COMMIT fails with the error object that names
// field, value and letters, LASTERROR says the same, and nothing is stored.
TEST_F(OpenDb, ALetterTheCodePageLacksIsRefusedAtTheCommit) {
  struct Case {
    const char* field;
    const char* value;
    const char* letters;
  };
  // Windows-1252 has á and ä but neither ř nor ≥, so the message must name just the one letter and
  // not every letter beyond ASCII.
  const Case cases[] = {{"NAME", "Dvořák", "das Zeichen ř"}, {"TEXT", "Fläche ≥ 1 ha", "das Zeichen ≥"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const automation::Object t = automation::Object::from(call(korvalis, "OPENDB", {file}));
    ASSERT_FALSE(t.isNull());
    call(t, "GOTOP");
    call(t, "RLOCK");
    // The put itself succeeds, as call() checks; the refusal comes only with COMMIT below.
    call(t, "FIELDPUT", {c.field, QString::fromUtf8(c.value)});
    const QString why = QStringLiteral("Der Wert ") + QString::fromUtf8(c.value) +
                        QStringLiteral(" passt nicht in das Feld ") + QLatin1String(c.field) + QStringLiteral(": ") +
                        QString::fromUtf8(c.letters) +
                        QStringLiteral(" gibt es in seinem Zeichensatz Windows-1252 nicht, Daten nicht gespeichert!");
    const automation::Result commit = t.invoke("COMMIT");
    ASSERT_FALSE(commit.ok());
    EXPECT_EQ(commit.error->description, why);
    EXPECT_EQ(call(t, "LASTERROR"), QVariant(why));
    call(t, "REFRESH");
    call(t, "UNLOCK");
    call(t, "CLOSE");
    // Both fields are checked in both rounds: the refused one must keep its old content, and the
    // other must not have been touched.
    xbase::Table check(file.toStdString());
    check.goTo(1);
    EXPECT_EQ(check.get(0).trimmed(), "");
    EXPECT_EQ(check.get(4).asText(), "Zeile 1\r\nZeile 2");
  }
}

TEST_F(OpenDb, AMemoReachesTheCadSideOnOneLineWhateverItsLineEnds) {
  // CR LF as the suite stores it, a bare LF as another program may have
  for (const char* stored : {"Zeile 1\r\nZeile 2\r\n", "Zeile 1\nZeile 2\n"}) {
    {
      // The block closes this table before the client opens its own, so the client reads what is
      // on disk. An existing record has to be locked before it is changed.
      xbase::Table t(file.toStdString());
      t.goTo(1);
      ASSERT_TRUE(t.lockRecord());
      t.put(4, xbase::Value::memo(stored));
      t.commit();
      t.unlock();
    }
    const automation::Object t = automation::Object::from(call(korvalis, "OPENDB", {file}));
    ASSERT_FALSE(t.isNull());
    call(t, "GOTOP");
    // The line break at the end of the memo is kept as well, so two breaks give two \n, whichever
    // kind was stored.
    EXPECT_EQ(call(t, "FIELDGET", {"TEXT"}), QVariant("Zeile 1\\nZeile 2\\n")) << stored;
    call(t, "CLOSE");
  }
}

// The value is a QVariant because its type counts: the text "1" and the number 1 are stored
// differently.
struct LogicalCase {
  QVariant value;
  bool stored;
};
// Googletest finds this by the argument's type, so it must stay in the same namespace. It prints
// type and value, which tells the number 1 from the text "1" in a failure.
void PrintTo(const LogicalCase& c, std::ostream* os) { *os << c.value.typeName() << " " << c.value.toString().toStdString(); }

class LogicalPut : public OpenDb, public ::testing::WithParamInterface<LogicalCase> {};

// SetUp stores true in OK, so the cases that expect false also show that the put really overwrote
// the field.
TEST_P(LogicalPut, TrueExactlyForTheText1) {
  const automation::Object t = automation::Object::from(call(korvalis, "OPENDB", {file}));
  call(t, "GOTOP");
  call(t, "RLOCK");
  call(t, "FIELDPUT", {"OK", GetParam().value});
  call(t, "COMMIT");
  call(t, "CLOSE");
  xbase::Table check(file.toStdString());
  check.goTo(1);
  EXPECT_EQ(check.get(3).asLogical(), GetParam().stored) << GetParam().value.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Values, LogicalPut,
                         ::testing::Values(LogicalCase{QStringLiteral("1"), true}, LogicalCase{QStringLiteral("0"), false},
                                           LogicalCase{QStringLiteral("true"), false},
                                           LogicalCase{QStringLiteral(""), false}, LogicalCase{1, false}));

// The failure arrives as an error object with subsystem and code, not as an empty result.
TEST_F(OpenDb, AMissingTableIsAnErrorObject) {
  const automation::Result r = korvalis.invoke("OPENDB", {dbk + QStringLiteral("FEHLT.DBF")});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->subSystem, "DBFCDX");
  EXPECT_EQ(r.error->code, dbServerByName::EG_OPEN);
}

TEST_F(Requests, StructureReportPrintsTheDictionarysFieldNames) {
  const QString out = testsupport::makeTempDir(QStringLiteral("druck"));
  // Sends the report to a folder of its own. The variable holds for the whole process, so it is
  // removed again right after printing.
  qputenv("CIVITECT_REPORT_FOLDER", out.toUtf8());
  MYSHELLWINDOW shell;
  shell.PRINTCVNTSTRUCTURE();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  const QString pdf = out + QStringLiteral("/Objektprofil.pdf");
  ASSERT_TRUE(QFile::exists(pdf)) << "\"Objektprofil.prn\" is written as a PDF";
  QProcess text;
  // The "-" makes pdftotext write to standard output, where the test reads the words. The tool has
  // to be installed on the machine.
  text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
  ASSERT_TRUE(testsupport::waitForEnd(text, QStringLiteral("pdftotext")));
  // The PDF may set "fi" as one glyph.
  const QString words = QString::fromUtf8(text.readAllStandardOutput()).replace(QChar(0xFB01), QStringLiteral("fi"));
  for (const char* field : {"P_NAME", "VERZEICHN", "COUNTER", "SEARCHKEY", "DBF_NAME", "INDEXKEY", "WSLC_CODE", "DESCRIPT"})
    EXPECT_TRUE(words.contains(QLatin1String(field))) << field;
  EXPECT_TRUE(words.contains(QStringLiteral("Aufbau der Objektprofil-Datenbank"))) << words.left(400).toStdString();
  // The line break right after the 1 is part of the check: a number printed with decimals would
  // not match.
  EXPECT_TRUE(words.contains(QStringLiteral("Tabelle Nr. 1\n"))) << "numbers as the field has them";
  // A heading wrapped within its column would come out of pdftotext in two pieces and not be found
  // as one word.
  for (const char* heading : {"Feldname", "Typ", "Länge", "Dezimalen", "Vorgabe"})
    EXPECT_TRUE(words.contains(QString::fromUtf8(heading))) << heading << ": headings are not broken";
}

// Both commands go through the replaced runner, the mail first and the web page second. Only the
// mail shows a box, owned by the shell window, unlike the ownerless boxes of ShowMessage.
TEST_F(Requests, SupportMailNamesTheLogAndTheInstalledVersion) {
  testsupport::writeFile(sys + QStringLiteral("VERSION.DAT"), "6 150326");
  MYSHELLWINDOW shell;
  QStringList opened;
  const shell::Runner previous = shell::setRunner([&](const QString& what, const QStringList& args) {
    opened << what + QLatin1Char(' ') + args.join(QLatin1Char(' '));
    return true;
  });
  ui::MessageBoxRecorder boxes;
  shell.MAILTOSUPPORT();
  shell.GOWWW();
  shell::setRunner(previous);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Support-Email");
  EXPECT_EQ(boxes.boxes()[0].owner, &shell);
  EXPECT_TRUE(boxes.boxes()[0].text.startsWith("Bitte beachten Sie folgende Hinweise: \r\nMachen Sie"));
  EXPECT_TRUE(boxes.boxes()[0].text.contains(gcComputerName + ".LOG und ")) << boxes.boxes()[0].text.toStdString();
  EXPECT_TRUE(boxes.boxes()[0].text.endsWith("FEHLER.TXT"));
  ASSERT_EQ(opened.size(), 2);
  // The noted entry is the program, a blank and its arguments, so this end matches only if the
  // mail link is the last argument. The version is the content of VERSION.DAT, unchanged.
  EXPECT_TRUE(opened[0].endsWith("?subject=Support-Anfrage&body=Ich habe eine Frage zu Civitect Version: 6 150326"))
      << opened[0].toStdString();
  EXPECT_TRUE(opened[1].contains("https://"));
}

// The shell's own command has another caption and text than the request IMPORTPOINTSFROMDB, and it
// too shows exactly one box.
TEST_F(Requests, PointImportCommandWithoutTheProgramWarns) {
  MYSHELLWINDOW shell;
  ui::MessageBoxRecorder boxes;
  shell.PUNKTIMPORT();
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Punkte importieren");
  EXPECT_EQ(boxes.boxes()[0].text, "Ich konnte das Programm für den Punktimport nicht starten!");
}

} // namespace
