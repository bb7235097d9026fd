#include "objects/tree/startupchecks.h"

#include <QFile>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "platform/winpath/winpath.h"

bool CHKDBFESTSETZ() {
  dbFestsetz table;
  return table.CLOSE();
}

bool CHKUPDATEOBJEKTDBS() {
  if (!QFile::exists(winpath::toNative(gcDBKPath + QStringLiteral("UPDATE.INI")))) return true;
  LOGGING(QStringLiteral("UPDATE.INI liegt vor; die Objektprofile werden von diesem Programmstand nicht "
                         "überarbeitet, die Datei bleibt erhalten."));
  return true;
}
