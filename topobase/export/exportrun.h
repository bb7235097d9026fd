#pragma once
// One run of the drawing export (WriteToTB), started by "Start" of the
// export dialog:
//
// A  logs in to Topobase with the control ("TB-NAME", "TB-Dienst", the
//    dialog's password), binds the planning-designation server and AutoCAD,
//    and fills the selection set "TBExport" (whole drawing or picked);
// B  makes sure of the topic "TB_Civitect" and the eight text classes; when
//    one was missing the user creates their label classes in Topobase's
//    administration while a box waits, and the run adds their key
//    attribute; then it logs in anew;
// C  walks the elements: each that carries extended data of the suite
//    becomes a feature: polylines in the line class of their layer and,
//    for a closed one whose object hatches or fills, in the classes of its
//    black-and-white and colour layers (E), block references in the block
//    class of their layer (F), texts in the text class of their category (G);
//    attributes, orientations and object data follow by SQL;
// Z  commits, logs out, and offers "Fertig".
//
// Every step goes to "CV2TB.LOG" in the work folder, with the date and
// time; so does every statement the database refuses, with its reason.
// An element that is passed over wholly or in part (AutoCAD could not hand
// it over, its class could not be created, a feature was not inserted) is
// logged by its place in the selection and its handle. A line class whose
// feature class is no SQL name (FeatureClasses::isSqlName; TBFEATURE.DBF
// records it all the same, for the display model), whose layer's name holds
// letters Windows-1252 lacks (TBFEATURE.DBF cannot record it; the box names
// the layer class and those letters) or that cannot be created is told once
// a run per class, in a box captioned "Create " and the class that says
// why; a block class passes over its elements without
// one (the end's box counts them). The attribute of an
// object-data field is named in its statements as it stands, table, "_",
// field: one that is no SQL name (FeatureClasses::isSqlName) is neither
// created nor written, and the log names the element, the table and the
// field; nor are the values of an attribute that could not be created. A
// run that passed over an element, left a field unwritten or had a
// statement refused ends with a box that counts them and names the log; a
// run in which all went in ends without one.
// A failed login is reported in a box and in the log; so is an AutoCAD
// that cannot be reached. Without the planning-designation server the
// key numbers of closed polylines are not looked up (logged). An element
// AutoCAD cannot hand over is logged and passed over. Each display code of
// a closed polyline's object that names a hatch or a fill gives its feature,
// also when the code before it names neither (a colour fill of an area
// drawn with its edge only in black and white); a pass that chose no
// further class ends its passes; a legend frame goes
// into the two frame classes of the display model only, whatever object
// its key names. A hatch angle that a pass could not use is not carried
// over to the next element. Texts, key values,
// block names and object-data values keep their apostrophes and
// backslashes (sqlQuoted for the database logged in to). Object-data attributes an existing class lacks are
// created before their values are written.
#include <QList>
#include <QSet>
#include <QString>
#include <memory>

#include "platform/automation/object.h"
#include "topobase/export/drawingaccess.h"

class KV_LogFile;
class wdlgTBExport;
namespace topobase { class TopobaseControl; }

namespace tbexport {

class ExportRun {
public:
  explicit ExportRun(wdlgTBExport& dialog);
  ~ExportRun();

  // The whole run, A to Z.
  void run();

  bool loggedIn() const { return m_loggedIn; }
  // The object-data steps of the dialog (GetObjData, CreateObjDataAttributes,
  // WriteObjData, CreateAttribute).
  QList<ObjectDataEntry> objectData(int index);
  void createObjectDataAttributes(const QString& featureClass, const QList<ObjectDataEntry>& entries);
  void writeObjectData(const QString& featureClass, const QList<ObjectDataEntry>& entries, qint64 fid);
  void createAttribute(const QString& featureClass, const QString& attribute, int dataType, int length, int precision);

private:
  void prepare();
  bool login();
  void bindDesignationServer();
  void textClasses();
  void exportElement(int k, int n);
  void polyline(const Element& element, const QString& key, const QList<ObjectDataEntry>& entries);
  void blockReference(const Element& element, QString key, const QList<ObjectDataEntry>& entries);
  void text(const Element& element, const QString& key);
  // The class of a further pass chosen by the look-up of the key value: by
  // the display code of `pass` or, when that names neither hatch nor fill,
  // of a pass after it (`chosenBy` tells which); empty when none chooses one
  // or its name makes no feature class (told by lineClassNotMade).
  QString lookUpClass(const QString& key, int pass, QString* logicalClass, int* chosenBy);
  // Creates the feature class `name` unless it is there: 0 when it was
  // there, else CreateFeatureClass's result (1 created).
  int ensureClass(const QString& name, int type);
  // The feature class of `logicalClass` (TBFEATURE.DBF); empty, with
  // `refusal`, when it is no name a statement can carry (isSqlName).
  QString mapped(const QString& logicalClass, QString* refusal);
  // A line class that cannot be made (its name makes no feature class, or
  // creating it failed): the element is passed over with `logged`, and a
  // box captioned "Create " and the class says `told`, once a run per class.
  void lineClassNotMade(const QString& featureClass, const QString& logged, const QString& told);
  // Object-data attributes that `featureClass` may lack, as TBATT tells.
  void ensureObjectDataAttributes(const QString& featureClass, const QList<ObjectDataEntry>& entries);
  // Sends a statement; `logPrefix` null: not logged (named when refused).
  void send(const QString& statement, const char* logPrefix = nullptr);
  // A text as a literal of the database logged in to (sqlQuoted).
  QString quoted(const QString& text) const;
  QString keyStatement(const QString& featureClass, const QString& key, qint64 fid) const;
  // The element being exported, for the log: "Element 3 (Handle 2A)".
  QString elementName();
  // Logs that the element being exported was passed over, wholly or in
  // part, and why; it counts once.
  void skipped(const QString& reason);
  // Why a creating operation of the control answered `result` for `name`.
  QString createFailure(int result, const QString& name) const;
  // Logs an object-data field of the element that is not written, and why.
  void fieldNotWritten(const ObjectDataEntry& entry, const QString& reason);
  // Whether the attribute of `entry` may be named in a statement; logs the
  // field as not written when not.
  bool sendable(const ObjectDataEntry& entry);
  QList<ObjectDataEntry> sendableEntries(const QList<ObjectDataEntry>& entries);
  // CreateFeatureClassAttribute; false, logged, when the attribute is not
  // there after it. The values of such an attribute are not sent.
  bool createClassAttribute(const QString& featureClass, const QString& attribute, int dataType, int length, int precision);
  void attributeNotCreated(const QString& featureClass, const QString& attribute, int result);
  void log(const QString& line);
  void finish();

  wdlgTBExport& m_dialog;
  DrawingAccess& m_drawing;
  QString m_user;
  QString m_service;
  std::unique_ptr<KV_LogFile> m_log;
  std::unique_ptr<topobase::TopobaseControl> m_control;
  bool m_loggedIn = false;
  automation::Object m_server; // the planning-designation server
  int m_lines = 0;
  int m_blocks = 0;
  double m_hatchAngle = 0;
  QSet<QString> m_ensured; // class and attribute pairs made sure of in this run
  QSet<QString> m_missingAttributes; // those that could not be created
  QSet<QString> m_classesTold;       // line classes a box said could not be made
  // the element being exported (from 1) and what names it
  int m_element = 0;
  automation::Object m_elementObject;
  QString m_handle;
  bool m_handleAsked = false;
  bool m_elementSkipped = false;
  bool m_aborted = false; // a box already told that the run was broken off
  // what did not go in, for the box at the end
  int m_skippedElements = 0;
  int m_unwrittenFields = 0;
  int m_refusedStatements = 0;
};

} // namespace tbexport
