/*
 * Stands between automation clients and the table server MyServer, turning a fault recorded in
 * lastError() into an error object for the running call. Most operations go through run(), which
 * clears the last error, calls the MyServer method of the same name and lets check() decide
 * whether to raise. Field access first has fieldOf() turn a name or number into a position;
 * FIELDGET and FIELDPUT also pass the value through clientValue() or storedValue(), which derived
 * classes can override. Opening failures take their own way, through raiseOpenFailure().
 */
#include "lib/kv_server/dbserverbyname.h"

#include "platform/automation/dispatcher.h"
#include "platform/winpath/winpath.h"

dbServerByName::dbServerByName(const QString& fileName, const QVariant& shared, bool readOnly, const QString& driver,
                               QObject* parent)
    : MyServer(fileName, shared, readOnly, driver, parent) {}

// The engine's kind of fault comes first, and whether a table is open matters only for the
// remaining kinds. A damaged file therefore gives 32 even while it is being opened, a missing one
// gives 21, and a fault of another kind on an open table gives 0.
void dbServerByName::raiseLastError(const QString& format) {
  int code = 0;
  switch (lastErrorKind()) {
  case xbase::Error::Kind::Damaged: code = EG_CORRUPTION; break;
  case xbase::Error::Kind::Argument: code = EG_ARG; break;
  default: code = MyServer::USED() ? 0 : EG_OPEN; break;
  }
  automation::raiseError(driver(), format.arg(lastError()), code);
}

// In the first text arg(fileName) fills %1 and leaves %2 for the reason, which raiseLastError()
// puts in. The second text has no place for the name, so there the reason is %1.
void dbServerByName::raiseOpenFailure(const QString& fileName) {
  raiseLastError(winpath::lengthRefusal(fileName).isEmpty()
                     ? QStringLiteral("Die Tabelle %1 konnte nicht geöffnet werden: %2").arg(fileName)
                     : QStringLiteral("Die Tabelle konnte nicht geöffnet werden: %1"));
}

// An answer of false raises nothing by itself, only a reason left in lastError() does. The closed
// table is tested first so that a fault on it gives 35 whatever its kind; raiseLastError() could
// give 21 there. A refused lock raises nothing but keeps its reason, which the client can read
// with LASTERROR().
void dbServerByName::check() {
  if (lastError().isEmpty()) return;
  if (!MyServer::USED()) {
    automation::raiseError(driver(), lastError(), EG_NOTABLE);
    return;
  }
  if (lastErrorKind() != xbase::Error::Kind::Locked) raiseLastError();
}

int dbServerByName::fieldOf(const QVariant& field) {
  int position = 0;
  bool isNumber = false;
  // Only a variant of a number type counts as a position: the number 3 means the third field,
  // while the text "3" is looked up as a field name.
  switch (field.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
    isNumber = true;
    position = field.toInt();
    break;
  default: position = MyServer::FIELDPOS(field.toString());
  }
  // A name that was not found and a number outside 1 to FCOUNT() both get past this line. The
  // caller then receives 0 with the error already raised, and must stop without raising another.
  if (position >= 1 && position <= MyServer::FCOUNT()) return position;
  if (!MyServer::USED()) {
    automation::raiseError(driver(), QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(MyServer::FILESPEC().FILENAME),
                           EG_NOTABLE);
    return 0;
  }
  const QString what = isNumber ? QString::number(position) : field.toString().trimmed();
  automation::raiseError(driver(),
                         QStringLiteral("Das Feld %1 gibt es in der Tabelle %2 nicht.").arg(what, MyServer::FILESPEC().FILENAME),
                         EG_ARG);
  return 0;
}

QVariant dbServerByName::clientValue(int, const QVariant& stored) { return stored; }
QVariant dbServerByName::storedValue(int, const QVariant& value) { return value; }

bool dbServerByName::CLOSE() { return run([&] { return MyServer::CLOSE(); }); }

QVariantList dbServerByName::FIELDSPEC(const QVariant& field) {
  const int position = fieldOf(field);
  if (position == 0) return {};
  const FieldSpec spec = MyServer::FIELDSPEC(position);
  return {spec.name, QString(spec.type), spec.length, spec.decimals};
}

QVariantList dbServerByName::DBSTRUCT() const {
  QVariantList out;
  // The QVariant around each field keeps it as one element. Appending the bare list would join its
  // values to the outer one, so two fields would give eight loose values instead of two lists of
  // four.
  for (const QVariantList& field : MyServer::DBSTRUCT()) out.append(QVariant(field));
  return out;
}

QVariantList dbServerByName::FILESPEC() const {
  const FileSpec spec = MyServer::FILESPEC();
  return {spec.FULLPATH, spec.FILENAME, spec.EXTENSION, spec.PATH};
}

QVariant dbServerByName::FIELDGET(const QVariant& field) {
  const int position = fieldOf(field);
  if (position == 0) return {};
  const QVariant stored = run([&] { return MyServer::FIELDGET(position); });
  // After a failed read the client gets an empty value, and clientValue() is not asked to convert
  // something that was never read.
  return lastError().isEmpty() ? clientValue(position, stored) : QVariant();
}

QObject* dbServerByName::FIELDPUT(const QVariant& field, const QVariant& value) {
  const int position = fieldOf(field);
  if (position == 0) return this;
  const QVariant stored = storedValue(position, value);
  // An invalid `stored` made from a valid `value` means that storedValue() refused it, so the
  // field is left alone. An invalid `value` from the client is still passed on to the server.
  if (stored.isValid() || !value.isValid()) run([&] { MyServer::FIELDPUT(position, stored); });
  return this;
}

QString dbServerByName::FieldGetTrim(const QVariant& field) {
  const int position = fieldOf(field);
  if (position == 0) return {};
  // The text comes straight from the server; clientValue() has no part in it, so a derived class's
  // conversion does not show here.
  return run([&] { return MyServer::FieldGetTrim(position); });
}

// The MyServer:: in front is needed in these wrappers: the bare name would find the wrapper itself
// and recurse without end.
bool dbServerByName::GOTOP() { return run([&] { return MyServer::GOTOP(); }); }
bool dbServerByName::GOBOTTOM() { return run([&] { return MyServer::GOBOTTOM(); }); }
bool dbServerByName::SKIP(int count) { return run([&] { return MyServer::SKIP(count); }); }
bool dbServerByName::GOTO(int recno) { return run([&] { return MyServer::GOTO(recno); }); }

bool dbServerByName::SEEK(const QVariant& key, bool soft) { return run([&] { return MyServer::SEEK(key, soft); }); }
bool dbServerByName::SEEKEXACT(const QVariant& key) { return run([&] { return MyServer::SEEKEXACT(key); }); }
bool dbServerByName::SETORDER(const QVariant& order) { return run([&] { return MyServer::SETORDER(order); }); }
bool dbServerByName::SetIndex(const QString& orderOrBag) { return run([&] { return MyServer::SetIndex(orderOrBag); }); }
bool dbServerByName::CREATEORDER(const QString& orderName, const QString& indexFile, const QString& keyExpression) {
  return run([&] { return MyServer::CREATEORDER(orderName, indexFile, keyExpression); });
}
bool dbServerByName::REINDEX() { return run([&] { return MyServer::REINDEX(); }); }
QVariant dbServerByName::ORDERSCOPE(int which, const QVariant& value) {
  return run([&] { return MyServer::ORDERSCOPE(which, value); });
}
bool dbServerByName::SETFILTER(const QString& condition) { return run([&] { return MyServer::SETFILTER(condition); }); }
void dbServerByName::SETDELETED(bool hide) { run([&] { MyServer::SETDELETED(hide); }); }

bool dbServerByName::SETRELATION(QObject* child, const QString& keyExpression) {
  // The cast gives null for a missing object as well as for one of another class, so both end in
  // the error. A plain dbGeneralDBServer is accepted as the child too.
  auto* server = qobject_cast<dbGeneralDBServer*>(child);
  if (!server) {
    automation::raiseError(driver(), QStringLiteral("SETRELATION braucht ein Tabellenobjekt."), EG_ARG);
    return false;
  }
  return run([&] { return MyServer::SETRELATION(*server, keyExpression); });
}

bool dbServerByName::APPEND() { return run([&] { return MyServer::APPEND(); }); }
bool dbServerByName::COMMIT() { return run([&] { return MyServer::COMMIT(); }); }
bool dbServerByName::SAVERECORD() { return run([&] { return MyServer::SAVERECORD(); }); }
void dbServerByName::REFRESH() { run([&] { MyServer::REFRESH(); }); }
bool dbServerByName::DELETE() { return run([&] { return MyServer::DELETE(); }); }
bool dbServerByName::RECALL() { return run([&] { return MyServer::RECALL(); }); }
bool dbServerByName::RLOCK() { return run([&] { return MyServer::RLOCK(); }); }
// A negative number becomes 0 before the conversion; otherwise -1 would turn into the huge record
// number 4294967295.
bool dbServerByName::RLOCK(int recno) { return run([&] { return MyServer::RLOCK(uint(std::max(recno, 0))); }); }
bool dbServerByName::FLOCK() { return run([&] { return MyServer::FLOCK(); }); }
void dbServerByName::UNLOCK() { run([&] { MyServer::UNLOCK(); }); }
bool dbServerByName::PACK() { return run([&] { return MyServer::PACK(); }); }
bool dbServerByName::ZAP() { return run([&] { return MyServer::ZAP(); }); }
int dbServerByName::REPLACE(const QVariant& value, const QString& field, const QString& condition) {
  return run([&] { return MyServer::REPLACE(value, field, condition); });
}
bool dbServerByName::COPYDB(const QString& target, const QString& driverName) {
  return run([&] { return MyServer::COPYDB(target, driverName); });
}
bool dbServerByName::APPENDDB(const QString& sourceFile, const QString& driverName) {
  return run([&] { return MyServer::APPENDDB(sourceFile, driverName); });
}

// The dictionary operations follow the same rule as the rest: if one leaves a reason while this
// server has no open table, the client gets code 35.
bool dbServerByName::CHKSTRUCFROMDIC(const QString& tableName) {
  return run([&] { return MyServer::CHKSTRUCFROMDIC(tableName); });
}
bool dbServerByName::CREATEFROMDIC(const QString& fileName) {
  return run([&] { return MyServer::CREATEFROMDIC(fileName); });
}
bool dbServerByName::CHKINDEXFROMDIC(const QString& dictionaryName) {
  return run([&] { return MyServer::CHKINDEXFROMDIC(dictionaryName); });
}
