#include "lib/cv_server/dbzeichn.h"

#include "lib/cv_server/dictionarytable.h"
#include "platform/winpath/winpath.h"

QString dbZeichn::tablePath() { return winpath::resolveCase(MyServer::workFolder() + QStringLiteral("ZEICHNUNG.DBF")); }

dbZeichn::dbZeichn(const QVariant& shared, bool readOnly)
    : MyServer(prepareDictionaryTable(QStringLiteral("ZEICHNUNG")), shared, readOnly) {}
