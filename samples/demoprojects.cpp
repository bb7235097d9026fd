// demoprojects <work folder>: gives a freshly laid-out demo work folder its
// project table with three sample projects, each with its folders below
// <work folder>/../PROJEKTE/<name>/ (Zeichnungen, Raster, Sachdaten, Texte,
// Tabellen, Multimedia) and files in them: drawings with previews, a DXF, a
// balance (areas, lengths, quantities) of one drawing, notes on the drawings, and documents,
// tables, pictures and raster files; the balance schema "Flächenbilanz
// Bebauungsplan" over the demo profile's area objects; and makes that projects folder the base
// folder of new projects (PROJEKT_PFAD) unless the user has one. scripts/run
// calls it once, when it lays the demo out.
//
// The development plan's draft (Entwurf.dwg of "Bebauungsplan Altstadt Nord")
// is a drawing of the stand-in AutoCAD as the CAD side draws one: areas,
// lines, trees, houses and roofs, texts and a legend, each with the extended
// data of the suite and the key numbers of the demo profile, and object data
// of parcels and trees, ready for the Topobase export.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTime>
#include <QtEndian>
#include <cstdio>

#include "balance/createobjektdb.h"
#include "balance/flbilschema.h"
#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/cv_server/dbflbil.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "lib/kv_server/tableoperation.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/cadwidgets/dwgpreview.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "standins/acad/drawingfile.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A plan in the manner of AutoCAD's previews: parcels, a road and a
// building line on black.
QImage planPicture(int variant) {
  QImage image(180, 120, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter p(&image);
  p.setPen(QPen(Qt::white, 1));
  p.drawRect(6, 6, 167, 107);
  p.setPen(QPen(QColor(255, 255, 0), 2));
  p.drawLine(6, 60 + variant * 8, 173, 40 + variant * 12);
  p.setPen(QPen(Qt::red, 1));
  for (int i = 0; i < 5; ++i) p.drawRect(14 + i * 30, 14 + (i % 2) * 8, 24, 20 + variant * 4);
  p.setPen(QPen(Qt::cyan, 1, Qt::DashLine));
  p.drawRect(12 + variant * 6, 78, 150 - variant * 12, 28);
  p.setPen(QPen(Qt::green, 1));
  for (int x = 20; x < 160; x += 12) p.drawLine(x, 104, x + 8, 82);
  return image;
}

// A drawing file with AutoCAD's header fields and a bitmap preview.
QByteArray drawingFile(int variant) {
  return cadwidgets::drawingFile("AC1018",
                                 " Civitect AutoCAD stand-in drawing\r\n{\"blocks\":[],\"modelSpace\":[],\"variables\":{}}\n",
                                 planPicture(variant));
}

// The draft of the development plan, with its data for the Topobase export.
DrawingContent developmentPlan() {
  DrawingContent plan;
  const auto data = [](const char* application, std::initializer_list<QVariant> values) {
    XData group{{1001, QString::fromLatin1(application)}};
    for (const QVariant& v : values) group.append({v.typeId() == QMetaType::QString ? 1000 : 1070, v});
    return group;
  };
  const auto add = [&](EntityData e, const XData& xdata) {
    e.handle = plan.nextHandle();
    e.xdata = xdata;
    plan.entities.append(e);
    return e.handle;
  };
  const auto line = [&](const char* layer, QList<double> coordinates, bool closed, const XData& xdata) {
    EntityData e;
    e.type = EntityData::kPolyline;
    e.layer = QString::fromLatin1(layer);
    e.coordinates = coordinates;
    e.closed = closed;
    return add(e, xdata);
  };
  const auto point = [&](const QString& type, const char* layer, double x, double y, const QString& name,
                         const XData& xdata) {
    EntityData e;
    e.type = type;
    e.layer = QString::fromLatin1(layer);
    e.x = x;
    e.y = y;
    (type == EntityData::kBlockReference ? e.name : e.text) = name;
    e.height = 2.5;
    return add(e, xdata);
  };
  plan.tables = {{QStringLiteral("Flurstueck"), QStringLiteral("Flurstücke des Plangebiets"),
                  {{QStringLiteral("NUMMER"), 3}, {QStringLiteral("FLAECHE"), 2}, {QStringLiteral("EIGENTUEMER"), 3}}},
                 {QStringLiteral("Baum"), QStringLiteral("Baumkataster"),
                  {{QStringLiteral("ART"), 3}, {QStringLiteral("STAMMUMFANG"), 2}, {QStringLiteral("PFLANZJAHR"), 1}}}};
  const auto parcel = [&](const QString& handle, const char* number, double area, const char* owner) {
    plan.records.append({QStringLiteral("Flurstueck"), handle, {QString::fromUtf8(number), area, QString::fromUtf8(owner)}});
  };
  line("bn-geltb", {0, 0, 200, 0, 200, 120, 0, 120}, true, data("Civitect_NT", {QStringLiteral("1508000000")}));
  parcel(line("bg-wa", {10, 10, 90, 10, 90, 60, 10, 60}, true, data("Civitect_NT", {QStringLiteral("0104000000")})),
         "112/4", 4000, "Gemeinde");
  parcel(line("bg-mi", {100, 10, 190, 10, 190, 60, 100, 60}, true, data("Civitect_NT", {QStringLiteral("0109000000")})),
         "113", 4500, "privat");
  line("bg-strasse", {0, 65, 200, 65, 200, 80, 0, 80}, true, data("Civitect_NT", {QStringLiteral("0601000000")}));
  line("bg-gruen", {10, 85, 90, 85, 90, 115, 10, 115}, true, data("Civitect_NT", {QStringLiteral("0901000000")}));
  line("bn-baugrenze", {15, 15, 85, 15, 85, 55, 15, 55}, true, data("Civitect_NT", {QStringLiteral("0308000000")}));
  line("bn-baugrenze", {105, 15, 185, 15, 185, 55, 105, 55}, true, data("Civitect_NT", {QStringLiteral("0308000000")}));
  line("bn-hecke", {100, 85, 190, 85}, false, data("Civitect_NT", {QStringLiteral("1612000000")}));
  for (double x : {25.0, 55.0, 120.0, 155.0}) {
    line("2DHAUS", {x, 25, x + 20, 25, x + 20, 40, x, 40}, true, data("Civitect_TB", {QStringLiteral("Haus")}));
    line("2DDACH", {x, 32.5, x + 20, 32.5}, false, data("Civitect_TB", {QStringLiteral("Dach"), 1}));
  }
  const std::tuple<double, double, const char*, double, int> trees[] = {
      {20, 95, "Linde", 1.2, 1998}, {40, 105, "Ahorn", 0.9, 2004}, {60, 95, "Linde", 1.4, 1991}, {80, 105, "Eiche", 2.1, 1962}};
  for (const auto& [x, y, kind, girth, planted] : trees) {
    const QString tree = point(EntityData::kBlockReference, "bn-baum", x, y, QStringLiteral("sy-laubbaum"),
                               data("Civitect_NT", {QStringLiteral("1601000000")}));
    plan.records.append({QStringLiteral("Baum"), tree, {QString::fromLatin1(kind), girth, qint64(planted)}});
  }
  point(EntityData::kText, "texte", 40, 30, QStringLiteral("WA"), data("Civitect_TB", {QStringLiteral("NS")}));
  point(EntityData::kText, "texte", 140, 30, QStringLiteral("MI"), data("Civitect_TB", {QStringLiteral("NS")}));
  point(EntityData::kText, "texte", 50, 12, QStringLiteral("4.000 m²"), data("Civitect_TB", {QStringLiteral("FLGR_TEXT")}));
  point(EntityData::kText, "texte", 80, 72, QStringLiteral("Marktstraße"), data("Civitect_TB", {QStringLiteral("fs")}));
  point(EntityData::kMText, "legende", 210, 110, QStringLiteral("Zeichenerklärung"), data("Civitect_TB", {QStringLiteral("LEG_1")}));
  point(EntityData::kText, "legende", 222, 100, QStringLiteral("Allgemeines Wohngebiet"), data("Civitect_TB", {QStringLiteral("LEG_2")}));
  line("LEG_SYMBOLRAHMEN", {210, 98, 218, 98, 218, 103, 210, 103}, true, data("Civitect_LEG", {QStringLiteral("0104000000")}));
  plan.blocks = {QStringLiteral("sy-laubbaum")};
  plan.variables = {{QStringLiteral("CLAYER"), QStringLiteral("0")}, {QStringLiteral("MEASUREMENT"), 1}};
  return plan;
}

// The balance of a drawing as the CAD side writes it (keyed to the demo
// profile, in drawing order, numbered in key-number order): building and
// green areas, building lines and hedges, trees and dwellings.
struct BalanceRow {
  const char* code;
  const char* name;
  double value;
  const char* handle;
  int number;
  int values[3];
  const char* type;
  double count;
};

void writeBalanceTable(const QString& folder, const QString& kind, int decimals, std::initializer_list<BalanceRow> rows) {
  // Created as the CAD side's CREATEDB creates it.
  if (!CREATEOBJEKTDB(QStringLiteral("ENTWURF"), QString::number(decimals), kind, winpath::toWindows(folder) + QLatin1Char('\\')))
    return;
  const QString path = folder + QLatin1Char('/') + kind + QStringLiteral("_ENTWURF.DBF");
  dbGeneralDBServer table(path);
  for (const BalanceRow& row : rows) {
    table.APPEND();
    table.FIELDPUT(QStringLiteral("CODE_NR"), QString::fromUtf8(row.code));
    table.FIELDPUT(QStringLiteral("BEZEICHN"), QString::fromUtf8(row.name));
    table.FIELDPUT(QStringLiteral("FLAECHE"), row.value);
    table.FIELDPUT(QStringLiteral("OBJ_ID"), QString::fromLatin1(row.handle));
    table.FIELDPUT(QStringLiteral("LFD_NUM"), row.number);
    for (int i = 0; i < 3; ++i) table.FIELDPUT(QStringLiteral("WERT%1").arg(i + 1), row.values[i]);
    table.FIELDPUT(QStringLiteral("TYPUS"), QString::fromUtf8(row.type));
    table.FIELDPUT(QStringLiteral("ANZAHL"), row.count);
    table.COMMIT();
  }
}

void writeBalance(const QString& folder) {
  writeBalanceTable(folder, QStringLiteral("FL"), 2,
                    {{"0104000000", "Allgemeine Wohngebiete (WA)", 6240.5, "2A1", 1, {3, 2, 0}, "", 0},
                     {"0901000000", "Grünflächen", 2810.0, "2A2", 6, {1, 5, 0}, "", 0},
                     {"0104000000", "Allgemeine Wohngebiete (WA)", 4125.75, "2A3", 2, {3, 2, 0}, "", 0},
                     {"0601000000", "Straßenverkehrsflächen", 2310.25, "2A4", 5, {0, 0, 0}, "", 0},
                     {"0109000000", "Mischgebiete (MI)", 3480.0, "2A5", 4, {3, 1, 0}, "", 0},
                     {"0104000000", "Allgemeine Wohngebiete (WA)", 2084.25, "2A6", 3, {3, 2, 0}, "", 0},
                     {"0901000000", "Grünflächen", 1310.0, "2A7", 7, {1, 5, 0}, "", 0}});
  writeBalanceTable(folder, QStringLiteral("LI"), 2,
                    {{"0308000000", "Baugrenze", 184.3, "3B1", 2, {0, 0, 0}, "", 0},
                     {"1612000000", "Hecke", 96.5, "3B2", 4, {0, 3, 0}, "", 0},
                     {"0307000000", "Baulinie", 62.0, "3B3", 1, {0, 0, 0}, "", 0},
                     {"0308000000", "Baugrenze", 211.75, "3B4", 3, {0, 0, 0}, "", 0},
                     {"1612000000", "Hecke", 143.2, "3B5", 5, {0, 3, 0}, "", 0}});
  writeBalanceTable(folder, QStringLiteral("ME"), 0,
                    {{"1601000000", "Laubbaum", 1, "4C1", 5, {0, 4, 0}, "", 0},
                     {"0301000000", "Offene Bauweise", 1, "4C2", 1, {0, 0, 0}, "Einzelhaus", 2},
                     {"1603000000", "Obstbaum", 1, "4C3", 8, {0, 3, 0}, "", 0},
                     {"1601000000", "Laubbaum", 1, "4C4", 6, {0, 4, 0}, "", 0},
                     {"0305000000", "Nur Hausgruppen zulässig", 1, "4C5", 4, {0, 0, 0}, "Reihenhaus", 5},
                     {"0301000000", "Offene Bauweise", 1, "4C6", 2, {0, 0, 0}, "Doppelhaus", 4},
                     {"1601000000", "Laubbaum", 1, "4C7", 7, {0, 4, 0}, "", 0},
                     {"0301000000", "Offene Bauweise", 1, "4C8", 3, {0, 0, 0}, "Einzelhaus", 1}});
}

// The balance schema "Flächenbilanz Bebauungsplan" over the demo profile's
// area objects, as the schema manager writes it (the sum element first,
// every group before what it holds): the demo balance shows its totals in
// the balance window's first tab.
void writeBalanceSchema() {
  const QString name = QStringLiteral("Flächenbilanz Bebauungsplan");
  dbFlBil schemas;
  if (!schemas.USED() || schemas.SEEKEXACT(dbKey(name))) return;
  const qlonglong number = goZaehler->NEWID(QStringLiteral("BIL_NR"));
  if (number < 1 || number > kLastSchemaNumber || !schemas.APPEND()) return;
  schemas.FIELDPUT(QStringLiteral("BIL_NR"), number);
  schemas.FIELDPUT(QStringLiteral("NAME"), name);
  if (!schemas.COMMIT()) return;
  struct Element {
    const char* name;
    const char* code; // areas only
    const char* parent;
  };
  const Element elements[] = {
      {"Flächenbilanz Bebauungsplan", "", "ROOT"},
      {"Bauflächen", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
      {"Wohngebiete", "", "BAUFLÄCHEN"},
      {"Mischgebiete", "", "BAUFLÄCHEN"},
      {"Verkehrsflächen", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
      {"Grünflächen", "", "FLÄCHENBILANZ BEBAUUNGSPLAN"},
      {"0103000000 Reine Wohngebiete (WR)", "0103000000", "WOHNGEBIETE"},
      {"0104000000 Allgemeine Wohngebiete (WA)", "0104000000", "WOHNGEBIETE"},
      {"0109000000 Mischgebiete (MI)", "0109000000", "MISCHGEBIETE"},
      {"0601000000 Straßenverkehrsflächen", "0601000000", "VERKEHRSFLÄCHEN"},
      {"0603000000 Verkehrsflächen besonderer Zweckbestimmung", "0603000000", "VERKEHRSFLÄCHEN"},
      {"0901000000 Grünflächen", "0901000000", "GRÜNFLÄCHEN"},
  };
  dbFlBilDef table;
  for (const Element& e : elements) {
    const bool sum = QLatin1String(e.parent) == QLatin1String("ROOT");
    const bool area = *e.code != 0;
    if (!table.APPEND()) return;
    table.FIELDPUT(QStringLiteral("BIL_NR"), number);
    table.FIELDPUT(QStringLiteral("NAME"), QString::fromUtf8(e.name));
    table.FIELDPUT(QStringLiteral("EBENE"), sum ? 1 : 2);
    table.FIELDPUT(QStringLiteral("ART"), area ? 1 : 0);
    table.FIELDPUT(QStringLiteral("CODE_NR"), QString::fromUtf8(e.code));
    table.FIELDPUT(QStringLiteral("PARENTNAME"), QString::fromUtf8(e.parent));
    table.FIELDPUT(QStringLiteral("PARENTCODE"), area ? QStringLiteral("GRUP") : QString());
    table.COMMIT();
  }
}

// Drawings (with the development plan's draft when `withPlan`), a DXF, a
// balance table, notes and the other folders' files of a demo project.
void writeDemoFiles(double number, const QMap<QString, QString>& folders, bool withPlan) {
  const QString cad = folders.value(QStringLiteral("Z_PFAD"));
  const QStringList drawings = {QStringLiteral("Bestand.dwg"), QStringLiteral("Entwurf.dwg")};
  for (int i = 0; i < drawings.size(); ++i) writeFile(cad + QLatin1Char('/') + drawings[i], drawingFile(i));
  QString error;
  if (withPlan && !writeDrawingFile(cad + QStringLiteral("/Entwurf.dwg"), "AC1018", developmentPlan(), &error))
    std::fprintf(stderr, "demoprojects: %s\n", qPrintable(error));
  writeFile(cad + QStringLiteral("/Vermessung.dxf"), "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
  writeBalance(folders.value(QStringLiteral("S_PFAD")));
  // Notes: a dated entry per drawing and a general note.
  dbZeichn notes;
  for (int i = 0; i < drawings.size(); ++i) {
    const QFileInfo info(cad + QLatin1Char('/') + drawings[i]);
    for (const QDate& date : {info.lastModified().date(), QDate()}) {
      notes.APPEND();
      notes.FIELDPUT(QStringLiteral("P_NR"), number);
      notes.FIELDPUT(QStringLiteral("Z_NAME"), drawings[i]);
      notes.FIELDPUT(QStringLiteral("D_BEARB"), date);
      notes.FIELDPUT(QStringLiteral("T_BEARB"), info.lastModified().time().toString(QStringLiteral("HH:mm:ss")));
      notes.FIELDPUT(QStringLiteral("ZINFO"), date.isValid() ? QStringLiteral("Planzeichen ergänzt, Baugrenzen abgestimmt.")
                                                              : QStringLiteral("Zeichnung des ") + (i == 0 ? QStringLiteral("Bestands.") : QStringLiteral("Entwurfs.")));
      notes.SAVERECORD();
    }
  }
  planPicture(2).save(folders.value(QStringLiteral("R_PFAD")) + QStringLiteral("/Luftbild.png"));
  writeFile(folders.value(QStringLiteral("S_PFAD")) + QStringLiteral("/Eigentuemer.csv"),
            "Flurstueck;Eigentuemer\n112/4;Gemeinde\n113;privat\n");
  writeFile(folders.value(QStringLiteral("T_PFAD")) + QStringLiteral("/Begruendung.txt"),
            QStringLiteral("Begründung zum Plan\n\nZiel der Planung ist ...\n").toUtf8());
  writeFile(folders.value(QStringLiteral("T_PFAD")) + QStringLiteral("/Textliche Festsetzungen.html"),
            QStringLiteral("<html><body><h1>Textliche Festsetzungen</h1><p>1. Art der baulichen Nutzung</p></body></html>").toUtf8());
  writeFile(folders.value(QStringLiteral("K_PFAD")) + QStringLiteral("/Flaechenbilanz.csv"),
            "Nutzung;Flaeche\nWohngebiet;12450,50\nVerkehr;2310,25\nGruen;4120,00\n");
  planPicture(3).save(folders.value(QStringLiteral("M_PFAD")) + QStringLiteral("/Ortsbegehung.png"));
}

} // namespace

int main(int argc, char** argv) {
  // Pictures are drawn without a screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: demoprojects <work folder>\n");
    return 2;
  }
  const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir::setCurrent(work);
  INITGLOBALS(winpath::toWindows(work));
  // The demo's tables are written as one operation: they wait for the disk
  // once, at its end.
  TableOperation demo;
  if (!CHKPROJEKTDB()) return 1;
  struct Demo {
    const char* name;
    const char* info;
  };
  const Demo demos[] = {
      {"Bebauungsplan Altstadt Nord", "Bebauungsplan für das Sanierungsgebiet nördlich des Marktplatzes."},
      {"Flächennutzungsplan 2030", "Neuaufstellung des Flächennutzungsplans der Gemeinde."},
      {"Gewerbegebiet Müllerstraße", "Erweiterung des Gewerbegebiets an der Müllerstraße, 2. Bauabschnitt."},
  };
  const std::pair<const char*, const char*> folders[] = {{"Z_PFAD", "Zeichnungen"}, {"R_PFAD", "Raster"},
                                                         {"S_PFAD", "Sachdaten"},   {"T_PFAD", "Texte"},
                                                         {"K_PFAD", "Tabellen"},    {"M_PFAD", "Multimedia"}};
  PM_DB table;
  for (const Demo& demo : demos) {
    if (table.SEEKEXACT(dbUpper(QString::fromUtf8(demo.name)))) continue;
    table.APPEND();
    const auto number = goZaehler->NEWID(QStringLiteral("P_NR"));
    table.P_NR(number);
    table.P_NAME(QString::fromUtf8(demo.name));
    table.INFO(QString::fromUtf8(demo.info));
    QMap<QString, QString> made;
    for (const auto& [field, sub] : folders) {
      const QString folder = QDir(work).absoluteFilePath(QStringLiteral("../PROJEKTE/%1/%2").arg(QString::fromUtf8(demo.name), QLatin1String(sub)));
      QDir().mkpath(folder);
      table.FIELDPUT(QLatin1String(field), MAKEABSOLUTEPATH(winpath::toWindows(folder)));
      made.insert(QLatin1String(field), folder);
    }
    // Stamped as the wizard stamps a new project: created and last changed now.
    const QDate today = QDate::currentDate();
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    table.FIELDPUT(QStringLiteral("FIRSTWRITE"), today);
    table.FIELDPUT(QStringLiteral("FIRSTTIME"), now);
    table.FIELDPUT(QStringLiteral("LASTWRITE"), today);
    table.FIELDPUT(QStringLiteral("LASTTIME"), now);
    table.FIELDPUT(QStringLiteral("ERZEUGER"), ComputerName());
    table.FIELDPUT(QStringLiteral("ERZ_NAME"), GetWinUser());
    if (!table.COMMIT()) return 1;
    writeDemoFiles(QVariant(number).toDouble(), made, &demo == &demos[0]);
  }
  table.CLOSE();
  writeBalanceSchema();
  if (RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD")).isEmpty()) {
    const QString projects = QDir(work).absoluteFilePath(QStringLiteral("../PROJEKTE"));
    QDir().mkpath(projects);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("PROJEKT_PFAD"),
                  MAKEABSOLUTEPATH(winpath::toWindows(QDir::cleanPath(projects))));
  }
  const QString notOnDisk = demo.finish();
  DESTROYGLOBALS();
  if (!notOnDisk.isEmpty()) {
    std::fprintf(stderr, "demoprojects: %s\n", qUtf8Printable(notOnDisk));
    return 1;
  }
  return 0;
}
