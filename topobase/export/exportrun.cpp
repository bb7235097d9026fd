/*
 * Carries the elements of the AutoCAD drawing into Topobase features, one element at a time. run()
 * logs in, binds AutoCAD and the designation server, selects the elements, prepares the text
 * classes, logs in afresh and hands each element to exportElement(), which reads key and object
 * data and passes them to polyline(), blockReference() or text(). These insert a feature first and
 * then fill its attributes with update statements through send(). Failures of a single element,
 * field or statement are logged and counted, and the run goes on; an AcadFailure or TopobaseError
 * that reaches run() ends it. finish() commits and reports the counts.
 */
#include "topobase/export/exportrun.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

#include "frame/globals/globals.h"
#include "lib/kv_class/fieldedit.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/kv_logfile.h"
#include "platform/topobase/featureclasses.h"
#include "platform/topobase/sqltext.h"
#include "platform/topobase/topobasecontrol.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/radiogroup.h"
#include "topobase/common/sqlvalues.h"
#include "topobase/export/wdlgtbexport.h"
#include "topobase/mapping/dbfeatureclass.h"
#include "topobase/mapping/dbtbatt.h"
#include "topobase/mapping/mappingtable.h"
#include "topobase/topobaseerror.h"
#include "ui_WDLGTBEXPORT_VO.h"

using topobase::FeatureClasses;

namespace tbexport {

namespace {

constexpr double kPi = 3.141592653589793;
const QString kCaption = QStringLiteral("Datenexport");

QString fidText(qint64 fid) { return QString::number(fid); }

QString orientationStatement(const QString& featureClass, double gon, qint64 fid) {
  return QStringLiteral("update ") + featureClass + QStringLiteral("_GEO set ORIENTATION=") + decimalText(gon) +
         QStringLiteral(" WHERE (FID=") + fidText(fid) + QStringLiteral(" AND SEQ=0)");
}

bool exported(const QString& kind) {
  return kind == QLatin1String("ACDBPOLYLINE") || kind == QLatin1String("ACDBBLOCKREFERENCE") ||
         kind == QLatin1String("ACDBTEXT") || kind == QLatin1String("ACDBMTEXT");
}

// Whether a two-letter display code names a hatch or a fill ("HA", "FL").
bool hatchOrFill(const QString& code) { return code.size() == 2 && QStringLiteral("HAFL").contains(code); }

// A class and attribute pair as TBATT.DBF's order tells them apart: "ß"
// and "SS" are two attributes.
QString ensuredKey(const QString& featureClass, const QString& attribute) {
  // The bar keeps the two parts apart: A with BC and AB with C give different keys. m_ensured and
  // m_missingAttributes are both filled and asked with this key, so it must stay the same for
  // both.
  return dbUpper(featureClass) + QLatin1Char('|') + dbUpper(attribute);
}

// "1 Element", "2 Elemente".
QString counted(int n, const char* one, const char* many) {
  return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? one : many);
}

} // namespace

ExportRun::ExportRun(wdlgTBExport& dialog) : m_dialog(dialog), m_drawing(dialog.drawing()) {}

ExportRun::~ExportRun() = default;

void ExportRun::log(const QString& line) {
  if (!m_log) return;
  // one entry, one line: a line break in a text of the drawing or in the
  // database's message is written as "\n", so that no line of the log is
  // without its date and time
  QString entry = line;
  // The pair goes first; replaced singly, one Windows line break would come out as two marks, \r
  // and \n.
  entry.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
  entry.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  entry.replace(QLatin1Char('\r'), QLatin1String("\\r"));
  m_log->WRITEDATETIME(entry);
}

// A null logPrefix keeps the statement out of the log unless it is refused; an empty one logs it
// without a prefix. An answer of 0 or less counts as a refusal, which is logged and counted but
// not thrown, so the caller carries on with its next statement.
void ExportRun::send(const QString& statement, const char* logPrefix) {
  if (logPrefix) log(QLatin1String(logPrefix) + statement);
  if (m_control->executeSql(statement) > 0) return;
  ++m_refusedStatements;
  // a statement that is not logged is named with its refusal
  log(QStringLiteral("  von der Topobase abgewiesen: ") + m_control->LastError() +
      (logPrefix ? QString() : QStringLiteral(" (") + statement + QLatin1Char(')')));
}

QString ExportRun::quoted(const QString& text) const { return topobase::sqlQuoted(text, m_control->connection().dialect()); }

// Only the key is quoted. The class name goes into the statement as it stands, so callers pass a
// name that mapped() let through or one of the fixed text classes.
QString ExportRun::keyStatement(const QString& featureClass, const QString& key, qint64 fid) const {
  return QStringLiteral("update ") + featureClass + QStringLiteral(" set schluesselnummer=") + quoted(key) +
         QStringLiteral(" where FID=") + fidText(fid);
}

// Asks AutoCAD for the handle on first need and at most once per element: the flag is set before
// the call, so a refused handle is not asked for again. exportElement() clears it for the next
// element.
QString ExportRun::elementName() {
  if (!m_handleAsked && !m_elementObject.isNull()) {
    m_handleAsked = true;
    try {
      m_handle = DrawingAccess::get(m_elementObject, QStringLiteral("HANDLE")).toString();
    } catch (const AcadFailure&) {
      // named by its place in the selection alone
    }
  }
  if (m_handle.isEmpty()) return QStringLiteral("Element %1").arg(m_element);
  return QStringLiteral("Element %1 (Handle %2)").arg(m_element).arg(m_handle);
}

void ExportRun::skipped(const QString& reason) {
  log(elementName() + QStringLiteral(" übersprungen: ") + reason);
  // One polyline can fail in several passes; each reason is logged, but the element counts once.
  if (m_elementSkipped) return;
  m_elementSkipped = true;
  ++m_skippedElements;
}

// Words the result codes of the create calls. For a code without a text of its own the control's
// last message is taken, so ask before calling the control again.
QString ExportRun::createFailure(int result, const QString& name) const {
  switch (result) {
  case topobase::BadName: return FeatureClasses::sqlNameRule(name);
  case topobase::Exists: return QStringLiteral("\"%1\" gibt es schon").arg(name);
  case topobase::BadDefinition: return QStringLiteral("Typ, Länge oder Genauigkeit passen nicht");
  default: return m_control->LastError();
  }
}

void ExportRun::fieldNotWritten(const ObjectDataEntry& entry, const QString& reason) {
  log(QStringLiteral("%1: Objektdaten der Tabelle \"%2\", Feld \"%3\" nicht übertragen: %4")
          .arg(elementName(), entry.table, entry.field, reason));
  ++m_unwrittenFields;
}

// Each call with a bad name logs and counts the field. Callers that would test the same entry
// repeatedly therefore filter the list once with sendableEntries(), after which this check passes
// silently.
bool ExportRun::sendable(const ObjectDataEntry& entry) {
  if (FeatureClasses::isSqlName(entry.attribute())) return true;
  fieldNotWritten(entry, createFailure(topobase::BadName, entry.attribute()));
  return false;
}

QList<ObjectDataEntry> ExportRun::sendableEntries(const QList<ObjectDataEntry>& entries) {
  QList<ObjectDataEntry> out;
  out.reserve(entries.size());
  for (const ObjectDataEntry& entry : entries)
    if (sendable(entry)) out.append(entry);
  return out;
}

void ExportRun::attributeNotCreated(const QString& featureClass, const QString& attribute, int result) {
  log(QStringLiteral("Das Attribut %1 der Featureklasse %2 konnte nicht erzeugt werden (%3): %4")
          .arg(attribute, featureClass)
          .arg(result)
          .arg(createFailure(result, attribute)));
  // writeObjectData() looks here and leaves the field out, rather than sending a statement that
  // names a lacking attribute.
  m_missingAttributes.insert(ensuredKey(featureClass, attribute));
}

bool ExportRun::createClassAttribute(const QString& featureClass, const QString& attribute, int dataType, int length,
                                     int precision) {
  const int result = m_control->CreateFeatureClassAttribute(featureClass, attribute, dataType, length, precision, 1);
  if (result == topobase::Created || result == topobase::Exists) return true;
  attributeNotCreated(featureClass, attribute, result);
  return false;
}

QString ExportRun::mapped(const QString& logicalClass, QString* refusal) {
  if (!m_dialog.featureClasses())
    throw TopobaseError(QStringLiteral("Die Tabelle TBFEATURE.DBF ist nicht geöffnet."));
  const auto refused = [&](const QString& feature) {
    *refusal = QStringLiteral("Ich kann der Layerklasse \"%1\" keine Featureklasse der Topobase zuordnen: %2.")
                   .arg(logicalClass, FeatureClasses::sqlNameRule(feature));
    return QString();
  };
  // A layer's name may hold letters TBFEATURE.DBF cannot store ("Łódź"):
  // the table is not asked to record it. The box names those letters, not
  // a class: cut to the stem, the name may well make a valid one.
  if (const QString lacking = lettersOutsideCodePage(transliterated(logicalClass)); !lacking.isEmpty()) {
    *refusal = QStringLiteral("Ich kann der Layerklasse \"%1\" keine Featureklasse der Topobase zuordnen: %2 gibt "
                              "es im Zeichensatz Windows-1252 der Tabelle TBFEATURE.DBF nicht.")
                   .arg(logicalClass, namedLetters(lacking));
    return QString();
  }
  const QString feature = m_dialog.featureClasses()->GetUniqueFeatureClass(logicalClass);
  // The export names the class in its statements as it stands.
  return FeatureClasses::isSqlName(feature) ? feature : refused(feature);
}

// Each element concerned is logged and marked as skipped, but the message box comes once per
// class; otherwise a layer with hundreds of polylines would bring it up hundreds of times. The log
// gets the wording in logged, the user the one in told.
void ExportRun::lineClassNotMade(const QString& featureClass, const QString& logged, const QString& told) {
  skipped(logged);
  if (m_classesTold.contains(featureClass)) return;
  m_classesTold.insert(featureClass);
  ui::messageBox({nullptr, QStringLiteral("Create ") + featureClass,
                  told + QStringLiteral("\n\nWas in diese Featureklasse gehört, übertrage ich nicht; der Export geht "
                                        "weiter. Die Einzelheiten stehen in %1.")
                             .arg(wdlgTBExport::logFile())});
}

// Called twice by run(). m_loggedIn tells finish() whether there is an open session to commit and
// close, so it must follow the real state of the control.
bool ExportRun::login() {
  m_loggedIn = m_control->openWithoutDialog(m_user, m_dialog.password(), m_service) > 0;
  if (m_loggedIn) return true;
  const QString reason = m_control->LastError();
  log(QStringLiteral("Anmeldung an der Topobase fehlgeschlagen (Benutzer %1, Dienst %2): %3").arg(m_user, m_service, reason));
  ui::errorBox(&m_dialog, kCaption,
               QStringLiteral("Ich konnte mich nicht an der Topobase anmelden (Benutzer \"%1\", Dienst \"%2\"):\n%3\n\n"
                              "Es wurde nichts exportiert.")
                   .arg(m_user, m_service, reason));
  return false;
}

void ExportRun::bindDesignationServer() {
  const automation::Result bound = automation::createObject(QStringLiteral("CVFSServ.Application"));
  // A missing server does not stop the run: m_server stays null, and lookUpClass() then finds no
  // class for hatch or fill.
  if (bound.ok()) m_server = automation::Object::from(bound.value);
  if (m_server.isNull())
    log(QStringLiteral("Der Bezeichnungsserver CVFSServ ist nicht erreichbar (%1); die Schlüsselnummern geschlossener "
                       "Polylinien werden nicht nachgeschlagen.")
            .arg(bound.ok() ? QString() : bound.error->description));
}

// The early returns and both catch blocks lead through finish(), which closes the log, frees the
// dialog's cancel button and commits an open session. What was inserted before an abort is
// therefore committed too.
void ExportRun::run() {
  auto* ui = m_dialog.form();
  m_user = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"));
  m_service = RegistryReadString(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-Dienst"));
  ui->PBSTART->setEnabled(false);
  m_log = std::make_unique<KV_LogFile>(wdlgTBExport::logFile(), true);
  m_control.reset(topobase::createControl(topobase::kControlProgId, ui->ocxTopobase));
  if (!m_control) {
    ui::messageBox({nullptr, QStringLiteral("Fehler!"), QStringLiteral("Topobase.ocx konnte nicht initialisiert werden!"),
                    ui::BoxIcon::Error});
    finish();
    return;
  }
  if (!login()) {
    finish();
    return;
  }
  try {
    prepare();
    const int n = m_drawing.select(ui->RBGUMFANG->value() == QLatin1String("1"));
    ui->FTANZAHL->setText(QString::number(n));
    log(QStringLiteral("%1 Elemente in der Zeichnung %2 gefunden").arg(n).arg(m_drawing.documentName()));
    // The text classes have to exist before the first text, as text() inserts without creating its
    // class. The session is then closed, and the elements are exported only if the second login
    // succeeds.
    textClasses();
    m_control->Close();
    m_loggedIn = false;
    if (login())
      for (int k = 1; k <= n; ++k) exportElement(k, n);
  } catch (const AcadFailure& failure) {
    m_aborted = true;
    log(QStringLiteral("AutoCAD: ") + failure.description);
    ui::errorBox(&m_dialog, kCaption,
                 QStringLiteral("Ich konnte die Zeichnung in AutoCAD nicht lesen:\n%1\n\nDer Export wurde abgebrochen.")
                     .arg(failure.description));
  } catch (const TopobaseError& error) {
    m_aborted = true;
    log(QStringLiteral("Abbruch: ") + error.message());
    ui::errorBox(&m_dialog, kCaption, QStringLiteral("Der Export wurde abgebrochen:\n%1").arg(error.message()));
  }
  finish();
}

void ExportRun::prepare() {
  bindDesignationServer();
  m_lines = 0;
  m_blocks = 0;
  m_hatchAngle = 0;
  QString reason;
  if (!m_drawing.bind(&reason)) throw AcadFailure{QStringLiteral("AutoCAD ist nicht erreichbar: ") + reason};
}

// Answers 0 for a class that exists, otherwise the result of creating it: callers read 1 as made
// and 2 or more as failed. As type they pass 1 for points, 2 for closed and 3 for open polylines.
int ExportRun::ensureClass(const QString& name, int type) {
  if (m_control->TableExists(name) != 0) return 0;
  return m_control->CreateFeatureClass(name, kTopic, type, 0);
}

// Makes the missing text classes and then waits for the user, who has to create the label classes
// by hand in the TB-Administrator. The _TBL attributes are added after the box is closed, because
// a new text class has no label class before that. When no text class was missing, box, label
// attributes and commit are all left out.
void ExportRun::textClasses() {
  m_control->CreateTopicWithoutDialog(kTopic);
  bool missing = false;
  for (const QString& category : textCategories()) {
    const QString name = QStringLiteral("CV_T_") + category;
    if (m_control->TableExists(name) != 0) continue;
    missing = true;
    const int result = m_control->CreateFeatureClass(name, kTopic, 1, 0);
    if (result == 1) {
      createClassAttribute(name, QStringLiteral("Schluesselnummer"), 2, 10, 0);
      createClassAttribute(name, QStringLiteral("blockname"), 2, 50, 0);
      createClassAttribute(name, QStringLiteral("cv_text"), 2, 500, 0);
    } else {
      log(QStringLiteral("Die Featureklasse %1 konnte nicht erzeugt werden (%2): %3").arg(name).arg(result).arg(createFailure(result, name)));
    }
  }
  if (!missing) return;
  QGuiApplication::clipboard()->setText(QStringLiteral("f.cv_text "));
  QString text = QStringLiteral("Ich habe die Textfeatureklassen erzeugt.\r\nErstellen Sie jetzt im TB-Administrator für "
                                "folgende Featureklassen eine Labelfeatureklasse:\r\n");
  for (const QString& category : textCategories()) text += QStringLiteral("CV_T_") + category + QStringLiteral("\r\n");
  text += QStringLiteral("Übernehmen Sie als Namen die Vorgabewerte!\r\n"
                         "Ändern Sie folgende Eigenschaften des Labels:\r\n"
                         "Select Statement: 'select f.cv_text from <Featureklasse> f where f.fid = $id'\r\n"
                         "Aktivieren Sie die Schaltfläche 'Label bei Erstellung seines Features automatisch erstellen "
                         "(Auto Label)'\r\n\r\n"
                         "Drücken Sie erst OK, wenn Sie sicher sind, dass diese Änderungen vorgenommen wurden!");
  ui::messageBox({&m_dialog, QStringLiteral("CV-Topobase"), text, ui::BoxIcon::None, ui::BoxButtons::Ok});
  // All label classes are gone through; where the attribute is there already, the create counts as
  // success.
  for (const QString& category : textCategories()) {
    createClassAttribute(QStringLiteral("CV_T_") + category + QStringLiteral("_TBL"), QStringLiteral("schluesselnummer"), 2,
                         10, 0);
  }
  send(QStringLiteral("commit"));
}

// Exports element k, which runs from 1 to n. The members describing the element are reset first,
// otherwise a skip would be logged with the handle of the element before. The first block inserts
// nothing, so an element AutoCAD fails to hand over there leaves no trace in the database.
void ExportRun::exportElement(int k, int n) {
  auto* ui = m_dialog.form();
  ui->PBELEMS->setValue(k * 100 / n);
  ui->FTPRUEFZAHL->setText(QString::number(k));
  m_element = k;
  m_elementObject = {};
  m_handle.clear();
  m_handleAsked = false;
  m_elementSkipped = false;
  Element element;
  QList<ObjectDataEntry> entries;
  try {
    element = m_drawing.element(k - 1);
    m_elementObject = element.object;
    // Elements without data of the suite are passed over silently and do not count as skipped.
    if (!element.data.carriesData()) return;
    // object data are read only for the kinds that are exported
    if (m_dialog.objectDataFlag() && exported(element.data.kind)) entries = m_drawing.objectData(element.object);
  } catch (const AcadFailure& failure) {
    // AutoCAD is not asked for the handle of an element it failed to hand over
    m_handleAsked = true;
    skipped(failure.description);
    // an AutoCAD that is gone ends the run
    if (!m_drawing.isBound() || m_drawing.activeDocument().isNull()) throw;
    return;
  }
  const QString key = keyValue(element.data);
  // Texts are not in this number, and a polyline adds one per pass, so it can exceed the number of
  // polylines and blocks done.
  ui->FTCV_ANZAHL->setText(QString::number(m_lines + m_blocks));
  // An AcadFailure from here on costs the rest of this element only, and a feature inserted before
  // it stays. A TopobaseError is not caught here and ends the run.
  try {
    if (element.data.kind == QLatin1String("ACDBPOLYLINE")) polyline(element, key, entries);
    else if (element.data.kind == QLatin1String("ACDBBLOCKREFERENCE")) blockReference(element, key, entries);
    else if (element.data.kind == QLatin1String("ACDBTEXT") || element.data.kind == QLatin1String("ACDBMTEXT"))
      text(element, key);
  } catch (const AcadFailure& failure) {
    skipped(failure.description);
  }
}

// Looks up the class for the key's hatch or fill. MODE holds two codes, characters 1 and 2 for
// pass 1, characters 4 and 5 for pass 2. With "HA-FL", pass 1 takes HA and the layer in L_S_NAM,
// pass 2 takes FL and L_F_NAM. With "XX-FL", pass 1 moves on to FL at once and sets chosenBy to 2,
// so that the caller does not look up FL again. An empty result means that there is no further
// feature.
QString ExportRun::lookUpClass(const QString& key, int pass, QString* logicalClass, int* chosenBy) {
  if (pass > 2 || key.isEmpty()) return {};
  if (m_server.isNull()) {
    log(QStringLiteral("Schlüsselnummer %1 nicht nachgeschlagen: kein Bezeichnungsserver").arg(key));
    return {};
  }
  // FIELDGET names no key, so it is asked only once SEEK has found the record.
  const auto field = [this](const QString& name) {
    const automation::Result r = m_server.invoke(QStringLiteral("FIELDGET"), {name});
    if (!r.ok()) throw AcadFailure{QStringLiteral("CVFSServ: ") + r.error->description};
    return r.value.toString();
  };
  try {
    const automation::Result found = m_server.invoke(QStringLiteral("SEEK"), {key});
    if (!found.ok()) throw AcadFailure{QStringLiteral("CVFSServ: ") + found.error->description};
    if (found.value.toString() == QLatin1String("0")) return {};
    const QString mode = field(QStringLiteral("MODE"));
    // the code of this pass and, when it names neither hatch nor fill, the
    // code of the pass after it: an area drawn in colour only still gets
    // its colour feature
    for (int code = pass; code <= 2; ++code) {
      if (!hatchOrFill(code == 1 ? mode.left(2) : mode.mid(3, 2))) continue;
      const QString layer = field(code == 1 ? QStringLiteral("L_S_NAM") : QStringLiteral("L_F_NAM")).trimmed();
      if (layer.isEmpty()) continue;
      // Left for the next pass of polyline(), which turns the feature it inserts into the class
      // returned here.
      m_hatchAngle = leadingNumber(field(code == 1 ? QStringLiteral("HPANG") : QStringLiteral("HPANG_F")));
      *logicalClass = QStringLiteral("CV_L_") + QString(layer).replace(QLatin1Char('-'), QLatin1Char('_'));
      *chosenBy = code;
      QString refusal;
      const QString feature = mapped(*logicalClass, &refusal);
      if (feature.isEmpty()) {
        m_hatchAngle = 0;
        lineClassNotMade(*logicalClass, refusal, refusal);
      }
      return feature;
    }
    return {};
  } catch (const AcadFailure& failure) {
    log(failure.description + QStringLiteral("; die Schlüsselnummern werden nicht mehr nachgeschlagen."));
    // Dropping the server makes later look-ups return at the null test above instead of running
    // into the same failure again.
    m_server = {};
    return {};
  }
}

// Writes one polyline as up to three features: pass 1 into the line class of its layer, then, for
// a closed one, into the classes lookUpClass() finds. A key with both codes gives passes 1, 2 and
// 3; with only the second code, passes 1 and 3. A closed legend frame takes its two frame classes
// in passes 1 and 2, without a look-up. A class that cannot be had ends the element, while a
// refused insert does not stop the next pass.
void ExportRun::polyline(const Element& element, const QString& key, const QList<ObjectDataEntry>& read) {
  // a field whose attribute no statement can name is left out (and logged) once
  const QList<ObjectDataEntry> entries = sendableEntries(read);
  const DrawingAccess::Properties properties(element.object, {QStringLiteral("COORDINATES"), QStringLiteral("CLOSED")});
  const QList<double> coordinates = DrawingAccess::numbers(properties.value(0));
  const bool closed = properties.value(1).toBool();
  // a legend frame goes into the black-and-white and colour frame classes
  // of the display model, and there only: the key of the object it frames
  // does not make it an area of the plan; any other polyline goes into the
  // line class of its layer
  const bool frame = element.data.layerClass.toUpper() == kLegendFrameLayerClass;
  // the hatch angle a look-up chose turns the next pass's feature of this
  // polyline only, never a feature of the next element (a pass whose class
  // could not be created leaves it unused)
  m_hatchAngle = 0;
  // A layer "A-B" has the layer class CV_A_B and gives the line class CV_L_A_B.
  QString logical = frame ? kLegendFrameBlackWhite
                          : QString(element.data.layerClass).replace(QStringLiteral("CV_"), QStringLiteral("CV_L_"));
  QString refusal;
  QString featureClass = mapped(logical, &refusal);
  if (featureClass.isEmpty()) {
    lineClassNotMade(logical, refusal, refusal);
    return;
  }
  for (int pass = 1;;) {
    const int result = ensureClass(featureClass, closed ? 2 : 3);
    if (result != 0) log(QStringLiteral(" cFeatureClass: ") + featureClass);
    if (result == 1) {
      createClassAttribute(featureClass, QStringLiteral("Schluesselnummer"), 2, 10, 0);
      log(featureClass + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + kTopic + QStringLiteral(" erzeugt!"));
      // A class made just now cannot have the attributes yet, so they are created without asking
      // TBATT.DBF first; the branch for an existing class does ask.
      if (m_dialog.objectDataFlag()) createObjectDataAttributes(featureClass, entries);
    } else if (result >= 2) {
      const QString reason = createFailure(result, featureClass);
      lineClassNotMade(featureClass,
                       QStringLiteral("Die Featureklasse %1 konnte nicht erzeugt werden (%2): %3").arg(featureClass).arg(result).arg(reason),
                       QStringLiteral("Ich konnte die Featureklasse %1 nicht anlegen: %2.").arg(featureClass, reason));
      return;
    } else if (m_dialog.objectDataFlag()) {
      ensureObjectDataAttributes(featureClass, entries);
    }
    const int handle = m_control->NewPolyline();
    // The list runs x1, y1, x2, y2 and so on; the test on i + 1 leaves out an odd last number.
    for (qsizetype i = 0; i + 1 < coordinates.size(); i += 2)
      m_control->AddPointToPolyline(handle, coordinates[i], coordinates[i + 1], 0, 0);
    // AutoCAD gives a closed polyline without repeating its first vertex, so a square comes with 4
    // points and is sent with 5.
    if (closed && coordinates.size() >= 2) m_control->AddPointToPolyline(handle, coordinates[0], coordinates[1], 0, 0);
    const qint64 fid = m_control->InsertLineFeature(featureClass, handle);
    log(QStringLiteral("FID: %1 (ACDBPOLYLINE in FeatureClass %2 eingetragen)").arg(fid).arg(featureClass));
    if (fid > 0) {
      send(keyStatement(featureClass, key, fid), "ExecuteSQL: ");
      if (m_dialog.objectDataFlag()) writeObjectData(featureClass, entries, fid);
      // Above 0 only in a pass whose class lookUpClass() chose: a hatch angle of 45 is written as
      // orientation 50. An angle of 0 writes nothing.
      if (m_hatchAngle > 0)
        send(orientationStatement(featureClass, orientationGon(m_hatchAngle), fid), "ExecuteSQL: ");
    } else {
      skipped(QStringLiteral("nicht in die Featureklasse %1 eingetragen: %2").arg(featureClass, m_control->LastError()));
    }
    m_hatchAngle = 0;
    // the next pass, when there is to be one, writes into the class chosen now
    const QString inserted = featureClass;
    bool further = false;
    int nextPass = pass + 1;
    if (!closed) {
      // An open polyline gets no hatch or fill, so it ends after its line feature.
      pass = 3;
    } else if (!frame) {
      QString chosen;
      int chosenBy = 0;
      const QString next = lookUpClass(key, pass, &chosen, &chosenBy);
      if (!next.isEmpty()) {
        featureClass = next;
        logical = chosen;
        further = true;
        // The code that was found, not the current pass, sets the next pass number, since the
        // look-up may have jumped to the second code.
        nextPass = chosenBy + 1;
      }
    }
    // a roof's direction goes to the feature this pass inserted
    if ((key == QLatin1String("CV_DS_0") || key == QLatin1String("CV_DS_1")) && pass == 1) {
      // For a first segment at 45° this writes 50 + 100 = 150. An open polyline has pass 3 by now
      // and gets no direction.
      if (fid > 0) send(orientationStatement(inserted, orientationGon(GetWinkel(coordinates)) + 100, fid), "ExecuteSQL: ");
      // These two roof keys get no hatch or fill feature, even when the look-up found a class.
      pass = 3;
    }
    const QString upper = logical.toUpper();
    if (upper == kLegendFrameColour) {
      pass = 3;
    } else if (upper == kLegendFrameBlackWhite) {
      // The black-and-white class sends the loop round once more for the colour class, whose own
      // branch above then ends it.
      logical = kLegendFrameColour;
      featureClass = mapped(logical, &refusal);
      further = !featureClass.isEmpty();
      if (!further) lineClassNotMade(logical, refusal, refusal);
    }
    ++m_lines;
    if (pass >= 3 || !further) return;
    pass = nextPass;
  }
}

// Writes a block as one point feature with key, object data and name. The key is taken by value
// because one block name replaces it below. The list is empty when object data are switched off,
// since exportElement() read none, so the flag need not be tested here as it is in polyline().
void ExportRun::blockReference(const Element& element, QString key, const QList<ObjectDataEntry>& read) {
  const QList<ObjectDataEntry> entries = sendableEntries(read);
  QString refusal;
  const QString featureClass =
      mapped(QString(element.data.layerClass).replace(QStringLiteral("CV_"), QStringLiteral("CV_B_")), &refusal);
  if (featureClass.isEmpty()) {
    skipped(refusal);
    return;
  }
  const int result = ensureClass(featureClass, 1);
  if (result == 1) {
    createClassAttribute(featureClass, QStringLiteral("Schluesselnummer"), 2, 10, 0);
    log(featureClass + QStringLiteral(" Attribute: 'Schluesselnummer' in ") + kTopic + QStringLiteral(" erzeugt!"));
    createClassAttribute(featureClass, QStringLiteral("blockname"), 2, 255, 0);
    log(featureClass + QStringLiteral(" Attribute: 'blockname' in ") + kTopic + QStringLiteral(" erzeugt!"));
    createObjectDataAttributes(featureClass, entries);
  } else if (result >= 2) {
    // Unlike a line class, a block class that cannot be made brings no message box; the reason
    // goes to the log.
    skipped(QStringLiteral("Die Featureklasse %1 konnte nicht erzeugt werden (%2): %3")
                .arg(featureClass)
                .arg(result)
                .arg(createFailure(result, featureClass)));
    return;
  } else {
    ensureObjectDataAttributes(featureClass, entries);
  }
  // the name is taken (and its failure told) once the feature is in
  const DrawingAccess::Properties properties(
      element.object, {QStringLiteral("ROTATION"), QStringLiteral("INSERTIONPOINT"), QStringLiteral("NAME")});
  // AutoCAD gives the rotation in radians: π/2 becomes 90 degrees and then 0 gon.
  const double degrees = properties.value(0).toDouble() / kPi * 180;
  const double gon = orientationGon(degrees);
  const QList<double> point = DrawingAccess::numbers(properties.value(1));
  // A coordinate missing from the list is taken as 0, as value() does not read past the end.
  const qint64 fid = m_control->InsertPointFeature(featureClass, point.value(0), point.value(1), point.value(2), gon);
  log(QStringLiteral("FID: %1 (ACDBBLOCKREFERENCE in FeatureClass %2 eingetragen, Drehung: %3 TB-Gon: %4)")
          .arg(fid)
          .arg(featureClass, decimalText(degrees), decimalText(gon)));
  if (fid > 0) {
    // upper case as the display model's rows have the block ("ß" stays), so
    // that its definition finds the feature
    const QString block = dbUpper(properties.value(2).toString());
    if (block == QLatin1String("360FIRL") && key == QLatin1String("30040")) key = QStringLiteral("03500");
    send(keyStatement(featureClass, key, fid), "ExecuteSQL: ");
    writeObjectData(featureClass, entries, fid);
    send(QStringLiteral("update ") + featureClass + QStringLiteral(" set blockname=") + quoted(block) +
             QStringLiteral(" where FID=") + fidText(fid),
         "ExecuteSQL: ");
  } else {
    skipped(QStringLiteral("nicht in die Featureklasse %1 eingetragen: %2").arg(featureClass, m_control->LastError()));
  }
  ++m_blocks;
}

// Writes a text as a point feature in one of the fixed text classes; an unknown key goes into
// CV_T_nur_text with NUR_TEXT as its key. The order of the statements matters: the label shows
// cv_text, so the text is stored before InsertAutoLabels(), and the label's key can be set only
// once the label is there.
void ExportRun::text(const Element& element, const QString& key) {
  const TextClass textClass = textClassFor(key);
  const QString& featureClass = textClass.featureClass;
  // the text is taken (and its failure told) once the feature is in
  const DrawingAccess::Properties properties(element.object,
                                             {QStringLiteral("INSERTIONPOINT"), QStringLiteral("TEXTSTRING")});
  const QList<double> point = DrawingAccess::numbers(properties.value(0));
  const qint64 fid = m_control->InsertPointFeature(featureClass, point.value(0), point.value(1), 0, 0);
  log(QStringLiteral("FID: %1 (ACDBTEXT in FeatureClass %2 eingetragen)").arg(fid).arg(featureClass));
  if (fid <= 0) {
    skipped(QStringLiteral("nicht in die Featureklasse %1 eingetragen: %2").arg(featureClass, m_control->LastError()));
    return;
  }
  const QString string = properties.value(1).toString();
  send(QStringLiteral("update ") + featureClass + QStringLiteral(" set cv_text=") + quoted(string) +
           QStringLiteral(" where FID=") + fidText(fid),
       "");
  m_control->InsertAutoLabels(featureClass, fid);
  send(keyStatement(featureClass, textClass.keyValue, fid), "ExecuteSQL: ");
  send(QStringLiteral("update ") + featureClass + QStringLiteral(" set blockname='CVTEXTPUNKT' where FID=") + fidText(fid),
       "ExecuteSQL: ");
  send(keyStatement(featureClass + QStringLiteral("_TBL"), textClass.keyValue, fid), "ExecuteSQL: ");
}

QList<ObjectDataEntry> ExportRun::objectData(int index) { return m_drawing.objectData(index); }

void ExportRun::createAttribute(const QString& featureClass, const QString& attribute, int dataType, int length,
                                int precision) {
  const QString pair = ensuredKey(featureClass, attribute);
  if (m_ensured.contains(pair)) return;
  dbTBAtt* records = m_dialog.attributeRecords();
  if (!records) throw TopobaseError(QStringLiteral("Die Tabelle TBATT.DBF ist nicht geöffnet."));
  // a name no statement can carry is neither created nor recorded
  if (!FeatureClasses::isSqlName(attribute)) attributeNotCreated(featureClass, attribute, topobase::BadName);
  else if (!records->CheckAttribute(m_user, featureClass, attribute))
    createClassAttribute(featureClass, attribute, dataType, length, precision);
  m_ensured.insert(pair);
}

void ExportRun::ensureObjectDataAttributes(const QString& featureClass, const QList<ObjectDataEntry>& entries) {
  for (const ObjectDataEntry& entry : entries) {
    const AttributeDefinition d = attributeDefinition(entry.type);
    createAttribute(featureClass, entry.attribute(), d.dataType, d.length, d.precision);
  }
}

// Serves a class made a moment ago. Two records of the same table in one element name the same
// attribute twice; the second create answers Exists, which counts as success.
void ExportRun::createObjectDataAttributes(const QString& featureClass, const QList<ObjectDataEntry>& entries) {
  for (const ObjectDataEntry& entry : entries) {
    if (!sendable(entry)) continue;
    const AttributeDefinition d = attributeDefinition(entry.type);
    // TBATT learns of it, so that later elements find it recorded; one
    // that could not be created is tried again by the next run
    if (createClassAttribute(featureClass, entry.attribute(), d.dataType, d.length, d.precision))
      if (dbTBAtt* records = m_dialog.attributeRecords()) records->CheckAttribute(m_user, featureClass, entry.attribute());
    // Marked even after a failure: later elements skip the create, and writeObjectData() reports
    // each field through m_missingAttributes.
    m_ensured.insert(ensuredKey(featureClass, entry.attribute()));
  }
}

// Writes one update statement per field into the row of fid. Where two records give the same
// attribute, the later entry's value stays. Fields whose attribute is missing are logged and
// counted instead of sent.
void ExportRun::writeObjectData(const QString& featureClass, const QList<ObjectDataEntry>& entries, qint64 fid) {
  // the class is named in the statement as well: a caller's name that is
  // none the export could have made writes nothing
  if (!FeatureClasses::isSqlName(featureClass, FeatureClasses::kMaxCatalogueName)) {
    for (const ObjectDataEntry& entry : entries)
      fieldNotWritten(entry, FeatureClasses::sqlNameRule(featureClass, FeatureClasses::kMaxCatalogueName));
    return;
  }
  for (const ObjectDataEntry& entry : entries) {
    // the attribute is named in the statement as it stands: only an SQL name goes
    if (!sendable(entry)) continue;
    if (m_missingAttributes.contains(ensuredKey(featureClass, entry.attribute()))) {
      fieldNotWritten(entry, QStringLiteral("die Featureklasse %1 hat das Attribut %2 nicht").arg(featureClass, entry.attribute()));
      continue;
    }
    // Sent without a log prefix, so the log names the statement only when it is refused.
    send(QStringLiteral("update ") + featureClass + QStringLiteral(" set ") + entry.attribute() + QLatin1Char('=') +
         objectDataValueText(entry.value, m_control->connection().dialect()) + QStringLiteral(" where FID=") + fidText(fid));
  }
}

// Ends the run. The commit goes out before the counts are read and the log is closed, because it
// can itself be refused and then belongs in both.
void ExportRun::finish() {
  if (m_loggedIn) {
    m_drawing.release();
    send(QStringLiteral("commit"));
    m_control->Close();
    m_loggedIn = false;
  }
  m_dialog.form()->PBCANCEL->setEnabled(true);
  QStringList shortfall;
  if (m_skippedElements > 0)
    shortfall << counted(m_skippedElements, "Element ganz oder teilweise übersprungen", "Elemente ganz oder teilweise übersprungen");
  if (m_unwrittenFields > 0)
    shortfall << counted(m_unwrittenFields, "Objektdatenfeld nicht geschrieben", "Objektdatenfelder nicht geschrieben");
  if (m_refusedStatements > 0)
    shortfall << counted(m_refusedStatements, "Anweisung von der Topobase abgewiesen", "Anweisungen von der Topobase abgewiesen");
  if (!shortfall.isEmpty()) log(QStringLiteral("Nicht alles übertragen: ") + shortfall.join(QStringLiteral(", ")));
  m_log.reset();
  // After an abort the error box has already told the user, so the counts go to the log alone.
  if (shortfall.isEmpty() || m_aborted) return;
  ui::messageBox({&m_dialog, kCaption,
                  QStringLiteral("Ich habe nicht alles in die Topobase übertragen:\n") + shortfall.join(QLatin1Char('\n')) +
                      QStringLiteral("\n\nDie Einzelheiten stehen in %1.").arg(wdlgTBExport::logFile()),
                  ui::BoxIcon::Warning});
}

} // namespace tbexport
