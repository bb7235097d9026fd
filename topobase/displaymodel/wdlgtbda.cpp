/*
 * Runs the dialog that writes an object table as a display model into the Topobase. CreateTBDA
 * checks scale and name, draws the model id and calls generate, which logs in and lets
 * ModelGenerator and RowWriter send the rows through one StatementChannel. The commit comes after
 * the model is recorded in TBDM.DBF. A TopobaseError before or at the commit leads to a rollback,
 * to the older record being put back if it was replaced, and to one message at the end. The tables
 * opened by the constructor serve the run and are released by QueryClose.
 */
#include "topobase/displaymodel/wdlgtbda.h"

#include <QCloseEvent>

#include "frame/globals/globals.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/numbertext.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/disk/disk.h"
#include "platform/errortext/engineerror.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "topobase/displaymodel/modelgenerator.h"
#include "topobase/displaymodel/prioritytable.h"
#include "topobase/displaymodel/rowwriter.h"
#include "topobase/displaymodel/statementchannel.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/mapping/dbtbdm.h"
#include "topobase/options/wdlgtboptions.h"
#include "topobase/topobaseerror.h"
#include "ui_WDLGTBDA_VO.h"

namespace {

const QString kCaption = QStringLiteral("TB-Darstellungsmodell");

// The work folder as the suite writes paths: Windows-style, "\" at the end.
QString workFolder() {
  // The global value wins and is taken as it stands, apart from the closing backslash; the
  // server's folder is the fallback and is converted first.
  const QString global = GetGlobal(QStringLiteral("CDBKPATH")).toString();
  QString folder = global.isEmpty() ? winpath::toWindows(MyServer::workFolder()) : global;
  if (!folder.endsWith(QLatin1Char('\\'))) folder += QLatin1Char('\\');
  return folder;
}

QString prototypeFolderSetting() {
  QString folder = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-PROTOTYP"));
  // Without a setting the folder is derived from the work folder: "C:\CAD\DBK\" becomes
  // "C:\CAD\GFK\". The replacement is case-sensitive and affects every "DBK" in the path.
  if (folder.isEmpty()) folder = workFolder().replace(QStringLiteral("DBK"), QStringLiteral("GFK"));
  if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
  return folder;
}

} // namespace

wdlgTBDA::wdlgTBDA(QWidget* owner, const QString& objectTable, const QString& password)
    : MyDialogWindow(owner, QStringLiteral("WDLGTBDA_VO")), m_ui(new Ui::WDLGTBDA_VO), m_password(password),
      m_objectTablePath(objectTable) {
  m_ui->setupUi(this);
  setObjectName(QStringLiteral("wdlgTBDA"));
  m_ui->PBELEMS->setRange(0, 100);
  m_ui->PBELEMS->setValue(0);
  m_objects = std::make_unique<MyServer>(objectTable, true, false, QStringLiteral("DBFCDX"));
  m_ui->ocxTopobase->hide();
  // This log object lives for one statement; generate opens the same path again with an object of
  // its own for the run.
  KV_LogFile(logFile(), false).WRITE(QStringLiteral("Export in Darstellungsmodell ") + objectTable +
                                     QStringLiteral(" Logdatei geöffnet"));
  m_features = std::make_unique<dbFeatureClass>();
  limitToField(m_ui->SLENAME, QStringLiteral("MODEL_NAME"), dbTBDM::nameWidth());
  m_ui->SLENAME->setText(QStringLiteral("Civitect"));
  m_ui->SLEBESCHREIBUNG->setText(QStringLiteral("Civitect"));
  m_ui->SLEMASSSTAB->setText(QStringLiteral("1000"));
  m_ui->CHKNEUTRAL->setChecked(true);
  m_ui->CHKGRENZEN->setChecked(true);
  m_ui->CHKSW->setChecked(true);
  m_ui->CHKFARBE->setChecked(false);
  m_ui->PBCANCEL->setEnabled(false);
  m_prototypeFolder = prototypeFolderSetting();
  m_priorities = std::make_unique<PriorityTable>();
  m_counter = std::make_unique<DBAUTOINC>(MyServer::workFolder() + QStringLiteral("AUTOINC.DBF"));
}

wdlgTBDA::~wdlgTBDA() {
  // Releases the tables also for a dialog that is destroyed without done or closeEvent. m_ui is a
  // raw pointer owned by this class and has to be deleted by hand.
  QueryClose();
  delete m_ui;
}

QString wdlgTBDA::logFile() { return MyServer::workFolder() + QStringLiteral("CV2TBDM.LOG"); }

QString wdlgTBDA::priorityTable() const { return m_priorities ? m_priorities->path() : QString(); }

void wdlgTBDA::PBStart() {
  m_ui->PBCANCEL->setEnabled(false);
  CreateTBDA();
}

void wdlgTBDA::setProgress(int read, int count) {
  // Whole percent, rounded down: 1 of 300 gives 0, 50 of 200 gives 25. An empty table gives 0
  // instead of a division by zero.
  const int percent = count > 0 ? read * 100 / count : 0;
  // Most records do not change the percentage in a large table, so the bar is redrawn only when it
  // moves.
  if (percent == m_ui->PBELEMS->value()) return;
  m_ui->PBELEMS->setValue(percent);
  // repaint draws at once, whereas update would wait for the event loop, which does not run while
  // generate is working.
  if (isVisible()) m_ui->PBELEMS->repaint();
}

void wdlgTBDA::CreateTBDA() {
  // a scale is a whole denominator; what cannot be read as one is refused
  // before a model id is drawn or anything is sent
  const qint64 scale = readScale(m_ui->SLEMASSSTAB->text());
  if (scale <= 0) {
    ui::errorBox(this, kCaption,
                 QStringLiteral("Den Maßstab \"%1\" kann ich nicht lesen. Bitte geben Sie die Maßstabszahl als ganze Zahl "
                                "ein, etwa 1000, 1.000 oder 1:1000 für den Maßstab 1:1000.\n\nEs wurde nichts erzeugt.")
                     .arg(m_ui->SLEMASSSTAB->text().trimmed()));
    // PBStart has disabled this button, so each early return has to enable it again or the user
    // could not leave with it.
    m_ui->PBCANCEL->setEnabled(true);
    return;
  }
  // a model TBDM.DBF cannot record under its name and user is not made: the
  // next run would not find it
  const QString user = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"));
  if (const QString refusal = dbTBDM::nameRefusal(user, m_ui->SLENAME->text()); !refusal.isEmpty()) {
    ui::errorBox(this, kCaption,
                 QStringLiteral("Das Darstellungsmodell \"%1\" wurde nicht erzeugt:\n%2")
                     .arg(m_ui->SLENAME->text().trimmed(), refusal));
    m_ui->PBCANCEL->setEnabled(true);
    return;
  }
  // A missing table counts as 0 here and is not refused yet; generate reports it after the login,
  // through the same path as other failures of the run.
  const int count = m_objects && m_objects->USED() ? m_objects->RECCOUNT() : 0;
  m_ui->FTANZAHL->setText(QString::number(count));
  const qint64 modelId = m_counter ? m_counter->NEWID(QStringLiteral("TB_DA")) : 0;
  if (modelId <= 0) {
    ui::errorBox(this, kCaption, QStringLiteral("Der Zähler TB_DA in AUTOINC.DBF konnte nicht weitergezählt werden: ") +
                                     (m_counter ? m_counter->lastError() : QString()));
  } else {
    // Nothing in this class enables the button again. Once a model id is drawn the dialog makes no
    // second run, even when the login fails; a failed counter leaves the button usable.
    m_ui->PBSTART->setEnabled(false);
    generate(modelId, scale);
  }
  m_ui->PBCANCEL->setEnabled(true);
}

void wdlgTBDA::generate(qint64 modelId, qint64 scale) {
  ModelSettings settings;
  settings.name = m_ui->SLENAME->text().trimmed();
  settings.description = m_ui->SLEBESCHREIBUNG->text();
  settings.scale = scale;
  settings.neutral = m_ui->CHKNEUTRAL->isChecked();
  settings.borders = m_ui->CHKGRENZEN->isChecked();
  settings.blackWhite = m_ui->CHKSW->isChecked();
  settings.colour = m_ui->CHKFARBE->isChecked();
  const QString user = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"));
  const QString service = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-Dienst"));

  std::unique_ptr<topobase::TopobaseControl> control(topobase::createControl(topobase::kControlProgId, m_ui->ocxTopobase));
  if (!control) {
    ui::MessageBoxRequest box;
    box.owner = nullptr;
    box.caption = QStringLiteral("Fehler!");
    box.text = QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!");
    box.icon = ui::BoxIcon::Error;
    ui::messageBox(box);
    return;
  }
  KV_LogFile log(logFile(), true);
  if (control->openWithoutDialog(user, m_password, service) <= 0) {
    const QString reason = control->LastError();
    log.WRITE(QStringLiteral("Anmeldung an der Topobase fehlgeschlagen (Benutzer %1, Dienst %2): %3").arg(user, service, reason));
    ui::errorBox(this, kCaption,
                 QStringLiteral("Ich konnte mich nicht an der Topobase anmelden (Benutzer \"%1\", Dienst \"%2\"):\n%3\n\n"
                                "Es wurde nichts an die Topobase gesendet.")
                     .arg(user, service, reason));
    return;
  }
  // sql keeps references to the control and the log, so both are declared before it and outlive
  // it.
  StatementChannel sql(*control, log);
  std::unique_ptr<dbTBDM> bookkeeping;
  QList<qint64> olderIds;
  // Tells the handler whether TBDM.DBF already names the new model. It is set after recordModel
  // returns, so an earlier failure leaves the table alone.
  bool recorded = false;
  QString failure;
  {
    // The run is one planner's operation: it waits for the disk once, at
    // its end, for the counters' runs, the new feature classes, the priority
    // bookkeeping and the model's record, and all of them are on the disk
    // before the database keeps the model. It shows no box while it is open.
    disk::Operation operation;
    // Turns an error from finish into a TopobaseError, the type the handlers below catch. It is
    // called on the way to the commit and again in the handler, after the older record is put
    // back.
    const auto onDisk = [&operation] {
      try {
        operation.finish();
      } catch (const std::exception& e) {
        throw TopobaseError(QStringLiteral("Ich konnte die Tabellen des Laufs nicht auf den Datenträger schreiben: ") +
                            errortext::exceptionText(e));
      }
    };
    try {
      // Checked inside the try block, so that a missing table takes the same way through rollback,
      // log and message box as a refused statement.
      if (!m_objects || !m_objects->USED())
        throw TopobaseError(QStringLiteral("Die Objekttabelle %1 ist nicht geöffnet: %2")
                                .arg(m_objectTablePath, m_objects ? m_objects->lastError() : QString()));
      bookkeeping = std::make_unique<dbTBDM>();
      olderIds = bookkeeping->modelIds(user, settings.name);
      // a model TBDM.DBF cannot record is not made: the next run of its name
      // would not find it
      if (const QString refusal = bookkeeping->idRefusal(modelId); !refusal.isEmpty()) throw TopobaseError(refusal);
      // Order 0 is the xBase way to read records in their physical order instead of by an index.
      m_objects->SETORDER(0);
      const int count = m_objects->RECCOUNT();
      // The writer lives inside the try block: an exception destroys it, which closes its run on
      // the shared tables, before the handler below begins.
      RowWriter rows(sql, *m_features, *m_counter, *m_priorities, log, m_prototypeFolder + QStringLiteral("CVTOPOBASE.DWG"));
      rows.reserve(ModelGenerator::mostRows(count));
      // Lets WriteTB reach the writer while rows are being written. The pointer does not own it
      // and must be cleared before rows goes out of scope.
      m_writer = &rows;
      ModelGenerator generator(rows, sql, settings);
      generator.writeHeader(modelId, olderIds);
      generator.writeObjects(modelId, *m_objects, [&](int read) { setProgress(read, count); });
      rows.writeFixedClasses(modelId);
      rows.writeTextClasses(modelId);
      m_writer = nullptr;
      // recorded before the database keeps it, so that a model that cannot be
      // recorded is rolled back with the rest of the run
      bookkeeping->recordModel(user, settings.name, modelId);
      recorded = true;
      onDisk();
      sql.commit();
    } catch (const TopobaseError& e) {
      // rows is already destroyed at this point, so the pointer would dangle if it were kept.
      m_writer = nullptr;
      sql.rollback();
      failure = e.message();
      try {
        // the database kept nothing: TBDM.DBF names the older model again
        if (recorded) bookkeeping->recordModels(user, settings.name, olderIds);
        onDisk();
      } catch (const TopobaseError& undo) {
        failure += QStringLiteral("\n") + undo.message();
      }
    }
  }
  // Reached after a commit as well as after a rollback. The message box waits until here, when the
  // disk operation has ended and the connection is closed.
  control->Close();
  if (failure.isEmpty()) return;
  log.WRITE(QStringLiteral("Abbruch: ") + failure);
  log.WRITE(QStringLiteral("Alle Änderungen dieses Laufs in der Topobase sind zurückgenommen."));
  ui::errorBox(this, kCaption,
               QStringLiteral("Das Darstellungsmodell \"%1\" wurde nicht erzeugt:\n%2\n\n"
                              "Die Topobase ist unverändert; ein älteres Modell dieses Namens bleibt erhalten.")
                   .arg(settings.name, failure));
}

void wdlgTBDA::WriteTB(qint64 modelId, const DisplayRow& row) {
  // Outside a run there is no writer and the call does nothing.
  if (m_writer) m_writer->write(modelId, row);
}

void wdlgTBDA::PBCancel() {
  m_counter.reset();
  ENDDIALOG(0);
}

void wdlgTBDA::PBOptions() {
  wdlgTBOptions options(this);
  options.SHOW();
}

bool wdlgTBDA::QueryClose() {
  // Resetting an empty pointer does nothing, so this may run repeatedly, for example from done and
  // then from the destructor. It must not run while generate is writing, because the RowWriter
  // holds references to three of these objects.
  m_features.reset();
  m_objects.reset();
  m_priorities.reset();
  m_counter.reset();
  return true;
}

void wdlgTBDA::done(int result) {
  QueryClose();
  MyDialogWindow::done(result);
}

void wdlgTBDA::closeEvent(QCloseEvent* event) {
  QueryClose();
  MyDialogWindow::closeEvent(event);
}
