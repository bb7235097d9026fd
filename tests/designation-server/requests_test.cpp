// The requests on the profile table and the code table as clients make them:
// a Python client on the demo profile, and a server whose work folder has
// neither a profile table nor "CV_CODE.DBF".
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include "platform/ui/messagebox.h"
#include "tests/designation-server/serverfixture.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

using namespace cvfstest;
using automation::Object;

namespace {

// Keeps what follows the first tab, so a line of date, time, station, tab and "ActiveX-Anfrage:
// ShowPopup" comes back as "ActiveX-Anfrage: ShowPopup", whenever and wherever it was written.
// Blanks within and after the text stay, and they count, because QStringList::contains() compares
// whole entries.
QStringList logTexts(const QString& file) {
  // Each line: date, time, station, a tab, the text.
  QStringList texts;
  for (const QString& line : QString::fromUtf8(testsupport::readFile(file)).split('\n', Qt::SkipEmptyParts))
    texts << line.section(QLatin1Char('\t'), 1);
  return texts;
}

// Flattens the answer to text, so a number 0 and the text "0" look alike, and so do an empty text
// and no value at all. Where that difference matters the tests use invoke() or get() directly. A
// failed request is recorded with its description, but the test goes on.
QString call(const Object& server, const QString& member, const QVariantList& args = {}) {
  const automation::Result r = server.invoke(member, args);
  EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << (r.error ? r.error->description.toStdString() : "");
  return r.value.toString();
}

} // namespace

TEST_F(ServerTest, PythonClientMakesTheLookUpsOnTheDemoProfile) {
  const QString program = preparedWorkFolder();
  ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  runPythonClient(QStringLiteral(PROFILE_CLIENT), program, 90000);

  const QString dbk = QFileInfo(program).absolutePath();
  // The log names files in the DOS way and in capitals: "/tmp/a/DBK" becomes "C:\TMP\A\DBK\".
  // absolutePath() ends without a separator, so the last backslash is added here.
  const QString workDir = QString(QStringLiteral("C:") + dbk).replace('/', '\\').toUpper() + QLatin1Char('\\');
  const QStringList log = logTexts(logFile(dbk));
  // Whole lines are looked for, in no particular order. The pairs pin down how a key is logged:
  // Seek repeats the request as it came ("99ab000000", or with blanks around it) and gives the
  // result under the trimmed key in capitals ("99AB000000"), whereas Code14ToKrv keeps the blanks
  // in its result line too.
  for (const QString& line :
       {QStringLiteral("Starte Protokoll..."), QStringLiteral("ActiveX-Anfrage: OpenServer CVNT0001"),
        QStringLiteral("ActiveX-Anfrage: OpenServer CVNT0001 Ergebnis: Erfolg"), QStringLiteral("DBSERVERBYNAME initialisiert!"),
        QStringLiteral("CVFSSERV initialisiert!"), QStringLiteral("ActiveX-Anfrage: Code_14"),
        QStringLiteral("ActiveX-Anfrage: Code_14 Ergebnis: 0"), QStringLiteral("ActiveX-Anfrage: Seek  0101000000 "),
        QStringLiteral("ActiveX-Anfrage: Seek 0101000000 Ergebnis: 1"), QStringLiteral("ActiveX-Anfrage: Seek 99ab000000"),
        QStringLiteral("ActiveX-Anfrage: Seek 99AB000000 Ergebnis: 1"), QStringLiteral("ActiveX-Anfrage: Seek 01 Ergebnis: 0"),
        QStringLiteral("ActiveX-Anfrage: Seek   "), QStringLiteral("ActiveX-Anfrage: Seek  Ergebnis: 0"),
        QStringLiteral("ActiveX-Anfrage: Fieldget RSFP1BREIT Ergebnis: 0.25"),
        QStringLiteral("ActiveX-Anfrage: SeekAltCode 09 Ergebnis: 0"),
        QStringLiteral("ActiveX-Anfrage: SeekAltCode  98xy000000 "),
        QStringLiteral("ActiveX-Anfrage: SeekAltCode 98XY000000 Ergebnis: 1"),
        QStringLiteral("Erstelle ") + workDir + QStringLiteral("CV_CODE.CDX"), QStringLiteral("CV_CODE.CDX - CODE_KRV ok"),
        QStringLiteral("CV_CODE.CDX - CODE_14 ok"),
        workDir + QStringLiteral("CV_CODE geöffnet, aktiver Index: UPPER(CODE_KRV)"),
        QStringLiteral("ActiveX-Anfrage: Code14ToKrv  01010 "),
        QStringLiteral("ActiveX-Anfrage: Code14ToKrv  01010  Ergebnis: 0101000000"),
        QStringLiteral("ActiveX-Anfrage: Code14ToKrv 0101 Ergebnis: nicht gefunden!Index: UPPER(CODE_14)"),
        QStringLiteral("ActiveX-Anfrage: CodeKrvTo14 0113000000 Ergebnis: 01130"),
        QStringLiteral("ActiveX-Anfrage: Search_Code_14 ltg-abw Ergebnis: ltg-abw"),
        QStringLiteral("ActiveX-Anfrage: Search_Code_Krv 0200000000  Ergebnis: 0200000000"),
        QStringLiteral("ActiveX-Anfrage: Code_Krv Ergebnis: 0114000000"),
        QStringLiteral("ActiveX-Anfrage: OpenServer CVNT0001 Ergebnis: Erfolg")})
    EXPECT_TRUE(log.contains(line)) << "no log line \"" << line.toStdString() << "\" in:\n"
                                    << log.join('\n').toStdString();
  // The index file is made once: the second opening of the session finds none missing.
  EXPECT_EQ(log.filter(QStringLiteral("CV_CODE.CDX - CODE_14 ok")).size(), 1);

  // Each box becomes one text, marked only when it is not top-most, so a single comparison covers
  // number, order, captions, texts and that flag. Of the four wanted boxes just the first carries
  // the mark. Its path keeps the case of the folder, unlike the paths in the log.
  QStringList shown;
  for (const QJsonObject& box : boxes())
    shown << box.value("caption").toString() + ": " + box.value("text").toString() +
                 (box.value("topMost").toBool() ? QString() : QStringLiteral(" (not top-most)"));
  const QStringList wanted = {
      QStringLiteral("Server: C:") + QString(dbk).replace('/', '\\') + QStringLiteral("\\CVNT0001.DBF (not top-most)"),
      QStringLiteral("Civitect: Erste Zeile\r\nZweite Zeile"),
      QStringLiteral("Civitect- INFO: Civitect\r\n6.0\r\nCopyright © Terravid 1999-%1").arg(QDate::currentDate().year()),
      QStringLiteral("Programmfehler: Messagebox vom Typ HINWEIS nicht verfügbar!")};
  EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), wanted.join(QStringLiteral(" | ")).toStdString());
}

// Requests without a profile table and without "CV_CODE.DBF" answer "0" or
// empty and say why in ERRORMESSAGE.
TEST_F(ServerTest, WithoutTablesRequestsAnswerEmptyAndSayWhy) {
  // Only the program and its INI file are put into the folder; preparedWorkFolder() would add the
  // dictionary, the master table and the code table.
  const QString program = preparedProgram("[System]\r\nDBLogging=1\r\n");
  const Object server = startThroughRegistration(program);
  ASSERT_FALSE(server.isNull());
  // These are the boxes of the start-up alone: the registration run before it has already emptied
  // the box log through run(), and startThroughRegistration() returns only after the server has
  // answered its first request.
  const QList<QJsonObject> shown = boxes();
  // The profile list cannot be made without the dictionary (its own box),
  // and the server says that it found no profile table.
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown[0]["caption"].toString(), QStringLiteral("Dateninkonsistenz"));
  EXPECT_EQ(shown[1]["caption"].toString(), QStringLiteral("Systeminitialisierung"));
  EXPECT_EQ(shown[1]["text"].toString(),
            QStringLiteral("Ich musste einige Programmeinstellungen verändern.\r\nDiese Änderungen werden erst nach einem "
                           "erneuten Start von Civitect wirksam!\r\nBitte beenden Sie Civitect und starten Sie das "
                           "Programm erneut.\r\n(.DBF)"));
  EXPECT_EQ(shown[1]["icon"].toInt(), int(ui::BoxIcon::Warning));

  const QString none = QStringLiteral("Keine Objekttabelle geöffnet");
  EXPECT_EQ(call(server, "SEEK", {QStringLiteral("0101000000")}), QStringLiteral("0"));
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(), none);
  EXPECT_EQ(call(server, "SEEKALTCODE", {QStringLiteral("0101000000")}), QStringLiteral("0"));
  EXPECT_EQ(call(server, "FIELDGET", {QStringLiteral("CODE_NR")}), QString());
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(), none);
  EXPECT_EQ(call(server, "GETKEYS", {QStringLiteral("CODE_NR"), QStringLiteral("1")}), QString());
  // The first argument is itself a list, hence the inner QVariantList. call() is no use here,
  // since a list turned into text is empty whatever it holds.
  EXPECT_TRUE(server.invoke(QStringLiteral("OVQUERY"), {QVariantList{QStringLiteral("CODE_NR")}, QStringLiteral("CODE_NR"),
                                                          QStringLiteral("*")})
                  .value.toList()
                  .isEmpty());
  EXPECT_EQ(server.invoke(QStringLiteral("DELETECODE"), {QStringLiteral("0101000000")}).value.toInt(), 0);
  // The bare answers are compared because they differ: SERVER gives no value at all, CLOSESERVER a
  // real false.
  EXPECT_FALSE(server.get(QStringLiteral("SERVER")).value.isValid());
  EXPECT_EQ(server.invoke(QStringLiteral("CLOSESERVER")).value, QVariant(false));
  EXPECT_TRUE(server.invoke(QStringLiteral("NOTIFY"), {10}).ok());

  // The code table has a reason of its own, so ERRORMESSAGE must change from the text about the
  // profile table to the one about CV_CODE.DBF.
  EXPECT_EQ(call(server, "CODE14TOKRV", {QStringLiteral("01010")}), QString());
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(),
            QStringLiteral("Schlüsselnummer-Update nicht möglich, CV_CODE.DBF nicht vorhanden!"));
  EXPECT_EQ(call(server, "SEARCH_CODE_KRV", {QStringLiteral("0101000000")}), QString());
  EXPECT_EQ(server.get(QStringLiteral("CODE_KRV")).value.toString(), QStringLiteral("0"));
  quit(server);

  const QStringList log = logTexts(logFile(QFileInfo(program).absolutePath()));
  // The name of the profile table is empty here, which leaves two blanks after "OpenServer" and a
  // blank at the start of " initialisiert!". As whole lines are compared, a name in either place
  // would make the check fail.
  EXPECT_TRUE(log.contains(QStringLiteral("ActiveX-Anfrage: OpenServer  Ergebnis: Fehler"))) << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral(" initialisiert!"))) << log.join('\n').toStdString();
}

// A profile table that is there but cannot be opened is reported as a
// missing one is, with the table layer's reason, and the requests that find
// no table name that reason.
TEST_F(ServerTest, ADamagedProfileTableIsReportedWithItsReason) {
  const QString program = preparedWorkFolder();
  const Object server = startThroughRegistration(program);
  ASSERT_FALSE(server.isNull());
  // The undamaged folder must start without a box. Reading the boxes also empties their log, so
  // what is read after OPENSERVER below belongs to that request.
  ASSERT_TRUE(boxes().isEmpty());
  const QString dbk = QFileInfo(program).absolutePath();
  const QStringList profiles = QDir(dbk).entryList({QStringLiteral("CVNT*.DBF")});
  ASSERT_EQ(profiles.size(), 1);
  // The file is overwritten while the server runs: it still exists under its name, but its content
  // is no table, which sets this case apart from a missing file.
  testsupport::writeFile(dbk + QLatin1Char('/') + profiles[0], "kein dBase-Kopf");

  // OPENSERVER answers with the server object even when the table fails to open; the failure shows
  // in the box, in ERRORMESSAGE and in the log.
  ASSERT_EQ(Object::from(server.invoke(QStringLiteral("OPENSERVER")).value), server);
  const QList<QJsonObject> shown = boxes();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0]["caption"].toString(), QStringLiteral("Systeminitialisierung"));
  EXPECT_EQ(shown[0]["icon"].toInt(), int(ui::BoxIcon::Warning));
  const QStringList lines = shown[0]["text"].toString().split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 3) << shown[0]["text"].toString().toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Ich konnte die Objekttabelle des aktuellen Objektprofils nicht öffnen!"));
  // The wording of the reason is left open. It only has to be there, and the same text must come
  // back in ERRORMESSAGE after SEEK and FIELDGET.
  const QString reason = lines[1];
  EXPECT_FALSE(reason.isEmpty());
  EXPECT_EQ(lines[2], QLatin1Char('(') + profiles[0].chopped(4) + QStringLiteral(".DBF)"));

  EXPECT_EQ(call(server, "SEEK", {QStringLiteral("0101000000")}), QStringLiteral("0"));
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(),
            QStringLiteral("Keine Objekttabelle geöffnet: ") + reason);
  EXPECT_EQ(call(server, "FIELDGET", {QStringLiteral("CODE_NR")}), QString());
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(),
            QStringLiteral("Keine Objekttabelle geöffnet: ") + reason);
  quit(server);
  const QStringList log = logTexts(logFile(dbk));
  EXPECT_TRUE(log.contains(QStringLiteral("ActiveX-Anfrage: OpenServer ") + profiles[0].chopped(4) +
                           QStringLiteral(" Ergebnis: Fehler")))
      << log.join('\n').toStdString();
}

// The popup's requests against the server program with the stand-in AutoCAD.
TEST_F(ServerTest, PopupRequestsShowHideAndTellTheState) {
  qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad-standin.journal")).toUtf8());
  QProcess reg;
  reg.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
  ASSERT_TRUE(testsupport::waitForEnd(reg, QStringLiteral("the stand-in's registration")));
  const QString program = preparedWorkFolder();
  const Object server = startThroughRegistration(program);
  ASSERT_FALSE(server.isNull());
  // Reads a property as text. Each read of POPUPVISIBLE leaves its lines in the log, and the end
  // of the test counts them: the five reads give 0, 1, 0, 1 and 1. Another read added here changes
  // that count.
  const auto get = [&](const char* name) { return server.get(QString::fromLatin1(name)).value.toString(); };

  EXPECT_EQ(get("POPUPVISIBLE"), QStringLiteral("0"));
  EXPECT_EQ(get("POPUPSTATUS"), QString());
  // Hiding a popup that was never opened still answers "1"; only ERRORMESSAGE tells that there was
  // nothing to hide.
  EXPECT_EQ(call(server, "HIDEPOPUP"), QStringLiteral("1"));
  EXPECT_EQ(get("ERRORMESSAGE"), QStringLiteral("Objektliste ist nicht geöffnet"));
  EXPECT_TRUE(server.invoke(QStringLiteral("REFRESHOBJLIST")).ok());
  EXPECT_EQ(call(server, "SHOWPOPUP"), QStringLiteral("1"));
  EXPECT_EQ(get("POPUPVISIBLE"), QStringLiteral("1"));
  EXPECT_EQ(get("POPUPSTATUS"), QStringLiteral("1"));
  EXPECT_TRUE(server.invoke(QStringLiteral("REFRESHOBJLIST")).ok());
  // The name is in mixed case on purpose of the check: it must reach the same request as
  // "HIDEPOPUP" above. This time a popup is open, so the earlier message has to be gone from
  // ERRORMESSAGE.
  EXPECT_EQ(call(server, "HidePopup"), QStringLiteral("1"));
  EXPECT_EQ(get("ERRORMESSAGE"), QString());
  EXPECT_EQ(get("POPUPVISIBLE"), QStringLiteral("0"));
  EXPECT_EQ(get("POPUPSTATUS"), QStringLiteral("1")); // hidden, not minimised
  // Writing the flag shows nothing and answers nothing; a value that is no
  // logic is ignored.
  const automation::Result written = server.put(QStringLiteral("PopupVisible"), true);
  ASSERT_TRUE(written.ok()) << written.error->description.toStdString();
  EXPECT_FALSE(written.value.isValid());
  EXPECT_EQ(get("POPUPVISIBLE"), QStringLiteral("1"));
  EXPECT_TRUE(server.put(QStringLiteral("PopupVisible"), QStringLiteral("Aus")).ok());
  EXPECT_EQ(get("POPUPVISIBLE"), QStringLiteral("1"));
  EXPECT_EQ(call(server, "SHOWPOPUP"), QStringLiteral("1"));
  // A request after the popup was built sees the profile table in place.
  EXPECT_EQ(call(server, "SEEK", {QStringLiteral("0101000000")}), QStringLiteral("1"));
  quit(server);

  const QStringList log = logTexts(logFile(QFileInfo(program).absolutePath()));
  for (const char* line : {"ActiveX-Anfrage: Popupvisible lesen", "ActiveX-Anfrage: Popupvisible lesen Ergebnis: 0",
                           "ActiveX-Anfrage: HidePopup", "ActiveX-Anfrage: HidePopup Ergebnis: 1",
                           "ActiveX-Anfrage: RefreshObjList", "ActiveX-Anfrage: ShowPopup",
                           "ActiveX-Anfrage: ShowPopup Ergebnis: 1", "ActiveX-Anfrage: PopupVisible setzen Ein",
                           "ActiveX-Anfrage: Popupvisible lesen Ergebnis: 1"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line << " in:\n" << log.join('\n').toStdString();
  // filter() finds parts of lines, so a result line would be counted as well. Two lines for two
  // requests mean that RefreshObjList logs the request and no result.
  EXPECT_EQ(log.filter(QStringLiteral("ActiveX-Anfrage: RefreshObjList")).size(), 2);
  // Only the client's five reads are logged as reads, and the one write.
  EXPECT_EQ(log.filter(QStringLiteral("ActiveX-Anfrage: Popupvisible lesen Ergebnis: ")).size(), 5)
      << log.join('\n').toStdString();
  // The test writes the flag twice, but the ignored value "Aus" leaves no line; the one found
  // belongs to the write of true, logged as "Ein".
  EXPECT_EQ(log.filter(QStringLiteral("ActiveX-Anfrage: PopupVisible setzen")).size(), 1) << log.join('\n').toStdString();
  EXPECT_TRUE(boxes().isEmpty());
}

// Two clients ask for the popup at one moment while AutoCAD is still being
// started (here: a start that fails): the second request waits until the
// popup is built and finds it; one popup, one box that AutoCAD could not be
// bound.
TEST_F(ServerTest, TwoShowPopupsWhileAutoCadStartsBuildOnePopup) {
  QProcess reg;
  reg.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:16")});
  ASSERT_TRUE(testsupport::waitForEnd(reg, QStringLiteral("the stand-in's registration")));
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  const auto restore = qScopeGuard([] { qunsetenv("ACAD_STANDIN_FAILSTART"); });
  const Object server = startThroughRegistration(preparedWorkFolder());
  ASSERT_FALSE(server.isNull());

  QList<QDBusPendingCall> calls;
  // Each name gives a connection of its own, so the server sees two clients. asyncCall() returns
  // without waiting; with the blocking invoke() the second request would go out only after the
  // first was answered, and the two would never overlap.
  for (const char* client : {"first", "second"}) {
    QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(client));
    // Builds by hand the message for a request without arguments. Inside this loop `call` is the
    // message, not the helper function above.
    QDBusMessage call = QDBusMessage::createMethodCall(busName(), QStringLiteral("/"), automation::kInterface,
                                                      QStringLiteral("Invoke"));
    call.setArguments({QStringLiteral("SHOWPOPUP"), *automation::argsToWire({}, {}, nullptr)});
    calls << connection.asyncCall(call);
  }
  ASSERT_TRUE(testsupport::waitUntil("the answers to both SHOWPOPUP", [&] {
    return calls[0].isFinished() && calls[1].isFinished();
  }));
  // The answer travels as a QDBusVariant in the first argument. An error reply has none there, so
  // the text comes out empty, the comparison fails and the error message is printed.
  for (const QDBusPendingCall& c : calls)
    EXPECT_EQ(c.reply().arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("1"))
        << c.reply().errorMessage().toStdString();
  const QList<QJsonObject> shown = boxes();
  ASSERT_EQ(shown.size(), 1) << "one popup was built";
  EXPECT_EQ(shown[0]["caption"].toString(), QStringLiteral("Systemfehler"));
  EXPECT_EQ(shown[0]["text"].toString(), QStringLiteral("Ich konnte AutoCAD Map nicht initialisieren"));
  // The popup counts as visible although AutoCAD could not be bound.
  EXPECT_EQ(server.get(QStringLiteral("POPUPVISIBLE")).value.toString(), QStringLiteral("1"));
  // One request must be enough to hide it, and the empty ERRORMESSAGE shows that a popup was
  // really open: without one it would read "Objektliste ist nicht geöffnet".
  EXPECT_EQ(call(server, "HIDEPOPUP"), QStringLiteral("1"));
  EXPECT_EQ(server.get(QStringLiteral("POPUPVISIBLE")).value.toString(), QStringLiteral("0"));
  EXPECT_EQ(server.get(QStringLiteral("ERRORMESSAGE")).value.toString(), QString());
  quit(server);
  // Qt keeps named connections until they are given up, and connectToBus() with a name still in
  // use would return the old connection.
  for (const char* client : {"first", "second"}) QDBusConnection::disconnectFromBus(QString::fromLatin1(client));
}
