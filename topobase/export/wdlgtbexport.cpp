/*
 * Binds AutoCAD when the dialog is built, enables or withholds the start accordingly, and hands
 * the export itself to an ExportRun. The run reads the password, the user, the drawing and the two
 * tables through this dialog, so they must outlive it. While it works, m_run points to it: that
 * pointer refuses a second start and any closing, and it lets the object-data methods reach the
 * run, which they do by turning variant lists into entries and back.
 */
#include "topobase/export/wdlgtbexport.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "frame/globals/globals.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/myserver.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "topobase/export/exportrun.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/mapping/dbtbatt.h"
#include "topobase/topobaseerror.h"
#include "ui_WDLGTBEXPORT_VO.h"

namespace {

const QString kCaption = QStringLiteral("Datenexport");

const QString kReinstall = QStringLiteral("Dies liegt möglicherweise an einer fehlerhaften Installation bzw. fehlenden "
                                          "Einträgen in der Windows-Registry.\r\nBitte installieren Sie Autodesk Map neu!\r\n"
                                          "Ich kann keine Objektdaten in der Topobase speichern!");

// Reads each entry by position in the order GetObjData writes: table, field, type, value. A list
// that is too short does no harm, since value(i) yields an invalid variant: {"T", "F"} becomes
// type 0 with an invalid value.
QList<tbexport::ObjectDataEntry> entriesOf(const QVariantList& list) {
  QList<tbexport::ObjectDataEntry> entries;
  for (const QVariant& v : list) {
    const QVariantList e = v.toList();
    entries.append({e.value(0).toString(), e.value(1).toString(), e.value(2).toInt(), e.value(3)});
  }
  return entries;
}

} // namespace

wdlgTBExport::wdlgTBExport(QWidget* owner, const QString& password, const QString&)
    : MyDialogWindow(owner, QStringLiteral("WDLGTBEXPORT_VO")), m_ui(new Ui::WDLGTBEXPORT_VO), m_password(password) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgTBExport"));
  m_ui->PBELEMS->setRange(0, 100);
  m_ui->PBELEMS->setValue(0);
  m_ui->ocxTopobase->hide();
  m_ui->RBGUMFANG->setValue(QStringLiteral("1"));
  m_ui->PBCANCEL->setEnabled(false);
  m_attributes = std::make_unique<dbTBAtt>();
  m_features = std::make_unique<dbFeatureClass>();
  m_user = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"));
  // Comes last because it writes to the widgets set up above and, without a drawing, enables
  // PBCANCEL again.
  bindAutoCad();
}

// m_ui is a plain pointer owned here. The header only declares the form and table classes, so the
// destructor has to stand where their full types are known.
wdlgTBExport::~wdlgTBExport() { delete m_ui; }

QString wdlgTBExport::logFile() { return MyServer::workFolder() + QStringLiteral("CV2TB.LOG"); }

void wdlgTBExport::bindAutoCad() {
  QString reason;
  bool drawing = false;
  try {
    // An empty reason after this test means that AutoCAD was bound but has no active document.
    if (m_drawing.bind(&reason) && !m_drawing.activeDocument().isNull()) {
      setWindowTitle(windowTitle() + QStringLiteral(" (") + m_drawing.documentName() + QLatin1Char(')'));
      m_ui->FTANZAHL->setText(QString::number(m_drawing.modelSpaceCount()));
      // Set after the last call to AutoCAD, so a failure while reading the name or the count also
      // counts as no drawing.
      drawing = true;
    } else if (reason.isEmpty()) {
      reason = QStringLiteral("In AutoCAD ist keine Zeichnung geöffnet.");
    }
  } catch (const tbexport::AcadFailure& failure) {
    reason = failure.description;
  }
  if (!drawing) {
    // nothing to export: only "Fertig" is left
    m_ui->PBSTART->setEnabled(false);
    m_ui->PBCANCEL->setEnabled(true);
    ui::messageBox({this, kCaption,
                    QStringLiteral("Ich konnte keine Zeichnung in AutoCAD erreichen:\r\n%1\r\n"
                                   "Öffnen Sie die Zeichnung in AutoCAD und rufen Sie den Export erneut auf.")
                        .arg(reason),
                    ui::BoxIcon::Information});
    return;
  }
  // NoMap is the starting value so that an exception from bindObjectData ends in the same box as a
  // missing Map. The start stays enabled in either case.
  tbexport::DrawingAccess::MapState map = tbexport::DrawingAccess::MapState::NoMap;
  try {
    map = m_drawing.bindObjectData();
  } catch (const tbexport::AcadFailure&) {
  }
  m_objectData = map == tbexport::DrawingAccess::MapState::ObjectData;
  if (map == tbexport::DrawingAccess::MapState::NoTables)
    ui::messageBox({this, kCaption,
                    QStringLiteral("Ich konnte keine Autodesk Map - Objektdatentabellen initialisieren!\r\n") + kReinstall,
                    ui::BoxIcon::Information});
  else if (map == tbexport::DrawingAccess::MapState::NoMap)
    ui::messageBox({this, kCaption,
                    QStringLiteral("Ich konnte Autodesk Map nicht als ActiveX - Server initialisieren!\r\n") + kReinstall,
                    ui::BoxIcon::Information});
}

void wdlgTBExport::PBStart() {
  // The method can be invoked by name, past the button, so the button's state is checked here too.
  if (m_run || !m_ui->PBSTART->isEnabled()) return;
  WriteToTB();
}

void wdlgTBExport::WriteToTB() {
  // The run lives on this stack frame. m_run is set before run() so that calls arriving during the
  // export find it, and cleared before the object goes.
  tbexport::ExportRun run(*this);
  m_run = &run;
  run.run();
  m_run = nullptr;
}

// After this featureClasses() and attributeRecords() return null, which is why PBCancel refuses
// while a run is using them.
void wdlgTBExport::closeTables() {
  m_attributes.reset();
  m_features.reset();
}

void wdlgTBExport::PBCancel() {
  if (m_run) return;
  closeTables();
  ENDDIALOG(1);
}

QVariantList wdlgTBExport::GetObjData(int index) {
  QVariantList list;
  if (!m_run) return list;
  try {
    // objectData returns its whole list before the first append, so a failure there gives an empty
    // list, not a partial one.
    for (const tbexport::ObjectDataEntry& e : m_run->objectData(index))
      list.append(QVariant(QVariantList{e.table, e.field, e.type, e.value}));
  } catch (const tbexport::AcadFailure&) {
  }
  return list;
}

void wdlgTBExport::CreateObjDataAttributes(const QString& featureClass, const QVariantList& entries) {
  // Unlike GetObjData, the writing methods also need the run's login; without it the call does
  // nothing.
  if (m_run && m_run->loggedIn()) m_run->createObjectDataAttributes(featureClass, entriesOf(entries));
}

void wdlgTBExport::WriteObjData(const QString& featureClass, const QVariantList& entries, qint64 fid) {
  if (m_run && m_run->loggedIn()) m_run->writeObjectData(featureClass, entriesOf(entries), fid);
}

void wdlgTBExport::CreateAttribute(const QString& featureClass, const QString& attribute, int dataType, int length,
                                   int precision) {
  if (m_run && m_run->loggedIn()) m_run->createAttribute(featureClass, attribute, dataType, length, precision);
}

void wdlgTBExport::showEvent(QShowEvent* event) {
  MyDialogWindow::showEvent(event);
  // in front of AutoCAD, which the user worked in
  raise();
  activateWindow();
}

void wdlgTBExport::done(int result) {
  // Escape in a Qt dialog goes through reject() to done() without a close event, so closeEvent
  // alone would not keep the window open.
  if (m_run) return; // the export ends first
  MyDialogWindow::done(result);
}

void wdlgTBExport::closeEvent(QCloseEvent* event) {
  if (m_run) {
    event->ignore();
    return;
  }
  MyDialogWindow::closeEvent(event);
}
