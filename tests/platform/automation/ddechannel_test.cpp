// The DDE channel: a server for (service, topic) in this process, commands
// sent to it by name, refusals, and the bus names it takes.
#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

#include "platform/automation/classregistry.h"
#include "platform/automation/ddechannel.h"

using namespace automation;

namespace {

TEST(DdeChannel, ExecuteHandsTheCommandOverUnchangedWhateverTheCaseOfTheNames) {
  QStringList received;
  DdeServer server(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), [&](const QString& command) {
    received.append(command);
    return true;
  });
  ASSERT_TRUE(server.isRegistered()) << server.errorString().toStdString();
  const QStringList commands = {QStringLiteral("(vl-load-all \"start.lsp\") "), QStringLiteral("Grünfläche\r\n"),
                                QString()};
  for (const QString& c : commands) {
    QString error;
    EXPECT_TRUE(ddeExecute(QStringLiteral("AutoCAD.R14.DDE"), QStringLiteral("system"), c, &error)) << error.toStdString();
  }
  EXPECT_EQ(received, commands);
}

TEST(DdeChannel, ARefusedCommandAndAMissingServerAnswerFalseWithTheReason) {
  DdeServer server(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), [](const QString&) { return false; });
  ASSERT_TRUE(server.isRegistered());
  QString error;
  EXPECT_FALSE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), QStringLiteral("(F:NEU) "), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("abgelehnt"))) << error.toStdString();

  error.clear();
  EXPECT_FALSE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("ANDERES"), QStringLiteral("x"), &error));
  EXPECT_TRUE(error.contains(QStringLiteral("autocad.r14.dde|ANDERES"))) << error.toStdString();
  EXPECT_FALSE(ddeExecute(QStringLiteral("autocad.r15.dde"), QStringLiteral("SYSTEM"), QStringLiteral("x")));
}

TEST(DdeChannel, OneServerPerServiceAndTopicUntilItGoes) {
  int first = 0;
  int second = 0;
  auto server = std::make_unique<DdeServer>(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"),
                                            [&](const QString&) { return ++first > 0; });
  ASSERT_TRUE(server->isRegistered());
  // Another topic of the same service is a server of its own.
  DdeServer other(QStringLiteral("autocad.r14.dde"), QStringLiteral("DRAWING"), [](const QString&) { return true; });
  EXPECT_TRUE(other.isRegistered()) << other.errorString().toStdString();

  DdeServer twin(QStringLiteral("AUTOCAD.R14.DDE"), QStringLiteral("system"), [&](const QString&) { return ++second > 0; });
  EXPECT_FALSE(twin.isRegistered());
  EXPECT_FALSE(twin.errorString().isEmpty());
  EXPECT_TRUE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), QStringLiteral("x")));
  EXPECT_EQ(first, 1);

  server.reset();
  EXPECT_FALSE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), QStringLiteral("x")));
  DdeServer again(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), [&](const QString&) { return ++second > 0; });
  EXPECT_TRUE(again.isRegistered());
  EXPECT_TRUE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), QStringLiteral("x")));
  EXPECT_EQ(second, 1);
}

TEST(DdeChannel, WithoutServiceOrTopicNothingIsOffered) {
  DdeServer noService(QString(), QStringLiteral("SYSTEM"), [](const QString&) { return true; });
  EXPECT_FALSE(noService.isRegistered());
  DdeServer noTopic(QStringLiteral("autocad.r14.dde"), QStringLiteral("  "), [](const QString&) { return true; });
  EXPECT_FALSE(noTopic.isRegistered());
}

TEST(DdeChannel, ACallWithTheWrongArgumentsIsAnsweredWithAnError) {
  int calls = 0;
  DdeServer server(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), [&](const QString&) { return ++calls > 0; });
  QDBusMessage call = QDBusMessage::createMethodCall(server.busName(), QStringLiteral("/"), kDdeInterface,
                                                     QStringLiteral("Execute"));
  call << 42;
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui);
  EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), QStringLiteral("x")));
  EXPECT_EQ(calls, 1);
}

struct NameCase {
  const char* service;
  const char* topic;
  const char* name; // without the home element
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.service << '|' << c.topic; }

class DdeBusName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DdeBusName, ServiceAndTopicAreUpperCasedAndEscaped) {
  const NameCase& c = GetParam();
  // The home element is the one the automation names carry.
  const QString home = busNameForClassId(QStringLiteral("{0}")).mid(QStringLiteral("org.civitect.Automation.CLSID_0").size());
  ASSERT_TRUE(home.startsWith(QStringLiteral(".H")));
  EXPECT_EQ(busNameForDde(QString::fromUtf8(c.service), QString::fromUtf8(c.topic)), QString::fromUtf8(c.name) + home);
}

INSTANTIATE_TEST_SUITE_P(
    Names, DdeBusName,
    ::testing::Values(NameCase{"autocad.r14.dde", "SYSTEM", "org.civitect.Dde.SAUTOCAD_2ER14_2EDDE.TSYSTEM"},
                      NameCase{"AutoCAD.R14.DDE", "system", "org.civitect.Dde.SAUTOCAD_2ER14_2EDDE.TSYSTEM"},
                      NameCase{"a_2Eb", "x y", "org.civitect.Dde.SA_5F2EB.TX_20Y"},
                      NameCase{"Grün", "Ä", "org.civitect.Dde.SGR_C3_9CN.T_C3_84"}));

} // namespace
