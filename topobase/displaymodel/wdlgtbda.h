#pragma once
// The display-model dialog "TB-Darstellungsmodell": turns an object
// profile into a Topobase display model. Object management builds it by
// class name with the full path of its object table and the Topobase
// password (the user and service come from the settings "TB-NAME" and
// "TB-Dienst"). "Start" runs one generation (CreateTBDA), after which only
// "Fertig" is left; "Optionen..." opens the text options. The scale
// ("Massstab", after "1:") is read as a whole denominator (readScale:
// "1000", "1.000", "1:1000"); a text that is none is refused with a box
// before anything is drawn or sent, and "Start" stays for another try.
//
// A run is one transaction of the Topobase database: the older model of the
// same name goes and the new one comes together, or, when anything fails on
// the way, nothing changes and the user is told why. The model is recorded
// in TBDM.DBF before the database keeps it: one that cannot be recorded
// (its number too wide for MODEL_ID, the table held elsewhere) is not made,
// and a commit the database refuses puts TBDM.DBF back as it was. A failed
// login is told too, and nothing is sent. Every row is logged in "CV2TBDM.LOG" in
// the work folder.
#include <QString>
#include <memory>

#include "lib/kv_class/mydialogwindow.h"

class DBAUTOINC;
class MyServer;
class PriorityTable;
class RowWriter;
class dbFeatureClass;
struct DisplayRow;
namespace Ui { class WDLGTBDA_VO; }

class wdlgTBDA : public MyDialogWindow {
  Q_OBJECT
public:
  wdlgTBDA(QWidget* owner, const QString& objectTable, const QString& password);
  ~wdlgTBDA() override;

  // "Start": disables "Fertig" and runs the generation.
  Q_INVOKABLE void PBStart();
  // One generation with the values of the controls.
  Q_INVOKABLE void CreateTBDA();
  // WriteTB: one definition row (and its priority row) of the running model.
  void WriteTB(qint64 modelId, const DisplayRow& row);
  // "Fertig": ends the dialog.
  Q_INVOKABLE void PBCancel();
  // "Optionen...": the text options, modal.
  Q_INVOKABLE void PBOptions();
  // Closes the dialog's tables and log; the window may close.
  Q_INVOKABLE bool QueryClose();

  Ui::WDLGTBDA_VO* form() const { return m_ui; }
  // The folder of the prototype drawing "CVTOPOBASE.DWG", ending in "\".
  QString prototypeFolder() const { return m_prototypeFolder; }
  // The dialog's own priority bookkeeping (TBDSPLP.DBF).
  QString priorityTable() const;
  // "CV2TBDM.LOG" in the work folder.
  static QString logFile();

  void done(int result) override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  // The run after the model id is drawn: log in, write, commit.
  void generate(qint64 modelId, qint64 scale);
  void setProgress(int read, int count);

  Ui::WDLGTBDA_VO* m_ui;
  QString m_password;
  QString m_objectTablePath;
  std::unique_ptr<MyServer> m_objects;
  std::unique_ptr<dbFeatureClass> m_features;
  std::unique_ptr<DBAUTOINC> m_counter;
  std::unique_ptr<PriorityTable> m_priorities;
  QString m_prototypeFolder;
  RowWriter* m_writer = nullptr; // while a run writes
};
