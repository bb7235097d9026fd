// The preferences dialog on a temporary registry and INI file: what each
// opening, change and ending leaves in the hive file, compared with the
// store's table of values and their types.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextStream>
#include <functional>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/shell/myshellwindow.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/slestandard.h"
#include "platform/registry/registry.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/radiogroup.h"
#include "platform/winpath/winpath.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "tests/support/hiveblock.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "ui_wdlgExtrasACAD_VO.h"
#include "ui_wdlgExtrasAllgemein_VO.h"
#include "ui_wdlgExtrasOnline_VO.h"
#include "ui_wdlgExtrasTopobase_VO.h"
#include "ui_wdlgExtrasVerzeichnisse_VO.h"
#include "ui_wdlgExtrasZusatz_VO.h"

namespace {

// A value of the Extras key as the hive file holds it.
struct Stored {
  enum Kind { Text, Int } kind = Text;
  QString data;
  bool operator==(const Stored&) const = default;
};
Stored text(const QString& t) { return {Stored::Text, t}; }
Stored integer(int n) { return {Stored::Int, QString::number(n)}; }

void PrintTo(const Stored& s, std::ostream* os) {
  *os << (s.kind == Stored::Int ? "dword " : "text \"") << s.data.toStdString() << (s.kind == Stored::Int ? "" : "\"");
}

// The store: every value the dialog may write, spelled and typed as the
// rest of the suite reads it.
const QMap<QString, Stored::Kind>& storeTable() {
  static const QMap<QString, Stored::Kind> table{
      {"Page", Stored::Text},
      {"Allgemein-Beenden_Bestätigen", Stored::Int},
      {"Allgemein-Größe_merken", Stored::Int},
      {"Allgemein-ACADEnde_Bestätigen", Stored::Int},
      {"Allgemein-EditFont", Stored::Text},
      {"ACAD-Prototyp", Stored::Text},
      {"ACAD-Profil", Stored::Text},
      {"MaximizeACADonStartup", Stored::Text},
      {"ACAD-Timeout", Stored::Text},
      {"ACAD-Plotstiltabelle", Stored::Text},
      {"ACAD-Plotstiltabelleverzeichnis", Stored::Text},
      {"Zusatz-Rasterprogramm", Stored::Text},
      {"Zusatz-CADRaster", Stored::Text},
      {"Zusatz-CADOverlay", Stored::Text},
      {"Zusatz-SICAD", Stored::Text},
      {"Zusatz-Rasterladen", Stored::Int},
      {"TB-NAME", Stored::Text},
      {"TB-DIENST", Stored::Text},
      {"TB-PROTOTYP", Stored::Text},
      {"TB_BASIS_UNLOAD", Stored::Text},
      {"PROJEKT_PFAD", Stored::Text},
      {"OnlineUpdate", Stored::Text},
      {"UseProxy", Stored::Text},
      {"ProxyIPOrName", Stored::Text},
      {"ProxyPort", Stored::Text},
  };
  return table;
}

// Reads the Extras key from the user hive's file itself: names as spelled
// there, texts and DWORDs apart.
QMap<QString, Stored> extrasInHiveFile() {
  QMap<QString, Stored> values;
  QFile file(registry::hiveFile(registry::Root::CurrentUser));
  if (!file.open(QIODevice::ReadOnly)) return values;
  const QString section = QStringLiteral("[HKEY_CURRENT_USER\\") + kExtrasKey + QStringLiteral("]");
  bool inside = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString l = line.trimmed();
    if (l.startsWith(QLatin1Char('['))) {
      inside = l.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inside || !l.startsWith(QLatin1Char('"'))) continue;
    QString name;
    qsizetype i = 1;
    for (; i < l.size() && l[i] != QLatin1Char('"'); ++i) name += l[i] == QLatin1Char('\\') ? l[++i] : l[i];
    const QString data = l.mid(i + 2);
    if (data.startsWith(QLatin1String("dword:"))) {
      values[name] = integer(int(data.mid(6).toUInt(nullptr, 16)));
    } else {
      QString t;
      for (qsizetype j = 1; j + 1 < data.size(); ++j) t += data[j] == QLatin1Char('\\') ? data[++j] : data[j];
      values[name] = text(t);
    }
  }
  return values;
}

class SettingsDialog : public testing::Test {
protected:
  void SetUp() override { useWorkFolder("cad/DBK"); }
  void TearDown() override { settings::setWorkDirectory({}); }

  // The work folder below a fresh root; answers its native path.
  QString useWorkFolder(const QString& below) {
    root = testsupport::makeTempDir("root");
    work = root + QLatin1Char('/') + below;
    QDir().mkpath(work);
    settings::setWorkDirectory(winpath::toWindows(work) + QLatin1Char('\\'));
    return work;
  }
public:
  void writeIni(const QByteArray& contents) { testsupport::writeFile(work + "/Civitect.INI", contents); }

protected:
  static void store(const QString& name, const QVariant& value) { RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, name, value); }

  // The hive file's Extras key, checked against the store's table: every
  // value spelled and typed as the table gives it.
  QMap<QString, Stored> storeAfter() {
    const QMap<QString, Stored> values = extrasInHiveFile();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
      EXPECT_TRUE(storeTable().contains(it.key())) << "value outside the store's table: " << it.key().toStdString();
      if (storeTable().contains(it.key())) {
        EXPECT_EQ(it.value().kind, storeTable().value(it.key())) << "type of " << it.key().toStdString();
      }
    }
    return values;
  }

  template <class Page>
  static Page* pageOf(wdlgExtras& d, const char* tab) {
    auto* p = qobject_cast<Page*>(d.page(QString::fromLatin1(tab)));
    EXPECT_TRUE(p) << tab;
    return p;
  }
  static bool saveEnabled(wdlgExtras& d) { return d.findChild<QPushButton*>("PBSAVE")->isEnabled(); }

  QString root;
  QString work;
};

// ---------------------------------------------------------------------------
// The table of cases: the store and INI before, what the user does in the
// dialog, how it ends, and what the hive file holds afterwards.

enum class Ending { Apply, Ok, Cancel };

struct Case {
  const char* name;
  std::function<void(SettingsDialog*)> before;
  std::function<void(wdlgExtras&)> act;
  Ending ending;
  QMap<QString, Stored> expected; // these values, as stored
  QStringList absent;             // these values not stored at all
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StoreCases : public SettingsDialog, public testing::WithParamInterface<Case> {
public:
  static void setIni(SettingsDialog* t, const QByteArray& ini) { t->writeIni(ini); }
};

wdlgExtrasAllgemein* general(wdlgExtras& d) { return qobject_cast<wdlgExtrasAllgemein*>(d.page("SYSTEM")); }
wdlgExtrasACAD* acadPage(wdlgExtras& d) { return qobject_cast<wdlgExtrasACAD*>(d.page("ACAD")); }
wdlgExtrasZusatz* addOns(wdlgExtras& d) { return qobject_cast<wdlgExtrasZusatz*>(d.page("ZUSATZ")); }
wdlgExtrasVerzeichnisse* folders(wdlgExtras& d) { return qobject_cast<wdlgExtrasVerzeichnisse*>(d.page("VERZEICHNISSE")); }
wdlgExtrasOnline* online(wdlgExtras& d) { return qobject_cast<wdlgExtrasOnline*>(d.page("ONLINE")); }
wdlgExtrasTopobase* topobase(wdlgExtras& d) { return qobject_cast<wdlgExtrasTopobase*>(d.page("TB")); }

void put(const QString& name, const QVariant& value) { RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, name, value); }

// Chooses an entry of the raster list as the user does.
void chooseRaster(wdlgExtras& d, int entry) {
  QComboBox* list = addOns(d)->form()->CBRASTER;
  list->setCurrentIndex(entry);
  emit list->activated(entry);
}

const QList<Case>& cases() {
  static const QList<Case> list{
      {"FreshStoreCancelKeepsTheBuildDefaults", nullptr, nullptr, Ending::Cancel,
       {{"MaximizeACADonStartup", text("1")}, {"OnlineUpdate", text("1")}},
       {"Page", "ACAD-Profil", "Allgemein-EditFont", "PROJEKT_PFAD", "TB-NAME", "UseProxy"}},
      {"OkOnAFreshStoreWritesEveryValueOfEveryPage", nullptr, nullptr, Ending::Ok,
       {{"Page", text("SYSTEM")},
        {"Allgemein-Beenden_Bestätigen", integer(0)},
        {"Allgemein-Größe_merken", integer(0)},
        {"Allgemein-ACADEnde_Bestätigen", integer(0)},
        {"Allgemein-EditFont", text("1")},
        {"ACAD-Prototyp", text("")},
        {"ACAD-Profil", text("")},
        {"MaximizeACADonStartup", text("1")},
        {"ACAD-Timeout", text("")},
        {"ACAD-Plotstiltabelle", text("0")},
        {"Zusatz-Rasterprogramm", text("")},
        {"Zusatz-SICAD", text("")},
        {"Zusatz-Rasterladen", integer(0)},
        {"PROJEKT_PFAD", text("")},
        {"OnlineUpdate", text("1")},
        {"UseProxy", text("0")},
        {"ProxyIPOrName", text("")},
        {"ProxyPort", text("")},
        {"TB-NAME", text("")},
        {"TB-DIENST", text("")},
        {"TB-PROTOTYP", text("")},
        {"TB_BASIS_UNLOAD", text("0")}},
       {"ACAD-Plotstiltabelleverzeichnis", "Zusatz-CADRaster", "Zusatz-CADOverlay"}},
      {"GeneralPageFallsBackToTheIniAsAWhole",
       [](SettingsDialog* t) {
         StoreCases::setIni(t, "[Allgemein]\r\nBeenden_Bestätigen=1\r\nEditFont=2\r\n");
         put("Allgemein-Größe_merken", 1); // ignored while the font is missing
       },
       [](wdlgExtras& d) {
         EXPECT_TRUE(general(d)->form()->CHKB_CONFIRMCLOSE->isChecked());
         EXPECT_FALSE(general(d)->form()->CHKB_SIZE->isChecked());
         EXPECT_TRUE(general(d)->form()->RDBCIVITECT->isChecked());
       },
       Ending::Ok,
       {{"Allgemein-Beenden_Bestätigen", integer(1)},
        {"Allgemein-Größe_merken", integer(0)},
        {"Allgemein-ACADEnde_Bestätigen", integer(0)},
        {"Allgemein-EditFont", text("2")}},
       {}},
      {"GeneralPageFallbackEndsOnceTheFontIsStored",
       [](SettingsDialog* t) {
         StoreCases::setIni(t, "[Allgemein]\r\nBeenden_Bestätigen=1\r\nACADEnde_Bestätigen=1\r\nEditFont=2\r\n");
         put("Allgemein-EditFont", "1");
       },
       [](wdlgExtras& d) {
         EXPECT_FALSE(general(d)->form()->CHKB_CONFIRMCLOSE->isChecked());
         EXPECT_FALSE(general(d)->form()->CHKCLOSEACAD->isChecked());
         EXPECT_TRUE(general(d)->form()->RDBWINDOWS->isChecked());
       },
       Ending::Ok,
       {{"Allgemein-Beenden_Bestätigen", integer(0)},
        {"Allgemein-ACADEnde_Bestätigen", integer(0)},
        {"Allgemein-EditFont", text("1")}},
       {}},
      {"StoredCustomFontThreeIsKept", [](SettingsDialog*) { put("Allgemein-EditFont", "3"); },
       [](wdlgExtras& d) {
         EXPECT_FALSE(general(d)->form()->RDBWINDOWS->isChecked());
         EXPECT_FALSE(general(d)->form()->RDBCIVITECT->isChecked());
       },
       Ending::Ok, {{"Allgemein-EditFont", text("3")}}, {}},
      {"StoredFontZeroSelectsTheWindowsFont", [](SettingsDialog*) { put("Allgemein-EditFont", "0"); },
       [](wdlgExtras& d) { EXPECT_TRUE(general(d)->form()->RDBWINDOWS->isChecked()); }, Ending::Ok,
       {{"Allgemein-EditFont", text("1")}}, {}},
      {"StandardTakesTheWorkDirInUpperCaseAndCivitect6",
       [](SettingsDialog*) {
         RegistryWrite(HKEY_CURRENT_USER, kProductKey, "WorkDir", "c:\\cad\\dbk\\");
         put("ACAD-Plotstiltabelle", "1");
         put("ACAD-Timeout", "30");
       },
       [](wdlgExtras& d) { acadPage(d)->form()->PBSTANDARD->click(); }, Ending::Apply,
       {{"ACAD-Prototyp", text("C:\\CAD\\SYS\\Civitect.DWT")},
        {"ACAD-Profil", text("Civitect6")},
        {"ACAD-Plotstiltabelle", text("0")},
        {"ACAD-Timeout", text("30")}},
       {}},
      {"ChoiceOneKeepsTheFreePlotStyleFolder",
       [](SettingsDialog*) {
         put("ACAD-Plotstiltabelle", "2");
         put("ACAD-Plotstiltabelleverzeichnis", "D:\\Plot\\");
       },
       [](wdlgExtras& d) {
         auto* f = acadPage(d)->form();
         EXPECT_TRUE(f->SLEFREI->isEnabled());
         f->RBPROJEKT->click();
         EXPECT_FALSE(f->SLEFREI->isEnabled());
         EXPECT_FALSE(f->PBFREI->isEnabled());
         f->SLEFREI->setText("E:\\Anders\\");
       },
       Ending::Ok,
       {{"ACAD-Plotstiltabelle", text("1")}, {"ACAD-Plotstiltabelleverzeichnis", text("D:\\Plot\\")}}, {}},
      {"ChoiceTwoWritesTheFreeFolder", nullptr,
       [](wdlgExtras& d) {
         auto* f = acadPage(d)->form();
         f->RBFREI->click();
         EXPECT_TRUE(f->SLEFREI->isEnabled());
         f->SLEFREI->setText("E:\\Plot\\");
       },
       Ending::Ok,
       {{"ACAD-Plotstiltabelle", text("2")}, {"ACAD-Plotstiltabelleverzeichnis", text("E:\\Plot\\")}}, {}},
      {"SwitchingAddOnsShowsTheStoredPaths",
       [](SettingsDialog*) {
         put("Zusatz-Rasterprogramm", "Tessel (CAD Raster PRO)");
         put("Zusatz-CADRaster", "C:\\TESSEL\\RASTER.ARX");
         put("Zusatz-CADOverlay", "C:\\OVERLAY\\OVERLAY.ARX");
       },
       [](wdlgExtras& d) {
         auto* f = addOns(d)->form();
         EXPECT_EQ(f->SLERASTER->text(), "C:\\TESSEL\\RASTER.ARX");
         f->SLERASTER->setText("C:\\GETIPPT.ARX");
         chooseRaster(d, 1);
         EXPECT_EQ(f->SLERASTER->text(), "C:\\OVERLAY\\OVERLAY.ARX");
         chooseRaster(d, 0);
         EXPECT_EQ(f->SLERASTER->text(), "C:\\TESSEL\\RASTER.ARX");
         chooseRaster(d, 1);
         f->SLERASTER->setText("D:\\NEU\\OVERLAY.ARX");
       },
       Ending::Ok,
       {{"Zusatz-Rasterprogramm", text("Autodesk (CAD Overlay)")},
        {"Zusatz-CADRaster", text("C:\\TESSEL\\RASTER.ARX")},
        {"Zusatz-CADOverlay", text("D:\\NEU\\OVERLAY.ARX")}},
       {}},
      {"UnknownRasterProgramChoosesNoneAndWritesNoPath",
       [](SettingsDialog*) { put("Zusatz-Rasterprogramm", "tessel (cad raster pro)"); },
       [](wdlgExtras& d) {
         EXPECT_EQ(addOns(d)->form()->CBRASTER->currentIndex(), -1);
         EXPECT_TRUE(addOns(d)->form()->SLERASTER->text().isEmpty());
       },
       Ending::Ok, {{"Zusatz-Rasterprogramm", text("")}}, {"Zusatz-CADRaster", "Zusatz-CADOverlay"}},
      {"ProjectFolderGainsItsBackslashFromAnyPage",
       [](SettingsDialog*) { put("PROJEKT_PFAD", "D:\\Projekte"); },
       [](wdlgExtras& d) { d.selectTab("ONLINE"); }, Ending::Ok,
       {{"PROJEKT_PFAD", text("D:\\Projekte\\")}, {"Page", text("ONLINE")}}, {}},
      {"EmptyProjectFolderIsStoredEmpty", [](SettingsDialog*) { put("PROJEKT_PFAD", "D:\\Projekte\\"); },
       [](wdlgExtras& d) { folders(d)->form()->SLEZPFAD->clear(); }, Ending::Ok, {{"PROJEKT_PFAD", text("")}}, {}},
      {"ProxyFieldsFollowBothBoxes",
       [](SettingsDialog*) {
         put("OnlineUpdate", "1");
         put("UseProxy", "1");
         put("ProxyIPOrName", "10.1.2.3");
         put("ProxyPort", "80a");
       },
       [](wdlgExtras& d) {
         auto* f = online(d)->form();
         EXPECT_TRUE(f->SLEPROXYIP->isEnabled());
         f->CHKONLINE->click();
         EXPECT_FALSE(f->CHKBPROXY->isEnabled());
         EXPECT_TRUE(f->CHKBPROXY->isChecked());
         EXPECT_FALSE(f->SLEPROXYIP->isEnabled());
         EXPECT_FALSE(f->SLEPORT->isEnabled());
         EXPECT_FALSE(f->FTPROXYIP->isEnabled());
         EXPECT_EQ(f->SLEPROXYIP->text(), "10.1.2.3");
         f->CHKONLINE->click();
         EXPECT_TRUE(f->CHKBPROXY->isEnabled());
         EXPECT_TRUE(f->SLEPORT->isEnabled());
         f->CHKBPROXY->click();
         EXPECT_FALSE(f->SLEPORT->isEnabled());
         f->CHKBPROXY->click();
         f->CHKONLINE->click();
       },
       Ending::Apply,
       {{"OnlineUpdate", text("0")}, {"UseProxy", text("1")}, {"ProxyIPOrName", text("10.1.2.3")},
        {"ProxyPort", text("80a")}},
       {}},
      {"StoredProfileSurvivesOkWithoutTemplateAndIni", [](SettingsDialog*) { put("ACAD-Profil", "Plan"); },
       [](wdlgExtras& d) {
         d.selectTab("TB");
         EXPECT_EQ(acadPage(d)->form()->SLEPROFIL->text(), "Plan");
       },
       Ending::Ok, {{"ACAD-Profil", text("Plan")}, {"ACAD-Prototyp", text("")}}, {}},
      {"StoredProfileSurvivesAnEmptyIniProfile",
       [](SettingsDialog* t) {
         StoreCases::setIni(t, "[ACAD]\r\nPrototyp=\r\nProfil=\r\nTimeOut=45\r\n");
         put("ACAD-Profil", "Plan");
       },
       nullptr, Ending::Ok, {{"ACAD-Profil", text("Plan")}, {"ACAD-Timeout", text("45")}}, {}},
      {"IniProfileReplacesTheStoredOneWithoutTemplate",
       [](SettingsDialog* t) {
         StoreCases::setIni(t, "[ACAD]\r\nPrototyp=C:\\SYS\\A.DWT\r\nProfil=Civitect\r\n");
         put("ACAD-Profil", "Plan");
       },
       nullptr, Ending::Ok, {{"ACAD-Profil", text("Civitect")}, {"ACAD-Prototyp", text("C:\\SYS\\A.DWT")}}, {}},
      {"TopobaseValuesKeepTheirSpelling",
       [](SettingsDialog*) {
         put("TB-NAME", "planer");
         put("TB_BASIS_UNLOAD", "ja");
       },
       [](wdlgExtras& d) {
         EXPECT_EQ(topobase(d)->form()->SLETBNAME->text(), "planer");
         EXPECT_FALSE(topobase(d)->form()->CHKTBBASIS->isChecked());
         topobase(d)->form()->SLETBDIENST->setText("TBDIENST");
       },
       Ending::Ok,
       {{"TB-NAME", text("planer")}, {"TB-DIENST", text("TBDIENST")}, {"TB_BASIS_UNLOAD", text("0")}}, {}},
      {"CancelAfterApplyKeepsWhatWasSaved", nullptr,
       [](wdlgExtras& d) {
         general(d)->form()->CHKB_SIZE->click();
         d.PBSave();
         general(d)->form()->CHKB_CONFIRMCLOSE->click();
       },
       Ending::Cancel, {{"Allgemein-Größe_merken", integer(1)}, {"Allgemein-Beenden_Bestätigen", integer(0)}}, {}},
  };
  return list;
}

} // namespace

TEST_P(StoreCases, HiveFileHoldsWhatTheStoreTableSays) {
  const Case& c = GetParam();
  if (c.before) c.before(this);
  {
    wdlgExtras dialog(nullptr);
    if (c.act) c.act(dialog);
    switch (c.ending) {
    case Ending::Apply: dialog.findChild<QPushButton*>("PBSAVE")->click(); break;
    case Ending::Ok: dialog.findChild<QPushButton*>("PBOK")->click(); break;
    case Ending::Cancel: dialog.findChild<QPushButton*>("PBABBRUCH")->click(); break;
    }
    if (c.ending != Ending::Apply) {
      EXPECT_TRUE(dialog.isEnded());
      EXPECT_FALSE(dialog.Registry()) << "the registry object is dropped at the end";
    }
  }
  const QMap<QString, Stored> after = storeAfter();
  for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
    ASSERT_TRUE(after.contains(it.key())) << it.key().toStdString() << " is not stored";
    EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
  }
  for (const QString& name : c.absent)
    EXPECT_FALSE(after.contains(name)) << name.toStdString() << " is stored";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreCases, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The dialog and its pages as the user sees them.

TEST_F(SettingsDialog, TabsInTheirOrderWithCaptionsAndTips) {
  wdlgExtras dialog(nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Voreinstellungen");
  EXPECT_TRUE(dialog.isModal());
  QTabWidget* tabs = dialog.tabControl();
  const QStringList captions{"Allgemein", "AutoCAD", "Zusatz", "Verzeichnisse", "Online", "Topobase"};
  const QStringList tips{"Allgemeine Einstellungen für den Civitect Korvalis-Manager", "Einstellungen für AutoCAD Map",
                         "Einstellungen für Zusatzsoftware (Raster, SICAD)", "Einstellungen für Verzeichnisse",
                         "Internetoptionen", "Einstellungen für Topobase"};
  const QStringList classes{"wdlgExtrasAllgemein", "wdlgExtrasACAD",   "wdlgExtrasZusatz",
                            "wdlgExtrasVerzeichnisse", "wdlgExtrasOnline", "wdlgExtrasTopobase"};
  ASSERT_EQ(tabs->count(), 6);
  EXPECT_EQ(wdlgExtras::tabNames(), QStringList({"SYSTEM", "ACAD", "ZUSATZ", "VERZEICHNISSE", "ONLINE", "TB"}));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(tabs->tabText(i), captions[i]);
    EXPECT_EQ(tabs->tabToolTip(i), tips[i]);
    EXPECT_EQ(QString(tabs->widget(i)->metaObject()->className()), classes[i]);
    EXPECT_EQ(static_cast<wdlgExtrasPage*>(tabs->widget(i))->owner(), &dialog);
  }
  const struct {
    const char* name;
    const char* text;
    const char* tip;
  } buttons[] = {{"PBOK", "OK", "Änderungen speichern und beenden"},
                 {"PBABBRUCH", "Abbrechen", "Änderungen verwerfen"},
                 {"PBSAVE", "Ü&bernehmen", "Änderungen speichern"}};
  for (const auto& b : buttons) {
    auto* button = dialog.findChild<QPushButton*>(b.name);
    ASSERT_TRUE(button) << b.name;
    EXPECT_EQ(button->text(), QString::fromUtf8(b.text));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip));
  }
  EXPECT_TRUE(dialog.findChild<QPushButton*>("PBOK")->isDefault());
  EXPECT_FALSE(saveEnabled(dialog));
  EXPECT_FALSE(dialog.Changed());
}

TEST_F(SettingsDialog, PagesCarryTheControlsTextsAndTipsOfTheirForms) {
  wdlgExtras dialog(nullptr);
  auto* g = general(dialog)->form();
  EXPECT_EQ(g->GBENDE->title(), "Programmende");
  EXPECT_EQ(g->CHKCLOSEACAD->text(), "Schließen von Autodesk Map  bestätigen");
  EXPECT_EQ(g->CHKB_SIZE->toolTip(), "Anklicken, um Fensterzustand beim Programmende zu sichern");
  EXPECT_EQ(g->RBGSCHRIFTART->title(), "Schriftart für Eingabefelder");
  EXPECT_EQ(g->SLEWINDOWS->text(), "Beispieltext");
  EXPECT_EQ(g->SLECIVITECT->text(), "Beispieltext");
  EXPECT_TRUE(g->SLECIVITECT->isReadOnly());
  EXPECT_EQ(g->SLECIVITECT->font().family(), "Courier");
  auto* a = acadPage(dialog)->form();
  EXPECT_EQ(a->CHKBMAXIMIZEACAD->text(), "&AutoCAD-Bildschirm beim Start maximieren");
  EXPECT_EQ(a->PBSTANDARD->toolTip(), "Setzt Standardeinstellungen");
  EXPECT_EQ(a->RBCV->text(), "Civitect - Verzeichnis");
  EXPECT_EQ(a->SLEFREI->toolTip(), "Verzeichnis für Plotstiltabellen");
  EXPECT_TRUE(qobject_cast<sleStandard*>(a->SLEPROFIL));
  auto* z = addOns(dialog)->form();
  ASSERT_EQ(z->CBRASTER->count(), 2);
  EXPECT_EQ(z->CBRASTER->itemText(0), "Tessel (CAD Raster PRO)");
  EXPECT_EQ(z->CBRASTER->itemText(1), "Autodesk (CAD Overlay)");
  EXPECT_EQ(z->CBRASTER->toolTip(), "Liste der Rasterpogramme");
  EXPECT_EQ(z->SLESICAD->toolTip(), "Installationsverzeichnis des SICAD-Konviertierungsprogramms");
  auto* v = folders(dialog)->form();
  EXPECT_EQ(v->GROUPBOX1->title(), "Basisverzeichnis für Projektdaten");
  EXPECT_TRUE(v->FIXEDTEXT2->text().startsWith("Civitect wird darunter"));
  auto* o = online(dialog)->form();
  EXPECT_EQ(o->CHKONLINE->text(), "Onlineverfügbarkeit von Updates beim Programmstart prüfen");
  EXPECT_EQ(o->SLEPORT->toolTip(), "Anschlußport des Proxyservers");
  auto* t = topobase(dialog)->form();
  EXPECT_EQ(t->FTVORLAGENDATEI->text(), "Verzeichnis für Prototypzeichnungen:");
  EXPECT_EQ(t->CHKTBBASIS->toolTip(), "Entfernt die TBBASIS.ARX beim Start von TB-Civitect aus dem Speicher");
  EXPECT_EQ(dialog.findChild<QWidget*>("SLETBPROTOTYP")->property("controlId").toInt(), 107);
}

TEST_F(SettingsDialog, StoredPageReopensItsTabAndAnUnknownOneTheGeneralPage) {
  {
    wdlgExtras dialog(nullptr);
    EXPECT_EQ(dialog.currentTabName(), "SYSTEM");
    dialog.selectTab("ONLINE");
    dialog.PBSave();
    EXPECT_EQ(dialog.currentTabName(), "ONLINE");
  }
  {
    wdlgExtras dialog(nullptr);
    EXPECT_EQ(dialog.currentTabName(), "ONLINE");
  }
  for (const char* stored : {"tb", "FOO", ""}) {
    put("Page", stored);
    wdlgExtras dialog(nullptr);
    EXPECT_EQ(dialog.currentTabName(), QString(stored) == "tb" ? "TB" : "SYSTEM") << stored;
  }
}

TEST_F(SettingsDialog, FirstOpeningShowsTheDefaultsTicked) {
  wdlgExtras dialog(nullptr);
  EXPECT_TRUE(acadPage(dialog)->form()->CHKBMAXIMIZEACAD->isChecked());
  EXPECT_TRUE(acadPage(dialog)->form()->RBCV->isChecked());
  EXPECT_FALSE(acadPage(dialog)->form()->SLEFREI->isEnabled());
  EXPECT_TRUE(online(dialog)->form()->CHKONLINE->isChecked());
  EXPECT_TRUE(online(dialog)->form()->CHKBPROXY->isEnabled());
  EXPECT_FALSE(online(dialog)->form()->SLEPROXYIP->isEnabled());
  EXPECT_TRUE(general(dialog)->form()->RDBWINDOWS->isChecked());
}

// ---------------------------------------------------------------------------
// "Ü&bernehmen": off after building, on with each change a page reports, off
// again after a save.

struct ChangeCase {
  const char* name;
  std::function<void(wdlgExtras&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class ApplyButton : public SettingsDialog, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ApplyButton, EnabledByTheChangeAndDisabledBySaving) {
  put("Zusatz-Rasterprogramm", "Tessel (CAD Raster PRO)");
  put("ACAD-Plotstiltabelle", "2");
  wdlgExtras dialog(nullptr);
  ASSERT_FALSE(saveEnabled(dialog));
  GetParam().change(dialog);
  EXPECT_TRUE(saveEnabled(dialog));
  dialog.findChild<QPushButton*>("PBSAVE")->click();
  EXPECT_FALSE(saveEnabled(dialog));
  EXPECT_TRUE(dialog.Changed());
  GetParam().change(dialog);
  EXPECT_TRUE(saveEnabled(dialog)) << "after a save, the next change enables it again";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ApplyButton,
    testing::Values(
        ChangeCase{"GeneralCheckBox", [](wdlgExtras& d) { general(d)->form()->CHKB_SIZE->click(); }},
        ChangeCase{"GeneralFontChoice", [](wdlgExtras& d) { general(d)->form()->RDBCIVITECT->click(); }},
        ChangeCase{"AcadTypedTimeout", [](wdlgExtras& d) { acadPage(d)->form()->SLESEKUNDE->insert("5"); }},
        ChangeCase{"AcadStandardButton", [](wdlgExtras& d) { acadPage(d)->form()->PBSTANDARD->click(); }},
        ChangeCase{"AcadMaximizeBox", [](wdlgExtras& d) { acadPage(d)->form()->CHKBMAXIMIZEACAD->click(); }},
        ChangeCase{"AcadPlotStyleChoice", [](wdlgExtras& d) { acadPage(d)->form()->RBPROJEKT->click(); }},
        ChangeCase{"AddOnListChoice", [](wdlgExtras& d) { chooseRaster(d, 1); }},
        ChangeCase{"AddOnLoadBox", [](wdlgExtras& d) { addOns(d)->form()->CHKRASTER->click(); }},
        ChangeCase{"AddOnTypedSicad", [](wdlgExtras& d) { addOns(d)->form()->SLESICAD->insert("X"); }},
        ChangeCase{"ProjectFolderTyped", [](wdlgExtras& d) { folders(d)->form()->SLEZPFAD->insert("D"); }},
        ChangeCase{"OnlineBox", [](wdlgExtras& d) { online(d)->form()->CHKONLINE->click(); }},
        ChangeCase{"ProxyPortTyped", [](wdlgExtras& d) { online(d)->form()->SLEPORT->insert("8"); }},
        ChangeCase{"TopobaseBox", [](wdlgExtras& d) { topobase(d)->form()->CHKTBBASIS->click(); }},
        ChangeCase{"TopobaseServiceTyped", [](wdlgExtras& d) { topobase(d)->form()->SLETBDIENST->insert("S"); }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A store that cannot be written (a hive on a full disk or a read-only
// share): the save names what it did not store, page by page, and why;
// "Ü&bernehmen" stays on, "OK" keeps the dialog open, and the values stay as
// the user set them until a save succeeds.

namespace {
void PrintTo(Ending e, std::ostream* os) { *os << (e == Ending::Ok ? "Ok" : e == Ending::Apply ? "Apply" : "Cancel"); }
} // namespace

class RefusedSave : public SettingsDialog, public testing::WithParamInterface<Ending> {};

TEST_P(RefusedSave, NamesWhatWasNotStoredAndKeepsTheDialogOnTheValues) {
  put("TB-NAME", "alt");
  wdlgExtras dialog(nullptr);
  const QString hive = registry::hiveFile(registry::Root::CurrentUser);
  const QByteArray before = testsupport::readFile(hive);
  topobase(dialog)->form()->SLETBNAME->setText("neu");
  general(dialog)->form()->CHKB_SIZE->click();
  QPushButton* button = dialog.findChild<QPushButton*>(GetParam() == Ending::Ok ? "PBOK" : "PBSAVE");
  {
    testsupport::HiveBlock block;
    ui::MessageBoxRecorder boxes;
    button->click();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_EQ(boxes.captions()[0], "Voreinstellungen");
    const QStringList lines = boxes.texts()[0].split("\r\n");
    ASSERT_GE(lines.size(), 4) << boxes.texts()[0].toStdString();
    EXPECT_EQ(lines[0], "Ich konnte die Voreinstellungen nicht speichern!");
    EXPECT_FALSE(lines[1].isEmpty()) << "the reason";
    EXPECT_EQ(lines.mid(2), (QStringList{
                                "", "Nicht gespeichert:",
                                "Allgemein: \"Allgemein-Beenden_Bestätigen\", \"Allgemein-Größe_merken\", "
                                "\"Allgemein-ACADEnde_Bestätigen\", \"Allgemein-EditFont\"",
                                "AutoCAD: \"ACAD-Prototyp\", \"ACAD-Profil\", \"MaximizeACADonStartup\", "
                                "\"ACAD-Timeout\", \"ACAD-Plotstiltabelle\"",
                                "Zusatz: \"Zusatz-Rasterprogramm\", \"Zusatz-SICAD\", \"Zusatz-Rasterladen\"",
                                "Verzeichnisse: \"PROJEKT_PFAD\"",
                                "Online: \"OnlineUpdate\", \"UseProxy\", \"ProxyIPOrName\", \"ProxyPort\"",
                                "Topobase: \"TB-NAME\", \"TB-DIENST\", \"TB-PROTOTYP\", \"TB_BASIS_UNLOAD\"",
                                "Voreinstellungen: \"Page\""}));
    EXPECT_EQ(boxes.boxes()[0].owner, &dialog);
    EXPECT_FALSE(dialog.isEnded());
    EXPECT_TRUE(dialog.Registry()) << "the dialog goes on with its store";
    EXPECT_TRUE(saveEnabled(dialog));
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(testsupport::readFile(hive), before);
    EXPECT_EQ(topobase(dialog)->form()->SLETBNAME->text(), "neu");
    EXPECT_TRUE(general(dialog)->form()->CHKB_SIZE->isChecked());
  }
  // the store takes them now: the same button stores the values as set
  ui::MessageBoxRecorder boxes;
  button->click();
  EXPECT_TRUE(boxes.boxes().isEmpty());
  EXPECT_EQ(dialog.isEnded(), GetParam() == Ending::Ok);
  EXPECT_TRUE(dialog.Changed());
  const QMap<QString, Stored> after = storeAfter();
  EXPECT_EQ(after.value("TB-NAME"), text("neu"));
  EXPECT_EQ(after.value("Allgemein-Größe_merken"), integer(1));
}

INSTANTIATE_TEST_SUITE_P(Endings, RefusedSave, testing::Values(Ending::Apply, Ending::Ok),
                         [](const testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param == Ending::Ok ? "Ok" : "Apply");
                         });

// A store that refuses the defaults written while the dialog is built still
// shows them: ticked, as a first opening does.
TEST_F(SettingsDialog, DefaultsTheStoreRefusesAreStillShown) {
  testsupport::HiveBlock block;
  wdlgExtras dialog(nullptr);
  EXPECT_TRUE(acadPage(dialog)->form()->CHKBMAXIMIZEACAD->isChecked());
  EXPECT_TRUE(online(dialog)->form()->CHKONLINE->isChecked());
  EXPECT_TRUE(online(dialog)->form()->CHKBPROXY->isEnabled());
}

// ---------------------------------------------------------------------------
// The browsers: where they start, what they hand back.

namespace {

// Answers every folder or file dialog with `path` (native), recording its
// title and the folder it opened in.
struct BrowserAnswer {
  explicit BrowserAnswer(QString answer) : path(std::move(answer)) {}
  QString path; // empty: cancel
  QStringList titles;
  QStringList folders;
  QList<QStringList> filters;
  testsupport::ModalAnswerer answerer{testsupport::answerEach<QFileDialog>([this](QFileDialog* d) {
    titles << d->windowTitle();
    folders << QDir(d->directory()).canonicalPath();
    filters << d->nameFilters();
    if (path.isEmpty())
      d->reject();
    else
      testsupport::chooseFile(d, path);
  })};
};

} // namespace

TEST_F(SettingsDialog, TopobaseBrowserStartsWhereLowerCaseDbkBecomesGfk) {
  for (const QString& below : {QStringLiteral("cad/dbk"), QStringLiteral("CAD/DBK")}) {
    useWorkFolder(below);
    QDir(root).mkpath("cad/gfk");
    const QString chosen = root + "/cad/gfk";
    wdlgExtras dialog(nullptr);
    BrowserAnswer browser(chosen);
    topobase(dialog)->form()->PBPROTOTYP->click();
    ASSERT_EQ(browser.titles, QStringList{"Verzeichnis für Zeichnungsvorlagen"});
    const QString expectedStart = below == "cad/dbk" ? root + "/cad/gfk" : work;
    EXPECT_EQ(browser.folders.first(), QDir(expectedStart).canonicalPath()) << below.toStdString();
    const QString field = topobase(dialog)->form()->SLETBPROTOTYP->text();
    EXPECT_EQ(field, winpath::toWindows(chosen));
    EXPECT_FALSE(field.endsWith('\\'));
    EXPECT_TRUE(saveEnabled(dialog));
  }
}

TEST_F(SettingsDialog, TemplateBrowserStartsWhereUpperCaseDbkBecomesSys) {
  for (const QString& below : {QStringLiteral("CAD/DBK"), QStringLiteral("CAD/dbk")}) {
    useWorkFolder(below);
    QDir(root).mkpath("CAD/SYS");
    testsupport::writeFile(root + "/CAD/SYS/Civitect.dwt", "AC1018");
    wdlgExtras dialog(nullptr);
    BrowserAnswer browser(root + "/CAD/SYS/Civitect.dwt");
    acadPage(dialog)->form()->PB_PROTOTYP->click();
    ASSERT_EQ(browser.titles, QStringList{"Zeichnungsvorlagendatei suchen..."});
    const QString expectedStart = below == "CAD/DBK" ? root + "/CAD/SYS" : work;
    EXPECT_EQ(browser.folders.first(), QDir(expectedStart).canonicalPath()) << below.toStdString();
    EXPECT_EQ(acadPage(dialog)->form()->SLEPROTOTYP->text(), winpath::toWindows(root + "/CAD/SYS/Civitect.dwt"));
  }
}

TEST_F(SettingsDialog, FreePlotStyleFolderGainsItsBackslashAndCancelChangesNothing) {
  put("ACAD-Plotstiltabelle", "2");
  put("ACAD-Plotstiltabelleverzeichnis", "D:\\Alt\\");
  const QString plot = testsupport::makeTempDir("Plot");
  wdlgExtras dialog(nullptr);
  {
    BrowserAnswer cancel{QString()};
    acadPage(dialog)->form()->PBFREI->click();
    EXPECT_EQ(cancel.titles, QStringList{"Standardverzeichnis für Verzeichnis für Plotstiltabellen"});
    EXPECT_EQ(cancel.folders, QStringList{QDir::home().canonicalPath()})
        << "a folder that is not there, and no base folder of projects: the user's home";
  }
  EXPECT_EQ(acadPage(dialog)->form()->SLEFREI->text(), "D:\\Alt\\");
  {
    BrowserAnswer browser(plot);
    acadPage(dialog)->form()->PBFREI->click();
  }
  {
    BrowserAnswer again{QString()};
    acadPage(dialog)->form()->PBFREI->click();
    EXPECT_EQ(again.folders, QStringList{QDir(plot).canonicalPath()}) << "the folder the field holds";
  }
  dialog.PBOk();
  EXPECT_EQ(storeAfter().value("ACAD-Plotstiltabelleverzeichnis"), text(winpath::toWindows(plot) + "\\"));
}

TEST_F(SettingsDialog, ProjectFolderBrowserIsTitledForProjectData) {
  const QString projects = testsupport::makeTempDir("Projekte");
  put("PROJEKT_PFAD", winpath::toWindows(projects) + "\\");
  wdlgExtras dialog(nullptr);
  BrowserAnswer browser(projects);
  folders(dialog)->form()->PBZPFAD->click();
  EXPECT_EQ(browser.titles, QStringList{"Standardverzeichnis für Projektdaten"});
  EXPECT_EQ(browser.folders, QStringList{QDir(projects).canonicalPath()}) << "starts in the folder the field holds";
  dialog.PBOk();
  EXPECT_EQ(storeAfter().value("PROJEKT_PFAD"), text(winpath::toWindows(projects) + "\\"));
}

TEST_F(SettingsDialog, ProgramBrowserAnswersUpperCaseAndMakesTheWorkFolderCurrent) {
  const QString arx = root + "/raster/Tessel.arx";
  const QString exe = root + "/sicad/conv.exe";
  testsupport::writeFile(arx, "ARX");
  testsupport::writeFile(exe, "EXE");
  put("Zusatz-Rasterprogramm", "Autodesk (CAD Overlay)");
  wdlgExtras dialog(nullptr);
  QDir::setCurrent(root + "/sicad");
  {
    BrowserAnswer browser(arx);
    addOns(dialog)->form()->PBRASTER->click();
    ASSERT_EQ(browser.titles, QStringList{"CAD Raster suchen..."});
    EXPECT_EQ(browser.filters.first(), QStringList{"ARX-Datei (*.ARX *.arx)"});
  }
  EXPECT_EQ(addOns(dialog)->form()->SLERASTER->text(), winpath::toWindows(arx).toUpper());
  EXPECT_EQ(QDir::current().canonicalPath(), QDir(work).canonicalPath());
  QDir::setCurrent(root + "/raster");
  {
    BrowserAnswer browser(exe);
    addOns(dialog)->form()->PBSICAD->click();
    ASSERT_EQ(browser.titles, QStringList{"SICAD-Konvertierungsprogramm suchen..."});
    ASSERT_EQ(browser.filters.first().size(), 4);
    EXPECT_TRUE(browser.filters.first()[0].startsWith("EXE-Dateien"));
    EXPECT_TRUE(browser.filters.first()[3].startsWith("<alle Dateien>"));
  }
  EXPECT_EQ(addOns(dialog)->form()->SLESICAD->text(), winpath::toWindows(exe).toUpper());
  EXPECT_EQ(QDir::current().canonicalPath(), QDir(work).canonicalPath());
  {
    BrowserAnswer cancel{QString()};
    EXPECT_EQ(wdlgExtrasZusatz::SUCHEEXE(nullptr, "raster"), "") << "cancelled";
    EXPECT_EQ(cancel.filters.first().size(), 4) << "\"raster\" in lower case is not \"Raster\"";
  }
  dialog.PBOk();
  const auto after = storeAfter();
  EXPECT_EQ(after.value("Zusatz-CADOverlay"), text(winpath::toWindows(arx).toUpper()));
  EXPECT_FALSE(after.contains("Zusatz-CADRaster"));
}

TEST_F(SettingsDialog, ReturnAndEscapeInAPageBelongToTheDialog) {
  put("ACAD-Profil", "Plan");
  {
    wdlgExtras dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(testsupport::waitForExposed(&dialog, "the settings dialog"));
    dialog.selectTab("ACAD");
    QLineEdit* profile = acadPage(dialog)->form()->SLEPROFIL;
    profile->setFocus();
    profile->setText("Neu");
    QTest::keyClick(profile, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isEnded()) << "Escape cancels the dialog";
    EXPECT_TRUE(acadPage(dialog)->isVisibleTo(dialog.tabControl())) << "the page itself stays";
  }
  EXPECT_EQ(storeAfter().value("ACAD-Profil"), text("Plan"));
  {
    wdlgExtras dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(testsupport::waitForExposed(&dialog, "the settings dialog"));
    dialog.selectTab("ACAD");
    QLineEdit* profile = acadPage(dialog)->form()->SLEPROFIL;
    profile->setFocus();
    profile->setText("Neu");
    QTest::keyClick(profile, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil("the dialog to end by its default button", [&] { return dialog.isEnded(); }));
  }
  EXPECT_EQ(storeAfter().value("ACAD-Profil"), text("Neu"));
  EXPECT_EQ(storeAfter().value("Page"), text("ACAD"));
}

// ---------------------------------------------------------------------------
// Opening through the shell's commands: by class name, modal.

TEST_F(SettingsDialog, ShellCommandsOpenTheDialog) {
  settings::registerSettingsDialog();
  QObject application;
  MYSHELLWINDOW shell(&application);
  const QString savedWork = gcDBKPath;
  gcDBKPath = (winpath::toWindows(work) + QLatin1Char('\\')).toUpper();
  QStringList seen;
  testsupport::ModalAnswerer answerer([&](QWidget* w) {
    auto* d = qobject_cast<wdlgExtras*>(w);
    if (!d) return false;
    seen << QDir::current().canonicalPath();
    EXPECT_EQ(d->parentWidget(), &shell);
    d->findChild<QPushButton*>("PBABBRUCH")->click();
    return true;
  });
  QDir::setCurrent(root);
  shell.EXTRASVERZEICHNISSE();
  ASSERT_EQ(seen, QStringList{QDir(work).canonicalPath()}) << "the work folder is current first";
  EXPECT_EQ(storeAfter().value("MaximizeACADonStartup"), text("1")) << "written while the dialog was built";
  shell.EXTRASVOREINSTELLUNGEN();
  EXPECT_EQ(seen.size(), 2);
  writeIni("[Verzeichnisse]\r\nAutoCAD=C:\\ACAD\\\r\n");
  shell.CHKSYSTEMPATHS();
  EXPECT_EQ(seen.size(), 2) << "an AutoCAD folder is set";
  writeIni("[Verzeichnisse]\r\nAutoCAD=\r\n");
  shell.CHKSYSTEMPATHS();
  EXPECT_EQ(seen.size(), 3) << "no AutoCAD folder: the settings open";
  gcDBKPath = savedWork;
}

// ---------------------------------------------------------------------------
// Nothing clipped: every text of every page fits its control.

TEST_F(SettingsDialog, EveryTextFitsItsControl) {
  wdlgExtras dialog(nullptr);
  dialog.show();
  const QString dir = qEnvironmentVariable("CIVITECT_SCREENSHOT_DIR");
  for (int i = 0; i < dialog.tabControl()->count(); ++i) {
    dialog.tabControl()->setCurrentIndex(i);
    QWidget* page = dialog.tabControl()->widget(i);
    EXPECT_TRUE(dialog.tabControl()->rect().contains(page->mapTo(dialog.tabControl(), page->childrenRect().bottomRight())))
        << wdlgExtras::tabNames()[i].toStdString() << ": the page's controls reach beyond the tab control";
    for (QWidget* w : page->findChildren<QWidget*>()) {
      const bool hasText = qobject_cast<QAbstractButton*>(w) || (qobject_cast<QLabel*>(w) && !static_cast<QLabel*>(w)->wordWrap());
      // A push button's size hint has a minimum width of the style's; its
      // text is what has to fit.
      const int needed = qobject_cast<QPushButton*>(w)
                             ? w->fontMetrics().horizontalAdvance(static_cast<QPushButton*>(w)->text().remove('&')) + 4
                             : w->sizeHint().width();
      if (hasText && w->isVisibleTo(page)) {
        EXPECT_LE(needed, w->width()) << w->objectName().toStdString() << " is clipped";
      }
      if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << w->objectName().toStdString() << " is clipped";
      }
    }
    for (auto* button : dialog.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text().remove('&')) + 4, button->width())
          << button->objectName().toStdString() << " is clipped";
    }
    if (!dir.isEmpty()) dialog.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir).arg(i + 1).arg(wdlgExtras::tabNames()[i]));
  }
}
