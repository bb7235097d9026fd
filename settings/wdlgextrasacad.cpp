#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasACAD_VO.h"

namespace {

const QString kTemplate = QStringLiteral("ACAD-Prototyp");
const QString kProfile = QStringLiteral("ACAD-Profil");
const QString kMaximize = QStringLiteral("MaximizeACADonStartup");
const QString kTimeout = QStringLiteral("ACAD-Timeout");
const QString kPlotStyle = QStringLiteral("ACAD-Plotstiltabelle");
const QString kPlotStyleFolder = QStringLiteral("ACAD-Plotstiltabelleverzeichnis");
const QString kIniSection = QStringLiteral("ACAD");

} // namespace

wdlgExtrasACAD::wdlgExtrasACAD(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasACAD")), m_ui(new Ui::wdlgExtrasACAD_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasACAD"));
  connectEvents();

  m_ui->SLEPROTOTYP->setText(readString(kTemplate));
  m_ui->SLEPROFIL->setText(readString(kProfile));
  // The default is written at once; a store that refuses it still shows it,
  // and the next save tells.
  const QString maximize = readString(kMaximize);
  if (maximize.isEmpty()) Registry().WRITESTRING(kExtrasKey, kMaximize, QStringLiteral("1"));
  m_ui->CHKBMAXIMIZEACAD->setChecked(maximize.isEmpty() || maximize == QLatin1String("1"));
  const QString plotStyle = readString(kPlotStyle);
  setGroupValue(m_ui->RBGPLOTSTIL, m_plotStyle, plotStyle.isEmpty() ? QStringLiteral("0") : plotStyle);
  m_ui->SLEFREI->setText(readString(kPlotStyleFolder));
  m_ui->SLESEKUNDE->setText(readString(kTimeout));
  ChkPlotStilControls();

  // Without a template the INI file proposes template and profile. Its
  // profile takes the place of the stored one only when it names one: an
  // empty INI entry must not blank the field, or the next save would erase
  // the user's AutoCAD profile.
  if (m_ui->SLEPROTOTYP->text().isEmpty()) {
    m_ui->SLEPROTOTYP->setText(IniFile().GETSTRING(kIniSection, QStringLiteral("Prototyp")));
    const QString iniProfile = IniFile().GETSTRING(kIniSection, QStringLiteral("Profil"));
    if (!iniProfile.isEmpty()) m_ui->SLEPROFIL->setText(iniProfile);
  }
  if (m_ui->SLESEKUNDE->text().isEmpty())
    m_ui->SLESEKUNDE->setText(IniFile().GETSTRING(kIniSection, QStringLiteral("TimeOut")));
}

wdlgExtrasACAD::~wdlgExtrasACAD() { delete m_ui; }

QString wdlgExtrasACAD::plotStyleValue() const { return groupValue(m_ui->RBGPLOTSTIL, m_plotStyle); }

void wdlgExtrasACAD::Save() {
  writeString(kTemplate, m_ui->SLEPROTOTYP->text());
  writeString(kProfile, m_ui->SLEPROFIL->text());
  writeString(kMaximize,
                         m_ui->CHKBMAXIMIZEACAD->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  writeString(kTimeout, m_ui->SLESEKUNDE->text());
  const QString plotStyle = plotStyleValue();
  writeString(kPlotStyle, plotStyle);
  // The free folder is kept as stored while another choice is made.
  if (plotStyle == QLatin1String("2")) writeString(kPlotStyleFolder, m_ui->SLEFREI->text());
}

void wdlgExtrasACAD::ChkPlotStilControls() {
  const QString value = plotStyleValue();
  if (value == QLatin1String("0") || value == QLatin1String("1")) {
    m_ui->SLEFREI->setEnabled(false);
    m_ui->PBFREI->setEnabled(false);
  } else if (value == QLatin1String("2")) {
    m_ui->SLEFREI->setEnabled(true);
    m_ui->PBFREI->setEnabled(true);
  }
}

void wdlgExtrasACAD::ButtonClick(QAbstractButton*) {
  // The button's own handler has run (and with it a "Standard").
  ChkPlotStilControls();
  enableSave();
}

void wdlgExtrasACAD::PB_Prototyp() {
  // Only an upper-case "DBK" names the work folder's sibling.
  const QString start = settings::workDirectory().replace(QStringLiteral("DBK"), QStringLiteral("SYS"));
  const QString file = settings::browseFile(this, QStringLiteral("Zeichnungsvorlagendatei suchen..."), start,
                                            {QStringLiteral("Zeichnungsvorlagendatei (*.DWT *.dwt)")},
                                            QStringLiteral("*.DWT"));
  if (!file.isEmpty()) m_ui->SLEPROTOTYP->setText(file);
}

void wdlgExtrasACAD::PBStandard() {
  const QString workDir = RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("WorkDir"));
  m_ui->SLEPROTOTYP->setText(workDir.toUpper().replace(QStringLiteral("DBK"), QStringLiteral("SYS")) +
                             QStringLiteral("Civitect.DWT"));
  QString profile = RegistryReadString(HKEY_CURRENT_USER, kProductKey, QStringLiteral("StandardProfile"));
  if (profile.isEmpty()) profile = IniFile().GETSTRING(kIniSection, QStringLiteral("Profil"));
  if (profile.isEmpty()) profile = QStringLiteral("Civitect6");
  m_ui->SLEPROFIL->setText(profile);
  setGroupValue(m_ui->RBGPLOTSTIL, m_plotStyle, QStringLiteral("0"));
}

void wdlgExtrasACAD::PBFrei() {
  QString folder = GetPMPfad(QStringLiteral("Verzeichnis für Plotstiltabellen"), m_ui->SLEFREI->text());
  if (folder.isEmpty()) return;
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  m_ui->SLEFREI->setText(folder);
}
