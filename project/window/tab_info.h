#pragma once
// The project information page: the record of the open project (name,
// six directories, description, creation and last edit) on the project
// window's table server. The name and the description take typing; the
// directories change through their "..." buttons, the drive command and
// the base-directory command. Both save buttons stamp the record with date,
// time, computer and user before they write it.
#include <functional>

#include "frame/shell/mytabcontrol.h"

class QAbstractButton;
namespace Ui { class TAB_INFO; }

class TAB_INFO : public MYDATATABWINDOW {
  Q_OBJECT
  Q_PROPERTY(QVariant P_NAME READ P_NAME_get WRITE P_NAME_put)
  Q_PROPERTY(QVariant INFO READ INFO_get WRITE INFO_put)
  Q_PROPERTY(QVariant FIRSTTIME READ FIRSTTIME_get WRITE FIRSTTIME_put)
  Q_PROPERTY(QVariant FIRSTWRITE READ FIRSTWRITE_get WRITE FIRSTWRITE_put)
  Q_PROPERTY(QVariant LASTTIME READ LASTTIME_get WRITE LASTTIME_put)
  Q_PROPERTY(QVariant LASTWRITE READ LASTWRITE_get WRITE LASTWRITE_put)
  Q_PROPERTY(QVariant Z_PFAD READ Z_PFAD_get WRITE Z_PFAD_put)
  Q_PROPERTY(QVariant R_PFAD READ R_PFAD_get WRITE R_PFAD_put)
  Q_PROPERTY(QVariant S_PFAD READ S_PFAD_get WRITE S_PFAD_put)
  Q_PROPERTY(QVariant T_PFAD READ T_PFAD_get WRITE T_PFAD_put)
  Q_PROPERTY(QVariant K_PFAD READ K_PFAD_get WRITE K_PFAD_put)
  Q_PROPERTY(QVariant M_PFAD READ M_PFAD_get WRITE M_PFAD_put)
  Q_PROPERTY(QVariant ERZEUGER READ ERZEUGER_get WRITE ERZEUGER_put)
  Q_PROPERTY(QVariant ERZ_NAME READ ERZ_NAME_get WRITE ERZ_NAME_put)
  Q_PROPERTY(QVariant BEARBEITER READ BEARBEITER_get WRITE BEARBEITER_put)
  Q_PROPERTY(QVariant BEARB_NAME READ BEARB_NAME_get WRITE BEARB_NAME_put)
public:
  // Without a server the page works on its owner's (the project window's
  // PM_DB). `library` is the language library the page takes its texts from.
  explicit TAB_INFO(QWidget* owner, DataSource* server = nullptr, const QString& library = QString());
  QString library() const { return m_library; }
  ~TAB_INFO() override;

  Q_INVOKABLE void POSTINIT();
  Q_INVOKABLE void PBSUCHEZ_PFAD() { chooseDirectory(QStringLiteral("Z_PFAD")); }
  Q_INVOKABLE void PBSUCHER_PFAD() { chooseDirectory(QStringLiteral("R_PFAD")); }
  Q_INVOKABLE void PBSUCHES_PFAD() { chooseDirectory(QStringLiteral("S_PFAD")); }
  Q_INVOKABLE void PBSUCHET_PFAD() { chooseDirectory(QStringLiteral("T_PFAD")); }
  Q_INVOKABLE void PBSUCHEK_PFAD() { chooseDirectory(QStringLiteral("K_PFAD")); }
  Q_INVOKABLE void PBSUCHEM_PFAD() { chooseDirectory(QStringLiteral("M_PFAD")); }
  Q_INVOKABLE void PBCHANGEDRIVE();
  Q_INVOKABLE void PBCHANGEDIR();
  Q_INVOKABLE void PB_CHANGE();
  Q_INVOKABLE void PB_CHANGEINFO();
  // The stamp: LASTWRITE, LASTTIME, BEARBEITER, BEARB_NAME into the buffer.
  Q_INVOKABLE void CHANGEDATETIMEUSER();
  // Stamps and saves the whole record, as the description's save does; false
  // when the name is refused or the record is not written (the user has
  // been told; the edits stay in the buffer).
  bool STORE();

  Ui::TAB_INFO* formUi() const { return m_ui; }

  // The folder dialog the directory buttons use, CHOOSEFOLDER with the
  // title and the folder the field holds (for tests: a stand-in that
  // answers a folder, or "" for a cancel; null puts CHOOSEFOLDER back).
  // Returns the previous one.
  using FolderChooser = std::function<QString(const QString& title, const QString& current)>;
  static FolderChooser setFolderChooser(FolderChooser chooser);

protected:
  void EDITCHANGE(QWidget* control) override;
  void showEvent(QShowEvent* event) override;

private:
  QVariant P_NAME_get() const { return fieldGet(QStringLiteral("P_NAME")); }
  void P_NAME_put(const QVariant& v) { fieldPut(QStringLiteral("P_NAME"), v); }
  QVariant INFO_get() const { return fieldGet(QStringLiteral("INFO")); }
  void INFO_put(const QVariant& v) { fieldPut(QStringLiteral("INFO"), v); }
  QVariant FIRSTTIME_get() const { return fieldGet(QStringLiteral("FIRSTTIME")); }
  void FIRSTTIME_put(const QVariant& v) { fieldPut(QStringLiteral("FIRSTTIME"), v); }
  QVariant FIRSTWRITE_get() const { return fieldGet(QStringLiteral("FIRSTWRITE")); }
  void FIRSTWRITE_put(const QVariant& v) { fieldPut(QStringLiteral("FIRSTWRITE"), v); }
  QVariant LASTTIME_get() const { return fieldGet(QStringLiteral("LASTTIME")); }
  void LASTTIME_put(const QVariant& v) { fieldPut(QStringLiteral("LASTTIME"), v); }
  QVariant LASTWRITE_get() const { return fieldGet(QStringLiteral("LASTWRITE")); }
  void LASTWRITE_put(const QVariant& v) { fieldPut(QStringLiteral("LASTWRITE"), v); }
  QVariant Z_PFAD_get() const { return fieldGet(QStringLiteral("Z_PFAD")); }
  void Z_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("Z_PFAD"), v); }
  QVariant R_PFAD_get() const { return fieldGet(QStringLiteral("R_PFAD")); }
  void R_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("R_PFAD"), v); }
  QVariant S_PFAD_get() const { return fieldGet(QStringLiteral("S_PFAD")); }
  void S_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("S_PFAD"), v); }
  QVariant T_PFAD_get() const { return fieldGet(QStringLiteral("T_PFAD")); }
  void T_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("T_PFAD"), v); }
  QVariant K_PFAD_get() const { return fieldGet(QStringLiteral("K_PFAD")); }
  void K_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("K_PFAD"), v); }
  QVariant M_PFAD_get() const { return fieldGet(QStringLiteral("M_PFAD")); }
  void M_PFAD_put(const QVariant& v) { fieldPut(QStringLiteral("M_PFAD"), v); }
  QVariant ERZEUGER_get() const { return fieldGet(QStringLiteral("ERZEUGER")); }
  void ERZEUGER_put(const QVariant& v) { fieldPut(QStringLiteral("ERZEUGER"), v); }
  QVariant ERZ_NAME_get() const { return fieldGet(QStringLiteral("ERZ_NAME")); }
  void ERZ_NAME_put(const QVariant& v) { fieldPut(QStringLiteral("ERZ_NAME"), v); }
  QVariant BEARBEITER_get() const { return fieldGet(QStringLiteral("BEARBEITER")); }
  void BEARBEITER_put(const QVariant& v) { fieldPut(QStringLiteral("BEARBEITER"), v); }
  QVariant BEARB_NAME_get() const { return fieldGet(QStringLiteral("BEARB_NAME")); }
  void BEARB_NAME_put(const QVariant& v) { fieldPut(QStringLiteral("BEARB_NAME"), v); }
  QVariant fieldGet(const QString& field) const;
  void fieldPut(const QString& field, const QVariant& value);
  void chooseDirectory(const QString& field);
  // Changes every directory by `change` (empty answer: unchanged); saves
  // without the stamp and tells which directories it left alone. Changes
  // nothing while the name in the buffer is one the save refuses.
  void changeAllDirectories(const std::function<QString(const QString&)>& change, const QString& caption);
  // Whether the name in the buffer may be saved: the stored name, or a new
  // one the new-project wizard would take (projectNameRefusal) and no other
  // project's name as opening compares names. Warns when not.
  bool nameAcceptable();
  // Writes the record, the name trimmed as the new-project wizard stores it;
  // once it is stored the shell's PROJEKTCHANGED tells the project explorer
  // to show it anew.
  bool saveRecord();
  // The buttons' picture from DIRSEL.BMP of the work folder.
  void applyButtonPictures();

  Ui::TAB_INFO* m_ui;
  QString m_library;
};

// The drives that can be made current, "C:" to "Z:" in letter order: C:
// (the file system's root) and the letters of the drive table whose folder
// exists.
QStringList ALLDRIVES();
