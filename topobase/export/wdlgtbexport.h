#pragma once
// The drawing export dialog "Civitect - Topobase - Export": sends the
// elements of the active AutoCAD drawing (the whole drawing or a set picked
// on the screen) to Topobase features. The project window builds it by
// class name with the Topobase password and the work folder (which it does
// not use); the user and service come from the settings "TB-NAME" and
// "TB-Dienst".
//
// Creating it binds AutoCAD and AutoCAD Map and opens TBATT and TBFEATURE.
// Without AutoCAD, or without a drawing open in it, it says so and offers
// only "Fertig". Without Map's object data it says so and exports without
// them. "Start" runs one export (ExportRun, exportrun.h); then only
// "Fertig" is left. The dialog cannot be closed while the export runs.
#include <QString>
#include <memory>

#include "lib/kv_class/mydialogwindow.h"
#include "topobase/export/drawingaccess.h"

class dbFeatureClass;
class dbTBAtt;
namespace Ui { class WDLGTBEXPORT_VO; }

namespace tbexport { class ExportRun; }

class wdlgTBExport : public MyDialogWindow {
  Q_OBJECT
public:
  // `workFolder` is handed over by the main program and not used.
  wdlgTBExport(QWidget* owner, const QString& password, const QString& workFolder = QString());
  ~wdlgTBExport() override;

  // "Start": the export.
  Q_INVOKABLE void PBStart();
  // "Fertig": closes TBATT and TBFEATURE and ends the dialog with 1.
  Q_INVOKABLE void PBCancel();
  // The export run (steps of exportrun.h).
  Q_INVOKABLE void WriteToTB();
  // The object-data entries of the element at `index` of the run's
  // selection: {table, field, type, value} each. Empty outside a run.
  Q_INVOKABLE QVariantList GetObjData(int index);
  // Creates the attributes of object-data entries in a feature class, and
  // writes their values into the feature `fid`; only while a run is logged in.
  Q_INVOKABLE void CreateObjDataAttributes(const QString& featureClass, const QVariantList& entries);
  Q_INVOKABLE void WriteObjData(const QString& featureClass, const QVariantList& entries, qint64 fid);
  // Creates one attribute of a feature class unless TBATT records it for the
  // Topobase user and class, and records it; only while a run is logged in.
  Q_INVOKABLE void CreateAttribute(const QString& featureClass, const QString& attribute, int dataType, int length,
                                   int precision);

  Ui::WDLGTBEXPORT_VO* form() const { return m_ui; }
  // Whether the export writes object data (Map's tables could be read).
  bool objectDataFlag() const { return m_objectData; }
  QString password() const { return m_password; }
  QString topobaseUser() const { return m_user; }
  tbexport::DrawingAccess& drawing() { return m_drawing; }
  dbFeatureClass* featureClasses() const { return m_features.get(); }
  dbTBAtt* attributeRecords() const { return m_attributes.get(); }
  // "CV2TB.LOG" in the work folder.
  static QString logFile();

  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void bindAutoCad();
  void closeTables();

  Ui::WDLGTBEXPORT_VO* m_ui;
  QString m_password;
  QString m_user;
  std::unique_ptr<dbTBAtt> m_attributes;
  std::unique_ptr<dbFeatureClass> m_features;
  tbexport::DrawingAccess m_drawing;
  bool m_objectData = false;
  tbexport::ExportRun* m_run = nullptr; // while an export runs
};
