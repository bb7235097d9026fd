// The round trip of a small call by name between two programs (Invoke "ADD"
// with two integers through the automation layer: variant marshalling,
// look-up by name without case, meta-object call), against a bare D-Bus
// method call of an exported Qt slot with the same arguments through the bus
// daemon. Both targets live in a second process (this program started with
// --serve), so both calls cross a socket to another process; the call by
// name goes as the suite's programs call each other: over the direct
// connection opened after the look-up on the bus (counter "direct": 1 when
// it did). Needs a session bus (dbus-run-session).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "bench/support/direct.h"
#include "platform/automation/automation.h"

namespace {

const QString kClassId = QStringLiteral("{B0B0B0B0-1111-2222-3333-444455556666}");
const QString kProgId = QStringLiteral("Civitect.Bench.Application");

class BenchApplication : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString NAME READ name)

public:
  QString name() const { return QStringLiteral("Bench"); }
  Q_INVOKABLE int ADD(int a, int b) { return a + b; }
  Q_INVOKABLE void QUIT() { QCoreApplication::quit(); }
};

class BareTarget : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.civitect.Bench")

public slots:
  int add(int a, int b) { return a + b; }
};

// The serving process: the automation server and, on a bus connection of its
// own, the bare target; it says the bare target's bus name on a line and
// serves until QUIT.
int serve() {
  BenchApplication app;
  BareTarget bare;
  automation::Server server(&app, kClassId, QStringList{QStringLiteral("bench")});
  if (!server.startUp()) {
    std::fprintf(stderr, "automation_bench --serve: %s\n", qPrintable(server.errorString()));
    return 2;
  }
  QDBusConnection bareServer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-bare"));
  if (!bareServer.registerObject(QStringLiteral("/bare"), &bare, QDBusConnection::ExportAllSlots)) {
    std::fprintf(stderr, "automation_bench --serve: cannot export the bare target\n");
    return 2;
  }
  std::printf("%s\n", qPrintable(bareServer.baseService()));
  std::fflush(stdout);
  return QCoreApplication::exec();
}

struct Setup {
  QDBusConnection client{QString()};
  automation::Object object;
  QString bareName;
};

Setup* g_setup = nullptr;

QDBusMessage bareCall() {
  QDBusMessage m = QDBusMessage::createMethodCall(g_setup->bareName, QStringLiteral("/bare"),
                                                  QStringLiteral("org.civitect.Bench"), QStringLiteral("add"));
  m.setArguments({1, 2});
  return m;
}

void BM_ByNameCall(benchmark::State& state) {
  const automation::Object& o = g_setup->object;
  for (auto _ : state) {
    const automation::Result r = o.invoke(QStringLiteral("add"), {1, 2});
    if (!r.ok() || r.value.toInt() != 3) state.SkipWithError("by-name call failed");
    benchmark::DoNotOptimize(r.value);
  }
}
BENCHMARK(BM_ByNameCall)->UseRealTime();

void BM_ByNamePropertyGet(benchmark::State& state) {
  const automation::Object& o = g_setup->object;
  for (auto _ : state) {
    const automation::Result r = o.get(QStringLiteral("name"));
    if (!r.ok()) state.SkipWithError("property get failed");
    benchmark::DoNotOptimize(r.value);
  }
}
BENCHMARK(BM_ByNamePropertyGet)->UseRealTime();

void BM_BareDBusCall(benchmark::State& state) {
  const QDBusMessage m = bareCall();
  for (auto _ : state) {
    const QDBusMessage reply = g_setup->client.call(m, QDBus::BlockWithGui);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toInt() != 3)
      state.SkipWithError("bare call failed");
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_BareDBusCall)->UseRealTime();

// Both calls in turn, each timed on its own, so that a changing machine load
// falls on both alike; the counter "ratio" is by-name time / bare time.
void BM_PairedRatio(benchmark::State& state) {
  const automation::Object& o = g_setup->object;
  const QDBusMessage m = bareCall();
  qint64 byName = 0;
  qint64 bare = 0;
  QElapsedTimer clock;
  for (auto _ : state) {
    clock.start();
    const automation::Result r = o.invoke(QStringLiteral("add"), {1, 2});
    byName += clock.nsecsElapsed();
    clock.start();
    const QDBusMessage reply = g_setup->client.call(m, QDBus::BlockWithGui);
    bare += clock.nsecsElapsed();
    if (!r.ok() || reply.type() != QDBusMessage::ReplyMessage) state.SkipWithError("call failed");
  }
  const double n = double(state.iterations());
  state.counters["by_name_us"] = double(byName) / n / 1000.0;
  state.counters["bare_us"] = double(bare) / n / 1000.0;
  state.counters["ratio"] = bare > 0 ? double(byName) / double(bare) : 0.0;
  state.counters["direct"] = o.isDirect() ? 1 : 0;
}
BENCHMARK(BM_PairedRatio)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "automation_bench: no session bus (run it under dbus-run-session)\n");
    return 2;
  }
  if (QCoreApplication::arguments().contains(QStringLiteral("--serve"))) return serve();

  QTemporaryDir home;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  automation::writeClassKeys({{kProgId + QStringLiteral("\\CLSID"), kClassId}});
  QProcess server;
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
  if (!server.waitForReadyRead(30000)) {
    std::fprintf(stderr, "automation_bench: the serving process did not start\n");
    return 2;
  }
  Setup setup;
  g_setup = &setup;
  setup.bareName = QString::fromLatin1(server.readLine()).trimmed();
  setup.client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));
  const automation::Result bound = automation::getActiveObject(kProgId, setup.client);
  if (!bound.ok()) {
    std::fprintf(stderr, "automation_bench: %s\n", qPrintable(bound.error->description));
    return 2;
  }
  setup.object = automation::Object::from(bound.value);
  benchsupport::awaitDirect(setup.object, "automation_bench");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup.object.invoke(QStringLiteral("QUIT"));
  setup.object.release();
  server.waitForFinished(10000);
  return 0;
}

#include "automation_bench.moc"
