// The display model of a profile of 100 and of 1,000 objects on an SQLite
// Topobase: the dialog's "Start" (login, mapping every class through
// TBFEATURE, the ids of every row from the counters' runs, the log, the
// private priority table, the statements and the waits for the disk),
// against executing the very statements that run sends directly through
// Qt SQL in one transaction. It reports the
// generation's time at 1,000 over its time at 100, and at each size what
// the generation costs beyond the database's own work (BM_PairedRatio: the
// generation over the statements, the two in turn).
//   QT_QPA_PLATFORM=offscreen <build>/bench/topobase/displaymodel_bench
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QFile>
#include <QSqlDatabase>
#include <QMap>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

#include "bench/support/pairedratio.h"
#include "bench/support/runtimes.h"
#include "bench/support/topobasehome.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/disk/disk.h"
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
#include "ui_WDLGTBDA_VO.h"

namespace {

const int kSmall = benchsupport::sized(100, 2), kLarge = benchsupport::sized(1000, 20);
using benchsupport::kTopobasePassword;

benchsupport::TopobaseHome* home;
QString work;
// By size: the profile, and what one generation over it sends ("commit"s
// left out).
QMap<int, QString> profiles;
QMap<int, QStringList> statements;
// What the statements are recorded with and the dialog is started with:
// every variant ticked, 1:1000.
const ModelSettings kSettings{QStringLiteral("Civitect"), QStringLiteral("Civitect"), 1000, true, true, true, true};

void writeProfile(int objects) {
  const QString profile = work + QStringLiteral("/CVNT%1.DBF").arg(objects, 4, 10, QLatin1Char('0'));
  profiles[objects] = profile;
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
  for (int i = 0; i < objects; ++i) {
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
  Recorder(topobase::TopobaseControl& control, KV_LogFile& log, QStringList& kept)
      : StatementChannel(control, log), m_kept(kept) {}
  void send(const QString& statement) override {
    if (!isCommit(statement)) m_kept << statement;
  }

private:
  QStringList& m_kept;
};

void recordStatements(int objects) {
  // one operation, as the dialog's run
  disk::Operation operation;
  topobase::TopobaseControl control;
  KV_LogFile log(work + "/RECORD.LOG", false);
  Recorder sql(control, log, statements[objects]);
  dbFeatureClass features;
  DBAUTOINC counter(work + "/AUTOINC.DBF");
  PriorityTable priorities;
  RowWriter rows(sql, features, counter, priorities, log, "C:\\CIVITECT\\GFK\\CVTOPOBASE.DWG");
  ModelGenerator generator(rows, sql, kSettings);
  MyServer table(profiles[objects], true, true);
  rows.reserve(ModelGenerator::mostRows(table.RECCOUNT()));
  generator.writeHeader(1, {});
  generator.writeObjects(1, table);
  rows.writeFixedClasses(1);
  rows.writeTextClasses(1);
  operation.finish();
}

void prepare() {
  home = new benchsupport::TopobaseHome;
  work = home->work;
  for (const int objects : {kSmall, kLarge}) {
    writeProfile(objects);
    recordStatements(objects);
  }
}

// No model in the database and none recorded: every run does the same.
void clearModels() {
  QSqlQuery q(home->database());
  for (const char* table : {"tb_display_model", "tb_display_model_definition", "tb_display_model_priority"})
    q.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
  QFile::remove(work + "/TBDM.DBF");
  QFile::remove(work + "/TBDM.CDX");
}

// A run as the user starts it: the dialog, made beforehand, and "Start".
std::unique_ptr<wdlgTBDA> dialog;

void openDialog(int objects) {
  dialog.reset();
  clearModels();
  dialog = std::make_unique<wdlgTBDA>(nullptr, winpath::toWindows(profiles[objects]), kTopobasePassword);
  Ui::WDLGTBDA_VO* form = dialog->form();
  form->SLENAME->setText(kSettings.name);
  form->SLEBESCHREIBUNG->setText(kSettings.description);
  form->SLEMASSSTAB->setText(QString::number(kSettings.scale));
  form->CHKNEUTRAL->setChecked(kSettings.neutral);
  form->CHKGRENZEN->setChecked(kSettings.borders);
  form->CHKSW->setChecked(kSettings.blackWhite);
  form->CHKFARBE->setChecked(kSettings.colour);
}

void statementsThroughQtSql(int objects) {
  QSqlDatabase db = home->database();
  db.transaction();
  QSqlQuery q(db);
  for (const QString& s : std::as_const(statements[objects])) q.exec(s);
  db.commit();
}

void BM_Generation(benchmark::State& state) {
  const int objects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    openDialog(objects);
    state.ResumeTiming();
    dialog->PBStart();
  }
  dialog.reset();
  QSqlQuery q(home->database());
  q.exec("SELECT count(*) FROM tb_display_model_definition");
  q.next();
  state.counters["rows"] = q.value(0).toDouble();
}

void BM_StatementsThroughQtSql(benchmark::State& state) {
  const int objects = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    clearModels();
    state.ResumeTiming();
    statementsThroughQtSql(objects);
  }
  state.counters["statements"] = statements[objects].size();
}

void BM_PairedRatio(benchmark::State& state) {
  const int objects = int(state.range(0));
  pairedRatio(
      state, "generation", [] { dialog->PBStart(); return 0; }, [&] { statementsThroughQtSql(objects); return 0; },
      [&] { openDialog(objects); });
  dialog.reset();
}

// Two seconds of each (in a smoke run one iteration).
void sizes(benchmark::internal::Benchmark* b) {
  b->Unit(benchmark::kMillisecond)->Arg(kSmall)->Arg(kLarge);
  if (benchsupport::smoke()) b->Iterations(1);
  else b->MinTime(2);
}
BENCHMARK(BM_StatementsThroughQtSql)->Apply(sizes);
BENCHMARK(BM_Generation)->Apply(sizes);
BENCHMARK(BM_PairedRatio)->Apply(sizes);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchsupport::RunTimes runs;
  benchmark::RunSpecifiedBenchmarks(&runs);
  const std::string small = std::to_string(kSmall), large = std::to_string(kLarge);
  benchsupport::RunTimes::print(("generation of " + large + " objects / generation of " + small).c_str(),
                                runs.time("BM_Generation/" + large), runs.time("BM_Generation/" + small));
  std::printf("generation / statements through Qt SQL of %s objects, paired: %.1f\n", large.c_str(),
              runs.counter("BM_PairedRatio/" + large, "ratio"));
  benchmark::Shutdown();
  QSqlDatabase::removeDatabase("bench");
  return 0;
}
