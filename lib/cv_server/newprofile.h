#pragma once
// A new object profile (an archive imported, a profile copied) is made in an
// order that a kill cannot split:
//
//  1. its number and table name DATEI are drawn, and a mark in the work
//     folder, "<DATEI>_Neu.TXT", says its name and description
//     (wholefile::Mark: whole, synced, held by the maker);
//  2. its table is written beside its final name, as "<DATEI>_Neu" (table,
//     memo file, and the index with the orders of object tables);
//  3. under the profile list's lock, memo file, index and table take their
//     names, the table last, each whole (disk::place);
//  4. the entry is appended to the list, its name made unique once more
//     under that lock;
//  5. the mark goes once the entry is on the disk.
//
// So the list never names a table that is not whole, and no table takes its
// name without the mark that names its profile. mendProfileList() (the
// start-up's check) finishes a profile whose maker stopped after its table
// took its name, and removes what was written of one stopped before.
#include <QString>
#include <QStringList>

#include "platform/wholefile/wholefile.h"

class MyServer;

class NewProfile {
public:
  NewProfile() = default;
  // Drops a profile begun and not completed.
  ~NewProfile();
  NewProfile(const NewProfile&) = delete;
  NewProfile& operator=(const NewProfile&) = delete;

  // Step 1 for the profile `name` (as the list stores it) with the
  // description `info` and the number `number`, whose table is `datei` in
  // the work folder. False (error() says why) when a file of that table's
  // name lies there already (somebody's: nothing of it is touched) or the
  // mark cannot be made.
  bool begin(qlonglong number, const QString& datei, const QString& name, const QString& info);

  bool pending() const { return m_mark.held(); }
  const QString& datei() const { return m_datei; }
  // The name stored (complete() may have made it unique anew).
  const QString& name() const { return m_name; }
  const QString& error() const { return m_error; }
  // Where the caller writes the table (step 2): "<work>/<DATEI>_Neu.DBF".
  QString besideTable() const;
  // Where it ends up: "<work>/<DATEI>.DBF".
  QString table() const;

  // Steps 2 (the index) to 5, the entry appended to `list` (left on it).
  // False, with error() saying why, when the table written beside cannot be
  // opened, the list cannot be locked or written, or a file took one of the
  // table's names meanwhile: then nothing of the profile is left.
  bool complete(MyServer& list);
  // Removes what was written of the profile, and its mark.
  void drop();

private:
  qlonglong m_number = 0;
  QString m_datei, m_name, m_info, m_error;
  wholefile::Mark m_mark;
  QStringList m_placed; // the files that took their final names
};

// Where a table `base` of the work folder is built before it takes its name:
// "<work>/<base>_Neu.DBF" (with its memo file and index of that name).
QString builtTablePath(const QString& base);
// Puts the table built there in place as `base`: memo file, index, then the
// table, each whole (disk::place). A file of those names is not replaced.
// False and why (in German) when it cannot; the names put in place are
// added to `placed`.
bool placeBuiltTable(const QString& base, QString* why, QStringList* placed = nullptr);

// The start-up's check of the profile list, under the list's lock (when
// another workstation holds it, the next start checks). It mends what an
// interrupted operation left:
// - the mark of a profile whose maker stopped: the profile is finished when
//   its table took its name, else what was written of it goes;
// - an entry without a name: named after its table, or, without one,
//   deleted;
// - an entry whose table is missing: an empty table is made for it (the
//   standard profile gets its own when its list is opened);
// - a profile table ("CVNT" and digits) that no entry names: the deleted
//   entry that names it is recalled, else an entry named after it is
//   appended.
// One German line per mend, for the user.
QStringList mendProfileList();
