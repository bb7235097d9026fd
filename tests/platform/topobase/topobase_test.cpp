// The Topobase control over Qt SQL: what a service names, logging in at a
// folder of SQLite databases or at a PostgreSQL server, and how statements
// behave on both (transactions ended by "commit", a rejected statement that
// undoes only itself, names and upper() without regard to case).
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/topobase/administration.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/topobase/topobaseservice.h"
#include "tests/platform/topobase/topobasefixture.h"
#include "tests/support/postgres.h"

using topobase::Service;
using topobasetest::Backend;
using topobasetest::kPassword;
using topobasetest::kUser;
using topobasetest::TopobaseDatabase;

// Pins how a service text is told apart: a URI scheme in either case or key=value pairs name a
// PostgreSQL server, the rest a folder. An equals sign alone does not make a server, since
// "/srv/a=b" stays a folder, and a quoted value keeps its blank, as in 'Topo base'.
TEST(TopobaseService, AConnectionStringNamesAServerAnythingElseAFolder) {
  struct Case {
    QString text;
    Service::Kind kind;
    QString dbname;
  };
  const QList<Case> cases = {
      {"postgresql://db.example:5433/topobase?sslmode=disable", Service::Kind::PostgreSQL, "topobase"},
      {"POSTGRES://localhost/tb", Service::Kind::PostgreSQL, "tb"},
      {"host=/run/postgresql dbname='Topo base'", Service::Kind::PostgreSQL, "Topo base"},
      {"C:\\TOPOBASE", Service::Kind::Folder, ""},
      {"/srv/topobase", Service::Kind::Folder, ""},
      {"TBORA", Service::Kind::Folder, ""},
      {"/srv/a=b", Service::Kind::Folder, ""},
  };
  for (const Case& c : cases) {
    const Service s = topobase::parseService(c.text);
    EXPECT_EQ(s.kind, c.kind) << c.text.toStdString();
    // Asked of folders too: there the option has to come back empty.
    EXPECT_EQ(s.option("dbname"), c.dbname) << c.text.toStdString();
  }
  EXPECT_EQ(topobase::parseService("/srv/topobase").folder, "/srv/topobase");
}

TEST(TopobaseSql, TextsAreQuotedAsTypedAndUpperCasedLetterByLetter) {
  using topobase::Dialect;
  struct Case {
    QString text, sqlite, postgres;
  };
  // PostgreSQL reads a backslash in '…' as an escape while
  // standard_conforming_strings is off, in E'…' always
  const QList<Case> cases = {{"Bau'grenze", "'Bau''grenze'", "'Bau''grenze'"},
                             {"", "''", "''"},
                             {"C:\\Pläne\\", "'C:\\Pläne\\'", "E'C:\\\\Pläne\\\\'"},
                             {"\\'; DROP TABLE x; --", "'\\''; DROP TABLE x; --'", "E'\\\\''; DROP TABLE x; --'"}};
  for (const Case& c : cases) {
    EXPECT_EQ(topobase::sqlQuoted(c.text, Dialect::SQLite), c.sqlite) << c.text.toStdString();
    EXPECT_EQ(topobase::sqlQuoted(c.text, Dialect::PostgreSQL), c.postgres) << c.text.toStdString();
  }
  // A quote inside a name is doubled, so a"b becomes "a""b" and does not end the identifier early.
  EXPECT_EQ(topobase::sqlIdentifier("a\"b"), "\"a\"\"b\"");
  // The ß stays as it is. Full Unicode upper-casing would turn it into SS, and the result would no
  // longer match a database's upper(), which works letter by letter.
  EXPECT_EQ(topobase::sqlUpper(QString::fromUtf8("Flächen-Größe")), QString::fromUtf8("FLÄCHEN-GRÖßE"));
}

// Runs the tests below on the backend given as parameter. Googletest makes a new fixture for each
// test and backend, so no test sees another's rows. Tests write through a control from loggedIn()
// and check through db.rows(), which does not see what the control has not committed yet.
class TopobaseControlTest : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override { TOPOBASE_SET_UP(db); }
  // A control logged in as the test's user.
  std::unique_ptr<topobase::TopobaseControl> loggedIn() {
    auto control = std::make_unique<topobase::TopobaseControl>();
    // EXPECT and not ASSERT, since ASSERT can only leave a function that returns void. After a
    // failed login the caller gets a control that is not open.
    EXPECT_EQ(control->openWithoutDialog(kUser, kPassword, db.service()), 1) << control->LastError().toStdString();
    return control;
  }
  // Ordered by id, so that the lists can be compared whatever order the database answers in.
  QStringList names() { return db.rows("SELECT name FROM tb_display_model ORDER BY id"); }
  TopobaseDatabase db{GetParam()};
};

// The user's name matches without regard to case, the password only exactly. In a folder the name
// leads to a file, so a name with "../" in front must not log in by way of a path.
TEST_P(TopobaseControlTest, OnlyTheRightUserAndPasswordLogIn) {
  struct Case {
    QString user, password;
    int open;
  };
  const QList<Case> cases = {{kUser, kPassword, 1},          {kUser.toUpper(), kPassword, 1}, {kUser, "geheim", 0},
                             {kUser, "", 0},                 {"Fremder", kPassword, 0},       {"", kPassword, 0},
                             {"../" + kUser, kPassword, 0}};
  for (const Case& c : cases) {
    topobase::TopobaseControl control;
    EXPECT_EQ(control.openWithoutDialog(c.user, c.password, db.service()), c.open) << c.user.toStdString();
    EXPECT_EQ(control.IsOpen(), c.open) << c.user.toStdString();
    EXPECT_EQ(control.LastError().isEmpty(), c.open == 1) << control.LastError().toStdString();
    // A control that is not open refuses even "commit", so the one expected number serves for the
    // login, IsOpen() and this statement.
    EXPECT_EQ(control.executeSql("commit"), c.open) << c.user.toStdString();
  }
  topobase::TopobaseControl elsewhere;
  EXPECT_EQ(elsewhere.openWithoutDialog(kUser, kPassword, db.service() + "-nirgends"), 0);
  EXPECT_FALSE(elsewhere.LastError().isEmpty());
}

// Follows one row through a commit, one through Close() and one through "rollback", looking from
// outside the control's transaction after the steps that matter.
TEST_P(TopobaseControlTest, StatementsBecomeVisibleWithCommitAndCloseDropsTheRest) {
  auto control = loggedIn();
  ASSERT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME,DATE_OF_CREATION) VALUES (1,'A','5.3.2007')"), 1)
      << control->LastError().toStdString();
  // The insert has succeeded, but its transaction is still open, so nothing shows outside.
  EXPECT_EQ(names(), QStringList());
  // The control has to know its commit with blanks around it, in capitals and with a semicolon.
  EXPECT_EQ(control->executeSql(" COMMIT; "), 1);
  EXPECT_EQ(db.rows("SELECT name, date_of_creation FROM tb_display_model"), QStringList({"A|5.3.2007"}));
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (2,'B')"), 1);
  // Row 2 is still pending here; closing must drop it, so only A is left below.
  control->Close();
  EXPECT_EQ(control->IsOpen(), 0);
  EXPECT_EQ(control->executeSql("commit"), 0);
  EXPECT_EQ(names(), QStringList({"A"}));
  // "rollback" drops what was sent since the last commit
  control = loggedIn();
  control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (3,'C')");
  EXPECT_EQ(control->executeSql("rollback"), 1);
  // This commit is what proves the rollback: had row 3 only been waiting, it would become visible
  // now.
  control->executeSql("commit");
  EXPECT_EQ(names(), QStringList({"A"}));
}

// PostgreSQL by itself refuses any further statement of a transaction once one has failed, until
// it is rolled back. Here the row sent before two failures and the one sent after them both have
// to survive to the commit, as they do on SQLite.
TEST_P(TopobaseControlTest, ARejectedStatementUndoesOnlyItself) {
  auto control = loggedIn();
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'A')"), 1);
  // Fails on the id, which the row before it has taken in the same open transaction.
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'doppelt')"), 0);
  EXPECT_FALSE(control->LastError().isEmpty());
  EXPECT_EQ(control->executeSql("INSERT INTO TB_NIX (ID) VALUES (1)"), 0);
  // Compared without case because PostgreSQL folds an unquoted name to lower case before it
  // reports it.
  EXPECT_TRUE(control->LastError().contains("tb_nix", Qt::CaseInsensitive)) << control->LastError().toStdString();
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (2,'B')"), 1)
      << control->LastError().toStdString();
  EXPECT_EQ(control->executeSql("commit"), 1);
  EXPECT_EQ(names(), QStringList({"A", "B"}));
}

// Names of tables and columns come in mixed spellings, and upper() has to reach the umlauts.
// SQLite's built-in upper() changes ASCII letters only, so the match depends on the control's
// connection offering more than that.
TEST_P(TopobaseControlTest, NamesAndUpperCaseMatchWithoutCaseUmlautsToo) {
  auto control = loggedIn();
  const QString name = QString::fromUtf8("Flächen-Größe");
  const topobase::Dialect dialect = control->connection().dialect();
  control->executeSql("insert into Tb_Display_Model (Id,Name) values (1," + topobase::sqlQuoted(name, dialect) + ")");
  control->executeSql("insert into tb_display_model (id,name) values (2,'Andere')");
  // The left side is upper-cased by the database, the right one by sqlUpper(); both have to arrive
  // at FLÄCHEN-GRÖßE, with the ß kept. Whether the row really went shows in names() below.
  EXPECT_EQ(control->executeSql("delete from tb_display_model where upper(name)=" +
                                topobase::sqlQuoted(topobase::sqlUpper(name), dialect)),
            1);
  control->executeSql("commit");
  EXPECT_EQ(names(), QStringList({"Andere"}));
}

// The fixture has already set the user up, so creating the user again replaces the password: the
// old one must stop working and the new one must log in.
TEST_P(TopobaseControlTest, TheAdministrationGivesAUserANewPassword) {
  QString error;
  ASSERT_TRUE(topobase::createTopobaseUser(db.adminService(), kUser, "neu", &error)) << error.toStdString();
  topobase::TopobaseControl control;
  EXPECT_EQ(control.openWithoutDialog(kUser, kPassword, db.service()), 0);
  EXPECT_EQ(control.openWithoutDialog(kUser, "neu", db.service()), 1) << control.LastError().toStdString();
  // A user without a name is refused, and the error says something.
  EXPECT_FALSE(topobase::createTopobaseUser(db.adminService(), "", "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

// A role's password reaches PostgreSQL as a literal: it is read as typed
// whether the server takes a backslash in a literal as an escape
// (standard_conforming_strings off) or not.
TEST_P(TopobaseControlTest, APasswordWithApostrophesAndBackslashesIsTakenAsTyped) {
  // SQLite has no such setting and runs once with a null string, which leaves the administration's
  // connection string unchanged.
  const QStringList settings = GetParam() == Backend::PostgreSQL ? QStringList{"on", "off"} : QStringList{QString()};
  for (const QString& setting : settings) {
    const QString password = "a'b\\c\\'d\\\\" + setting;
    // The option applies to the administration's session, the one that writes the password as a
    // literal; the login below uses the plain service.
    const QString admin = setting.isEmpty()
                              ? db.adminService()
                              : db.adminService() + QStringLiteral(" options='-c standard_conforming_strings=%1'").arg(setting);
    QString error;
    ASSERT_TRUE(topobase::createTopobaseUser(admin, kUser, password, &error))
        << setting.toStdString() << ": " << error.toStdString();
    topobase::TopobaseControl control;
    EXPECT_EQ(control.openWithoutDialog(kUser, password, db.service()), 1)
        << setting.toStdString() << ": " << control.LastError().toStdString();
  }
}

// PostgreSQL keeps a name to 63 bytes of UTF-8 and cuts a longer one: a
// role and schema made with the cut name were not found by their whole
// name again. A user or a database whose name is longer is refused, on
// either kind of database; one of 63 bytes is set up twice and logs in.
TEST_P(TopobaseControlTest, NamesLongerThanPostgreSQLKeepsAreRefused) {
  // 31 letters make 62 bytes. With "A" that is 63 and accepted; with one more Ä it is 64 and
  // refused, though only 32 characters long, so the limit has to count bytes.
  const QString umlauts = QString(31, QChar(0x00C4)); // "Ä", two bytes each
  struct Case {
    QString user;
    QString database; // on PostgreSQL; empty: the fixture's
    bool accepted;
  };
  // The database names work the same way: "tb_" and 30 umlauts are 3 + 60 = 63 bytes, and the "x"
  // behind them makes 64.
  const QList<Case> cases = {
      {umlauts + "A", "", true},
      {QString(63, 'b'), "", true},
      {umlauts + QChar(0x00C4), "", false},
      {QString(64, 'c'), "", false},
      {"Zweiter", "tb_" + QString(30, QChar(0x00FC)), true},
      {"Dritter", "tb_" + QString(30, QChar(0x00F6)) + "x", false},
  };
  for (const Case& c : cases) {
    // On SQLite the service is a folder and has no database name to replace.
    if (!c.database.isEmpty() && GetParam() == Backend::SQLite) continue;
    // Relies on the fixture's service holding dbname=topobase in just this spelling; otherwise the
    // case would quietly run against the fixture's database.
    const QString admin = c.database.isEmpty() ? db.adminService()
                                               : QString(db.adminService()).replace("dbname=topobase", "dbname='" + c.database + "'");
    const QString service = QString(db.service()).replace("dbname=topobase", "dbname='" + c.database + "'");
    const std::string what = c.user.toStdString() + " " + c.database.toStdString();
    // The second run meets the user and database that the first one made, and has to find them by
    // their whole name. A refused name has to be refused both times.
    for (int run = 0; run < 2; ++run) {
      QString error;
      EXPECT_EQ(topobase::createTopobaseUser(admin, c.user, kPassword, &error), c.accepted) << what << ": " << error.toStdString();
      if (!c.accepted) {
        // The message has to give the limit and the name that breaks it, which is the database's
        // where the case has one.
        EXPECT_TRUE(error.contains("63") && error.contains(c.database.isEmpty() ? c.user : c.database))
            << what << ": " << error.toStdString();
      }
    }
    topobase::TopobaseControl control;
    EXPECT_EQ(control.openWithoutDialog(c.user, kPassword, c.database.isEmpty() ? db.service() : service), c.accepted ? 1 : 0)
        << what << ": " << control.LastError().toStdString();
    // At the login the reason is checked for an overlong user only; with an overlong database it
    // is enough that the login fails.
    if (!c.accepted && c.database.isEmpty()) {
      EXPECT_TRUE(control.LastError().contains("63")) << control.LastError().toStdString();
    }
  }
  if (GetParam() == Backend::PostgreSQL) {
    // The two accepted users and no third: a refused name that had been cut and created after all
    // would match one of the patterns too. They are in lower case because the roles are.
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'ää%' OR rolname LIKE 'bbb%' OR rolname LIKE 'ccc%'"),
              QStringList({"2"}));
    // The backslash makes the underscore a plain character; bare, it would stand for any character
    // in LIKE.
    EXPECT_EQ(db.rows("SELECT datname FROM pg_database WHERE datname LIKE 'tb\\_%'"),
              QStringList({"tb_" + QString(30, QChar(0x00FC))}));
  }
}

// The cases run in order and build on each other: the same class is first refused for a topic that
// does not exist, then created, then found to exist although it is asked for in lower case and
// with another type.
TEST_P(TopobaseControlTest, FeatureClassesAreCreatedOnceInAnExistingTopicAndCommitAtOnce) {
  auto control = loggedIn();
  // 5 + 27 = 32 characters, the longest name accepted; one more letter gives BadName.
  const QString longest = QString("CV_L_") + QString(27, 'x');
  struct Case {
    QString name;
    QString topic;
    int type;
    int result;
  };
  // The name ending in a line break is there because a pattern closed with "$" can match in front
  // of a final line break and let it through.
  const QList<Case> cases = {
      {"CV_L_Bau_Grenze000", "Nirgends", 3, topobase::Missing},
      {"CV_L_Bau_Grenze000", "TB_Civitect", 3, topobase::Created},
      {"cv_l_bau_grenze000", "TB_Civitect", 2, topobase::Exists},
      {"CV_B_Baum000", "tb_civitect", 1, topobase::Created},
      {longest, "TB_Civitect", 2, topobase::Created},
      {longest + "y", "TB_Civitect", 2, topobase::BadName},
      {"3D_Linien", "TB_Civitect", 3, topobase::BadName},
      {QString::fromUtf8("CV_L_Fläche"), "TB_Civitect", 2, topobase::BadName},
      {"CV_L_A;drop", "TB_Civitect", 2, topobase::BadName},
      {"CV_L_Neu000\n", "TB_Civitect", 2, topobase::BadName},
      {"CV_L_Typ", "TB_Civitect", 5, topobase::BadDefinition},
  };
  // a definition commits what was sent before it
  control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'vorher')");
  EXPECT_EQ(control->CreateTopicWithoutDialog("TB_Civitect"), topobase::Created);
  // No "commit" was sent, so the row shows only because creating the topic committed it.
  EXPECT_EQ(names(), QStringList({"vorher"}));
  EXPECT_EQ(control->CreateTopic("tb_civitect"), topobase::Exists);
  for (const Case& c : cases)
    EXPECT_EQ(control->CreateFeatureClass(c.name, c.topic, c.type, 0), c.result) << c.name.toStdString();
  EXPECT_EQ(control->TableExists("CV_L_BAU_GRENZE000"), 1);
  // A class has a second table for its geometry, under its own name with _GEO behind it.
  EXPECT_EQ(control->TableExists("CV_L_Bau_Grenze000_GEO"), 1);
  EXPECT_EQ(control->TableExists("CV_L_Typ"), 0);
  // The name is to be compared as a text; as part of the condition, it would make the answer 1.
  EXPECT_EQ(control->TableExists("x' or '1'='1"), 0);
  // The catalogue keeps the spelling and type of the first creation: type 3 for the line class in
  // spite of the later try with 2, and the topic as TB_Civitect although the tree class was asked
  // for under tb_civitect.
  EXPECT_EQ(db.rows("SELECT name, topic, feature_type FROM tb_feature_class ORDER BY name"),
            QStringList({"CV_B_Baum000|TB_Civitect|1", "CV_L_Bau_Grenze000|TB_Civitect|3", longest + "|TB_Civitect|2"}));
  topobase::TopobaseControl closed;
  // On a control that never logged in a definition answers Refused, while TableExists() just
  // answers 0.
  EXPECT_EQ(closed.CreateFeatureClass("CV_L_Zu", "TB_Civitect", 3, 0), topobase::Refused);
  EXPECT_EQ(closed.TableExists("CV_B_Baum000"), 0);
}

// First checks what defining an attribute answers, then that the columns made this way hold values
// and keep to their length.
TEST_P(TopobaseControlTest, AttributesTakeTheirTypeAndRefuseWhatDoesNotFit) {
  auto control = loggedIn();
  control->CreateTopicWithoutDialog("TB_Civitect");
  ASSERT_EQ(control->CreateFeatureClass("CV_B_Baum000", "TB_Civitect", 1, 0), 1) << control->LastError().toStdString();
  struct Case {
    QString featureClass, name;
    int type, length, precision, result;
  };
  // The numbers are type, length, precision and expected result. FID exists without having been
  // added, since the class brings it along. The last three fail on the definition alone: an
  // unknown type 7, a text of length 0, and a precision of 6 in a length of 5.
  const QList<Case> cases = {
      {"CV_B_Baum000", "Schluesselnummer", 2, 10, 0, topobase::Created},
      {"cv_b_baum000", "SCHLUESSELNUMMER", 2, 10, 0, topobase::Exists},
      {"CV_B_Baum000", "FID", 4, 10, 0, topobase::Exists},
      {"CV_B_Baum000", "Baum_Hoehe", 1, 20, 8, topobase::Created},
      {"CV_B_Baum000", "Baum_Anzahl", 4, 10, 0, topobase::Created},
      {"CV_B_Baum000", "Baum_Datum", 3, 0, 0, topobase::Created},
      {"CV_B_Fehlt000", "Schluesselnummer", 2, 10, 0, topobase::Missing},
      {"CV_B_Baum000", "Baum Art", 2, 10, 0, topobase::BadName},
      {"CV_B_Baum000", "Baum_Art\n", 2, 10, 0, topobase::BadName},
      {"CV_B_Baum000", "Art", 7, 10, 0, topobase::BadDefinition},
      {"CV_B_Baum000", "Art", 2, 0, 0, topobase::BadDefinition},
      {"CV_B_Baum000", "Art", 1, 5, 6, topobase::BadDefinition},
  };
  for (const Case& c : cases)
    EXPECT_EQ(control->CreateFeatureClassAttribute(c.featureClass, c.name, c.type, c.length, c.precision, 1), c.result)
        << c.name.toStdString();
  // The answer is the new feature's FID, which the updates below need; 0 would mean that nothing
  // was inserted.
  const qint64 fid = control->InsertPointFeature("CV_B_Baum000", 3500000.5, 5600000.25, 0, 100);
  ASSERT_GT(fid, 0) << control->LastError().toStdString();
  const QString where = " where FID=" + QString::number(fid);
  EXPECT_EQ(control->executeSql("update CV_B_Baum000 set schluesselnummer='0101000001'" + where), 1);
  // SQLite does not enforce a declared text length by itself, so this refusal has to come from how
  // the attribute was defined. The ten characters set before stay in place.
  EXPECT_EQ(control->executeSql("update CV_B_Baum000 set schluesselnummer='01010000012'" + where), 0)
      << "eleven characters do not fit";
  EXPECT_EQ(control->executeSql("update CV_B_Baum000 set Baum_Hoehe=12.5, Baum_Anzahl=3" + where), 1)
      << control->LastError().toStdString();
  EXPECT_EQ(control->executeSql("commit"), 1);
  // 12.5 is read as 125, a whole number, so the result does not depend on how a database prints
  // fractions.
  EXPECT_EQ(db.rows("SELECT fid, schluesselnummer, CAST(baum_hoehe * 10 AS integer), baum_anzahl FROM cv_b_baum000"),
            QStringList({QString::number(fid) + "|0101000001|125|3"}));
}

// A class's name goes into statements as the catalogue spells it: a row
// another program wrote there whose name is no SQL name is no class, and
// nothing of it reaches the database.
TEST_P(TopobaseControlTest, ACatalogueRowWhoseNameIsNoSqlNameIsNoClass) {
  auto control = loggedIn();
  control->CreateTopicWithoutDialog("TB_Civitect");
  // Put unchecked between ALTER TABLE and ADD COLUMN, this name would turn one statement into
  // three, the middle one dropping tb_display_model. That is why the test keeps a row in that
  // table.
  const QString name = "tb_topic ADD COLUMN z integer; DROP TABLE tb_display_model; ALTER TABLE tb_topic";
  ASSERT_EQ(control->executeSql("INSERT INTO tb_feature_class (name, topic, feature_type, auto_label) VALUES ('" + name +
                                "', 'TB_Civitect', 1, 0)"),
            1)
      << control->LastError().toStdString();
  ASSERT_EQ(control->executeSql("INSERT INTO tb_display_model (id, name) VALUES (1, 'Vorher')"), 1);
  ASSERT_EQ(control->executeSql("commit"), 1);
  // Missing and not BadName: the row is in the catalogue but does not count as a class.
  EXPECT_EQ(control->CreateFeatureClassAttribute(name, "Nr", 2, 10, 0, 1), topobase::Missing);
  EXPECT_EQ(control->InsertPointFeature(name, 1, 2, 0, 0), 0);
  EXPECT_EQ(control->InsertAutoLabels(name, 1), 0);
  control->executeSql("commit");
  // The row can only be read if its table is still there.
  EXPECT_EQ(names(), QStringList({"Vorher"}));
}

// A line is collected point by point under a number and goes into the database in one call,
// whereas a point feature is inserted directly. The test also covers what uses a polyline up and
// which class takes which geometry.
TEST_P(TopobaseControlTest, LinesAndPointsAreInsertedWithTheirGeometryEasting) {
  auto control = loggedIn();
  control->CreateTopicWithoutDialog("TB_Civitect");
  ASSERT_EQ(control->CreateFeatureClass("CV_L_Grenze000", "TB_Civitect", 2, 0), 1);
  ASSERT_EQ(control->CreateFeatureClass("CV_B_Baum000", "TB_Civitect", 1, 0), 1);
  const int line = control->NewPolyline();
  // The last point repeats the first, which closes the line; it is kept as a point of its own, so
  // four rows are expected below.
  for (const auto& [y, x] : {std::pair{10.0, 20.0}, {30.5, 20.0}, {30.5, 40.25}, {10.0, 20.0}})
    EXPECT_EQ(control->AddPointToPolyline(line, y, x, 0, 0), 1);
  EXPECT_EQ(control->AddPointToPolyline(line + 1, 1, 1, 0, 0), 0) << "no such polyline";
  EXPECT_EQ(control->InsertLineFeature("CV_B_Baum000", line), 0) << "a point class takes no line";
  EXPECT_FALSE(control->LastError().isEmpty());
  // The same number still works here: the refused insert into the point class did not use the
  // polyline up. Only this successful one does.
  const qint64 fid = control->InsertLineFeature("cv_l_grenze000", line);
  EXPECT_GT(fid, 0) << control->LastError().toStdString();
  EXPECT_EQ(control->InsertLineFeature("CV_L_Grenze000", line), 0) << "the polyline is used up";
  const int single = control->NewPolyline();
  control->AddPointToPolyline(single, 1, 2, 0, 0);
  EXPECT_EQ(control->InsertLineFeature("CV_L_Grenze000", single), 0) << "one point is no line";
  EXPECT_EQ(control->InsertPointFeature("CV_L_Grenze000", 1, 2, 0, 0), 0) << "a line class takes no point";
  const qint64 tree = control->InsertPointFeature("CV_B_Baum000", 3500000.5, 5600000.25, 12, 88.5);
  EXPECT_GT(tree, 0);
  // SEQ counts from 0, so this reaches the first point alone and the other three keep a null
  // orientation.
  EXPECT_EQ(control->executeSql(QString("update CV_L_Grenze000_GEO set ORIENTATION=50 WHERE (FID=%1 AND SEQ=0)").arg(fid)), 1);
  EXPECT_EQ(db.rows("SELECT count(*) FROM cv_l_grenze000"), QStringList({"0"})) << "not committed yet";
  control->executeSql("commit");
  // hundredths as whole numbers: both databases print them alike
  EXPECT_EQ(db.rows("SELECT seq, CAST(y*100 AS integer), CAST(x*100 AS integer), CAST(orientation AS integer) "
                    "FROM cv_l_grenze000_geo ORDER BY seq"),
            QStringList({"0|1000|2000|50", "1|3050|2000|<null>", "2|3050|4025|<null>", "3|1000|2000|<null>"}));
  // The arguments after the class are y, x, z and orientation. Scaled to whole numbers, 3500000.5
  // reads as 350000050 and 88.5 as 885.
  EXPECT_EQ(db.rows("SELECT fid, CAST(y*100 AS bigint), CAST(x*100 AS bigint), CAST(z AS integer), CAST(orientation*10 AS integer) "
                    "FROM cv_b_baum000_geo"),
            QStringList({QString::number(tree) + "|350000050|560000025|12|885"}));
}

// A label class holds the texts for the features of another class. InsertAutoLabels() runs the
// stored select statement for one feature, with its FID in place of $id, and keeps the answer
// together with a position.
TEST_P(TopobaseControlTest, AutoLabelsTakeTheTextTheirSelectStatementAnswers) {
  auto control = loggedIn();
  control->CreateTopicWithoutDialog("TB_Civitect");
  ASSERT_EQ(control->CreateFeatureClass("CV_T_fs_text", "TB_Civitect", 1, 0), 1);
  ASSERT_EQ(control->CreateFeatureClass("CV_T_nur_text", "TB_Civitect", 1, 0), 1);
  control->CreateFeatureClassAttribute("CV_T_fs_text", "cv_text", 2, 500, 0, 1);
  const QString select = "select f.cv_text from CV_T_fs_text f where f.fid = $id";
  QString error;
  ASSERT_TRUE(topobase::createLabelClass(db.service(), kUser, kPassword, "CV_T_fs_text", select, true, &error))
      << error.toStdString();
  // The label class is there already, and the error names its table, the class's name with _TBL
  // behind it.
  EXPECT_FALSE(topobase::createLabelClass(db.service(), kUser, kPassword, "CV_T_fs_text", select, true, &error));
  EXPECT_TRUE(error.contains("CV_T_fs_text_TBL")) << error.toStdString();
  EXPECT_FALSE(topobase::createLabelClass(db.service(), kUser, kPassword, "CV_T_fehlt", select, true, &error));
  // The label class takes attributes of its own, just like a feature class.
  EXPECT_EQ(control->CreateFeatureClassAttribute("CV_T_fs_text_TBL", "schluesselnummer", 2, 10, 0, 1), 1)
      << control->LastError().toStdString();
  const qint64 fid = control->InsertPointFeature("CV_T_fs_text", 7, 8, 0, 0);
  // Has to come before InsertAutoLabels(), which stores the text as it is at that moment. The
  // doubled apostrophe is a single one in the value.
  control->executeSql(QString("update CV_T_fs_text set cv_text='Bau''grenze' where FID=%1").arg(fid));
  EXPECT_EQ(control->InsertAutoLabels("CV_T_fs_text", fid), 1) << control->LastError().toStdString();
  // Only now is there a label row with this FID to update.
  EXPECT_EQ(control->executeSql(QString("update CV_T_fs_text_TBL set schluesselnummer='FS' where FID=%1").arg(fid)), 1);
  // The inner call inserts the point first, and its FID goes to the outer one, so the 0 is about
  // the lacking label class.
  EXPECT_EQ(control->InsertAutoLabels("CV_T_nur_text", control->InsertPointFeature("CV_T_nur_text", 1, 1, 0, 0)), 0)
      << "a class without a label class";
  control->executeSql("commit");
  // The label has taken over the feature's FID and its position, 7 and 8.
  EXPECT_EQ(db.rows("SELECT l.fid, l.label_text, l.schluesselnummer, CAST(g.y AS integer), CAST(g.x AS integer) "
                    "FROM cv_t_fs_text_tbl l JOIN cv_t_fs_text_tbl_geo g ON g.fid = l.fid"),
            QStringList({QString::number(fid) + "|Bau'grenze|FS|7|8"}));
}

// Runs the TEST_P cases above once per backend and ends their names with the backend's name
// instead of an index.
INSTANTIATE_TEST_SUITE_P(Databases, TopobaseControlTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return topobasetest::backendName(info.param); });

TEST(TopobaseFolder, TheUsersDatabaseHoldsASaltedHashNotThePassword) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  // The comparison comes back as 1 because SQLite has no separate boolean type; the exact number
  // of iterations is left open.
  EXPECT_EQ(db.rows("SELECT name, length(salt), length(hash), iterations > 10000 FROM tb_login"),
            QStringList({"planer|16|32|1"}));
  // Reads the raw file and not the table, so the password would be noticed anywhere in it.
  QFile file(db.service() + "/planer.sqlite");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8()));
  // a second user gets a salt of its own
  QString error;
  ASSERT_TRUE(topobase::createTopobaseUser(db.service(), "Zweiter", kPassword, &error)) << error.toStdString();
  // The file is named after the user in lower case, so "Zweiter" is found as zweiter.sqlite.
  QFile second(db.service() + "/zweiter.sqlite");
  ASSERT_TRUE(second.exists());
}

// The control learns of the lost connection only from its next statement. That statement must
// fail, leave the control closed and keep an error to read.
TEST(TopobaseServer, AConnectionTheServerDropsIsClosed) {
  TopobaseDatabase db(Backend::PostgreSQL);
  TOPOBASE_SET_UP(db);
  topobase::TopobaseControl control;
  ASSERT_EQ(control.openWithoutDialog(kUser, kPassword, db.service()), 1) << control.LastError().toStdString();
  control.executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'A')");
  db.dropSessions();
  EXPECT_EQ(control.executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (2,'B')"), 0);
  EXPECT_EQ(control.IsOpen(), 0) << control.LastError().toStdString();
  EXPECT_FALSE(control.LastError().isEmpty());
  // The first row was never committed, so it went with its session; the second never reached a
  // transaction.
  EXPECT_EQ(db.rows("SELECT count(*) FROM tb_display_model"), QStringList({"0"}));
}

// Qt's PostgreSQL driver turns every ";" of its connect options into a
// blank, quoted or not. A database, host, user or password of the service
// holding one reaches the server as typed all the same, for the
// administration and for the login; any other option holding one is
// refused, naming it, before anything is created.
TEST(TopobaseServer, ServiceValuesWithASemicolonReachTheServerAsTypedOrAreRefused) {
  testsupport::PostgresCluster cluster;
  // Skips where no cluster can be had; one that is available but does not start is a failure.
  if (!cluster.available()) GTEST_SKIP() << cluster.error().toStdString();
  ASSERT_TRUE(cluster.start()) << cluster.error().toStdString();
  // the socket's folder again under a name with ";"
  const QString socketDir = topobase::parseService(cluster.service("postgres")).option("host");
  // The path of a Unix socket may only be about a hundred bytes long. With a temporary folder of
  // 59 characters, "/tbXXXXXX", "/sock;et" and "/.s.PGSQL.5432" add 9 + 8 + 14 and give 90, which
  // fits; from 60 on the test goes to /tmp.
  QTemporaryDir links(QDir::tempPath().size() < 60 ? QDir::tempPath() + "/tbXXXXXX" : "/tmp/tbXXXXXX");
  ASSERT_TRUE(links.isValid());
  const QString linked = links.filePath("sock;et");
  ASSERT_TRUE(QFile::link(socketDir, linked));
  // The role's name stands in double quotes, since the semicolon would otherwise end the
  // statement.
  cluster.psql("postgres", "tbadmin", cluster.adminPassword(),
               "CREATE ROLE \"tb;admin\" SUPERUSER LOGIN PASSWORD 'ad;min'");
  struct Case {
    const char* what;
    QString admin, service;
    QString database; // where the user is logged in; empty: refused
    QString refusedKey;
  };
  const QString at = "host=" + socketDir + " port=5432 ";
  const QString superuser = " user=tbadmin password=" + cluster.adminPassword();
  // In the URI the semicolon is written %3B and the host part is empty, with the socket's folder
  // given as a parameter. The two "plan" databases do not exist beforehand; setting up the user
  // creates them.
  const QList<Case> cases = {
      {"database", at + "dbname='plan;2024'" + superuser, at + "dbname='plan;2024'", "plan;2024", ""},
      {"administrator", at + "dbname=topobase user='tb;admin' password='ad;min'", at + "dbname=topobase", "topobase", ""},
      {"host", "host='" + linked + "' port=5432 dbname=topobase" + superuser, "host='" + linked + "' port=5432 dbname=topobase",
       "topobase", ""},
      {"URI", "postgresql://tb%3Badmin:ad%3Bmin@/plan%3B2025?host=" + socketDir, "postgresql:///plan%3B2025?host=" + socketDir,
       "plan;2025", ""},
      {"other option", at + "dbname=topobase application_name='Plan;2024'" + superuser,
       at + "dbname=topobase application_name='Plan;2024'", "", "application_name"},
  };
  for (const Case& c : cases) {
    QString error;
    // The login is tried even where this is refused, because both ways have to turn the option
    // down by themselves.
    const bool created = topobase::createTopobaseUser(c.admin, kUser, kPassword, &error);
    topobase::TopobaseControl control;
    const int open = control.openWithoutDialog(kUser, kPassword, c.service);
    if (c.database.isEmpty()) {
      EXPECT_FALSE(created) << c.what;
      EXPECT_EQ(open, 0) << c.what;
      // Both messages have to name the option in quotes and the semicolon as the reason.
      for (const QString& refusal : {error, control.LastError()})
        EXPECT_TRUE(refusal.contains("\"" + c.refusedKey + "\"") && refusal.contains("Semikolon")) << c.what << ": "
                                                                                                     << refusal.toStdString();
      continue;
    }
    EXPECT_TRUE(created) << c.what << ": " << error.toStdString();
    EXPECT_EQ(open, 1) << c.what << ": " << control.LastError().toStdString();
    QSqlQuery query;
    // Asks the server where the login really ended up; a name changed on the way could still have
    // led to a connection. If the login failed, that was reported above and there is nothing to
    // ask.
    if (open != 1 || !control.connection().run("SELECT current_database(), current_user", {}, &query) || !query.next())
      continue;
    EXPECT_EQ(query.value(0).toString(), c.database) << c.what;
    EXPECT_EQ(query.value(1).toString(), kUser.toLower()) << c.what;
  }
  // Exactly the two databases typed with a semicolon: a variant with a blank would match the
  // pattern as well, and the refused case must not have left one behind.
  EXPECT_EQ(cluster.psql("postgres", "tbadmin", cluster.adminPassword(),
                         "SELECT datname FROM pg_database WHERE datname LIKE 'plan%' ORDER BY datname"),
            QStringList({"plan;2024", "plan;2025"}));
}

// The ProgID is taken in any case and with or without the version number at its end; that of
// another program gives a null pointer.
TEST(TopobaseControlFactory, TheControlIsMadeByItsProgIdUnlessMissing) {
  QObject host;
  EXPECT_NE(topobase::createControl("topobasex.topobasex1ctrl.1", &host), nullptr);
  EXPECT_NE(topobase::createControl("TOPOBASEX.Topobasex1Ctrl", &host), nullptr);
  EXPECT_EQ(topobase::createControl("AutoCAD.Application", &host), nullptr);
  // The setting outlasts this call, so it is taken back at the end; otherwise later tests in the
  // same process would get no control.
  topobase::setControlMissing(true);
  EXPECT_EQ(topobase::createControl(topobase::kControlProgId, &host), nullptr);
  topobase::setControlMissing(false);
}
