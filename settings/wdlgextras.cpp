#include "settings/wdlgextras.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTabWidget>
#include <functional>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "settings/wdlgextraspages.h"
#include "ui_wdlgExtras_VO.h"

namespace {

QString& workDirectoryOverride() {
  static QString folder;
  return folder;
}

struct TabRow {
  const char* name;
  const char* caption;
  const char* tip;
  std::function<wdlgExtrasPage*(wdlgExtras*)> make;
};

// The tabs in their order; saving walks them in the same order.
const QList<TabRow>& tabRows() {
  static const QList<TabRow> rows{
      {"SYSTEM", "Allgemein", "Allgemeine Einstellungen für den Civitect Korvalis-Manager",
       [](wdlgExtras* o) { return new wdlgExtrasAllgemein(o); }},
      {"ACAD", "AutoCAD", "Einstellungen für AutoCAD Map", [](wdlgExtras* o) { return new wdlgExtrasACAD(o); }},
      {"ZUSATZ", "Zusatz", "Einstellungen für Zusatzsoftware (Raster, SICAD)",
       [](wdlgExtras* o) { return new wdlgExtrasZusatz(o); }},
      {"VERZEICHNISSE", "Verzeichnisse", "Einstellungen für Verzeichnisse",
       [](wdlgExtras* o) { return new wdlgExtrasVerzeichnisse(o); }},
      {"ONLINE", "Online", "Internetoptionen", [](wdlgExtras* o) { return new wdlgExtrasOnline(o); }},
      {"TB", "Topobase", "Einstellungen für Topobase", [](wdlgExtras* o) { return new wdlgExtrasTopobase(o); }},
  };
  return rows;
}

const QString kPage = QStringLiteral("Page");

} // namespace

const QStringList& wdlgExtras::tabNames() {
  static const QStringList names = [] {
    QStringList n;
    for (const TabRow& t : tabRows()) n << QString::fromLatin1(t.name);
    return n;
  }();
  return names;
}

wdlgExtras::wdlgExtras(QWidget* owner)
    : MyDialogWindow(owner, QStringLiteral("wdlgExtras"), true), m_ui(new Ui::wdlgExtras_VO) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgExtras"));
  prepareForm();
  setFixedSize(size());
  setWindowTitle(QStringLiteral("Voreinstellungen"));

  m_ini = std::make_unique<IniFileSpec>(settings::workDirectory() + QStringLiteral("Civitect.INI"));
  m_registry = std::make_unique<Class_HKCU>();
  m_changed = false;

  // Each page loads its values as it is built (and writes its defaults, all
  // in one write of the hive).
  {
    RegistryBatch defaults;
    for (const TabRow& t : tabRows()) {
      wdlgExtrasPage* page = t.make(this);
      page->setProperty("tabName", QString::fromLatin1(t.name));
      const int index = m_ui->TABEXTRAS->addTab(page, QString::fromUtf8(t.caption));
      m_ui->TABEXTRAS->setTabToolTip(index, QString::fromUtf8(t.tip));
    }
    defaults.commit(); // a default the store refuses is shown all the same
  }
  selectTab(m_registry->GETSTRING(kExtrasKey, kPage));
  // Last, so that filling the pages' fields leaves it disabled.
  ChkSave(false);
  CENTER();
}

wdlgExtras::~wdlgExtras() { delete m_ui; }

QTabWidget* wdlgExtras::tabControl() const { return m_ui->TABEXTRAS; }

wdlgExtrasPage* wdlgExtras::page(const QString& tabName) const {
  const int index = tabNames().indexOf(tabName.trimmed().toUpper());
  return index < 0 ? nullptr : qobject_cast<wdlgExtrasPage*>(m_ui->TABEXTRAS->widget(index));
}

QString wdlgExtras::currentTabName() const {
  const int index = m_ui->TABEXTRAS->currentIndex();
  return index < 0 ? QString() : tabNames().value(index);
}

void wdlgExtras::selectTab(const QString& tabName) {
  // A name that is none of the tabs (or none at all) shows the general page.
  const int index = tabNames().indexOf(tabName.trimmed().toUpper());
  m_ui->TABEXTRAS->setCurrentIndex(index < 0 ? 0 : index);
}

void wdlgExtras::ChkSave(bool enable) { m_ui->PBSAVE->setEnabled(enable); }

void wdlgExtras::noteUnsaved(QWidget* page, const QString& name, const QString& reason) {
  m_unsaved.append({page, name, reason});
}

void wdlgExtras::noteWritten(QWidget* page, const QString& name) { m_written.append({page, name, QString()}); }

bool wdlgExtras::PBSave() {
  if (!m_registry) return false;
  m_unsaved.clear();
  m_written.clear();
  const QString current = currentTabName();
  {
    // The values of one save go into the store at once, in one write of the
    // hive: a kill leaves all of them or none.
    RegistryBatch save;
    // Every page writes, changed or not, each while it is the current tab.
    for (int i = 0; i < m_ui->TABEXTRAS->count(); ++i) {
      m_ui->TABEXTRAS->setCurrentIndex(i);
      if (auto* page = qobject_cast<wdlgExtrasPage*>(m_ui->TABEXTRAS->widget(i))) page->Save();
    }
    selectTab(current);
    if (!m_registry->WRITESTRING(kExtrasKey, kPage, current)) noteUnsaved(this, kPage, RegistryLastError());
    else noteWritten(this, kPage);
    // a store that refuses them refuses every value of the save
    if (!save.commit())
      for (const Unsaved& w : std::as_const(m_written)) noteUnsaved(w.page, w.name, RegistryLastError());
  }
  m_written.clear();
  if (!m_unsaved.isEmpty()) {
    reportUnsaved();
    return false;
  }
  m_changed = true;
  ChkSave(false);
  return true;
}

void wdlgExtras::reportUnsaved() {
  // The reasons once each, then the values by page in tab order (the
  // dialog's own "Page" last, under its title).
  QStringList reasons;
  for (const Unsaved& u : std::as_const(m_unsaved))
    if (!reasons.contains(u.reason)) reasons << u.reason;
  QStringList lines;
  const auto namesOf = [&](QWidget* page) {
    QStringList names;
    for (const Unsaved& u : std::as_const(m_unsaved))
      if (u.page == page) names << QStringLiteral("\"") + u.name + QStringLiteral("\"");
    return names.join(QStringLiteral(", "));
  };
  for (int i = 0; i < m_ui->TABEXTRAS->count(); ++i)
    if (const QString names = namesOf(m_ui->TABEXTRAS->widget(i)); !names.isEmpty())
      lines << m_ui->TABEXTRAS->tabText(i) + QStringLiteral(": ") + names;
  if (const QString names = namesOf(this); !names.isEmpty()) lines << windowTitle() + QStringLiteral(": ") + names;
  ui::warningBox(this, QStringLiteral("Voreinstellungen"),
                 QStringLiteral("Ich konnte die Voreinstellungen nicht speichern!\r\n") +
                     reasons.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\nNicht gespeichert:\r\n") +
                     lines.join(QStringLiteral("\r\n")));
  m_unsaved.clear();
  // what is not stored can be saved again
  ChkSave(true);
}

void wdlgExtras::PBOk() {
  // The dialog stays open on values that were not stored.
  if (PBSave()) EndDialog();
}

void wdlgExtras::PBAbbruch() { EndDialog(); }

void wdlgExtras::EndDialog() { ENDDIALOG(0); }

void wdlgExtras::done(int result) {
  // Every way out (the buttons, Escape, the close box) lets go of the INI
  // and registry objects.
  m_ini.reset();
  m_registry.reset();
  MyDialogWindow::done(result);
}

namespace settings {

QString workDirectory() {
  if (!workDirectoryOverride().isEmpty()) return workDirectoryOverride();
  QString folder = winpath::toWindows(QCoreApplication::applicationDirPath());
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder;
}

void setWorkDirectory(const QString& folder) { workDirectoryOverride() = folder; }

void registerSettingsDialog() {
  ui::registerWindowClass(QStringLiteral("wdlgExtras"), [](QWidget* owner) -> QWidget* {
    // Modal: the dialog has ended when SHOW returns, and nothing is read
    // back from it.
    wdlgExtras dialog(owner);
    dialog.SHOW();
    return nullptr;
  });
}

QString browseFolder(QWidget* owner, const QString& title, const QString& startFolder) {
  QFileDialog dialog(owner, title, startFolder.isEmpty() ? QString() : winpath::toNative(startFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return winpath::toWindows(dialog.selectedFiles().first());
}

QString browseFile(QWidget* owner, const QString& caption, const QString& startFolder, const QStringList& filters,
                   const QString& fileName) {
  QFileDialog dialog(owner, caption, startFolder.isEmpty() ? QString() : winpath::toNative(startFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(filters);
  dialog.selectFile(fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return winpath::toWindows(dialog.selectedFiles().first());
}

} // namespace settings

QString GetPMPfad(const QString& text, const QString& current) {
  return settings::browseFolder(nullptr, QStringLiteral("Standardverzeichnis für ") + text, folderChoiceStart(current));
}
