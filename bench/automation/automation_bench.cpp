// The round trip of a small call by name (Invoke "ADD" with two integers,
// through the automation layer: variant marshalling, look-up by name without
// case, meta-object call) against a bare D-Bus method call of an exported
// Qt slot with the same arguments, in the same process and on the same bus
// connections. Needs a session bus (dbus-run-session).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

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
};

class BareTarget : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.civitect.Bench")

public slots:
  int add(int a, int b) { return a + b; }
};

struct Setup {
  BenchApplication app;
  BareTarget bare;
  std::unique_ptr<automation::Server> server;
  QDBusConnection client{QString()};
  automation::Object object;
  QString serverName;
};

Setup* g_setup = nullptr;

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
  QDBusMessage m = QDBusMessage::createMethodCall(g_setup->serverName, QStringLiteral("/bare"),
                                                  QStringLiteral("org.civitect.Bench"), QStringLiteral("add"));
  m.setArguments({1, 2});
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
  QDBusMessage m = QDBusMessage::createMethodCall(g_setup->serverName, QStringLiteral("/bare"),
                                                  QStringLiteral("org.civitect.Bench"), QStringLiteral("add"));
  m.setArguments({1, 2});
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
}
BENCHMARK(BM_PairedRatio)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  QCoreApplication qapp(argc, argv);
  QTemporaryDir home;
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  if (!QDBusConnection::sessionBus().isConnected()) {
    std::fprintf(stderr, "automation_bench: no session bus (run it under dbus-run-session)\n");
    return 2;
  }
  Setup setup;
  g_setup = &setup;
  automation::writeClassKeys({{kProgId + QStringLiteral("\\CLSID"), kClassId}});
  setup.server = std::make_unique<automation::Server>(&setup.app, kClassId, QStringList{QStringLiteral("bench")});
  if (!setup.server->startUp()) {
    std::fprintf(stderr, "automation_bench: %s\n", qPrintable(setup.server->errorString()));
    return 2;
  }
  // The bare target has a connection of its own: the server's owns every path.
  QDBusConnection bareServer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-bare"));
  if (!bareServer.registerObject(QStringLiteral("/bare"), &setup.bare, QDBusConnection::ExportAllSlots)) {
    std::fprintf(stderr, "automation_bench: cannot export the bare target\n");
    return 2;
  }
  setup.serverName = bareServer.baseService();
  setup.client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));
  const automation::Result bound = automation::getActiveObject(kProgId, setup.client);
  if (!bound.ok()) {
    std::fprintf(stderr, "automation_bench: %s\n", qPrintable(bound.error->description));
    return 2;
  }
  setup.object = automation::Object::from(bound.value);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  setup.object.release();
  return 0;
}

#include "automation_bench.moc"
