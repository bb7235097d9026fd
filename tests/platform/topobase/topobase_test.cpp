// The Topobase control over Qt SQL: what a service names, logging in at a
// folder of SQLite databases or at a PostgreSQL server, and how statements
// behave on both (transactions ended by "commit", a rejected statement that
// undoes only itself, names and upper() without regard to case).
#include <QFile>
#include <gtest/gtest.h>

#include "platform/topobase/administration.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/topobase/topobaseservice.h"
#include "tests/platform/topobase/topobasefixture.h"

using topobase::Service;
using topobasetest::Backend;
using topobasetest::kPassword;
using topobasetest::kUser;
using topobasetest::TopobaseDatabase;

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
    EXPECT_EQ(s.option("dbname"), c.dbname) << c.text.toStdString();
  }
  EXPECT_EQ(topobase::parseService("/srv/topobase").folder, "/srv/topobase");
}

TEST(TopobaseSql, TextsAreQuotedAsTypedAndUpperCasedLetterByLetter) {
  EXPECT_EQ(topobase::sqlQuoted("Bau'grenze"), "'Bau''grenze'");
  EXPECT_EQ(topobase::sqlQuoted(""), "''");
  EXPECT_EQ(topobase::sqlIdentifier("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(topobase::sqlUpper(QString::fromUtf8("Flächen-Größe")), QString::fromUtf8("FLÄCHEN-GRÖßE"));
}

class TopobaseControlTest : public ::testing::TestWithParam<Backend> {
protected:
  void SetUp() override { TOPOBASE_SET_UP(db); }
  // A control logged in as the test's user.
  std::unique_ptr<topobase::TopobaseControl> loggedIn() {
    auto control = std::make_unique<topobase::TopobaseControl>();
    EXPECT_EQ(control->openWithoutDialog(kUser, kPassword, db.service()), 1) << control->LastError().toStdString();
    return control;
  }
  QStringList names() { return db.rows("SELECT name FROM tb_display_model ORDER BY id"); }
  TopobaseDatabase db{GetParam()};
};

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
    EXPECT_EQ(control.executeSql("commit"), c.open) << c.user.toStdString();
  }
  topobase::TopobaseControl elsewhere;
  EXPECT_EQ(elsewhere.openWithoutDialog(kUser, kPassword, db.service() + "-nirgends"), 0);
  EXPECT_FALSE(elsewhere.LastError().isEmpty());
}

TEST_P(TopobaseControlTest, StatementsBecomeVisibleWithCommitAndCloseDropsTheRest) {
  auto control = loggedIn();
  ASSERT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME,DATE_OF_CREATION) VALUES (1,'A','5.3.2007')"), 1)
      << control->LastError().toStdString();
  EXPECT_EQ(names(), QStringList());
  EXPECT_EQ(control->executeSql(" COMMIT; "), 1);
  EXPECT_EQ(db.rows("SELECT name, date_of_creation FROM tb_display_model"), QStringList({"A|5.3.2007"}));
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (2,'B')"), 1);
  control->Close();
  EXPECT_EQ(control->IsOpen(), 0);
  EXPECT_EQ(control->executeSql("commit"), 0);
  EXPECT_EQ(names(), QStringList({"A"}));
  // "rollback" drops what was sent since the last commit
  control = loggedIn();
  control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (3,'C')");
  EXPECT_EQ(control->executeSql("rollback"), 1);
  control->executeSql("commit");
  EXPECT_EQ(names(), QStringList({"A"}));
}

TEST_P(TopobaseControlTest, ARejectedStatementUndoesOnlyItself) {
  auto control = loggedIn();
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'A')"), 1);
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (1,'doppelt')"), 0);
  EXPECT_FALSE(control->LastError().isEmpty());
  EXPECT_EQ(control->executeSql("INSERT INTO TB_NIX (ID) VALUES (1)"), 0);
  EXPECT_TRUE(control->LastError().contains("tb_nix", Qt::CaseInsensitive)) << control->LastError().toStdString();
  EXPECT_EQ(control->executeSql("INSERT INTO TB_DISPLAY_MODEL (ID,NAME) VALUES (2,'B')"), 1)
      << control->LastError().toStdString();
  EXPECT_EQ(control->executeSql("commit"), 1);
  EXPECT_EQ(names(), QStringList({"A", "B"}));
}

TEST_P(TopobaseControlTest, NamesAndUpperCaseMatchWithoutCaseUmlautsToo) {
  auto control = loggedIn();
  const QString name = QString::fromUtf8("Flächen-Größe");
  control->executeSql("insert into Tb_Display_Model (Id,Name) values (1," + topobase::sqlQuoted(name) + ")");
  control->executeSql("insert into tb_display_model (id,name) values (2,'Andere')");
  EXPECT_EQ(control->executeSql("delete from tb_display_model where upper(name)=" +
                                topobase::sqlQuoted(topobase::sqlUpper(name))),
            1);
  control->executeSql("commit");
  EXPECT_EQ(names(), QStringList({"Andere"}));
}

TEST_P(TopobaseControlTest, TheAdministrationGivesAUserANewPassword) {
  QString error;
  ASSERT_TRUE(topobase::createTopobaseUser(db.adminService(), kUser, "neu", &error)) << error.toStdString();
  topobase::TopobaseControl control;
  EXPECT_EQ(control.openWithoutDialog(kUser, kPassword, db.service()), 0);
  EXPECT_EQ(control.openWithoutDialog(kUser, "neu", db.service()), 1) << control.LastError().toStdString();
  EXPECT_FALSE(topobase::createTopobaseUser(db.adminService(), "", "x", &error));
  EXPECT_FALSE(error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Databases, TopobaseControlTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return topobasetest::backendName(info.param); });

TEST(TopobaseFolder, TheUsersDatabaseHoldsASaltedHashNotThePassword) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  EXPECT_EQ(db.rows("SELECT name, length(salt), length(hash), iterations > 10000 FROM tb_login"),
            QStringList({"planer|16|32|1"}));
  QFile file(db.service() + "/planer.sqlite");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8()));
  // a second user gets a salt of its own
  QString error;
  ASSERT_TRUE(topobase::createTopobaseUser(db.service(), "Zweiter", kPassword, &error)) << error.toStdString();
  QFile second(db.service() + "/zweiter.sqlite");
  ASSERT_TRUE(second.exists());
}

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
  EXPECT_EQ(db.rows("SELECT count(*) FROM tb_display_model"), QStringList({"0"}));
}

TEST(TopobaseControlFactory, TheControlIsMadeByItsProgIdUnlessMissing) {
  QObject host;
  EXPECT_NE(topobase::createControl("topobasex.topobasex1ctrl.1", &host), nullptr);
  EXPECT_NE(topobase::createControl("TOPOBASEX.Topobasex1Ctrl", &host), nullptr);
  EXPECT_EQ(topobase::createControl("AutoCAD.Application", &host), nullptr);
  topobase::setControlMissing(true);
  EXPECT_EQ(topobase::createControl(topobase::kControlProgId, &host), nullptr);
  topobase::setControlMissing(false);
}
