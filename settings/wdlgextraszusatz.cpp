/*
 * Shows and saves the raster add-on, its file, its loading and the SICAD program. One edit field
 * serves both add-ons: the index of the list entry picks, through rasterFileValue, the store value
 * that the field is read from and written to. Choosing another entry reloads the field from the
 * store. Both browse buttons use SUCHEEXE and change only their edit field, so the store changes
 * in Save alone.
 */
#include <QComboBox>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "platform/winpath/winpath.h"
#include "settings/wdlgextras.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtrasZusatz_VO.h"

namespace {

const QString kRasterProgram = QStringLiteral("Zusatz-Rasterprogramm");
const QString kSicad = QStringLiteral("Zusatz-SICAD");
const QString kRasterLoad = QStringLiteral("Zusatz-Rasterladen");

// The store value of the file of each entry of the list, in list order.
const QString& rasterFileValue(int entry) {
  // Static, because callers get a reference that must outlive the call. An index outside the two
  // entries, such as -1 for no choice, gives the empty name, which callers take as "no file to
  // read or write".
  static const QString values[] = {QStringLiteral("Zusatz-CADRaster"), QStringLiteral("Zusatz-CADOverlay")};
  static const QString none;
  return entry == 0 || entry == 1 ? values[entry] : none;
}

} // namespace

wdlgExtrasZusatz::wdlgExtrasZusatz(wdlgExtras* owner)
    : wdlgExtrasPage(owner, QStringLiteral("wdlgExtrasZusatz")), m_ui(new Ui::wdlgExtrasZusatz_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtrasZusatz"));
  connectEvents();
  // The signal activated comes only from a choice by the user. The setCurrentIndex below therefore
  // does not run ListBoxSelect, and the constructor fills the file field itself.
  connect(m_ui->CBRASTER, &QComboBox::activated, this, &wdlgExtrasZusatz::ListBoxSelect);

  // The entry whose text equals the stored one; none for any other text.
  const int entry = m_ui->CBRASTER->findText(readString(kRasterProgram), Qt::MatchExactly | Qt::MatchCaseSensitive);
  // findText gives -1 when nothing matches, and the list then shows no entry.
  m_ui->CBRASTER->setCurrentIndex(entry);
  if (!rasterFileValue(entry).isEmpty()) m_ui->SLERASTER->setText(readString(rasterFileValue(entry)));
  m_ui->SLESICAD->setText(readString(kSicad));
  m_ui->CHKRASTER->setChecked(readInt(kRasterLoad) == 1);
}

wdlgExtrasZusatz::~wdlgExtrasZusatz() { delete m_ui; }

void wdlgExtrasZusatz::Save() {
  const int entry = m_ui->CBRASTER->currentIndex();
  // Without a chosen entry an empty name is stored, and the test below then writes no file value
  // either.
  writeString(kRasterProgram, entry < 0 ? QString() : m_ui->CBRASTER->currentText());
  // Only the chosen add-on's file is written; the other keeps its value.
  if (!rasterFileValue(entry).isEmpty())
    writeString(rasterFileValue(entry), m_ui->SLERASTER->text());
  writeString(kSicad, m_ui->SLESICAD->text());
  writeInt(kRasterLoad, m_ui->CHKRASTER->isChecked() ? 1 : 0);
}

void wdlgExtrasZusatz::ListBoxSelect(int) {
  enableSave();
  // The field shows what is stored for the add-on now chosen; a path typed
  // and not saved goes.
  const QString& value = rasterFileValue(m_ui->CBRASTER->currentIndex());
  if (!value.isEmpty()) m_ui->SLERASTER->setText(readString(value));
}

void wdlgExtrasZusatz::ButtonClick(QAbstractButton* button) {
  // Ticking the box changes no edit field, so the click itself has to enable saving.
  if (button == m_ui->CHKRASTER) enableSave();
}

void wdlgExtrasZusatz::PBRaster() {
  // The word "Raster" in this text makes SUCHEEXE offer ARX files; the text is also part of the
  // browser's caption.
  const QString file = SUCHEEXE(this, QStringLiteral("CAD Raster"));
  if (!file.isEmpty()) m_ui->SLERASTER->setText(file);
}

void wdlgExtrasZusatz::PBSICAD() {
  const QString file = SUCHEEXE(this, QStringLiteral("SICAD-Konvertierungsprogramm"));
  if (!file.isEmpty()) m_ui->SLESICAD->setText(file);
}

QString wdlgExtrasZusatz::SUCHEEXE(QWidget* owner, const QString& text) {
  QStringList filters;
  QString fileName;
  // The comparison minds case: "CAD Raster" gets the ARX filter, "SICAD-Konvertierungsprogramm"
  // the program filters.
  if (text.contains(QStringLiteral("Raster"))) {
    filters << QStringLiteral("ARX-Datei (*.ARX *.arx)");
    fileName = QStringLiteral("*.ARX");
  } else {
    filters << QStringLiteral("EXE-Dateien (*.EXE *.exe)") << QStringLiteral("Batch-Dateien (*.BAT *.bat)")
            << QStringLiteral("COM-Dateien (*.COM *.com)") << QStringLiteral("<alle Dateien> (*)");
    fileName = QStringLiteral("*.EXE");
  }
  const QString file = settings::browseFile(owner, text + QStringLiteral(" suchen..."), QString(), filters, fileName);
  // Done after a cancelled browse too, so the work folder is current whatever the user did.
  winpath::setCurrentDir(settings::workDirectory());
  // A cancelled browse stays empty in upper case, which the callers test for.
  return file.toUpper();
}
