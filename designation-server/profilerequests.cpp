// The requests on the current profile's object table: opening it, look-ups
// by key number, field reads, key lists and queries, deleting an object, and
// tables opened for a client.
#include <QFileInfo>
#include <QSet>

#include "designation-server/cvfsserv.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/keychange.h"
#include "lib/kv_server/dbserverbyname.h"
#include "lib/kv_server/tableorders.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {

const QString kCodeOrder = QStringLiteral("CODE_NR");
const QString kNoTable = QStringLiteral("Keine Objekttabelle geöffnet");

// A missing text argument counts as the empty text.
QString text(const QVariant& value) { return value.isValid() ? value.toString() : QString(); }

} // namespace

QString CVFSSERV::fieldText(const dbGeneralDBServer& table, int position) {
  const QVariant value = table.FIELDGET(position);
  switch (table.fieldType(position)) {
  case DataSource::FieldType::Numeric: {
    const int decimals = table.FIELDSPEC(position).decimals;
    return decimals > 0 ? QString::number(value.toDouble(), 'f', decimals) : QString::number(value.toLongLong());
  }
  case DataSource::FieldType::Date: {
    const QDate date = value.toDate();
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
  }
  case DataSource::FieldType::Logical: return value.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
  default: return value.toString();
  }
}

MyServer& CVFSSERV::table() const { return *m_server; }

bool CVFSSERV::profileTableOpen() {
  if (m_server && table().USED()) return true;
  // A table that is there but could not be opened says why.
  m_errorMessage = m_tableError.isEmpty() ? kNoTable : kNoTable + QStringLiteral(": ") + m_tableError;
  return false;
}

QObject* CVFSSERV::OPENSERVER(const QVariant&) {
  const CurrentProfileChoice current = chooseCurrentProfile();
  const QString fileName = current.base;
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenServer ") + fileName);
  // a current profile renamed or deleted elsewhere: the planner is told
  // which profile the CAD side works on in its place
  if (!current.notice.isEmpty())
    ui::messageBox({nullptr, QStringLiteral("Objektprofil"), current.notice, ui::BoxIcon::Warning});
  if (m_server) {
    table().CLOSE();
    // A client's call of it (the table SERVER hands out) may wait in a box.
    automation::deleteWhenNoHandlerRuns(m_server.release());
  }
  m_tableError.clear();
  const QString tableName =
      fileName.right(4).toUpper() == QLatin1String(".DBF") ? fileName : fileName + QStringLiteral(".DBF");
  const auto report = [&](const QString& text) {
    ui::messageBox({nullptr, QStringLiteral("Systeminitialisierung"), text + QStringLiteral("\r\n(") + tableName + QLatin1Char(')'),
                    ui::BoxIcon::Warning});
  };
  if (fileName.isEmpty() || !QFileInfo::exists(winpath::toNative(m_workDir + tableName))) {
    report(QStringLiteral("Ich musste einige Programmeinstellungen verändern.\r\n"
                          "Diese Änderungen werden erst nach einem erneuten Start von Civitect wirksam!\r\n"
                          "Bitte beenden Sie Civitect und starten Sie das Programm erneut."));
  } else {
    const QString baseName = QString(fileName).remove(QStringLiteral(".DBF"));
    const QString path = m_workDir + baseName;
    // a key-number change killed half-way is finished before the table is read
    for (const QString& line : keychange::finishStopped(dbGeneralDBServer::resolveTablePath(path))) LOGGING(line);
    // A table whose index lacks orders (or cannot be read, or is missing)
    // gets them: the key numbers', the previous key numbers' and the
    // parents' that the popup's tree reads (another workstation building
    // them is waited for).
    ensureOrders(dbGeneralDBServer::resolveTablePath(path), QStringLiteral("DBFCDX"),
                 {{kCodeOrder, QStringLiteral("upper(code_nr)"), {}, {}},
                  {QStringLiteral("alt_code"), QStringLiteral("upper(ALT_CODE)"), {}, QStringLiteral("ALT_CODE")},
                  {QStringLiteral("PARENTID"), QStringLiteral("UPPER(PARENT_ID)"), {}, QStringLiteral("PARENT_ID")}},
                 kLockWaitMs);
    m_server = std::make_unique<dbServerByName>(path, true, false, QStringLiteral("DBFCDX"));
    if (table().USED()) {
      table().SETORDER(kCodeOrder);
    } else {
      m_tableError = table().lastError();
      report(QStringLiteral("Ich konnte die Objekttabelle des aktuellen Objektprofils nicht öffnen!\r\n") + m_tableError);
    }
    if (m_popup) REFRESHOBJLIST();
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenServer ") + fileName + QStringLiteral(" Ergebnis: ") +
          (m_server && table().USED() ? QStringLiteral("Erfolg") : QStringLiteral("Fehler")));
  return this;
}

bool CVFSSERV::CLOSESERVER() {
  if (!m_server) return false;
  return table().CLOSE();
}

QObject* CVFSSERV::SERVER() const { return m_server.get(); }

QObject* CVFSSERV::OPENDB(const QVariant& fileName, const QVariant& shared, const QVariant& readOnly,
                          const QVariant& driver) {
  auto* table = dbServerByName::openForClient<dbServerByName>(
      text(fileName).trimmed(), shared.isValid() ? shared : QVariant(true), readOnly.isValid() && readOnly.toBool(),
      driver.isValid() && !driver.toString().isEmpty() ? driver.toString() : QStringLiteral("DBFCDX"));
  return table ? automation::handOver(table) : nullptr;
}

QObject* CVFSSERV::SHOWSERVER() {
  ui::messageBox({nullptr, QStringLiteral("Server"),
                  m_server ? winpath::toWindows(table().FILESPEC().FULLPATH) : QStringLiteral("Kein Server offen")});
  return this;
}

QString CVFSSERV::SEEK(const QVariant& key, const QVariant& soft) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: Seek ") + text(key));
  const QString code = dbUpper(text(key).trimmed());
  QString result = QStringLiteral("0");
  if (code.isEmpty()) {
    m_errorMessage = QStringLiteral("Leerer Suchstring");
  } else if (profileTableOpen()) {
    m_errorMessage.clear();
    if (seekWholeKey(code, !soft.isValid() || soft.toBool(), kCodeOrder)) result = QStringLiteral("1");
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: Seek ") + code + QStringLiteral(" Ergebnis: ") + result);
  return result;
}

// Seeks `code` (upper case, trimmed) in the controlling order, whose key is
// `keyField`: found only when the record's whole key is `code`. On a miss a
// soft seek leaves the pointer on the next greater key (a key that merely
// begins with `code` is greater), else at the end.
bool CVFSSERV::seekWholeKey(const QString& code, bool soft, const QString& keyField) {
  table().SEEK(code, true);
  if (!table().Eof() && dbUpper(table().FieldGetTrim(keyField).trimmed()) == code) return true;
  if (!soft) {
    table().GOBOTTOM();
    table().SKIP(1);
  }
  return false;
}

QString CVFSSERV::SEEKALTCODE(const QVariant& code) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: SeekAltCode ") + text(code));
  const QString key = dbUpper(text(code).trimmed());
  QString result = QStringLiteral("0");
  if (key.isEmpty()) {
    m_errorMessage = QStringLiteral("Leerer Suchstring");
  } else if (profileTableOpen()) {
    if (!table().SETORDER(QStringLiteral("ALT_CODE"))) {
      m_errorMessage = QStringLiteral("Index ALT_CODE konnte nicht gesetzt werden");
      result.clear();
    } else {
      if (seekWholeKey(key, false, QStringLiteral("ALT_CODE"))) {
        result = QStringLiteral("1");
        m_errorMessage.clear();
      } else {
        m_errorMessage = key + QStringLiteral(" nicht in DB gefunden");
      }
      // the record pointer stays where the seek left it
      const int recno = table().RECNO();
      table().SETORDER(kCodeOrder);
      table().GOTO(recno);
    }
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: SeekAltCode ") + key + QStringLiteral(" Ergebnis: ") + result);
  return result;
}

QString CVFSSERV::FIELDGET(const QVariant& field) {
  const QString name = text(field);
  LOGGING(QStringLiteral("ActiveX-Anfrage: Fieldget ") + name);
  if (!m_server) OPENSERVER();
  QString result;
  if (profileTableOpen()) {
    const int position = name.isEmpty() ? 0 : table().FIELDPOS(name);
    if (position == 0) {
      m_errorMessage = QStringLiteral("Feld nicht vorhanden");
    } else {
      result = fieldText(table(), position).trimmed();
      if (table().fieldType(position) == DataSource::FieldType::Numeric)
        result.replace(QLatin1Char(','), QLatin1Char('.'));
      else
        result.replace(QStringLiteral("\r\n"), QStringLiteral("\\P"));
      m_errorMessage = QStringLiteral("fieldget successful");
    }
  }
  LOGGING(QStringLiteral("ActiveX-Anfrage: Fieldget ") + name + QStringLiteral(" Ergebnis: ") + result);
  return result;
}

QString CVFSSERV::GETKEYS(const QVariant& field, const QVariant& value, const QVariant& separator) {
  const QString sep = text(separator).isEmpty() ? QStringLiteral("#") : text(separator);
  const QString wanted = dbUpper(text(value));
  const QString name = text(field);
  if (name.isEmpty() || wanted.isEmpty() || !profileTableOpen()) return QString();
  const int position = table().FIELDPOS(name);
  if (position == 0) return QString();
  QString result;
  const int recno = table().RECNO();
  table().GOTOP();
  table().TURBOEIN();
  for (; !table().Eof(); table().SKIP()) {
    if (dbKey(fieldText(table(), position)) == wanted)
      result += table().FieldGetTrim(kCodeOrder).trimmed() + sep;
  }
  table().GOTO(recno);
  table().TURBOAUS();
  return result;
}

namespace {

// The table layer's comparison without SET EXACT: a text matches when the
// stored value begins with it (the empty text matches every value); other
// values match when equal. Case counts.
bool matches(const QVariant& stored, const QVariant& wanted) {
  if (wanted.typeId() == QMetaType::QString) {
    return stored.typeId() == QMetaType::QString && stored.toString().startsWith(wanted.toString());
  }
  if (!wanted.isValid()) return !stored.isValid();
  switch (wanted.typeId()) {
  case QMetaType::Bool: return stored.typeId() == QMetaType::Bool && stored.toBool() == wanted.toBool();
  case QMetaType::QDate: return stored.typeId() == QMetaType::QDate && stored.toDate() == wanted.toDate();
  default: {
    bool storedNumber = false;
    bool wantedNumber = false;
    const double s = stored.typeId() == QMetaType::QString ? 0 : stored.toDouble(&storedNumber);
    const double w = wanted.toDouble(&wantedNumber);
    return storedNumber && wantedNumber && s == w;
  }
  }
}

} // namespace

QVariantList CVFSSERV::OVQUERY(const QVariant& fieldNames, const QVariant& field, const QVariant& value) {
  QVariantList rows;
  if (!profileTableOpen()) return rows;
  const int recno = table().RECNO();
  const QString order = table().ORDERNAME();
  const int position = table().FIELDPOS(text(field));
  if (position > 0) {
    const bool all = value.typeId() == QMetaType::QString && value.toString() == QLatin1String("*");
    const QVariantList choices = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{value};
    QList<int> columns;
    const QVariantList names =
        fieldNames.typeId() == QMetaType::QVariantList ? fieldNames.toList() : QVariantList{fieldNames};
    for (const QVariant& name : names) columns << table().FIELDPOS(text(name));
    table().GOTOP();
    table().TURBOEIN();
    for (; !table().Eof(); table().SKIP()) {
      if (!all) {
        const QVariant stored = table().FIELDGET(position);
        if (std::none_of(choices.begin(), choices.end(), [&](const QVariant& c) { return matches(stored, c); }))
          continue;
      }
      QVariantList row;
      for (int column : columns) row << (column > 0 ? table().FIELDGET(column) : QVariant());
      rows.append(QVariant(row));
    }
    table().TURBOAUS();
  }
  table().ORDERSCOPE(0, QVariant());
  table().ORDERSCOPE(1, QVariant());
  table().SETORDER(order);
  table().GOTO(recno);
  return rows;
}

int CVFSSERV::DELETECODE(const QVariant& code) {
  const QString key = dbUpper(text(code).trimmed());
  if (key.isEmpty() || !profileTableOpen()) return 0;
  if (!seekWholeKey(key, false, kCodeOrder)) return 0;
  if (!table().RLOCK()) return 0;
  const bool deleted = table().DELETE();
  // The deletion is written and the lock given back at once: a lock held
  // on would keep every workstation's object management from the record.
  table().COMMIT();
  table().UNLOCK();
  if (!deleted) return 0;
  if (m_popup) REFRESHOBJLIST();
  return 1;
}

QObject* CVFSSERV::NOTIFY(const QVariant& number) {
  if (m_server) table().NOTIFY(number.toInt());
  return this;
}
