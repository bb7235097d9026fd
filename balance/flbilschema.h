#pragma once
// What the balance-schema manager and the schema view share about the
// schema tables (lib/cv_server/dbflbil.h): every key of the element table
// begins with the schema number as three characters, right-aligned (NNN),
// so only the numbers 1 to 999 can be used; an area is found by NNN and its
// whole key number, padded to the width of CODE_NR; the trees show the sum
// element and groups with ICOFLBILGRUPPE, areas with ICOFLBILFLAECHE.
#include <QIcon>
#include <QList>
#include <QString>

class MyServer;
class QComboBox;

inline constexpr qlonglong kLastSchemaNumber = 999;
// The width of CODE_NR in the element table.
inline constexpr int kElementCodeWidth = 10;

// NNN: the schema number as three characters, leading blanks.
QString schemaKey(qlonglong number);
// NNN + the key number (dbKey: trimmed, upper case, as the manager stores
// it) padded with blanks to the width of CODE_NR: the beginning of the order
// CODE's keys of that area in every group.
QString areaKey(qlonglong number, const QString& code);

// Takes the element record the table stands on out of the schema: locks
// it, blanks every field (so that no seek finds it again, also while
// deleted records are shown), marks it deleted and lets go of the lock.
// False when the lock was refused: the record stays as it was.
bool dropElementRecord(MyServer& elements);

// Packs the element table when nobody else has it open (the pack
// needs the table alone): the caller closes its own server on it first.
// False when it is in use elsewhere; its deleted records then stay hidden
// until a later pack.
bool packElementTable();

// Fills `box` with the schemas of the schema table (at most `limit`; text
// the name, value the number), sorted by name, and chooses the first whose
// name begins with that of the schema the table stands on (the first
// entry when none does). The table's record pointer stays.
void fillSchemaBox(MyServer& schemas, QComboBox* box, int limit = 0);

// The trees' two images: 1 ICOFLBILGRUPPE (sum element and groups),
// 2 ICOFLBILFLAECHE (areas).
QIcon ICOFLBILGRUPPE();
QIcon ICOFLBILFLAECHE();
QList<QIcon> schemaTreeImages();
