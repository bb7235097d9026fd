#include "lib/cv_server/dbcodetables.h"

#include "lib/cv_server/dictionarytable.h"

dbNutzZuOrd::dbNutzZuOrd() : MyServer(prepareDictionaryTable(QStringLiteral("NUTZZORD"))) {
  if (USED()) SETORDER(QStringLiteral("ARC_CODE"));
}

dbStadtbau::dbStadtbau() : MyServer(prepareDictionaryTable(QStringLiteral("STADTBAU"))) {
  if (USED()) SETORDER(QStringLiteral("SB_CODE"));
}

dbWSLC::dbWSLC() : MyServer(prepareDictionaryTable(QStringLiteral("WSLC"))) {
  if (USED()) SETORDER(QStringLiteral("WSLC_CODE"));
}
