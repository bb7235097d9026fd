#include "balance/flbilschema.h"

#include <QComboBox>

#include "lib/cv_server/dbflbil.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/valueconvert.h"
#include "resources/resourceimages.h"

QString schemaKey(qlonglong number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char(' ')); }

QString areaKey(qlonglong number, const QString& code) {
  return schemaKey(number) + dbKey(code).leftJustified(kElementCodeWidth, QLatin1Char(' '), true);
}

bool dropElementRecord(MyServer& elements) {
  if (!elements.RLOCK()) return false;
  const bool blanked = elements.EmptyRecord();
  const bool deleted = blanked && elements.DELETE();
  elements.UNLOCK();
  return deleted;
}

bool packElementTable() {
  dbFlBilDef alone(false);
  if (!alone.USED()) return false;
  const bool packed = alone.PACK();
  alone.CLOSE();
  return packed;
}

void fillSchemaBox(MyServer& schemas, QComboBox* box, int limit) {
  const int noted = schemas.RECNO();
  QList<QPair<QString, qlonglong>> list;
  for (schemas.GOTOP(); !schemas.Eof() && (limit <= 0 || list.size() < limit); schemas.SKIP(1))
    list.append({schemas.FieldGetTrim(QStringLiteral("NAME")), schemas.FIELDGET(QStringLiteral("BIL_NR")).toLongLong()});
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0; });
  box->clear();
  for (const auto& [name, number] : list) box->addItem(name, number);
  schemas.GOTO(noted);
  const QString current = schemas.Eof() ? QString() : schemas.FieldGetTrim(QStringLiteral("NAME"));
  int chosen = 0;
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).startsWith(current, Qt::CaseInsensitive)) {
      chosen = i;
      break;
    }
  box->setCurrentIndex(box->count() > 0 ? chosen : -1);
}

QIcon ICOFLBILGRUPPE() { return ResourceIcon(QStringLiteral("ICOFLBILGRUPPE")); }
QIcon ICOFLBILFLAECHE() { return ResourceIcon(QStringLiteral("ICOFLBILFLAECHE")); }
QList<QIcon> schemaTreeImages() { return {ICOFLBILGRUPPE(), ICOFLBILFLAECHE()}; }
