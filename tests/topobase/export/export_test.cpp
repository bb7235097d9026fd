// The drawing export as a planner runs it, on a Topobase of either kind: the
// stand-in AutoCAD holds a drawing with the cases of the export (open and
// closed polylines, an area whose object hatches, roofs, blocks, texts, a
// legend frame, object data), the planning-designation server CVFSServ
// answers the key numbers from the demo profile, the dialog exports, and
// sqlite3 or psql read the features back. The first run on a fresh database
// asks for the label classes, which the administration then creates.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

#include "frame/globals/globals.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "platform/winpath/winpath.h"
#include "tests/designation-server/serverfixture.h"
#include "tests/platform/topobase/topobasefixture.h"
#include "tests/support/testhome.h"
#include "tests/topobase/dbfread.h"
#include "tests/support/wait.h"
#include "topobase/export/exportrules.h"
#include "topobase/export/wdlgtbexport.h"
#include "ui_WDLGTBEXPORT_VO.h"

using automation::Object;
using topobasetest::Backend;
using topobasetest::dbfRecords;
using topobasetest::kPassword;
using topobasetest::kUser;
using topobasetest::TopobaseDatabase;

namespace {

constexpr double kPi = 3.141592653589793;

QVariant array(std::initializer_list<QVariant> values) { return QVariant(QVariantList(values)); }

QString describe(const automation::Result& r) { return r.ok() ? QString() : r.error->description; }

QVariant call(const Object& o, const QString& member, const QVariantList& args = {}) {
  const automation::Result r = o.invoke(member, args);
  EXPECT_TRUE(r.ok()) << member.toStdString() << ": " << describe(r).toStdString();
  return r.value;
}

QVariant get(const Object& o, const QString& path) {
  const automation::Result r = o.getPath(path.split(QLatin1Char('.')));
  EXPECT_TRUE(r.ok()) << path.toStdString() << ": " << describe(r).toStdString();
  return r.value;
}

// The lines of the log without their date and time.
QStringList logLines() {
  QStringList lines;
  static const QRegularExpression stamp(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d "));
  for (const QString& line : QString::fromUtf8(testsupport::readFile(wdlgTBExport::logFile())).split(QLatin1Char('\n'))) {
    if (line.isEmpty()) continue;
    EXPECT_TRUE(stamp.match(line).hasMatch()) << line.toStdString();
    lines << QString(line).remove(stamp);
  }
  return lines;
}

// With CIVITECT_SCREENSHOT_DIR set (run under Xvfb), the dialog's picture.
void screenshot(QWidget* dialog, const char* name) {
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  if (!dir.isEmpty()) {
    EXPECT_TRUE(dialog->grab().save(dir + QLatin1Char('/') + QLatin1String(name)));
  }
}

} // namespace

class ExportTest : public cvfstest::ServerTest {
protected:
  void SetUp() override {
    cvfstest::ServerTest::SetUp();
    qputenv("ACAD_STANDIN_JOURNAL", (testsupport::homeDir() + QStringLiteral("/acad.journal")).toUtf8());
    // the mapping tables and the log of a dialog without a work folder of its own
    SetGlobal(QStringLiteral("CDBKPATH"), winpath::toWindows(testsupport::makeTempDir(QStringLiteral("DBK"))) + QLatin1Char('\\'));
    m_previousResponder = ui::setMessageBoxResponder([this](const ui::MessageBoxRequest& box) { return answer(box); });
  }

  void TearDown() override {
    ui::setMessageBoxResponder(m_previousResponder);
    SetGlobal(QStringLiteral("CDBKPATH"), QString());
    cvfstest::ServerTest::TearDown();
  }

  // The boxes shown so far; the label box is answered after the
  // administration created the label classes.
  int answer(const ui::MessageBoxRequest& box) {
    m_boxes.append(box);
    if (box.caption == QLatin1String("CV-Topobase") && m_db) {
      for (const QString& category : tbexport::textCategories()) createLabelClass(QStringLiteral("CV_T_") + category);
      if (m_duringLabelBox) m_duringLabelBox(*qobject_cast<wdlgTBExport*>(box.owner));
    }
    return ui::IDOK;
  }

  // Topobase's administration creates the label class of `featureClass`.
  void createLabelClass(const QString& featureClass) {
    QProcess admin;
    admin.start(QStringLiteral(TOPOBASE_ADMIN_PROGRAM),
                {QStringLiteral("--label"), m_db->service(), kUser, kPassword, featureClass,
                 QStringLiteral("select f.cv_text from %1 f where f.fid = $id").arg(featureClass)});
    ASSERT_TRUE(testsupport::waitForEnd(admin, QStringLiteral("topobase-admin --label ") + featureClass));
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
  }

  // A work folder with CVFSServ registered and the demo profile, whose
  // area objects W and WA hatch at the angles 0 and 30 (colour: 0 and 60).
  void prepareWorkFolder() {
    const QString program = preparedWorkFolder();
    m_dbk = QFileInfo(program).absolutePath();
    SetGlobal(QStringLiteral("CDBKPATH"), winpath::toWindows(m_dbk).toUpper() + QLatin1Char('\\'));
    {
      MyServer profile(m_dbk + QStringLiteral("/CIVITECT.DBF"), true, false, QStringLiteral("DBFCDX"));
      ASSERT_TRUE(profile.USED()) << profile.lastError().toStdString();
      profile.SETORDER(QStringLiteral("CODE_NR"));
      const std::tuple<const char*, const char*, const char*> angles[] = {{"0104000000", "30", "60"},
                                                                         {"0101000000", "0", "0"}};
      for (const auto& [code, blackWhite, colour] : angles) {
        ASSERT_TRUE(profile.SEEKEXACT(QLatin1String(code))) << code;
        profile.FIELDPUT(QStringLiteral("HPANG"), QLatin1String(blackWhite));
        profile.FIELDPUT(QStringLiteral("HPANG_F"), QLatin1String(colour));
        ASSERT_TRUE(profile.COMMIT());
      }
    }
    ASSERT_EQ(run({QStringLiteral("/REGSERVER")}, program).exitCode, 0);
  }

  // The stand-in AutoCAD of `release`, started.
  Object startAcad(int release) {
    QProcess p;
    p.start(QStringLiteral(ACAD_STANDIN_PROGRAM), {QStringLiteral("/REGSERVER"), QStringLiteral("/RELEASE:%1").arg(release)});
    EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("the stand-in's registration")));
    const automation::Result acad = automation::createObject(QStringLiteral("AutoCAD.Application"));
    EXPECT_TRUE(acad.ok()) << describe(acad).toStdString();
    return Object::from(acad.value);
  }

  void useTopobase(TopobaseDatabase& db) {
    m_db = &db;
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), kUser);
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"), db.service());
  }

  // An entity of the drawing with extended data of `application`.
  static void xdata(const Object& entity, const QString& application, const QVariantList& values) {
    QVariantList types{1001};
    for (const QVariant& v : values) types << (v.typeId() == QMetaType::QString ? 1000 : v.typeId() == QMetaType::Double ? 1040 : 1070);
    call(entity, "SETXDATA", {QVariant(types), QVariant(QVariantList{application} + values)});
  }

  Object polyline(const QString& layer, std::initializer_list<QVariant> coordinates, bool closed) {
    const Object line = Object::from(call(m_space, "ADDLIGHTWEIGHTPOLYLINE", {array(coordinates)}));
    line.put(QStringLiteral("LAYER"), layer);
    line.put(QStringLiteral("CLOSED"), closed);
    return line;
  }

  Object block(const QString& layer, const QString& name, double x, double y, double rotation) {
    const Object b = Object::from(call(m_space, "INSERTBLOCK", {array({x, y, 0}), name, 1, 1, 1, rotation}));
    b.put(QStringLiteral("LAYER"), layer);
    return b;
  }

  void attach(const QString& table, const Object& entity, const QVariantList& values) {
    const Object record = Object::from(call(Object::from(call(m_tables, "ITEM", {table})), "CREATERECORD"));
    for (int i = 0; i < values.size(); ++i) Object::from(call(record, "ITEM", {i})).put(QStringLiteral("VALUE"), values[i]);
    EXPECT_TRUE(call(record, "ATTACHTO", {QVariant::fromValue(entity)}).toBool());
  }

  // The model space and the object-data tables of the stand-in's drawing.
  void openDrawing(const Object& acad) {
    const Object document = Object::from(get(acad, "ACTIVEDOCUMENT"));
    m_space = Object::from(get(document, "MODELSPACE"));
    const Object map = Object::from(call(acad, "GETINTERFACEOBJECT", {QStringLiteral("AutoCADMap.Application.2")}));
    m_tables = Object::from(get(Object::from(call(Object::from(get(map, "PROJECTS")), "ITEM", {0})), "ODTABLES"));
  }

  // The fixture drawing in the stand-in; the handles of its elements.
  QStringList drawFixture(const Object& acad) {
    openDrawing(acad);
    call(m_tables, "ADD", {QStringLiteral("Nutzung"), array({array({QStringLiteral("ART"), 3}),
                                                             array({QStringLiteral("FLAECHE"), 2}),
                                                             array({QStringLiteral("ANZAHL"), 1})})});
    call(m_tables, "ADD", {QStringLiteral("Pflege"), array({array({QStringLiteral("ZUSTAND"), 3})})});
    const QString nt = QStringLiteral("Civitect_NT"), tb = QStringLiteral("Civitect_TB");
    QList<Object> elements;
    // an open border line
    elements << polyline("Bau-Grenze", {0, 0, 10, 0, 10, 10}, false);
    xdata(elements.last(), nt, {QStringLiteral("0308000000")});
    // areas whose objects hatch at 30 (colour 60) and at 0 degrees
    elements << polyline("bg-wa", {0, 0, 20, 0, 20, 10, 0, 10}, true);
    xdata(elements.last(), nt, {QStringLiteral("0104000000")});
    elements << polyline("bg-w", {30, 0, 40, 0, 40, 10}, true);
    xdata(elements.last(), nt, {QStringLiteral("0101000000")});
    // an area the profile does not know
    elements << polyline("Gruen", {50, 0, 60, 0, 60, 10}, true);
    xdata(elements.last(), nt, {QStringLiteral("9900000001")});
    // roofs: along x, along y, open, without their kind
    elements << polyline("2DDACH", {0, 20, 10, 20, 10, 25, 0, 25}, true);
    xdata(elements.last(), tb, {QStringLiteral("Dach"), 1});
    elements << polyline("2DDACH", {0, 30, 0, 40, 5, 40}, true);
    xdata(elements.last(), tb, {QStringLiteral("Dach"), 1});
    elements << polyline("2DDACH", {0, 50, 10, 50}, false);
    xdata(elements.last(), tb, {QStringLiteral("Dach"), 0});
    elements << polyline("2DDACH", {20, 20, 30, 20, 30, 25}, true);
    xdata(elements.last(), tb, {QStringLiteral("Dach")});
    // trees with object data, one turned by a quarter, and the fir that keeps another key;
    // the first one's name upper-cased as the display model's rows have it ("ß" stays)
    elements << block("Baum", "Straßenbaum", 100, 200, 0);
    xdata(elements.last(), nt, {QStringLiteral("1601000000")});
    attach(QStringLiteral("Nutzung"), elements.last(), {QStringLiteral("W'A"), 1234.5, 3});
    elements << block("Baum", "Baum'alt", 110, 210, kPi / 2);
    xdata(elements.last(), nt, {QStringLiteral("1601000000")});
    attach(QStringLiteral("Pflege"), elements.last(), {QStringLiteral("gut")});
    elements << block("Baum", "360firl", 120, 220, 0);
    xdata(elements.last(), nt, {QStringLiteral("30040")});
    // texts: free, plain, a legend heading
    elements << Object::from(call(m_space, "ADDTEXT", {QStringLiteral("Bau'grenze frei"), array({5, 6}), 2.5}));
    elements.last().put(QStringLiteral("LAYER"), QStringLiteral("Texte"));
    xdata(elements.last(), tb, {QStringLiteral("fs")});
    elements << Object::from(call(m_space, "ADDTEXT", {QStringLiteral("Nur Text"), array({7, 8}), 2.5}));
    xdata(elements.last(), nt, {QStringLiteral("0308000000")});
    // a legend frame, of the hatched area's object
    elements << polyline("LEG_SYMBOLRAHMEN", {0, 60, 4, 60, 4, 63, 0, 63}, true);
    xdata(elements.last(), QStringLiteral("Civitect_LEG"), {QStringLiteral("0104000000")});
    // a line without data of the suite
    elements << polyline("0", {0, 70, 5, 70}, false);
    elements << Object::from(call(m_space, "ADDMTEXT", {array({1, 80}), 20.0, QStringLiteral("Legende")}));
    xdata(elements.last(), tb, {QStringLiteral("LEG_1")});
    QStringList handles;
    for (const Object& e : elements) handles << get(e, "HANDLE").toString();
    return handles;
  }

  // One export with the dialog, of the whole drawing or of what the user picks.
  void exportWith(const Object& acad, const QStringList* picked = nullptr) {
    wdlgTBExport dialog(nullptr, kPassword, QStringLiteral("C:\\CIVITECT\\DBK\\"));
    if (picked) {
      call(acad, "STANDINPICK", {*picked});
      dialog.form()->RBGUMFANG->setValue(QStringLiteral("2"));
    }
    dialog.PBStart();
    EXPECT_FALSE(dialog.form()->PBSTART->isEnabled());
    EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
    m_lastCounts = {dialog.form()->FTANZAHL->text(), dialog.form()->FTPRUEFZAHL->text(),
                    dialog.form()->FTCV_ANZAHL->text()};
  }

  QStringList rows(const QString& sql) const { return m_db->rows(sql); }
  // FID and key value of every feature of a class.
  QStringList keys(const QString& featureClass) const {
    return rows(QStringLiteral("SELECT fid, schluesselnummer FROM %1 ORDER BY fid").arg(featureClass));
  }
  // FID and orientation (thousandths of a gon) of every feature of a class.
  QStringList orientations(const QString& featureClass) const {
    return rows(QStringLiteral("SELECT fid, CAST(round(orientation * 1000) AS integer) FROM %1_geo WHERE seq = 0 ORDER BY fid")
                    .arg(featureClass));
  }

  QList<ui::MessageBoxRequest> takeBoxes() { return std::exchange(m_boxes, {}); }
  // What a test does with the running dialog while the label box is open.
  std::function<void(wdlgTBExport&)> m_duringLabelBox;

  QString m_dbk;
  TopobaseDatabase* m_db = nullptr;
  Object m_space;
  Object m_tables;
  QList<ui::MessageBoxRequest> m_boxes;
  QStringList m_lastCounts;
  ui::MessageBoxResponder m_previousResponder;
};

class ExportRunTest : public ExportTest, public ::testing::WithParamInterface<Backend> {};

TEST_P(ExportRunTest, TheDialogExportsEveryCaseIntoTheFeatureClassesOfItsLayers) {
  TopobaseDatabase db(GetParam());
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  prepareWorkFolder();
  const Object acad = startAcad(16);
  const QStringList handles = drawFixture(acad);
  QGuiApplication::clipboard()->clear();

  exportWith(acad);
  EXPECT_EQ(m_lastCounts, QStringList({"16", "16", "17"}));
  QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1) << boxes.value(1).caption.toStdString() << ": " << boxes.value(1).text.toStdString();
  EXPECT_EQ(boxes[0].caption, "CV-Topobase");
  EXPECT_EQ(boxes[0].buttons, ui::BoxButtons::Ok);
  EXPECT_EQ(boxes[0].text,
            "Ich habe die Textfeatureklassen erzeugt.\r\nErstellen Sie jetzt im TB-Administrator für folgende Featureklassen "
            "eine Labelfeatureklasse:\r\nCV_T_leg_ueber\r\nCV_T_leg_text\r\nCV_T_bem_text\r\nCV_T_nutz_text\r\nCV_T_fs_text\r\n"
            "CV_T_flgr_text\r\nCV_T_flnum_text\r\nCV_T_NUR_TEXT\r\nÜbernehmen Sie als Namen die Vorgabewerte!\r\nÄndern Sie "
            "folgende Eigenschaften des Labels:\r\nSelect Statement: 'select f.cv_text from <Featureklasse> f where f.fid = "
            "$id'\r\nAktivieren Sie die Schaltfläche 'Label bei Erstellung seines Features automatisch erstellen (Auto "
            "Label)'\r\n\r\nDrücken Sie erst OK, wenn Sie sicher sind, dass diese Änderungen vorgenommen wurden!");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "f.cv_text ");

  // every class once, of the type of the polyline that made it
  EXPECT_EQ(rows("SELECT name, feature_type FROM tb_feature_class WHERE feature_type < 4 ORDER BY upper(name)"),
            QStringList({"CV_B_Baum000|1", "CV_L_2DDACH000|2", "CV_L_Bau_Grenze000|3", "CV_L_bf_w000|2", "CV_L_bf_wa000|2",
                         "CV_L_bg_w000|2", "CV_L_bg_wa000|2", "CV_L_bs_w000|2", "CV_L_bs_wa000|2", "CV_L_Gruen000|2",
                         "CV_L_LEG_SYMBOLRAHMEN_F000|2", "CV_L_LEG_SYMBOLRAHMEN_SW000|2", "CV_T_bem_text|1",
                         "CV_T_flgr_text|1", "CV_T_flnum_text|1", "CV_T_fs_text|1", "CV_T_leg_text|1", "CV_T_leg_ueber|1",
                         "CV_T_NUR_TEXT|1", "CV_T_nutz_text|1"}));
  // the open border line: no orientation
  EXPECT_EQ(keys("cv_l_bau_grenze000"), QStringList({"1|0308000000"}));
  EXPECT_EQ(orientations("cv_l_bau_grenze000"), QStringList({"1|<null>"}));
  EXPECT_EQ(rows("SELECT seq, CAST(y AS integer), CAST(x AS integer) FROM cv_l_bau_grenze000_geo ORDER BY seq"),
            QStringList({"0|0|0", "1|10|0", "2|10|10"}));
  // the hatched area three times, closed, the black-and-white and colour hatches turned
  for (const char* cls : {"cv_l_bg_wa000", "cv_l_bs_wa000", "cv_l_bf_wa000"}) {
    EXPECT_EQ(keys(cls), QStringList({"1|0104000000"})) << cls;
    EXPECT_EQ(rows(QString("SELECT count(*) FROM %1_geo").arg(cls)), QStringList({"5"})) << cls;
  }
  EXPECT_EQ(orientations("cv_l_bg_wa000"), QStringList({"1|<null>"}));
  EXPECT_EQ(orientations("cv_l_bs_wa000"), QStringList({"1|66667"}));
  EXPECT_EQ(orientations("cv_l_bf_wa000"), QStringList({"1|33333"}));
  for (const char* cls : {"cv_l_bg_w000", "cv_l_bs_w000", "cv_l_bf_w000"})
    EXPECT_EQ(orientations(cls), QStringList({"1|<null>"})) << cls << ": a hatch angle of 0 turns nothing";
  // an area the profile does not know: once
  EXPECT_EQ(keys("cv_l_gruen000"), QStringList({"1|9900000001"}));
  // roofs: along x 200 gon, along y 100, the open one and the one without its kind not turned
  EXPECT_EQ(keys("cv_l_2ddach000"), QStringList({"1|CV_DS_1", "2|CV_DS_1", "3|CV_DS_0", "4|CV_DS_ROT"}));
  EXPECT_EQ(orientations("cv_l_2ddach000"), QStringList({"1|200000", "2|100000", "3|<null>", "4|<null>"}));
  // blocks: turned by 0 and by a quarter, the fir with its other key, their object data
  EXPECT_EQ(rows("SELECT fid, schluesselnummer, blockname, nutzung_art, CAST(nutzung_flaeche * 10 AS integer), nutzung_anzahl, "
                 "pflege_zustand FROM cv_b_baum000 ORDER BY fid"),
            QStringList({"1|1601000000|STRAßENBAUM|W'A|12345|3|<null>", "2|1601000000|BAUM'ALT|<null>|<null>|<null>|gut",
                         "3|03500|360FIRL|<null>|<null>|<null>|<null>"}));
  EXPECT_EQ(orientations("cv_b_baum000"), QStringList({"1|100000", "2|0", "3|100000"}));
  EXPECT_EQ(rows("SELECT CAST(y AS integer), CAST(x AS integer) FROM cv_b_baum000_geo WHERE fid = 2"), QStringList({"110|210"}));
  // texts: their class, key, text point and label
  EXPECT_EQ(rows("SELECT fid, schluesselnummer, cv_text, blockname FROM cv_t_fs_text"),
            QStringList({"1|FS|Bau'grenze frei|CVTEXTPUNKT"}));
  EXPECT_EQ(rows("SELECT fid, label_text, schluesselnummer FROM cv_t_fs_text_tbl"), QStringList({"1|Bau'grenze frei|FS"}));
  EXPECT_EQ(rows("SELECT fid, schluesselnummer, cv_text FROM cv_t_nur_text"), QStringList({"1|NUR_TEXT|Nur Text"}));
  EXPECT_EQ(rows("SELECT fid, schluesselnummer, cv_text FROM cv_t_leg_ueber"), QStringList({"1|LEG_1|Legende"}));
  // the legend frame once in each frame class of the display model, and not
  // in the classes of the area its key names (checked above)
  EXPECT_EQ(keys("cv_l_leg_symbolrahmen_sw000"), QStringList({"1|0104000000"}));
  EXPECT_EQ(keys("cv_l_leg_symbolrahmen_f000"), QStringList({"1|0104000000"}));

  const QStringList log = logLines();
  for (const char* line :
       {"16 Elemente in der Zeichnung Zeichnung1.dwg gefunden", " cFeatureClass: CV_L_Bau_Grenze000",
        "CV_L_Bau_Grenze000 Attribute: 'Schluesselnummer' in TB_Civitect erzeugt!",
        "FID: 1 (ACDBPOLYLINE in FeatureClass CV_L_Bau_Grenze000 eingetragen)",
        "ExecuteSQL: update CV_L_Bau_Grenze000 set schluesselnummer='0308000000' where FID=1",
        "ExecuteSQL: update CV_L_bs_wa000_GEO set ORIENTATION=66.6666666667 WHERE (FID=1 AND SEQ=0)",
        "ExecuteSQL: update CV_L_2DDACH000_GEO set ORIENTATION=200 WHERE (FID=1 AND SEQ=0)",
        "CV_B_Baum000 Attribute: 'blockname' in TB_Civitect erzeugt!",
        "FID: 2 (ACDBBLOCKREFERENCE in FeatureClass CV_B_Baum000 eingetragen, Drehung: 90 TB-Gon: 0)",
        "ExecuteSQL: update CV_B_Baum000 set blockname='STRAßENBAUM' where FID=1",
        "ExecuteSQL: update CV_B_Baum000 set blockname='BAUM''ALT' where FID=2",
        "FID: 1 (ACDBTEXT in FeatureClass CV_T_fs_text eingetragen)",
        "update CV_T_fs_text set cv_text='Bau''grenze frei' where FID=1",
        "ExecuteSQL: update CV_T_fs_text_TBL set schluesselnummer='FS' where FID=1"})
    EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
  EXPECT_FALSE(log.join('\n').contains("abgewiesen")) << log.join('\n').toStdString();

  // a second run of two picked elements: the classes are there, no box
  const QStringList picked = {handles[0], handles[11]};
  exportWith(acad, &picked);
  EXPECT_EQ(takeBoxes().size(), 0);
  EXPECT_EQ(m_lastCounts, QStringList({"2", "2", "1"}));
  EXPECT_EQ(keys("cv_l_bau_grenze000"), QStringList({"1|0308000000", "2|0308000000"}));
  EXPECT_EQ(rows("SELECT fid, label_text FROM cv_t_fs_text_tbl ORDER BY fid"),
            QStringList({"1|Bau'grenze frei", "2|Bau'grenze frei"}));
  EXPECT_EQ(keys("cv_l_gruen000"), QStringList({"1|9900000001"}));
  // an empty pick: nothing examined, the text classes made sure of
  const QStringList none;
  exportWith(acad, &none);
  EXPECT_EQ(takeBoxes().size(), 0);
  EXPECT_EQ(m_lastCounts, QStringList({"0", "0", "0"}));
  EXPECT_EQ(rows("SELECT count(*) FROM cv_l_bau_grenze000"), QStringList({"2"}));
}

INSTANTIATE_TEST_SUITE_P(Databases, ExportRunTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const auto& info) { return topobasetest::backendName(info.param); });

// Object-data table and field names come from whatever drawing the planner
// got, and a value may hold anything. A name that is no SQL name is neither
// created nor sent, and the log names the element, table and field; the
// rest of the element's data, the features of its class and every other
// table stay as they were. Values go in as typed, also on a PostgreSQL
// server that reads backslashes in literals as escapes. The run ends with a
// box that counts what did not go in and names the log.
struct HostileCase {
  Backend backend;
  const char* standardConformingStrings; // the server's setting for the session; empty: its own
};

class HostileObjectDataTest : public ExportTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileObjectDataTest, NamesThatAreNoSqlNamesAreNotSentAndTheRunSaysWhatDidNotGoIn) {
  TopobaseDatabase db(GetParam().backend);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  const QString setting = QString::fromLatin1(GetParam().standardConformingStrings);
  if (!setting.isEmpty())
    RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"),
                  db.service() + QStringLiteral(" options='-c standard_conforming_strings=%1'").arg(setting));
  {
    // a display model that is there before the export
    topobase::TopobaseControl control;
    ASSERT_EQ(control.openWithoutDialog(kUser, kPassword, db.service()), 1) << control.LastError().toStdString();
    ASSERT_EQ(control.executeSql("INSERT INTO tb_display_model (id, name) VALUES (1, 'Vorher')"), 1);
    ASSERT_EQ(control.executeSql("commit"), 1);
  }
  const Object acad = startAcad(16);
  openDrawing(acad);
  const QString hostileValue = QStringLiteral("\\'; DROP TABLE tb_display_model; --");
  struct Data {
    QString table, field, value;
    QString key; // of the line that carries it
    bool sent;
  };
  const QList<Data> data = {
      {"Flur", "Nr", "12\\3", "0308000000", true},
      {"Eigner", "Name", hostileValue, "0308000001", true},
      {"schluesselnummer='X' --", "x", "1", "0308000002", false},
      {"schluesselnummer='Y'; DROP TABLE tb_display_model; --", "x", "2", "0308000003", false},
      {"Flur-Daten", "Nr", "7", "0308000004", false},
  };
  QStringList handles;
  for (int i = 0; i < data.size(); ++i) {
    const Data& d = data[i];
    call(m_tables, "ADD", {d.table, array({array({d.field, 3})})});
    const Object line = polyline("Bau-Grenze", {0, double(i), 10, double(i)}, false);
    xdata(line, QStringLiteral("Civitect_NT"), {d.key});
    attach(d.table, line, {d.value});
    handles << get(line, "HANDLE").toString();
  }
  // a key longer than the attribute holds: the database refuses it
  xdata(polyline("Bau-Grenze", {0, 9, 10, 9}, false), QStringLiteral("Civitect_NT"), {QStringLiteral("03080000059999")});
  // a tree on a layer that makes no class name: passed over
  xdata(block("Baum.alt", "Baum", 0, 0, 0), QStringLiteral("Civitect_NT"), {QStringLiteral("1601000000")});
  // a caller of the dialog's own step names a class that is no SQL name
  m_duringLabelBox = [](wdlgTBExport& dialog) {
    dialog.WriteObjData(QStringLiteral("tb_display_model set name='Z' --"),
                        {QVariant(QVariantList{"Flur", "Nr", 3, "7"})}, 1);
  };

  exportWith(acad);

  // the features' own data untouched, the class without any attribute of a refused name
  EXPECT_EQ(rows("SELECT * FROM cv_l_bau_grenze000 ORDER BY fid"),
            QStringList({"1|0308000000|12\\3|<null>", "2|0308000001|<null>|" + hostileValue, "3|0308000002|<null>|<null>",
                         "4|0308000003|<null>|<null>", "5|0308000004|<null>|<null>", "6|<null>|<null>|<null>"}));
  // nothing dropped
  EXPECT_EQ(rows("SELECT id, name FROM tb_display_model"), QStringList({"1|Vorher"}));
  EXPECT_EQ(rows("SELECT count(*) FROM tb_feature_class WHERE upper(name) LIKE 'CV_B%'"), QStringList({"0"}));

  const QStringList log = logLines();
  const QString logText = log.join('\n');
  for (int i = 0; i < data.size(); ++i) {
    const QString line = QStringLiteral("Element %1 (Handle %2): Objektdaten der Tabelle \"%3\", Feld \"%4\" nicht übertragen: ")
                             .arg(i + 1)
                             .arg(handles[i], data[i].table, data[i].field);
    EXPECT_EQ(log.filter(line).size(), data[i].sent ? 0 : 1) << line.toStdString() << "\n" << logText.toStdString();
  }
  EXPECT_EQ(log.filter(QStringLiteral("Feld \"Nr\" nicht übertragen: \"tb_display_model set name='Z' --\" ist kein Name"))
                .size(),
            1)
      << logText.toStdString();
  EXPECT_EQ(log.filter(QRegularExpression("^  von der Topobase abgewiesen: ")).size(), 1) << logText.toStdString();
  EXPECT_EQ(log.filter(QRegularExpression("^Element 7 \\(Handle \\w+\\) übersprungen: Ich kann der Layerklasse "
                                          "\"CV_B_Baum\\.alt\" keine Featureklasse der Topobase zuordnen")).size(),
            1)
      << logText.toStdString();

  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 2) << "the label box and the end's";
  EXPECT_EQ(boxes[1].caption, "Datenexport");
  EXPECT_EQ(boxes[1].icon, ui::BoxIcon::Warning);
  EXPECT_EQ(boxes[1].text, "Ich habe nicht alles in die Topobase übertragen:\n1 Element ganz oder teilweise übersprungen\n"
                           "4 Objektdatenfelder nicht geschrieben\n1 Anweisung von der Topobase abgewiesen\n\n"
                           "Die Einzelheiten stehen in " + wdlgTBExport::logFile() + ".");
}

INSTANTIATE_TEST_SUITE_P(Databases, HostileObjectDataTest,
                         ::testing::Values(HostileCase{Backend::SQLite, ""}, HostileCase{Backend::PostgreSQL, ""},
                                           HostileCase{Backend::PostgreSQL, "off"}),
                         [](const auto& info) {
                           return topobasetest::backendName(info.param.backend) +
                                  (*info.param.standardConformingStrings ? "_StandardConformingStringsOff" : "");
                         });

// A real of the drawing's object data that is no number (NaN, infinite)
// goes in as NULL beside the others of its element: "nan" or "inf" in the
// statement would be read as a column's name and refused.
TEST_P(ExportRunTest, ObjectDataThatAreNoNumbersGoInAsNull) {
  TopobaseDatabase db(GetParam());
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  const Object acad = startAcad(16);
  openDrawing(acad);
  call(m_tables, "ADD", {QStringLiteral("Mass"), array({array({QStringLiteral("WERT"), 2}), array({QStringLiteral("ART"), 3})})});
  const QList<double> values = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 2.5};
  for (int i = 0; i < values.size(); ++i) {
    const Object line = polyline("Bau-Grenze", {0, double(i), 10, double(i)}, false);
    xdata(line, QStringLiteral("Civitect_NT"), {QStringLiteral("030800000%1").arg(i)});
    attach(QStringLiteral("Mass"), line, {values[i], QStringLiteral("Art %1").arg(i)});
  }
  exportWith(acad);
  EXPECT_EQ(rows("SELECT schluesselnummer, CAST(mass_wert * 10 AS integer), mass_art FROM cv_l_bau_grenze000 ORDER BY fid"),
            QStringList({"0308000000|<null>|Art 0", "0308000001|<null>|Art 1", "0308000002|<null>|Art 2",
                         "0308000003|25|Art 3"}));
  EXPECT_FALSE(logLines().join('\n').contains("abgewiesen")) << logLines().join('\n').toStdString();
  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1) << "the label box only: " << boxes.last().text.toStdString();
  EXPECT_EQ(boxes[0].caption, "CV-Topobase");
}

// The demo's development plan (samples/demoprojects) as a planner exports
// it: every element with its data of the suite becomes a feature, the trees
// carry their object data, the areas their hatch classes.
TEST_F(ExportTest, TheDemoPlanExportsWithItsObjectData) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  prepareWorkFolder();
  QProcess demo;
  demo.start(QStringLiteral(DEMOPROJECTS_PROGRAM), {m_dbk});
  ASSERT_TRUE(testsupport::waitForEnd(demo, QStringLiteral("demoprojects")));
  ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
  const Object acad = startAcad(16);
  const QString plan = m_dbk + QStringLiteral("/../PROJEKTE/Bebauungsplan Altstadt Nord/Zeichnungen/Entwurf.dwg");
  call(Object::from(get(acad, "DOCUMENTS")), "OPEN", {winpath::toWindows(QDir::cleanPath(plan))});
  exportWith(acad);
  EXPECT_EQ(m_lastCounts, QStringList({"27", "27", "28"}));
  EXPECT_EQ(rows("SELECT fid, schluesselnummer, baum_art, CAST(baum_stammumfang * 10 AS integer), baum_pflanzjahr, blockname "
                 "FROM cv_b_bn_baum000 ORDER BY fid"),
            QStringList({"1|1601000000|Linde|12|1998|SY-LAUBBAUM", "2|1601000000|Ahorn|9|2004|SY-LAUBBAUM",
                         "3|1601000000|Linde|14|1991|SY-LAUBBAUM", "4|1601000000|Eiche|21|1962|SY-LAUBBAUM"}));
  for (const char* cls : {"cv_l_bg_wa000", "cv_l_bs_wa000", "cv_l_bf_wa000"})
    EXPECT_EQ(rows(QString("SELECT schluesselnummer, flurstueck_nummer, flurstueck_eigentuemer FROM %1").arg(cls)),
              QStringList({"0104000000|112/4|Gemeinde"}))
        << cls;
  EXPECT_EQ(rows("SELECT schluesselnummer, cv_text FROM cv_t_nutz_text ORDER BY fid"), QStringList({"NS|WA", "NS|MI"}));
  EXPECT_EQ(rows("SELECT schluesselnummer, cv_text FROM cv_t_fs_text"), QStringList({"FS|Marktstraße"}));
  EXPECT_EQ(rows("SELECT count(*) FROM cv_l_2ddach000"), QStringList({"4"}));
  EXPECT_EQ(rows("SELECT DISTINCT schluesselnummer FROM cv_l_2dhaus000"), QStringList({"CV_HAUS"}));
  EXPECT_FALSE(logLines().join('\n').contains("abgewiesen")) << logLines().join('\n').toStdString();
}

// Without CVFSServ (not registered) the key numbers of closed polylines are
// not looked up: the run says so in the log and writes each area once, into
// the class of its own layer. "Fertig" then closes the mapping tables.
TEST_F(ExportTest, WithoutTheDesignationServerAreasGoOnlyIntoTheClassOfTheirLayer) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  const Object acad = startAcad(16);
  drawFixture(acad);
  wdlgTBExport dialog(nullptr, kPassword);
  dialog.show(); // its buttons are wired when it is shown
  ASSERT_TRUE(testsupport::waitForExposed(&dialog, QStringLiteral("the export dialog")));
  screenshot(&dialog, "tbexport-before.png");
  dialog.form()->PBSTART->click();
  screenshot(&dialog, "tbexport-after.png");
  EXPECT_EQ(dialog.form()->FTCV_ANZAHL->text(), "13") << "each area once, the legend frame twice";
  EXPECT_EQ(dialog.form()->PBELEMS->value(), 100);
  EXPECT_EQ(keys("cv_l_bg_wa000"), QStringList({"1|0104000000"}));
  EXPECT_EQ(orientations("cv_l_bg_wa000"), QStringList({"1|<null>"}));
  EXPECT_EQ(rows("SELECT count(*) FROM tb_feature_class WHERE upper(name) LIKE 'CV_L_BS%' OR upper(name) LIKE 'CV_L_BF%'"),
            QStringList({"0"}));
  // the legend frame still goes into both frame classes
  EXPECT_EQ(keys("cv_l_leg_symbolrahmen_f000"), QStringList({"1|0104000000"}));
  const QStringList log = logLines();
  EXPECT_TRUE(log.filter("Der Bezeichnungsserver CVFSServ ist nicht erreichbar").size() == 1) << log.join('\n').toStdString();
  EXPECT_TRUE(log.contains("Schlüsselnummer 0104000000 nicht nachgeschlagen: kein Bezeichnungsserver"))
      << log.join('\n').toStdString();
  EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  dialog.form()->PBCANCEL->click();
  EXPECT_EQ(dialog.result(), 1);
  EXPECT_EQ(dialog.featureClasses(), nullptr);
  EXPECT_EQ(dialog.attributeRecords(), nullptr);
}

// A colour layer whose name makes no feature class: the box names the class,
// the polyline's further passes end (the end's box counts it), and the
// colour hatch angle the look-up chose for that pass does not turn the next
// element's feature.
TEST_F(ExportTest, AClassThatCannotBeCreatedEndsThePassesAndLeavesTheNextElementUnturned) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  prepareWorkFolder();
  {
    MyServer profile(m_dbk + QStringLiteral("/CIVITECT.DBF"), true, false, QStringLiteral("DBFCDX"));
    ASSERT_TRUE(profile.USED()) << profile.lastError().toStdString();
    profile.SETORDER(QStringLiteral("CODE_NR"));
    ASSERT_TRUE(profile.SEEKEXACT(QStringLiteral("0104000000")));
    profile.FIELDPUT(QStringLiteral("L_F_NAM"), QStringLiteral("bf.wa"));
    ASSERT_TRUE(profile.COMMIT());
  }
  const Object acad = startAcad(16);
  drawFixture(acad);
  const Object area = Object::from(call(m_space, "ITEM", {1}));
  const Object border = Object::from(call(m_space, "ITEM", {0}));
  // the area first, the border line right after it
  const QStringList picked = {get(area, "HANDLE").toString(), get(border, "HANDLE").toString()};
  exportWith(acad, &picked);
  QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 3) << "the label box, the class's and the end's";
  EXPECT_EQ(boxes[1].caption, "Create CV_L_bf.wa");
  EXPECT_TRUE(boxes[1].text.startsWith("Ich kann der Layerklasse \"CV_L_bf.wa\" keine Featureklasse der Topobase zuordnen: "))
      << boxes[1].text.toStdString();
  EXPECT_EQ(boxes[1].owner, nullptr);
  EXPECT_TRUE(boxes[2].text.startsWith("Ich habe nicht alles in die Topobase übertragen:\n"
                                       "1 Element ganz oder teilweise übersprungen\n\n"))
      << boxes[2].text.toStdString();
  EXPECT_EQ(keys("cv_l_bg_wa000"), QStringList({"1|0104000000"}));
  EXPECT_EQ(orientations("cv_l_bs_wa000"), QStringList({"1|66667"}));
  EXPECT_EQ(orientations("cv_l_bau_grenze000"), QStringList({"1|<null>"}));
}

// A layer whose feature class is no name a statement can carry
// ("Flur(alt)", "BN_BAUM'1") is mapped as the display model maps it, but
// its elements are passed over; so are those of a layer whose name holds a
// letter TBFEATURE.DBF cannot store ("Łódź", not recorded; the box names
// the letters, also where they stand beyond the class's stem and the name
// cut there would make a valid class, which another layer gets), and of a
// line class that the database does not let create (a name taken by an
// index). Each line class is told once in a box captioned "Create " and
// the class that says why; the end's box counts every element passed over.
TEST_F(ExportTest, ALayerThatMakesNoFeatureClassIsToldOnceAndPassedOver) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  {
    topobase::TopobaseControl control;
    ASSERT_EQ(control.openWithoutDialog(kUser, kPassword, db.service()), 1) << control.LastError().toStdString();
    ASSERT_EQ(control.executeSql("CREATE INDEX CV_L_Besetzt000 ON tb_display_model (name)"), 1)
        << control.LastError().toStdString();
    ASSERT_EQ(control.executeSql("commit"), 1);
  }
  const Object acad = startAcad(16);
  openDrawing(acad);
  call(m_tables, "ADD", {QStringLiteral("Flur"), array({array({QStringLiteral("NR"), 3})})});
  const QString nt = QStringLiteral("Civitect_NT");
  for (const char* layer : {"Flur(alt)", "Besetzt", "Flur(alt)", "Besetzt", "Bau-Grenze"})
    xdata(polyline(QLatin1String(layer), {0, 0, 10, 0}, false), nt, {QStringLiteral("0308000000")});
  xdata(block("Baum(alt)", "Baum", 0, 0, 0), nt, {QStringLiteral("1601000000")});
  xdata(polyline(QString::fromUtf8("Grenze Łódź"), {0, 0, 10, 0}, false), nt, {QStringLiteral("0308000000")});
  xdata(block("BN_BAUM'1", "Baum", 0, 0, 0), nt, {QStringLiteral("1601000000")});
  xdata(polyline(QString::fromUtf8("Grenze Lodz und Umgebung Łódź"), {0, 0, 10, 0}, false), nt,
        {QStringLiteral("0308000000")});
  xdata(polyline(QStringLiteral("Grenze Lodz und Umgebung"), {0, 0, 10, 0}, false), nt, {QStringLiteral("0308000000")});
  exportWith(acad);

  const QString goesOn = "\n\nWas in diese Featureklasse gehört, übertrage ich nicht; der Export geht weiter. "
                         "Die Einzelheiten stehen in " + wdlgTBExport::logFile() + ".";
  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 6) << "the label box, one per line class, the end's";
  EXPECT_EQ(boxes[1].caption, "Create CV_L_Flur(alt)");
  EXPECT_EQ(boxes[1].text, "Ich kann der Layerklasse \"CV_L_Flur(alt)\" keine Featureklasse der Topobase zuordnen: "
                           "\"CV_L_Flur(alt)000\" ist kein Name, den die Topobase annimmt (ein Buchstabe, dann "
                           "Buchstaben, Ziffern und \"_\", höchstens 32 Zeichen)." + goesOn);
  EXPECT_EQ(boxes[2].caption, "Create CV_L_Besetzt000");
  EXPECT_TRUE(boxes[2].text.startsWith("Ich konnte die Featureklasse CV_L_Besetzt000 nicht anlegen: ") &&
              boxes[2].text.endsWith(goesOn))
      << boxes[2].text.toStdString();
  EXPECT_EQ(boxes[3].caption, QString::fromUtf8("Create CV_L_Grenze Łódź"));
  EXPECT_EQ(boxes[3].text, QString::fromUtf8("Ich kann der Layerklasse \"CV_L_Grenze Łódź\" keine Featureklasse der "
                                             "Topobase zuordnen: die Zeichen Ł und ź gibt es im Zeichensatz "
                                             "Windows-1252 der Tabelle TBFEATURE.DBF nicht.") + goesOn);
  EXPECT_EQ(boxes[4].caption, QString::fromUtf8("Create CV_L_Grenze Lodz und Umgebung Łódź"));
  EXPECT_EQ(boxes[4].text, QString::fromUtf8("Ich kann der Layerklasse \"CV_L_Grenze Lodz und Umgebung Łódź\" keine "
                                             "Featureklasse der Topobase zuordnen: die Zeichen Ł und ź gibt es im "
                                             "Zeichensatz Windows-1252 der Tabelle TBFEATURE.DBF nicht.") + goesOn);
  EXPECT_TRUE(boxes[5].text.startsWith("Ich habe nicht alles in die Topobase übertragen:\n"
                                       "8 Elemente ganz oder teilweise übersprungen\n\n"))
      << boxes[5].text.toStdString();
  EXPECT_EQ(keys("cv_l_bau_grenze000"), QStringList({"1|0308000000"}));
  EXPECT_EQ(keys("cv_l_grenze_lodz_und_umgebung000"), QStringList({"1|0308000000"}));
  EXPECT_EQ(rows("SELECT name FROM tb_feature_class WHERE name NOT LIKE 'CV_T%' ORDER BY name"),
            QStringList({"CV_L_Bau_Grenze000", "CV_L_Grenze_Lodz_und_Umgebung000"}));
  EXPECT_EQ(dbfRecords(MyServer::workFolder() + "TBFEATURE.DBF", {"CVLAYER", "TBFEATURE"}),
            QStringList({"CV_L_Flur(alt)|CV_L_Flur(alt)000", "CV_L_Besetzt|CV_L_Besetzt000",
                         "CV_L_Bau_Grenze|CV_L_Bau_Grenze000", "CV_B_Baum(alt)|CV_B_Baum(alt)000",
                         "CV_B_BN_BAUM'1|CV_B_BN_BAUM'1000",
                         "CV_L_Grenze_Lodz_und_Umgebung|CV_L_Grenze_Lodz_und_Umgebung000"}));
  const QStringList log = logLines();
  EXPECT_EQ(log.filter(QRegularExpression("^Element [13] \\(Handle \\w+\\) übersprungen: Ich kann der Layerklasse "
                                          "\"CV_L_Flur\\(alt\\)\"")).size(),
            2)
      << log.join('\n').toStdString();
  EXPECT_EQ(log.filter(QRegularExpression("^Element 6 \\(Handle \\w+\\) übersprungen: Ich kann der Layerklasse "
                                          "\"CV_B_Baum\\(alt\\)\"")).size(),
            1)
      << log.join('\n').toStdString();
  EXPECT_EQ(log.filter(QRegularExpression("^Element 8 \\(Handle \\w+\\) übersprungen: Ich kann der Layerklasse "
                                          "\"CV_B_BN_BAUM'1\" keine Featureklasse der Topobase zuordnen: "
                                          "\"CV_B_BN_BAUM'1000\" ist kein Name")).size(),
            1)
      << log.join('\n').toStdString();
}

// Each display code of an area's object that names a hatch or a fill gives
// the area's feature in the class of its layer, whatever the code before it
// chose: a colour fill under a black-and-white edge ("RS_FL") is written
// into the colour class all the same, with the colour hatch angle. A code
// that names neither adds no feature, and the area is never written twice
// into one class.
TEST_F(ExportTest, EveryDisplayCodeThatHatchesOrFillsGivesItsFeature) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  prepareWorkFolder();
  struct Case {
    const char* mode;
    QStringList classes; // the area's features, by class
  };
  const QList<Case> cases = {{"RS_FL", {"cv_l_m_0000", "cv_l_f_0000"}},
                             {"HA_RS", {"cv_l_m_1000", "cv_l_s_1000"}},
                             {"HA_FL", {"cv_l_m_2000", "cv_l_s_2000", "cv_l_f_2000"}},
                             {"RS_RS", {"cv_l_m_3000"}},
                             {"KO_HA", {"cv_l_m_4000", "cv_l_f_4000"}}};
  {
    MyServer profile(m_dbk + QStringLiteral("/CIVITECT.DBF"), true, false, QStringLiteral("DBFCDX"));
    ASSERT_TRUE(profile.USED()) << profile.lastError().toStdString();
    for (int i = 0; i < cases.size(); ++i) {
      ASSERT_TRUE(profile.APPEND()) << profile.lastError().toStdString();
      profile.FIELDPUT(QStringLiteral("CODE_NR"), QStringLiteral("099900000%1").arg(i));
      profile.FIELDPUT(QStringLiteral("FLAECHE"), 1);
      profile.FIELDPUT(QStringLiteral("MODE"), QLatin1String(cases[i].mode));
      profile.FIELDPUT(QStringLiteral("L_S_NAM"), QStringLiteral("s-%1").arg(i));
      profile.FIELDPUT(QStringLiteral("L_F_NAM"), QStringLiteral("f-%1").arg(i));
      profile.FIELDPUT(QStringLiteral("HPANG"), QStringLiteral("30"));
      profile.FIELDPUT(QStringLiteral("HPANG_F"), QStringLiteral("60"));
      ASSERT_TRUE(profile.COMMIT()) << profile.lastError().toStdString();
    }
  }
  const Object acad = startAcad(16);
  const Object document = Object::from(get(acad, "ACTIVEDOCUMENT"));
  m_space = Object::from(get(document, "MODELSPACE"));
  for (int i = 0; i < cases.size(); ++i) {
    const Object area = polyline(QStringLiteral("m-%1").arg(i), {0, 0, 20, 0, 20, 10, 0, 10}, true);
    xdata(area, QStringLiteral("Civitect_NT"), {QStringLiteral("099900000%1").arg(i)});
  }
  exportWith(acad);
  takeBoxes();
  for (int i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const QString key = QStringLiteral("099900000%1").arg(i);
    EXPECT_EQ(rows(QStringLiteral("SELECT lower(name) FROM tb_feature_class WHERE name LIKE 'CV_L\\__\\_%1%' ESCAPE '\\' "
                                  "ORDER BY lower(name)")
                       .arg(i)),
              [&] {
                QStringList sorted = c.classes;
                sorted.sort();
                return sorted;
              }())
        << c.mode;
    for (const QString& cls : c.classes) EXPECT_EQ(keys(cls), QStringList({"1|" + key})) << c.mode << " " << cls.toStdString();
    // the black-and-white hatch turns by 30 degrees, the colour one by 60
    if (c.classes.size() > 1 && c.classes[1].startsWith("cv_l_s_")) {
      EXPECT_EQ(orientations(c.classes[1]), QStringList({"1|66667"})) << c.mode;
    }
    if (c.classes.last().startsWith("cv_l_f_")) {
      EXPECT_EQ(orientations(c.classes.last()), QStringList({"1|33333"})) << c.mode;
    }
  }
}

// AutoCAD ended between opening the dialog and "Start", and cannot be
// started again: the run says so in a box and the log, writes nothing and
// offers "Fertig".
TEST_F(ExportTest, AnAutoCADThatIsGoneAtStartEndsTheRunWithAMessage) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  const Object acad = startAcad(16);
  wdlgTBExport dialog(nullptr, kPassword);
  takeBoxes();
  call(acad, "QUIT");
  ASSERT_TRUE(testsupport::waitUntil("the stand-in to end", [] {
    return !automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok();
  }));
  qputenv("ACAD_STANDIN_FAILSTART", "1");
  dialog.PBStart();
  qunsetenv("ACAD_STANDIN_FAILSTART");
  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].caption, "Datenexport");
  EXPECT_TRUE(boxes[0].text.startsWith("Ich konnte die Zeichnung in AutoCAD nicht lesen:\nAutoCAD ist nicht erreichbar"))
      << boxes[0].text.toStdString();
  EXPECT_TRUE(logLines().filter(QRegularExpression("^AutoCAD: AutoCAD ist nicht erreichbar")).size() == 1)
      << logLines().join('\n').toStdString();
  EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  EXPECT_EQ(db.rows("SELECT count(*) FROM tb_feature_class"), QStringList({"0"}));
}

TEST_F(ExportTest, AFailedLoginIsReportedInABoxAndTheLogAndExportsNothing) {
  TopobaseDatabase db(Backend::SQLite);
  TOPOBASE_SET_UP(db);
  useTopobase(db);
  prepareWorkFolder();
  const Object acad = startAcad(16);
  drawFixture(acad);
  wdlgTBExport dialog(nullptr, QStringLiteral("falsch"));
  dialog.PBStart();
  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].caption, "Datenexport");
  EXPECT_EQ(boxes[0].icon, ui::BoxIcon::Error);
  EXPECT_TRUE(boxes[0].text.startsWith("Ich konnte mich nicht an der Topobase anmelden (Benutzer \"Planer\"")) << boxes[0].text.toStdString();
  EXPECT_TRUE(boxes[0].text.contains("Benutzer oder Passwort sind falsch.")) << boxes[0].text.toStdString();
  EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  EXPECT_FALSE(dialog.form()->PBSTART->isEnabled());
  const QStringList log = logLines();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].startsWith("Anmeldung an der Topobase fehlgeschlagen (Benutzer Planer, Dienst ")) << log[0].toStdString();
  EXPECT_EQ(db.rows("SELECT count(*) FROM tb_feature_class"), QStringList({"0"}));
}

// What the dialog finds when it is created: the drawing's name and its number
// of elements, and AutoCAD Map's object data as the release offers them.
TEST_F(ExportTest, CreatingTheDialogBindsAutoCADAndMapAsTheReleaseOffers) {
  struct Case {
    int release;
    bool tables;
    QString box;  // the start of the box's text; empty: none
    int elements = 1; // in model space
  };
  const QList<Case> cases = {{16, true, ""},
                             {15, true, ""},
                             {16, true, "", 0},
                             {16, false, "Ich konnte keine Autodesk Map - Objektdatentabellen initialisieren!\r\n"},
                             {14, true, "Ich konnte Autodesk Map nicht als ActiveX - Server initialisieren!\r\n"}};
  for (const Case& c : cases) {
    const Object acad = startAcad(c.release);
    const Object document = Object::from(get(acad, "ACTIVEDOCUMENT"));
    const Object space = Object::from(get(document, "MODELSPACE"));
    for (int i = 0; i < c.elements; ++i) call(space, "ADDTEXT", {QStringLiteral("a"), array({0, 0}), 1.0});
    if (c.tables) {
      const automation::Result map =
          acad.invoke("GETINTERFACEOBJECT", {QStringLiteral("AutoCADMap.Application.%1").arg(c.release == 15 ? 1 : 2)});
      if (map.ok())
        call(Object::from(get(Object::from(call(Object::from(get(Object::from(map.value), "PROJECTS")), "ITEM", {0})), "ODTABLES")),
             "ADD", {QStringLiteral("T"), array({array({QStringLiteral("F"), 3})})});
    }
    {
      wdlgTBExport dialog(nullptr, kPassword);
      EXPECT_EQ(dialog.windowTitle(), "Civitect - Topobase - Export (Zeichnung1.dwg)") << c.release;
      EXPECT_EQ(dialog.form()->FTANZAHL->text(), QString::number(c.elements)) << c.release;
      EXPECT_EQ(dialog.objectDataFlag(), c.box.isEmpty()) << c.release;
      EXPECT_TRUE(dialog.form()->PBSTART->isEnabled());
      EXPECT_FALSE(dialog.form()->PBCANCEL->isEnabled());
      EXPECT_EQ(dialog.form()->RBGUMFANG->value(), "1");
      const QList<ui::MessageBoxRequest> boxes = takeBoxes();
      ASSERT_EQ(boxes.size(), c.box.isEmpty() ? 0 : 1) << c.release;
      if (!c.box.isEmpty()) {
        EXPECT_EQ(boxes[0].caption, "Datenexport");
        EXPECT_EQ(boxes[0].owner, &dialog);
        EXPECT_EQ(boxes[0].text, c.box + "Dies liegt möglicherweise an einer fehlerhaften Installation bzw. fehlenden Einträgen "
                                          "in der Windows-Registry.\r\nBitte installieren Sie Autodesk Map neu!\r\nIch kann keine "
                                          "Objektdaten in der Topobase speichern!");
      }
    }
    call(acad, "QUIT");
    EXPECT_TRUE(testsupport::waitUntil("the stand-in to end", [] {
      return !automation::getActiveObject(QStringLiteral("AutoCAD.Application")).ok();
    }));
  }
}

TEST_F(ExportTest, WithoutAutoCADTheDialogSaysSoAndOffersOnlyFertig) {
  wdlgTBExport dialog(nullptr, kPassword);
  const QList<ui::MessageBoxRequest> boxes = takeBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].caption, "Datenexport");
  EXPECT_TRUE(boxes[0].text.startsWith("Ich konnte keine Zeichnung in AutoCAD erreichen:")) << boxes[0].text.toStdString();
  EXPECT_EQ(dialog.windowTitle(), "Civitect - Topobase - Export");
  EXPECT_FALSE(dialog.form()->PBSTART->isEnabled());
  EXPECT_TRUE(dialog.form()->PBCANCEL->isEnabled());
  dialog.PBStart();
  EXPECT_TRUE(takeBoxes().isEmpty()) << "Start does nothing";
}
