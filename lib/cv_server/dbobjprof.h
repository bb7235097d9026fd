#pragma once
// The list of object profiles OBJPROF.DBF in the work folder: one record per
// profile with NR (drawn from the counter "OBJPROF"), PNAME, INFO (memo) and
// DATEI, the base name of the profile's object table ("CVNT" and NR in four
// digits, CVNT0007 for profile 7).
//
// Opening makes sure the list exists and holds the profile "Standard" with
// an object table: a missing list is created from the dictionary, a missing
// "Standard" record is added, and a missing table of "Standard" is copied
// from the master table CIVITECT (empty from the dictionary when there is no
// master); a "Standard" whose DATEI names no table of the work folder
// (profileTableName) gets none. The record order is the order in which
// profiles were added.
#include "lib/kv_server/myserver.h"

class dbObjProf : public MyServer {
  Q_OBJECT
public:
  explicit dbObjProf(const QVariant& shared = QVariant(), bool readOnly = false);

  // Moves to the first record, from the top, whose PNAME equals `name`
  // (blanks around either ignored, case kept); at the end of the table when none
  // does. True when found.
  bool LOCATEPROFILE(const QString& name);

  // The table's path in the work folder.
  static QString tablePath();
  // The name of the standard profile.
  static QString standardName() { return QStringLiteral("Standard"); }
  // "CVNT" and the profile number in four digits.
  static QString baseNameFor(qlonglong number);
};

// The base name of a profile's object table from the DATEI `stored` in the
// list: trimmed, when it is one plain name of the work folder
// (winpath::isPlainName); empty otherwise. The list is a table other
// workstations and other xBase programs write, in a field that may be wider
// than ours: a DATEI such as "../X", "/abs/X", "A\B" or ".." names no table
// of the work folder, and its profile counts as one without a table, which
// is never opened, made, copied or erased. Every DATEI passes this before it
// becomes a path.
QString profileTableName(const QString& stored);
// Why the profile `profile` has no table to act on although its DATEI holds
// `stored`, as a box says it, naming both: "Die Tabelle des Profils Plan
// heißt "../OPFER": das ist kein Name einer Tabelle im
// Arbeitsverzeichnis." Empty when `stored` is a table's name or blank.
QString profileTableRefusal(const QString& profile, const QString& stored);

// The base name (DATEI, trimmed) of the current profile's object table: the
// profile the HKCU value "CurrentProfile" names, or "Standard" when the value
// is empty, names no profile or one without a table (profileTableName). With
// `fullPath` the native path of the table file in the work folder (".DBF"
// added). Empty when not even "Standard" can be had (the work folder cannot
// be written, or its DATEI names no table).
QString GetCurrentProfile(bool fullPath = false);

// The current profile as GetCurrentProfile chooses it: the base name of its
// table, its name, and, when the profile "CurrentProfile" names is not the
// one used (another workstation renamed or deleted it, or its DATEI names
// no table), the text that tells the planner so, naming it and the profile
// used in its place. A program that opens the current profile's table
// shows that text, as the profile manager does.
struct CurrentProfileChoice {
  QString base;
  QString name;
  QString notice; // empty when the stored profile is used
};
CurrentProfileChoice chooseCurrentProfile();

// Creates the empty object table `path` (native or Windows path, ".DBF"
// added when missing) with the dictionary's structure of object tables and
// its memo file. False when it exists already or cannot be written.
bool CREATEOBJECTTABLE(const QString& path);
