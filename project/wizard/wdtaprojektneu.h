#pragma once
// The new-project wizard: eight pages on one form (the name, the six folders,
// the description). It proposes the folders below the registry's
// PROJEKT_PFAD (else the start drive's root): N\CAD for drawings and raster
// data, then N\SACHDAT, N\TEXTE, N\TABELLEN and N\MULTIMEDIA, each made from
// the folder before by replacing its last part. On "&Fertig" it checks the
// name again, appends the project's record (number from the counter,
// computer, user and stamps), creates the folders, tells the explorer to
// rebuild and opens the project.
//
// A name is taken when a project has the same whole name without regard to
// case; a name of blanks, and the names and folders the project import
// refuses as well (projectnames.h: a control character, a folder part in
// the name, more than the 200-character fields hold) are refused on their
// page. A record the table does not take is reported with the project's
// name and leaves no blank record behind. A folder that cannot be created
// is named in a warning; the record stays.
#include "lib/kv_class/mydialogwindow.h"

class MyServer;
namespace Ui { class WDTAPROJEKTNEU_VO; }

class WDTAPROJEKTNEU : public MyDialogWindow {
  Q_OBJECT
public:
  explicit WDTAPROJEKTNEU(QWidget* owner);
  ~WDTAPROJEKTNEU() override;

  Q_INVOKABLE void PB_WEITER();
  Q_INVOKABLE void PB_BACK();
  Q_INVOKABLE void PB_SUCHEN();
  Q_INVOKABLE void PB_FERTIG();
  Q_INVOKABLE void PB_ABBRUCH();
  Q_INVOKABLE void BUTTONSHOW();
  Q_INVOKABLE void REFRESHINFOTEXT();
  // Creates the six folders of the table's current record; false (after a
  // warning naming each) when one cannot be created.
  Q_INVOKABLE bool MAKEPROJEKTPATHS();

  int page() const { return m_page; }
  Ui::WDTAPROJEKTNEU_VO* form() const { return m_ui; }
  // The edit line's text, and typing into it as the user does.
  QString SLE_NEU() const;
  void typeText(const QString& text);

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void EDITCHANGE();
  // The proposal for the next category: `folder` with its last part `from`
  // replaced by `to`, else `folder` unchanged.
  static QString replaceLastPart(const QString& folder, const QString& from, const QString& to);
  // A folder as stored: absolute, Windows form, closing backslash.
  static QString storedFolder(const QString& text);
  // The field the text of the current page goes to (P_NAME, the folders'
  // fields, INFO).
  QString pageField() const;
  // Warns and answers false when a letter `text` holds cannot be stored in
  // the page's field (a box naming field and letters).
  bool lettersFit(const QString& text);
  // Warns and answers false when a folder text, as it would be stored, is
  // refused by projectFolderRefusal (project/database/projectnames.h).
  bool folderFits(const QString& text);
  // A name the project may have; else a box says why. Refused: no name, a
  // name projectNameRefusal refuses, one another project has.
  bool nameAcceptable(const QString& name);
  // The name taken by an existing project (whole name, without case).
  bool nameTaken(const QString& name);
  void warnNameTaken(const QString& name);
  // The box for a record the table did not take, with the table's reason.
  void reportNotCreated(const QString& reason);
  void closeTable();
  void showEditPage(bool edit);

  Ui::WDTAPROJEKTNEU_VO* m_ui;
  QString m_name, m_drawings, m_attributes, m_raster, m_tables, m_texts, m_media, m_proposal, m_info;
  int m_page = 1;
  MyServer* m_table = nullptr;
};

// Registers the wizard as the window class "WDTAPROJEKTNEU"; the shell's
// DATEIPROJEKTNEU opens it.
void registerProjectWizard();
