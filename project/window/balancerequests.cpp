// The CAD side's requests on the balance tables of the active project.
//
// The window holds at most one open balance table (FLSERVER) and, from the
// first CREATEDB until CLOSEDB, the current profile's object table, which
// gives WRITEDB the values 1 to 3 the CAD side leaves out. Every request
// but FIELDGETDB writes its log line first. Flags answer as the texts "1"
// and "0"; an argument the client leaves out (NIL) stays apart from "" and 0.
#include <QFile>
#include <utility>

#include "balance/createobjektdb.h"
#include "balance/flserver.h"
#include "frame/globals/globals.h"
#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/tableoperation.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/automation/dispatcher.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/window/wdtapm.h"

namespace {

// An argument as the log and the file names join it: NIL as "".
QString text(const QVariant& value) { return value.isValid() ? value.toString() : QString(); }

const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");

} // namespace

// A table closed by a request may still be in use by another request of the
// window that waits in a box (WRITEDB's save): it goes once no request of
// the window runs.
void WDTAPM::closeBalanceTable() {
  if (!m_balance) return;
  m_balance->CLOSE();
  automation::deleteWhenNoHandlerRuns(std::exchange(m_balance, nullptr), this);
}

void WDTAPM::openProfileObjects() {
  if (m_objects) return;
  m_objects = new dbFestsetz(GetCurrentProfile());
  m_objects->setParent(this);
}

QString WDTAPM::CREATEDB(const QVariant& name, const QVariant& decimals, const QVariant& kind) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CreateDB ") + text(name) + QLatin1Char(' ') + text(kind));
  const QString k = text(kind);
  // The balance window holds the table open: it goes first (only for the
  // kinds written exactly so).
  if (k == QLatin1String("FL") || k == QLatin1String("LI") || k == QLatin1String("ME")) releaseBalanceWindow();
  closeBalanceTable();
  const bool created = CREATEOBJEKTDB(text(name), text(decimals), k, S_PFAD());
  // Only the table just created is opened, under the name it was created
  // by: after a failure none is, so that nothing is written into an old one.
  if (created) {
    m_balance = new FLSERVER(balanceTablePath(text(name), k, S_PFAD()), this);
    if (!m_balance->USED()) {
      LOGGING(QStringLiteral("CreateDB ") + text(name) + QStringLiteral(": ") + m_balance->lastError());
      closeBalanceTable();
    }
  }
  openProfileObjects();
  // "1" only for a table the next requests can write into.
  return m_balance ? kOne : kZero;
}

QString WDTAPM::OPENDB(const QVariant& name, const QVariant& kind) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: OpenDB ") + text(name) + QLatin1Char(' ') + text(kind));
  const QString path = S_PFAD() + text(kind) + QLatin1Char('_') + text(name);
  // A name or kind with a folder in it names no table of the project's
  // folder: such a table is not there, whatever lies elsewhere.
  if (balanceNameLeavesFolder(text(name), text(kind)) ||
      !QFile::exists(winpath::toNative(path + QStringLiteral(".DBF")))) {
    ui::warningBox(nullptr, QStringLiteral("Achtung"),
                   QStringLiteral("Datei ") + text(kind) + QLatin1Char('_') + text(name) + QStringLiteral(" nicht gefunden!"));
    return kZero;
  }
  // A file that is there but does not open (damaged, held exclusively)
  // leaves the table that was open.
  auto* table = new FLSERVER(path, this);
  if (!table->USED()) {
    delete table;
    ui::warningBox(nullptr, QStringLiteral("Achtung"),
                   QStringLiteral("Datei ") + text(kind) + QLatin1Char('_') + text(name) +
                       QStringLiteral(" kann nicht geöffnet werden!"));
    return kZero;
  }
  closeBalanceTable();
  m_balance = table;
  m_balance->GOTOP();
  return kOne;
}

QString WDTAPM::CLOSEDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: CloseDB "));
  const bool wasOpen = m_balance;
  closeBalanceTable();
  if (m_objects) {
    m_objects->CLOSE();
    automation::deleteWhenNoHandlerRuns(std::exchange(m_objects, nullptr), this);
  }
  return wasOpen ? kOne : kZero;
}

QString WDTAPM::WRITEDB(const QVariant& code, const QVariant& description, const QVariant& value,
                        const QVariant& handle, const QVariant& type, const QVariant& count, const QVariant& value1,
                        const QVariant& value2, const QVariant& value3) {
  LOGGING(QStringLiteral("ActiveX-Anfrage: WriteDB ") + text(code) + QLatin1Char(' ') + text(description) +
          QLatin1Char(' ') + text(handle));
  if (!m_balance) {
    ui::warningBox(nullptr, QStringLiteral("Write"), QStringLiteral("Datenbank nicht geöffnet!"));
    return kOne;
  }
  // The boxes below let other requests through: one may close the table
  // meanwhile (it stays until this request has answered).
  FLSERVER* const table = m_balance;
  QList<QPair<QString, QVariant>> fields = {{QStringLiteral("CODE_NR"), text(code)},
                                            {QStringLiteral("BEZEICHN"), text(description)},
                                            {QStringLiteral("FLAECHE"), value.isValid() ? value : QVariant(0)},
                                            {QStringLiteral("OBJ_ID"), text(handle)}};
  // Values 1 to 3 the CAD side leaves out come from the object of that key
  // number in the profile (-1 when it has none), 0 without the profile.
  const bool objectFound = m_objects && m_objects->USED() && m_objects->SEEKEXACT(dbUpper(text(code)));
  const QVariant given[] = {value1, value2, value3};
  for (int i = 0; i < 3; ++i) {
    const QString field = QStringLiteral("WERT") + QString::number(i + 1);
    QVariant v = given[i];
    if (!v.isValid()) {
      if (!m_objects || !m_objects->USED()) v = 0;
      else if (!objectFound) v = -1;
      else v = m_objects->FIELDPOS(field) > 0 ? m_objects->FIELDGET(field) : QVariant(0);
    }
    fields.append({field, v});
  }
  fields.append({QStringLiteral("TYPUS"), text(type)});
  fields.append({QStringLiteral("ANZAHL"), count.isValid() ? count : QVariant(0)});

  // The record is written whole or not at all: a value its field cannot
  // hold stores nothing (nor appends a record). The CAD side still hears
  // "1"; the user and the log are told.
  for (const auto& [field, v] : fields)
    if (const QString refusal = table->valueRefusal(field, v); !refusal.isEmpty()) {
      dbBufferedServer::warnValueRefused(refusal);
      LOGGING(QStringLiteral("WriteDB ") + text(handle) + QStringLiteral(": ") + refusal);
      return kOne;
    }
  // One record per drawing object: a handle written before is overwritten,
  // a write without a handle appends. A record that cannot be appended (the
  // table locked at another workstation, a full disk) is not written over
  // another one, and is told as a refused value is.
  if (!table->seekHandle(text(handle)) && !table->APPEND()) {
    dbBufferedServer::warnNotStored(table->lastError());
    LOGGING(QStringLiteral("WriteDB ") + text(handle) + QStringLiteral(": ") + table->lastError());
    return kOne;
  }
  for (const auto& [field, v] : fields) table->FIELDPUT(field, v);
  // A refused lock is shown by the table server.
  if (!table->SAVERECORD())
    LOGGING(QStringLiteral("WriteDB ") + text(handle) + QStringLiteral(": ") + table->lastError());
  return kOne;
}

QString WDTAPM::GOTOPDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GoTopDB"));
  if (!m_balance) return kZero;
  m_balance->GOTOP();
  return kOne;
}

void WDTAPM::SKIPDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: SkipDB "));
  if (m_balance) m_balance->SKIP();
}

QString WDTAPM::NEXTCODEDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: NextCodeDB"));
  if (!m_balance || m_balance->Eof()) return {};
  // The rest of this key number's group, compared as stored.
  const QVariant code = m_balance->FIELDGET(QStringLiteral("CODE_NR"));
  do m_balance->SKIP();
  while (!m_balance->Eof() && m_balance->FIELDGET(QStringLiteral("CODE_NR")) == code);
  return m_balance->Eof() ? QString() : m_balance->FieldGetTrim(QStringLiteral("CODE_NR"));
}

QVariant WDTAPM::FIELDGETDB(const QVariant& fieldName) {
  if (!m_balance || m_balance->FIELDPOS(text(fieldName)) <= 0) return {};
  const QVariant v = m_balance->FIELDGET(text(fieldName));
  return v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v;
}

int WDTAPM::NUMDB() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: NumDB()"));
  if (!m_balance) return 0;
  // A box of the table's save lets other requests through: one may close
  // the table meanwhile (it stays until this request has answered).
  FLSERVER* const table = m_balance;
  // One numbering run: its records wait for the disk once, at its end.
  TableOperation numbering;
  // Counts from 1, and tests for the end after the write: an empty table
  // answers 1, as the CAD side has always been told.
  int number = 1;
  bool stopped = false;
  table->GOTOP();
  while (!table->Eof()) {
    table->FIELDPUT(QStringLiteral("LFD_NUM"), number);
    // A number that cannot be written ends the numbering (the table server
    // has told the user): the answer counts the records numbered.
    if (!table->SAVERECORD()) {
      LOGGING(QStringLiteral("NumDB ") + QString::number(number) + QStringLiteral(": ") + table->lastError());
      table->REFRESH();
      stopped = true;
      break;
    }
    table->SKIP();
    if (table->Eof()) break;
    ++number;
  }
  // Numbers the disk did not take are none the CAD side can count on.
  if (const QString failure = numbering.finish(); !failure.isEmpty()) {
    LOGGING(QStringLiteral("NumDB: ") + failure);
    DataSource::warnNotStored(failure);
    return 0;
  }
  return stopped ? number - 1 : number;
}

QString WDTAPM::GETHANDLE() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetHandle()"));
  return m_balance ? m_balance->FieldGetTrim(QStringLiteral("OBJ_ID")) : QString();
}

int WDTAPM::GETLFDNUM() {
  LOGGING(QStringLiteral("ActiveX-Anfrage: GetLfdNum()"));
  return m_balance ? m_balance->FIELDGET(QStringLiteral("LFD_NUM")).toInt() : 0;
}
