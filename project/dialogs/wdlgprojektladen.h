#pragma once
// The load and delete dialogs: every project of the project table as an
// icon, the clicked project's description below. The load dialog opens the
// chosen project through the shell window, the delete dialog deletes its
// record (projectdeletion.h). A click, a key that moves the choice or a
// double click chooses a project; OK stays disabled until one is chosen.
// While a dialog is open the shell window's NPROJEKTLADEN holds it; however
// it closes, it gives NPROJEKTLADEN back to the window that held it before
// (the delete dialog opened from the menu takes the open explorer's place). The project table is the work folder's; a table that
// cannot be opened is reported as such and ends the dialog, as an empty one
// ("Es wurde noch kein Projekt angelegt!") does.
#include <QPointer>

#include "lib/kv_class/mydialogwindow.h"

class MyServer;
class QListWidgetItem;
namespace Ui { class WDLGPROJEKTLADEN_VO; }

class WDLGPROJEKTLADEN : public MyDialogWindow {
  Q_OBJECT
public:
  explicit WDLGPROJEKTLADEN(QWidget* owner);
  ~WDLGPROJEKTLADEN() override;

  Q_INVOKABLE virtual void PB_OK();
  Q_INVOKABLE void PB_ABBRUCH();
  // The name of the project last chosen; empty before a choice.
  QString chosenProject() const { return m_chosen; }
  Ui::WDLGPROJEKTLADEN_VO* form() const { return m_ui; }
  void done(int result) override;

protected:
  // Fills the list from the table; false when the table shows no project.
  bool fillList();
  void LISTVIEWMOUSEBUTTONDOWN(QListWidgetItem* item);
  void LISTVIEWMOUSEBUTTONDOUBLECLICK(QListWidgetItem* item);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Closes the table and gives the shell's NPROJEKTLADEN back.
  void release();
  QWidget* shell() const;

  Ui::WDLGPROJEKTLADEN_VO* m_ui;
  MyServer* m_table = nullptr;
  QString m_chosen;
  QPointer<QWidget> m_previous; // NPROJEKTLADEN before the dialog
  bool m_okRunning = false;
};

class WDLGPROJEKTLOESCHEN : public WDLGPROJEKTLADEN {
  Q_OBJECT
public:
  explicit WDLGPROJEKTLOESCHEN(QWidget* owner);
  Q_INVOKABLE void PB_OK() override;
  // Fills the list anew from the table, keeping the table's record.
  Q_INVOKABLE void BUILDLISTVIEWITEMS();
};

// Registers both dialogs as window classes (the shell's DATEIPROJEKTOEFFNEN
// and the menu's "Projekt &löschen" open them by name); each runs modally.
void registerProjectDialogs();
