#pragma once
// Object archives (".FED"): one object of a profile's object table passed to
// another profile or workstation as a ZIP file holding exactly two entries,
// a DBF table with the object table's structure and the one record, and its
// memo file, named after the archive (X.FED holds X.DBF and X.FPT).
//
// Both commands keep their work files in a private temporary folder that is
// removed when they end: nothing is written beside the archive or into the
// current folder, where a user's own X.DBF could be overwritten.
#include <QString>
#include <QStringList>

class ObjectWindowHost;

// PBEXPORT: asks for the archive (default: the key number + ".FED"), asks
// before replacing a file and when the chosen folder's file system has less
// than 1000 bytes free, and writes the current record into it. A failed copy
// or archive is reported, leaves no archive behind (a replaced one stays as
// it was) and shows no success message. Returns the archive written, "" when
// none was.
QString exportObject(ObjectWindowHost& host);
// The same without the file dialog: writes the current record into
// `archive` (a native path) as it is. False with the reason in `error`.
bool writeObjectArchive(ObjectWindowHost& host, const QString& archive, QString* error);

// PBIMPORT: asks for an archive and creates a new object from each record of
// its table through "Neu..." with the archive's values, matched by field
// name (ObjectWindowHost::newObjects: each object is stored at once, the
// tree is rebuilt and the designation server told once, after the last). A record whose key number or own command breaks the rules of
// lib/cv_server/drawline.h is not handed over: a warning names the first
// ten such records (number, name and what breaks the rule) and counts the
// rest. An archive with other than two entries, without a table entry, with
// an entry in a folder, with ".." or an absolute path imports nothing and
// says nothing; one that unpacks to more than the temporary folder's file
// system holds is refused before anything is written, and a damaged one
// (unreadable, an entry missing or not of its stated size) is reported.
// Returns the number of records handed to "Neu...".
int importObjects(ObjectWindowHost& host);
// The same without the file dialog, for the archive `archive` (native);
// why a damaged archive imported nothing goes to `error`, each record not
// handed over for its key number or command to `refused`.
int readObjectArchive(ObjectWindowHost& host, const QString& archive, QString* error = nullptr,
                      QStringList* refused = nullptr);
