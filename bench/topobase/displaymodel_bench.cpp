// The display model of a 1,000-object profile on an SQLite Topobase: the
// dialog's "Start" (login, mapping every class through TBFEATURE, drawing
// three counters per row, the log, the private priority table and the
// statements), against executing the very statements that run sends
// directly through Qt SQL in one transaction. The ratio is what the
// generation costs beyond the database's own work.
//   QT_QPA_PLATFORM=offscreen <build>/bench/topobase/displaymodel_bench
#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "bench/support/topobasehome.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/topobase/administration.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/winpath/winpath.h"
#include "bench/support/smoke.h"
#include "platform/xbase/table.h"
#include "topobase/displaymodel/modelgenerator.h"
#include "topobase/displaymodel/prioritytable.h"
#include "topobase/displaymodel/rowwriter.h"
#include "topobase/displaymodel/statementchannel.h"
#include "topobase/displaymodel/wdlgtbda.h"
#include "topobase/mapping/dbfeatureclass.h"

namespace {

const int kObjects = benchsupport::sized(1000, 20);
using benchsupport::kTopobasePassword;

benchsupport::TopobaseHome* home;
QString work, profile;
QStringList statements; // what one generation sends, "commit"s left out

void writeProfile() {
  profile = work + "/CVNT0001.DBF";
  std::vector<xbase::FieldDef> fields = {{"CODE_NR", 'C', 10, 0}, {"FLAECHE", 'N', 2, 0}, {"MODE", 'C', 6, 0}};
  for (const char* g : {"N", "G", "S", "F"}) {
    const std::string p = std::string("L_") + g + "_";
    fields.insert(fields.end(), {{p + "NAM", 'C', 40, 0}, {p + "FAR", 'C', 3, 0}, {p + "LTP", 'C', 30, 0}, {p + "LSTARK", 'N', 4, 0}});
  }
  for (const char* name : {"HPNAME", "HPNAME_F", "RS_BLK", "RS_BLK_F", "SYMB", "SYMB2"}) fields.push_back({name, 'C', 40, 0});
  for (const char* name : {"HPSCALE", "HPSCALE_F", "RS_PW_1", "RS_PW_2"}) fields.push_back({name, 'C', 10, 0});
  for (const char* name : {"DARST_N_SW", "DARST_N_F"}) fields.push_back({name, 'C', 1, 0});
  xbase::Table::create(QFile::encodeName(profile).toStdString(), fields);
  const char* areaModes[] = {"HA_FL", "RS_RS", "PO_PS", "FL_HA", "KO_KO"};
  const char* lineModes[] = {"MARKI", "MARKI2", "MARKI3", "MARKI9"};
  MyServer t(profile, false);
  t.TURBOEIN();
  for (int i = 0; i < kObjects; ++i) {
    const int kind = 1 + i % 3;
    t.APPEND();
    t.FIELDPUT("CODE_NR", QString::number(1010000000 + i));
    t.FIELDPUT("FLAECHE", kind);
    t.FIELDPUT("MODE", kind == 1 ? areaModes[i % 5] : kind == 2 ? lineModes[i % 4] : "");
    // layers shared by groups of objects, as in a real profile
    for (const char* g : {"N", "G", "S", "F"}) {
      const QString p = QStringLiteral("L_%1_").arg(QLatin1String(g));
      t.FIELDPUT(p + "NAM", QStringLiteral("bn-%1-%2").arg(QLatin1String(g)).arg(i / 8));
      t.FIELDPUT(p + "FAR", QString::number(1 + i % 250));
      t.FIELDPUT(p + "LTP", i % 2 ? "continuous" : "dashed");
      t.FIELDPUT(p + "LSTARK", 18 + i % 5 * 7);
    }
    t.FIELDPUT("HPNAME", "ANSI31,_I");
    t.FIELDPUT("HPSCALE", "2");
    t.FIELDPUT("HPNAME_F", "SOLID");
    t.FIELDPUT("RS_BLK", "rand'blk");
    t.FIELDPUT("RS_BLK_F", "randf");
    t.FIELDPUT("RS_PW_2", "0.5");
    t.FIELDPUT("RS_PW_1", "0.7");
    t.FIELDPUT("DARST_N_SW", i % 2 ? "1" : "0");
    t.FIELDPUT("SYMB", i % 4 ? QStringLiteral("sy-%1").arg(i % 30) : QString());
    t.FIELDPUT("SYMB2", "sy-ende");
    t.COMMIT();
  }
  t.TURBOAUS();
}

// A channel that keeps what a run sends instead of sending it.
class Recorder : public StatementChannel {
public:
  using StatementChannel::StatementChannel;
  void send(const QString& statement) override {
    if (!isCommit(statement)) statements << statement;
  }
};

void recordStatements() {
  topobase::TopobaseControl control;
  KV_LogFile log(work + "/RECORD.LOG", false);
  Recorder sql(control, log);
  dbFeatureClass features;
  DBAUTOINC counter(work + "/AUTOINC.DBF");
  PriorityTable priorities;
  RowWriter rows(sql, features, counter, priorities, log, "C:\\CIVITECT\\GFK\\CVTOPOBASE.DWG");
  ModelGenerator generator(rows, sql, ModelSettings{"Civitect", "Civitect", 1000, true, true, true, true});
  MyServer objects(profile, true, true);
  generator.writeHeader(1, {});
  generator.writeObjects(1, objects);
  rows.writeFixedClasses(1);
  rows.writeTextClasses(1);
}

void prepare() {
  home = new benchsupport::TopobaseHome;
  work = home->work;
  writeProfile();
  recordStatements();
}

// No model in the database and none recorded: every run does the same.
void clearModels() {
  QSqlQuery q(home->database());
  for (const char* table : {"tb_display_model", "tb_display_model_definition", "tb_display_model_priority"})
    q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
  QFile::remove(work + "/TBDM.DBF");
  QFile::remove(work + "/TBDM.CDX");
}

void BM_Generation(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    clearModels();
    wdlgTBDA dialog(nullptr, winpath::toWindows(profile), kTopobasePassword);
    state.ResumeTiming();
    dialog.PBStart();
  }
  QSqlQuery q(home->database());
  q.exec("SELECT count(*) FROM tb_display_model_definition");
  q.next();
  state.counters["rows"] = q.value(0).toDouble();
}

void BM_StatementsThroughQtSql(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    clearModels();
    QSqlDatabase db = home->database();
    state.ResumeTiming();
    db.transaction();
    QSqlQuery q(db);
    for (const QString& s : std::as_const(statements)) q.exec(s);
    db.commit();
  }
  state.counters["statements"] = statements.size();
}

BENCHMARK(BM_StatementsThroughQtSql)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Generation)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QSqlDatabase::removeDatabase("bench");
  return 0;
}
