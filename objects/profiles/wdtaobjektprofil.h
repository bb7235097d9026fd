#pragma once
// The object-profile manager: the list of object profiles with their
// descriptions and the current profile; making a profile current, copying,
// renaming and describing, deleting, exporting and importing archives
// (profilearchive.cpp) and the join of two profiles.
//
// Profile names compare whole, trailing blanks aside. The current profile
// is the registry value CurrentProfile (HKCU product key); a value that is
// empty or names no profile counts as "Standard". "Standard" is neither
// deleted nor renamed.
//
// A profile whose DATEI names no table of the work folder ("../X", "/abs/X":
// profileTableName) has no table to act on: it is not copied, exported or
// made current, a box naming the profile and its DATEI says so, and
// deleting it removes its entry only, touching no file. Named by
// CurrentProfile it counts as "Standard", as every program takes it.
#include <memory>

#include "lib/kv_class/mydatawindow.h"
#include "lib/kv_class/mydialogwindow.h"

namespace Ui {
class WDTAOBJEKTPROFIL_VO;
class WDLGNEUESPROFIL_VO;
} // namespace Ui
class MyServer;
class NewProfile;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The name and description dialog of a profile.
class WDLGNEUESPROFIL : public MyDialogWindow {
  Q_OBJECT
public:
  // Mode 1 "Profil erstellen", 2 "Profil ändern", else "Profil".
  WDLGNEUESPROFIL(QWidget* owner, int mode);
  ~WDLGNEUESPROFIL() override;

  // As typed; assigning "Standard" (this spelling) locks the name field.
  QString PROFILNAME() const;
  void setPROFILNAME(const QString& name);
  // The name field takes what PNAME (`nameWidth` characters) stores, the
  // description what the memo INFO stores: a name pasted longer, a letter
  // the tables' code page lacks, is refused with the box and the edit keeps
  // what it had.
  void limitFields(int nameWidth);
  QString PROFILINFO() const;
  void setPROFILINFO(const QString& info);

  // Ends the dialog with 1, unless the name (trimmed, as it is stored) or
  // the description is one the profile list cannot store: that is refused
  // with the box naming field and value, and the dialog stays open.
  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBABBRUCH() { ENDDIALOG(2); }
  Ui::WDLGNEUESPROFIL_VO* form() const { return m_ui; }

private:
  Ui::WDLGNEUESPROFIL_VO* m_ui;
  int m_nameWidth = 0;
};

class WDTAOBJEKTPROFIL : public MyDataWindow {
  Q_OBJECT
public:
  // `profiles`: the profile list to work on (the window takes it over);
  // null: the table library's profile list.
  explicit WDTAOBJEKTPROFIL(QWidget* owner, MyServer* profiles = nullptr);
  ~WDTAOBJEKTPROFIL() override;

  Q_INVOKABLE void PBNEU();
  Q_INVOKABLE void PBAKTUELL();
  Q_INVOKABLE void PBEINSTELL();
  Q_INVOKABLE void PBLOESCHEN();
  Q_INVOKABLE void PBEXPORT();
  Q_INVOKABLE void PBIMPORT();
  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBJOIN();
  Q_INVOKABLE void LISTBOXSELECT();
  Q_INVOKABLE void LISTBOXCLICK();
  Q_INVOKABLE void REFRESHVIEW();
  Q_INVOKABLE void REFRESHINFOS();
  Q_INVOKABLE void CHKPBLOESCHEN();
  // Begins a profile under a name no profile has (announcing each change of
  // the name) and returns its DATEI (empty when it cannot be begun): its
  // number is drawn and its mark made (NewProfile); the caller writes its
  // table to pendingTable(), and the profile is pending until the caller
  // completes it (storePending: the table takes its name, then the entry is
  // appended) or drops it (dropPending: nothing of it stays).
  Q_INVOKABLE QString APPENDPROFILE(const QString& name, const QString& info);
  // Where the pending profile's table is written, beside its final name.
  QString pendingTable() const;

  // The value (DATEI) of the selected entry.
  QString LSTPROFILE() const;
  void setLSTPROFILE(const QString& datei);
  // The current profile's name as the window shows it.
  QString currentProfileName() const { return m_current; }
  MyServer* profiles() const { return m_profiles; }
  Ui::WDTAOBJEKTPROFIL_VO* controls() const { return m_ui; }
  QListWidget* list() const;

  // Completes or drops the profile APPENDPROFILE left pending; a profile not
  // completed says why (pendingError()). The name is tested again under the
  // list's lock, with the append: one another workstation stored meanwhile
  // is made unique anew, with the box a taken name gives.
  bool storePending();
  void dropPending();
  QString pendingError() const;
  // Positions the profile list on the first profile named `name` (trailing
  // blanks aside); false (and end of file) when there is none.
  bool positionOn(const QString& name);
  // The name of the current profile as stored now: CurrentProfile, or
  // "Standard" when that is empty or names no profile. Keeps the record.
  QString storedCurrentProfile();
  // Shows `text` in the shell's status bar.
  static void statusMessage(const QString& text);
  // Copies the visible records of `from` into the new table `target`; a
  // copy that fails leaves nothing of `target` (table, memo, index).
  static bool copyRecords(MyServer& from, const QString& target);
  // Erases a table this window made (with its memo and index file); one that
  // is gone already or held elsewhere is left as it is.
  static void eraseMadeTable(const QString& path);

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void fillList();
  void selectEntry(const QString& name);
  QString selectedName() const;
  QString fieldTrimmed(const QString& field) const;
  // The record's table name (profileTableName of its DATEI; empty for none),
  // and why a DATEI that is not blank names no table of the work folder
  // (profileTableRefusal; empty when it does).
  QString tableName() const;
  QString tableRefusal() const;
  // `name` without the blanks around it: the name as the list stores it.
  static QString storedName(const QString& name);
  int nameWidth() const;

  Ui::WDTAOBJEKTPROFIL_VO* m_ui;
  MyServer* m_profiles;
  std::unique_ptr<NewProfile> m_pending;
  QString m_current;
  bool m_filling = false;
};

// Reopens the current profile in the planning-designation server (bound,
// or started when none runs) with `tableFile`; false when it can be neither
// bound nor started.
bool reopenDesignationServer(const QString& tableFile);

// Registers the manager's window class (WDTAOBJEKTPROFIL) and makes the
// profile upgrade's dialog the progress of structure upgrades.
void registerProfileWindows();
