#pragma once
// The object table of an object profile as object management edits it: the
// designations table server opened on the current profile's table (or on the
// base name or path given), in the order CODE_NR.
//
// Key numbers are looked up without leading and trailing blanks, upper-cased
// and whole (SEEKCODE): "01" never finds "0100000000".
#include <QList>
#include <utility>

#include "lib/cv_server/dbfestsetz.h"

class dbObjVerw : public dbFestsetz {
  Q_OBJECT
public:
  // Without a name: the current profile's table (GetCurrentProfile).
  explicit dbObjVerw(const QString& baseName = QString(), const QVariant& shared = QVariant(), bool readOnly = false);

  // Seeks the whole key number in the order CODE_NR (set for the seek and
  // kept); true when found.
  bool SEEKCODE(const QString& code);
  // The key as the table stores and searches it: without surrounding blanks.
  // What a key number may hold is keyNumberRefusal's (drawline.h).
  static QString normalizedCode(const QString& code) { return code.trimmed(); }

  // The values a new object gets, in the order they are written: 35
  // fields; the three parking-space widths are numbers, every other value
  // is text (the colours are 7 right-aligned in three characters).
  static const QList<std::pair<QString, QVariant>>& newRecordDefaults();
  // Writes them into the current record (its buffer).
  void putNewRecordDefaults();
};
