/*
 * Describes the project table and opens it. One field list, PM_DB_FIELDS, feeds FIELDDESC(), and
 * structure() turns that into the rows from which the start-up check creates a new table and whose
 * number it compares with the table in place. The constructor resolves the file name, opens the
 * table through MyServer and then sets order and position.
 */
#include "project/database/pm_db.h"

#include <QFile>
#include <QFileInfo>

#include "platform/winpath/winpath.h"

PmDbFieldSpec::PmDbFieldSpec(const char* name, char type, int length)
    : FieldSpec{QString::fromLatin1(name), QChar::fromLatin1(type), length, 0},
      helpContext(QStringLiteral("pm_db_vo_") + QString::fromLatin1(name)) {
  // The caption comes from the name's parts: P_NAME gives "P Name".
  QStringList words = QString::fromLatin1(name).split(QLatin1Char('_'));
  for (QString& w : words) w = w.left(1).toUpper() + w.mid(1).toLower();
  caption = words.join(QLatin1Char(' '));
}

QList<PM_DB_VO::FieldDesc> PM_DB_VO::FIELDDESC() {
  QList<FieldDesc> out;
#define PM_DB_DESC(NAME, TYPE, LENGTH) out.append({QStringLiteral(#NAME), PM_DB_VO_##NAME()});
  PM_DB_FIELDS(PM_DB_DESC)
#undef PM_DB_DESC
  return out;
}

// Keep both expressions equal to kOrders in the start-up check, which builds the index. STR pads
// the number to 8 places, so 9 sorts before 10 as text.
QList<PM_DB_VO::IndexBag> PM_DB_VO::INDEXLIST() {
  return {{QStringLiteral("PROJEKTE"),
           QString(),
           {{QStringLiteral("PROJEKTE"), QStringLiteral("UPPER(P_NAME)")},
            {QStringLiteral("PROJ_NR"), QStringLiteral("STR(P_NR,8,0)")}}}};
}

QList<QVariantList> PM_DB_VO::structure() {
  QList<QVariantList> out;
  for (const FieldDesc& f : FIELDDESC()) {
    // Each row is name, type, length, decimals; the start-up check reads the first three by
    // position.
    out.append({f.name, QString(f.spec.type), f.spec.length, 0});
    // the two user names stand after the two computer names
    if (f.name == QLatin1String("BEARBEITER")) {
      out.append({QStringLiteral("ERZ_NAME"), QStringLiteral("C"), 20, 0});
      out.append({QStringLiteral("BEARB_NAME"), QStringLiteral("C"), 20, 0});
    }
  }
  return out;
}

// The file the table opens: the given one with its missing parts completed
// from the current folder and CNAME, or PROJEKTE.DBF in the work folder.
QString PM_DB_VO::resolveFile(const QString& file) {
  QString name = file.trimmed();
  if (name.isEmpty()) return winpath::resolveCase(MyServer::workFolder() + QStringLiteral("PROJEKTE.DBF"));
  QString native = winpath::toNative(name);
  if (native.endsWith(QLatin1Char('/'))) native += QStringLiteral("PROJEKTE.DBF");
  return QFileInfo(native).absoluteFilePath();
}

// A value that is not a bool counts as not given: shared then becomes true, readOnly false.
PM_DB_VO::PM_DB_VO(const QString& file, const QVariant& shared, const QVariant& readOnly, const QString& driver)
    : MyServer(resolveFile(file), shared.typeId() == QMetaType::Bool ? shared : QVariant(true),
               readOnly.typeId() == QMetaType::Bool && readOnly.toBool(), driver.isEmpty() ? QStringLiteral("DBFCDX") : driver) {
  LSHAREDMODE = shared.typeId() == QMetaType::Bool ? shared : QVariant(true);
  LREADONLYMODE = readOnly.typeId() == QMetaType::Bool && readOnly.toBool();
  if (!driver.isEmpty()) XDRIVER = driver;
  const QFileInfo info(FILESPEC().FULLPATH);
  const bool defaultLocation = file.trimmed().isEmpty();
  if (!defaultLocation) {
    CDBFPATH = info.absolutePath() + QLatin1Char('/');
    CNAME = info.fileName();
  }
  // A failed open still leaves an object, so callers must ask USED() first.
  if (!USED()) return;
  const bool bagAttached = QFile::exists(winpath::resolveCase(info.absolutePath() + QStringLiteral("/PROJEKTE.CDX")));
  // The order comes before GOTOP(), which then finds that order's first record.
  if (bagAttached || defaultLocation) SETORDER(NORDER);
  GOTOP();
}
