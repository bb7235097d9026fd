// The drawing export of a 2,000-element drawing on an SQLite Topobase: the
// dialog's "Start" (reading every element, its extended data and object data
// from the stand-in AutoCAD over automation, mapping the classes, the log,
// the features and their statements), against inserting the very same
// features through the Topobase control directly. The ratio is what the
// export costs beyond writing the features. The drawing holds open and
// closed polylines, blocks with object data and free texts; their key
// numbers are not looked up (no planning-designation server runs).
//   dbus-run-session -- env QT_QPA_PLATFORM=offscreen <build>/bench/topobase/export_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cmath>

#include "bench/support/direct.h"
#include "bench/support/smoke.h"
#include "bench/support/topobasehome.h"
#include "platform/automation/automation.h"
#include "platform/topobase/administration.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "topobase/export/wdlgtbexport.h"
#include "ui_WDLGTBEXPORT_VO.h"

using automation::Object;

namespace {

using benchsupport::kTopobasePassword;
using benchsupport::kTopobaseUser;

benchsupport::TopobaseHome* home;
Object acad;
bool direct = false;     // whether the calls at AutoCAD go over the direct connection
double controlMs = 0;    // the last time of BM_FeaturesThroughTheControl per run

// One feature as the export writes it.
struct Feature {
  QString featureClass;
  QList<double> coordinates; // a line's vertices, or the point
  bool closed = false;
  double orientation = 0;
  QString key;
  QString block;    // block references
  QString text;     // texts
  QStringList data; // the object-data statements' assignments
};
QList<Feature> features;

QVariant array(const QList<double>& numbers) {
  QVariantList list;
  for (double n : numbers) list << n;
  return list;
}

QVariant invoke(const Object& o, const QString& member, const QVariantList& args = {}) {
  const automation::Result r = o.invoke(member, args);
  if (!r.ok()) qFatal("%s: %s", qPrintable(member), qPrintable(r.error->description));
  return r.value;
}

void xdata(const Object& entity, const QString& application, const QString& value) {
  invoke(entity, "SETXDATA", {QVariantList{1001, 1000}, QVariantList{application, value}});
}

// The drawing: every tenth element on its own layer group of ten layers.
void drawDrawing(int elements) {
  const Object document = Object::from(acad.get("ACTIVEDOCUMENT").value);
  const Object space = Object::from(document.get("MODELSPACE").value);
  const Object map = Object::from(invoke(acad, "GETINTERFACEOBJECT", {QStringLiteral("AutoCADMap.Application.2")}));
  const Object project = Object::from(invoke(Object::from(map.get("PROJECTS").value), "ITEM", {0}));
  const Object tables = Object::from(project.get("ODTABLES").value);
  invoke(tables, "ADD", {QStringLiteral("Baum"), QVariantList{QVariantList{QStringLiteral("ART"), 3},
                                                              QVariantList{QStringLiteral("UMFANG"), 2}}});
  const Object table = Object::from(invoke(tables, "ITEM", {QStringLiteral("Baum")}));
  for (int i = 0; i < elements; ++i) {
    const double x = 3500000 + (i % 50) * 20, y = 5600000 + (i / 50) * 20;
    const QString layer = QStringLiteral("ebene-%1").arg(i % 10);
    const QString key = QString::number(1010000000 + i % 40);
    Feature f;
    f.key = key;
    Object entity;
    switch (i % 10) {
    case 0: case 1: case 2: case 3: case 4: {
      const bool closed = i % 2;
      f.coordinates = {x, y, x + 10, y, x + 10, y + 8, x, y + 8};
      f.closed = closed;
      f.featureClass = QStringLiteral("CV_L_ebene_%1000").arg(i % 10);
      entity = Object::from(invoke(space, "ADDLIGHTWEIGHTPOLYLINE", {array(f.coordinates)}));
      entity.put("CLOSED", closed);
      if (closed) f.coordinates << x << y;
      break;
    }
    case 5: case 6: case 7: {
      f.coordinates = {x, y, 0};
      f.featureClass = QStringLiteral("CV_B_ebene_%1000").arg(i % 10);
      f.block = QStringLiteral("SY-LAUBBAUM");
      const double rotation = (i % 4) * M_PI / 2;
      f.orientation = (360 - rotation / M_PI * 180) / 9 * 10 - 300;
      entity = Object::from(invoke(space, "INSERTBLOCK", {array(f.coordinates), QStringLiteral("sy-laubbaum"), 1, 1, 1, rotation}));
      const Object record = Object::from(invoke(table, "CREATERECORD"));
      Object::from(invoke(record, "ITEM", {0})).put("VALUE", QStringLiteral("Linde"));
      Object::from(invoke(record, "ITEM", {1})).put("VALUE", 1.5);
      invoke(record, "ATTACHTO", {QVariant::fromValue(entity)});
      f.data = {QStringLiteral("Baum_ART='Linde'"), QStringLiteral("Baum_UMFANG=1.5")};
      break;
    }
    default: {
      f.coordinates = {x, y, 0};
      f.featureClass = QStringLiteral("CV_T_fs_text");
      f.text = QStringLiteral("Text %1").arg(i);
      f.key = QStringLiteral("FS");
      entity = Object::from(invoke(space, "ADDTEXT", {f.text, array({x, y}), 2.5}));
    }
    }
    entity.put("LAYER", layer);
    xdata(entity, f.featureClass.startsWith("CV_T") ? QStringLiteral("Civitect_TB") : QStringLiteral("Civitect_NT"),
          f.featureClass.startsWith("CV_T") ? QStringLiteral("fs") : key);
    features << f;
  }
}

// No features: every run writes the same. The classes stay.
void clearFeatures() {
  QSqlDatabase db = home->database();
  QSqlQuery q(db);
  QStringList tables;
  q.exec("SELECT name FROM tb_feature_class");
  while (q.next()) tables << q.value(0).toString();
  db.transaction();
  for (const QString& t : tables) {
    q.exec("DELETE FROM " + t + "_GEO");
    q.exec("DELETE FROM " + t);
  }
  db.commit();
}

void exportAll() {
  wdlgTBExport dialog(nullptr, kTopobasePassword);
  dialog.PBStart();
}

// The first run asks for the label classes: the free texts get theirs.
int answer(const ui::MessageBoxRequest& box) {
  QString error;
  if (box.caption != QLatin1String("CV-Topobase") ||
      !topobase::createLabelClass(home->topobase, kTopobaseUser, kTopobasePassword, "CV_T_fs_text",
                                  "select f.cv_text from CV_T_fs_text f where f.fid = $id", true, &error))
    qFatal("%s: %s %s", qPrintable(box.caption), qPrintable(box.text), qPrintable(error));
  return ui::IDOK;
}

void prepare() {
  home = new benchsupport::TopobaseHome;
  qputenv("ACAD_STANDIN_JOURNAL", (home->home.path() + "/acad.journal").toUtf8());
  QProcess registration;
  registration.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {"/REGSERVER", "/RELEASE:16"});
  registration.waitForFinished(60000);
  const automation::Result bound = automation::createObject("AutoCAD.Application");
  if (!bound.ok()) qFatal("AutoCAD: %s", qPrintable(bound.error->description));
  acad = Object::from(bound.value);
  direct = benchsupport::awaitDirect(acad, "export_bench");
  drawDrawing(benchsupport::sized(2000, 20));
  // the classes are there before the runs that are measured, the labels of the free texts too
  ui::setMessageBoxResponder(answer);
  exportAll();
}

// "ratio": the export's time against that of the direct insert measured
// just before it (BM_FeaturesThroughTheControl runs first).
void BM_Export(benchmark::State& state) {
  QElapsedTimer clock;
  qint64 spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearFeatures();
    state.ResumeTiming();
    clock.start();
    exportAll();
    spent += clock.nsecsElapsed();
  }
  state.counters["elements"] = features.size();
  const double ms = double(spent) / double(state.iterations()) / 1e6;
  state.counters["ratio"] = controlMs > 0 ? ms / controlMs : 0.0;
  state.counters["direct"] = direct ? 1 : 0;
}

void BM_FeaturesThroughTheControl(benchmark::State& state) {
  QElapsedTimer clock;
  qint64 spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clearFeatures();
    state.ResumeTiming();
    clock.start();
    topobase::TopobaseControl control;
    control.openWithoutDialog(kTopobaseUser, kTopobasePassword, home->topobase);
    for (const Feature& f : std::as_const(features)) {
      qint64 fid = 0;
      if (f.featureClass.startsWith("CV_L")) {
        const int line = control.NewPolyline();
        for (qsizetype i = 0; i + 1 < f.coordinates.size(); i += 2)
          control.AddPointToPolyline(line, f.coordinates[i], f.coordinates[i + 1], 0, 0);
        fid = control.InsertLineFeature(f.featureClass, line);
      } else {
        fid = control.InsertPointFeature(f.featureClass, f.coordinates[0], f.coordinates[1], 0, f.orientation);
      }
      const QString where = " where FID=" + QString::number(fid);
      const auto sqlQuoted = [&](const QString& text) { return topobase::sqlQuoted(text, control.connection().dialect()); };
      if (!f.text.isEmpty()) {
        control.executeSql("update " + f.featureClass + " set cv_text=" + sqlQuoted(f.text) + where);
        control.InsertAutoLabels(f.featureClass, fid);
        control.executeSql("update " + f.featureClass + " set blockname='CVTEXTPUNKT'" + where);
        control.executeSql("update " + f.featureClass + "_TBL set schluesselnummer=" + sqlQuoted(f.key) + where);
      }
      control.executeSql("update " + f.featureClass + " set schluesselnummer=" + sqlQuoted(f.key) + where);
      for (const QString& assignment : f.data) control.executeSql("update " + f.featureClass + " set " + assignment + where);
      if (!f.block.isEmpty()) control.executeSql("update " + f.featureClass + " set blockname=" + sqlQuoted(f.block) + where);
    }
    control.executeSql("commit");
    control.Close();
    spent += clock.nsecsElapsed();
  }
  state.counters["features"] = features.size();
  controlMs = double(spent) / double(state.iterations()) / 1e6;
}

BENCHMARK(BM_FeaturesThroughTheControl)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5, 1));
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->Iterations(benchsupport::sized(5, 1));

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  prepare();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  acad.invoke("QUIT");
  acad.release();
  QSqlDatabase::removeDatabase("bench");
  return 0;
}
