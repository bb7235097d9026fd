#pragma once
// The designations (object) table of an object profile: by default CVNT.DBF
// of the work folder. Opening builds the orders of the object table that
// its index lacks (all of them when the index is missing or cannot be
// read): CODE_NR (UPPER(CODE_NR)), and, when the table has the fields,
// alt_code (upper(ALT_CODE)) and PARENTID (UPPER(PARENT_ID)). A
// missing table is left to the object profiles, which create their tables.
// A writable opening first finishes a key-number change whose process was
// killed half-way (keychange.h).
//
// What it writes keeps the rules of drawline.h: a key number (CODE_NR) or
// an own command (BEFEHL) they refuse is refused as a value the field
// cannot store (ruleRefusal): the windows refuse it typed, and no record
// holding it is written.
#include "lib/kv_server/myserver.h"

class dbFestsetz : public MyServer {
  Q_OBJECT
public:
  explicit dbFestsetz(const QString& baseName = QStringLiteral("CVNT"), const QVariant& shared = QVariant(),
                      bool readOnly = false, const QString& driver = QStringLiteral("DBFCDX"));

  QString ruleRefusal(int position, const QVariant& value) const override;
};
