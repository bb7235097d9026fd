#pragma once
// The preferences dialog "Voreinstellungen" of the settings library
// KV_CVExtras26 and the settings store it writes.
//
// The store is the key HKCU SOFTWARE\Terravid\Civitect\Korvalis6\Extras; the
// rest of the suite reads its values when it needs them (the dialog hands
// nothing back). Six pages, one per tab, in this order: SYSTEM (general),
// ACAD, ZUSATZ (additional programs), VERZEICHNISSE (directories), ONLINE,
// TB (Topobase). Every page loads its values while the dialog is built and
// writes all of them on every save ("Ü&bernehmen" and "OK"), all values of
// one save in one replacement of the hive (RegistryBatch), so a kill
// leaves the old values or the new ones; "Abbrechen" writes nothing more. A save the store refuses in part (a hive that cannot
// be written) says which values of which pages were not stored and why,
// leaves "Ü&bernehmen" enabled, and "OK" then keeps the dialog open on the
// values as the user set them. "Civitect.INI" in the work folder is read as the
// fallback of the general page and of three AutoCAD values, never written.
//
// The page protocol: a page is built with the dialog as owner and loads its
// controls at once; Save() writes its values; its change events call the
// owner's ChkSave(true); it reads and writes the store through the owner's
// Registry() and reads the INI file through the owner's IniFile().
#include <QString>
#include <QStringList>
#include <memory>

#include "lib/kv_class/mydialogwindow.h"

class IniFileSpec;
class QTabWidget;
class RegistryClass;
class wdlgExtrasPage;
namespace Ui { class wdlgExtras_VO; }

class wdlgExtras : public MyDialogWindow {
  Q_OBJECT
  Q_PROPERTY(bool Changed READ Changed)
public:
  explicit wdlgExtras(QWidget* owner);
  ~wdlgExtras() override;

  // The tab names, in tab order.
  static const QStringList& tabNames();

  // Enables "Ü&bernehmen" (true) or disables it (false).
  Q_INVOKABLE void ChkSave(bool enable);
  // "Ü&bernehmen": every page saves, in tab order; "Page" remembers the
  // current tab. False, after the box that names what was not stored, when
  // the store refused a value.
  Q_INVOKABLE bool PBSave();
  Q_INVOKABLE void PBOk();
  Q_INVOKABLE void PBAbbruch();
  // Drops the INI and registry objects and ends the modal dialog.
  Q_INVOKABLE void EndDialog();

  // The INI object and the registry object; null once the dialog has ended.
  IniFileSpec* IniFile() const { return m_ini.get(); }
  RegistryClass* Registry() const { return m_registry.get(); }
  // True once this dialog has saved.
  bool Changed() const { return m_changed; }
  // A value `name` of `page` the store refused, for `reason`, and one it
  // took for the save's one write of the hive (the pages' writes report
  // here during a save).
  void noteUnsaved(QWidget* page, const QString& name, const QString& reason);
  void noteWritten(QWidget* page, const QString& name);

  QTabWidget* tabControl() const;
  // The page of a tab name (without case); null for another name.
  wdlgExtrasPage* page(const QString& tabName) const;
  // The tab name of the current page.
  QString currentTabName() const;
  void selectTab(const QString& tabName);

  void done(int result) override;

private:
  Ui::wdlgExtras_VO* m_ui;
  std::unique_ptr<IniFileSpec> m_ini;
  std::unique_ptr<RegistryClass> m_registry;
  bool m_changed = false;
  // Tells the user which values of the save were not stored, and why.
  void reportUnsaved();
  struct Unsaved {
    QWidget* page;
    QString name;
    QString reason;
  };
  QList<Unsaved> m_unsaved; // of the save under way
  QList<Unsaved> m_written; // of the save under way, taken by the store (no reason)
};

namespace settings {

// The work folder: the main program's folder, Windows-style with a closing
// backslash, spelled as the system gives it (not upper-cased).
QString workDirectory();
// Tests put another work folder in its place; an empty text restores it.
void setWorkDirectory(const QString& folder);

// Makes the class wdlgExtras known by name, so that the shell's commands
// open it (dispatch by name); the main program calls it at start-up.
void registerSettingsDialog();

} // namespace settings

// The folder browser without owner window, titled "Standardverzeichnis für "
// + `text`, starting where the field it is for points (`current`, see
// folderChoiceStart); the chosen folder in its Windows form, empty when
// cancelled.
QString GetPMPfad(const QString& text, const QString& current = QString());
