#include "lib/cv_server/dbflbil.h"

#include "lib/cv_server/dictionarytable.h"

dbFlBil::dbFlBil(const QVariant& shared, bool readOnly)
    : MyServer(prepareDictionaryTable(QStringLiteral("FLBIL")), shared, readOnly) {
  if (USED()) SETORDER(QStringLiteral("FLBILN"));
}

dbFlBilDef::dbFlBilDef(const QVariant& shared, bool readOnly)
    : MyServer(prepareDictionaryTable(QStringLiteral("FLBILDEF")), shared, readOnly) {
  if (USED()) SETORDER(QStringLiteral("EBENE"));
}
