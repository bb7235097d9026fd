/*
 * Opens one table through the xbase engine and serves it as a data source, with fields addressed
 * by 1-based position or by name. Engine calls that can fail mostly run inside guarded(), while
 * refusals found here are kept as message and kind by fail(). Movement runs in a fixed order:
 * beforeMove(), so that a derived server can settle its pending edits, then the engine, then
 * NOTIFY to the clients. Values are converted on the way in by toValue, toKeyValue or toRawKey and
 * on the way out by toVariant. Without an open table m_table is null, and the plain queries answer
 * 0, false or empty.
 */
#include "lib/kv_server/dbgeneraldbserver.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "lib/kv_server/valueconvert.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

// Numbers are FLOAT whatever their decimals, so N with 0 decimals and N with 2 give the same
// answer. Memo fields and unknown type letters fall to STRING.
int FieldSpec::USUALTYPE() const {
  switch (type.toLatin1()) {
  case 'D': return DATE;
  case 'L': return LOGIC;
  case 'N': return FLOAT;
  default: return STRING;
  }
}

// Adds .DBF only when the last part of the path has no dot, so a dot in a folder name does not
// count: C:\DATA.OLD\ITEMS becomes C:\DATA.OLD\ITEMS.DBF, while ITEMS.TMP keeps its extension. The
// result is in the platform's own path form.
QString dbGeneralDBServer::resolveTablePath(const QString& fileName) {
  QString name = fileName.trimmed();
  // Cuts at both kinds of separator, since a name may arrive with either or with a mix of them.
  const QString base = name.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1);
  if (!base.contains(QLatin1Char('.'))) name += QStringLiteral(".DBF");
  return winpath::toNative(name);
}

// Answers the reason why a target cannot be written to, or an empty string when nothing speaks
// against it. The name is tested as given, before the callers add an extension.
QString dbGeneralDBServer::targetRefusal(const QString& target) {
  if (const QString why = winpath::lengthRefusal(target); !why.isEmpty()) return why;
  const QString name = target.trimmed();
  if (name.isEmpty()) return QStringLiteral("Es wurde kein Ziel angegeben.");
  if (name.endsWith(QLatin1Char('\\')) || name.endsWith(QLatin1Char('/')))
    return QStringLiteral("Das Ziel %1 nennt keinen Dateinamen.").arg(name);
  if (QFileInfo(winpath::toNative(name)).isDir()) return QStringLiteral("Das Ziel %1 ist ein Ordner.").arg(name);
  return QString();
}

// Const, so that reading methods such as FIELDGET can report too. Message and kind are replaced
// together, so a kind never stays behind from an earlier message.
void dbGeneralDBServer::fail(const QString& message, xbase::Error::Kind kind) const {
  m_lastError = message;
  m_lastErrorKind = kind;
}

// An engine error does not leave the constructor: the object then exists without a table, USED()
// is false and the last error holds the reason. Callers must ask before they work with it.
dbGeneralDBServer::dbGeneralDBServer(const QString& fileName, const QVariant& shared, bool readOnly,
                                     const QString& driver, QObject* parent)
    : DataSource(parent), m_driver(driver.isEmpty() ? QStringLiteral("DBFCDX") : driver.toUpper()) {
  if (const QString why = winpath::lengthRefusal(fileName); !why.isEmpty()) {
    fail(why);
    return;
  }
  const QString path = resolveTablePath(fileName);
  const QFileInfo info(path);
  // Filled before the table is opened, so that messages can name the file even when opening fails.
  // ITEMS.OLD.dbf gives the base name ITEMS.OLD and the suffix .DBF. The folder ends in a slash
  // because CREATEORDER appends a file name to it directly.
  m_fileSpec = {QDir::cleanPath(info.absoluteFilePath()), info.completeBaseName(),
                info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix().toUpper(),
                info.absolutePath() + QLatin1Char('/')};
  xbase::OpenOptions options;
  // An invalid variant means the caller gave no mode, and the table is opened shared.
  options.shared = shared.isValid() ? shared.toBool() : true;
  options.readOnly = readOnly;
  options.driver = m_driver.toStdString();
  try {
    m_table = std::make_unique<xbase::Table>(QFile::encodeName(m_fileSpec.FULLPATH).toStdString(), options);
  } catch (const xbase::Error& e) {
    // The engine's error is caught ahead of the general one because it carries a kind, which is
    // kept along with the text.
    m_table.reset();
    fail(errortext::engineErrorText(e, m_fileSpec.FULLPATH), e.kind());
  } catch (const std::exception& e) {
    m_table.reset();
    fail(errortext::exceptionText(e, m_fileSpec.FULLPATH));
  }
}

dbGeneralDBServer::dbGeneralDBServer() = default;
// Adds no CLOSE of its own: whoever needs beforeClose() and NOTIFYCLOSE to run must call CLOSE
// before the object goes.
dbGeneralDBServer::~dbGeneralDBServer() = default;

bool dbGeneralDBServer::USED() const { return m_table && m_table->isOpen(); }

// False can mean two things: beforeClose() refused and the table is still open, or the engine
// failed while closing and the table is gone all the same. USED() tells them apart. Without a
// table the answer is false as well.
bool dbGeneralDBServer::CLOSE() {
  if (!m_table) return false;
  if (!beforeClose()) return false;
  beforeMove();
  // Sent while the table is still there, so clients can read from it one last time.
  NOTIFY(NOTIFYCLOSE);
  bool ok = guarded([&] {
    m_table->close();
    return true;
  });
  m_table.reset();
  return ok;
}

int dbGeneralDBServer::FCOUNT() const { return m_table ? m_table->fieldCount() : 0; }

// Turns a 1-based position into the engine's 0-based index, or -1 when there is no table or no
// such field. With 5 fields, 1 gives 0, 5 gives 4, and both 0 and 6 give -1.
int dbGeneralDBServer::fieldIndex(int position) const {
  return m_table && position >= 1 && position <= m_table->fieldCount() ? position - 1 : -1;
}

// Answers 0 for an unknown name, which FieldGetTrim and REPLACE test for and which fieldIndex()
// turns into -1.
int dbGeneralDBServer::FIELDPOS(const QString& name) const {
  return m_table ? m_table->fieldIndex(name.trimmed().toStdString()) + 1 : 0;
}

QString dbGeneralDBServer::FIELDNAME(int position) const {
  if (!m_table || position < 1 || position > m_table->fieldCount()) return {};
  return QString::fromStdString(m_table->fields()[position - 1].name);
}

FieldSpec dbGeneralDBServer::FIELDSPEC(const QString& name) const { return FIELDSPEC(FIELDPOS(name)); }

FieldSpec dbGeneralDBServer::FIELDSPEC(int position) const {
  const int i = fieldIndex(position);
  if (i < 0) return {};
  const auto& f = m_table->fields()[i];
  return {QString::fromStdString(f.name), QChar::fromLatin1(f.type), f.length, f.decimals};
}

QList<QVariantList> dbGeneralDBServer::DBSTRUCT() const {
  QList<QVariantList> out;
  if (!m_table) return out;
  for (const auto& f : m_table->fields())
    out.append({QString::fromStdString(f.name), QString(QChar::fromLatin1(f.type)), f.length, f.decimals});
  return out;
}

// Stays an invalid variant when the read or the conversion fails, which differs from an empty
// field value.
QVariant dbGeneralDBServer::readField(int index) const {
  QVariant out;
  guarded([&] {
    out = toVariant(m_table->get(index));
    return true;
  });
  return out;
}

// Neither checks the value nor tells the clients; FIELDPUT does both around it.
bool dbGeneralDBServer::writeField(int index, const QVariant& value) {
  return guarded([&] {
    m_table->put(index, toValue(m_table->fields()[index], value));
    return true;
  });
}

QVariant dbGeneralDBServer::FIELDGET(int position) const {
  const int i = fieldIndex(position);
  if (i < 0) {
    fail(QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(m_fileSpec.FILENAME).arg(position));
    return {};
  }
  return readField(i);
}

QString dbGeneralDBServer::FieldGetTrim(const QString& name) const {
  const int pos = FIELDPOS(name);
  if (pos == 0) {
    fail(QStringLiteral("Das Feld %1 gibt es in der Tabelle %2 nicht.").arg(name, m_fileSpec.FILENAME));
    return {};
  }
  return FieldGetTrim(pos);
}

QString dbGeneralDBServer::FieldGetTrim(int position) const {
  // FIELDGET is virtual, so in a buffered server this is the pending value where there is one, not
  // the stored one.
  const QVariant v = FIELDGET(position);
  // A null date becomes an empty text, as an empty character field does.
  if (v.typeId() == QMetaType::QDate) return v.toDate().isNull() ? QString() : v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
  return v.toString().trimmed();
}

// Puts the value into the engine's record at once, without a buffer. The position has to be
// checked first, because valueRefusal() answers an unknown position with an empty text, which
// reads as accepted. Clients hear of the change only when the write succeeded.
void dbGeneralDBServer::FIELDPUT(int position, const QVariant& value) {
  const int i = fieldIndex(position);
  if (i < 0) {
    fail(QStringLiteral("Die Tabelle %1 hat kein Feld %2.").arg(m_fileSpec.FILENAME).arg(position));
    return;
  }
  // a value the field cannot store as given is not put
  if (const QString why = valueRefusal(position, value); !why.isEmpty()) {
    fail(why, xbase::Error::Kind::Argument);
    return;
  }
  if (writeField(i, value)) NOTIFY(NOTIFYFIELDCHANGE);
}

QString dbGeneralDBServer::valueRefusal(int position, const QVariant& value) const {
  const int i = fieldIndex(position);
  if (i < 0) return {};
  const QString why = fieldRefusal(m_table->fields()[i], value);
  // The table's own rules are asked only about a value the field itself can hold.
  return why.isEmpty() ? ruleRefusal(position, value) : why;
}

DataSource::FieldType dbGeneralDBServer::fieldType(int position) const {
  const int i = fieldIndex(position);
  // An unknown position is treated as a character field.
  switch (i < 0 ? 'C' : m_table->fields()[i].type) {
  case 'N': return FieldType::Numeric;
  case 'D': return FieldType::Date;
  case 'L': return FieldType::Logical;
  case 'M': return FieldType::Memo;
  default: return FieldType::Character;
  }
}

// The whole body of a moving method: it declares a local and returns, so nothing can follow it.
// Clients are notified even when the engine fails, since beforeMove() may already have dropped
// edits they show.
#define MOVE(body)                                                                                         \
  beforeMove();                                                                                              \
  const bool ok = guarded([&] {                                                                            \
    body;                                                                                                    \
    return true;                                                                                             \
  });                                                                                                        \
  NOTIFY(NOTIFYRECORDCHANGE);                                                                              \
  return ok;

bool dbGeneralDBServer::GOTOP() { MOVE(m_table->goTop()) }
bool dbGeneralDBServer::GOBOTTOM() { MOVE(m_table->goBottom()) }
bool dbGeneralDBServer::SKIP(int count) { MOVE(m_table->skip(count)) }
// A negative number becomes 0 before the cast; GOTO(-3) would otherwise ask for record 4294967293.
bool dbGeneralDBServer::GOTO(int recno) { MOVE(m_table->goTo(static_cast<std::uint32_t>(std::max(recno, 0)))) }

// Not built with MOVE, because the answer is whether the key was found, not whether the call
// succeeded. An engine error therefore answers false too, and only the last error tells it from a
// missing key.
bool dbGeneralDBServer::SEEK(const QVariant& key, bool soft) {
  bool found = false;
  beforeMove();
  guarded([&] {
    found = m_table->seek(toKeyValue(key), soft ? xbase::SeekMode::Soft : xbase::SeekMode::Prefix);
    return true;
  });
  NOTIFY(NOTIFYRECORDCHANGE);
  return found;
}

bool dbGeneralDBServer::SEEKEXACT(const QVariant& key) {
  bool found = false;
  beforeMove();
  guarded([&] {
    found = m_table->seek(toKeyValue(key), xbase::SeekMode::Exact);
    return true;
  });
  NOTIFY(NOTIFYRECORDCHANGE);
  return found;
}
#undef MOVE

int dbGeneralDBServer::RECNO() const { return m_table ? static_cast<int>(m_table->recNo()) : 0; }
// Without a table both ends are reported at once, so a loop that runs until Eof() stops
// immediately.
bool dbGeneralDBServer::Eof() const { return !m_table || m_table->eof(); }
bool dbGeneralDBServer::Bof() const { return !m_table || m_table->bof(); }
bool dbGeneralDBServer::FOUND() const { return m_table && m_table->found(); }
bool dbGeneralDBServer::DELETED() const { return m_table && m_table->deleted(); }

int dbGeneralDBServer::LASTREC() const {
  int n = 0;
  guarded([&] {
    n = static_cast<int>(m_table->recCount());
    return true;
  });
  return n;
}

// Reads other records through the engine directly: the record buffer and the
// clients are not involved, and the current record is restored.
QVariant dbGeneralDBServer::valueAt(int recno, int position) const {
  const int i = fieldIndex(position);
  QVariant out;
  // Tested before the cast to unsigned below, where -1 would turn into 4294967295.
  if (i < 0 || recno < 1) return out;
  guarded([&] {
    const std::uint32_t current = m_table->recNo();
    m_table->goTo(static_cast<std::uint32_t>(recno));
    out = toVariant(m_table->get(i));
    m_table->goTo(current);
    return true;
  });
  return out;
}

// Collects the numbers as the engine's own walk meets them, which need not be 1 to LASTREC(). Like
// valueAt() it bypasses beforeMove() and NOTIFY, so pending edits survive, and it goes back to the
// record it started from.
QList<int> dbGeneralDBServer::recordNumbers() const {
  QList<int> out;
  guarded([&] {
    const std::uint32_t current = m_table->recNo();
    for (m_table->goTop(); !m_table->eof(); m_table->skip(1)) out.append(static_cast<int>(m_table->recNo()));
    m_table->goTo(current);
    return true;
  });
  return out;
}

// A string is taken as an order's name even when it holds digits: "2" looks for an order called 2,
// the number 2 for the second one. An invalid variant becomes 0.
bool dbGeneralDBServer::SETORDER(const QVariant& order) {
  return guarded([&] {
    if (order.typeId() == QMetaType::QString)
      m_table->setOrder(order.toString().trimmed().toStdString());
    else
      m_table->setOrder(order.toInt());
    return true;
  });
}

int dbGeneralDBServer::INDEXORD() const { return m_table ? m_table->order() : 0; }

QString dbGeneralDBServer::ORDERNAME() const {
  QString name;
  guarded([&] {
    name = QString::fromStdString(m_table->orderName());
    return true;
  });
  return name;
}

QString dbGeneralDBServer::ORDERKEY() const {
  QString key;
  guarded([&] {
    key = QString::fromStdString(m_table->orderKey());
    return true;
  });
  return key;
}

bool dbGeneralDBServer::SetIndex(const QString& orderOrBag) {
  if (const QString why = winpath::lengthRefusal(orderOrBag); !why.isEmpty()) {
    fail(why, xbase::Error::Kind::Argument);
    return false;
  }
  const QString name = orderOrBag.trimmed();
  // A dot or a separator marks an index file, which is added to the table; a bare word is the name
  // of an order. ITEMS.CDX goes to addIndex(), ITEMS to SETORDER().
  if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')))
    return guarded([&] {
      m_table->addIndex(QFile::encodeName(winpath::toNative(name)).toStdString());
      return true;
    });
  return SETORDER(name);
}

bool dbGeneralDBServer::CREATEORDER(const QString& orderName, const QString& indexFile, const QString& keyExpression) {
  const QString file = indexFile.trimmed();
  QString path; // of an index file of its own; empty for the production index
  // No file, or the table's own base name in any case, means the production index. For ITEMS.DBF,
  // "items" leaves the path empty, while "extra" leads to a file of its own.
  if (!file.isEmpty() && file.compare(m_fileSpec.FILENAME, Qt::CaseInsensitive) != 0) {
    // A bare name lands in the table's folder, not in the program's current directory.
    path = file.contains(QLatin1Char('\\')) || file.contains(QLatin1Char('/')) ? file : m_fileSpec.PATH + file;
    if (const QString why = targetRefusal(path); !why.isEmpty()) {
      fail(QStringLiteral("Ich lege den Index nicht an: ") + why, xbase::Error::Kind::Argument);
      return false;
    }
    // The driver name was upper-cased in the constructor, so one spelling is enough here: DBFNTX
    // gives .NTX, the default DBFCDX gives .CDX.
    if (QFileInfo(path).suffix().isEmpty())
      path += m_driver.contains(QLatin1String("NTX")) ? QStringLiteral(".NTX") : QStringLiteral(".CDX");
  }
  return guarded([&] {
    const std::string bag = path.isEmpty() ? std::string() : QFile::encodeName(winpath::toNative(path)).toStdString();
    m_table->createOrder(orderName.trimmed().toStdString(), keyExpression.toStdString(), bag);
    return true;
  });
}

bool dbGeneralDBServer::REINDEX() {
  return guarded([&] {
    m_table->reindex();
    return true;
  });
}

// Sets one end of the scope and answers the bound that stood there before, or an invalid variant
// when there was none. 0 means the top, any other number the bottom. An invalid value removes the
// bound, a string is used as a raw key, and other types are converted as for SEEK.
QVariant dbGeneralDBServer::ORDERSCOPE(int which, const QVariant& value) {
  QVariant old;
  guarded([&] {
    const auto end = which == 0 ? xbase::ScopeEnd::Top : xbase::ScopeEnd::Bottom;
    std::optional<std::string> previous;
    if (!value.isValid())
      previous = m_table->setScope(end, std::nullopt);
    else if (value.typeId() == QMetaType::QString)
      previous = m_table->setScope(end, std::optional<std::string>(toRawKey(value.toString())));
    else
      previous = m_table->setScope(end, toKeyValue(value));
    if (previous) old = fromRawKey(*previous);
    return true;
  });
  return old;
}

bool dbGeneralDBServer::SETFILTER(const QString& condition) {
  return guarded([&] {
    m_table->setFilter(condition.toStdString());
    return true;
  });
}

void dbGeneralDBServer::SETDELETED(bool hide) {
  // The engine's switch has the opposite sense: hiding means not showing.
  if (m_table) m_table->setShowDeleted(!hide);
}

bool dbGeneralDBServer::SETRELATION(dbGeneralDBServer& child, const QString& keyExpression) {
  if (!child.m_table) {
    // The reason lies with the child, whose table did not open or was closed; it is copied so that
    // the caller finds it on the server it called.
    fail(child.m_lastError);
    return false;
  }
  return guarded([&] {
    m_table->setRelation(*child.m_table, keyExpression.toStdString());
    return true;
  });
}

bool dbGeneralDBServer::APPEND() {
  beforeMove();
  const bool ok = guarded([&] {
    m_table->append();
    return true;
  });
  // Unlike a move, a failed append is not announced.
  if (ok) NOTIFY(NOTIFYAPPEND);
  return ok;
}

bool dbGeneralDBServer::COMMIT() {
  return guarded([&] {
    // on the disk, as DBCOMMIT's hard commit; a long loop (turbo mode) waits
    // for the disk once, at TURBOAUS
    if (m_turbo)
      m_table->commit();
    else
      m_table->commitToDisk();
    return true;
  });
}

bool dbGeneralDBServer::SAVERECORD() {
  // The step is empty because FIELDPUT of this class has already put the values into the engine's
  // record.
  return writeLocked([](xbase::Table&) {});
}

// Goes to the record the table already stands on, without beforeMove(), and notifies clients even
// when that fails.
void dbGeneralDBServer::REFRESH() {
  guarded([&] {
    m_table->goTo(m_table->recNo());
    return true;
  });
  NOTIFY(NOTIFYRECORDCHANGE);
}

bool dbGeneralDBServer::DELETE() {
  const bool ok = writeLocked([](xbase::Table& t) { t.deleteRecord(); });
  if (ok) NOTIFY(NOTIFYDELETE);
  return ok;
}

bool dbGeneralDBServer::EmptyRecord() {
  // Blanking replaces every value that pending edits were based on, so these are settled first.
  beforeMove();
  const bool ok = writeLocked([](xbase::Table& t) { t.blankRecord(); });
  if (ok) NOTIFY(NOTIFYRECORDCHANGE);
  return ok;
}

bool dbGeneralDBServer::RECALL() {
  return writeLocked([](xbase::Table& t) { t.recall(); });
}

bool dbGeneralDBServer::RLOCK() { return RLOCK(0u); }

bool dbGeneralDBServer::RLOCK(uint recno) {
  return guarded([&] {
    if (m_table->lockRecord(recno)) return true;
    // A refused lock is an ordinary false from the engine, not an exception, so it needs a message
    // here. The kind Locked lets callers tell it from other failures.
    fail(QStringLiteral("Datensatz konnte nicht gesperrt werden."), xbase::Error::Kind::Locked);
    return false;
  });
}

bool dbGeneralDBServer::FLOCK() {
  return guarded([&] {
    if (m_table->lockFile()) return true;
    fail(QStringLiteral("Die Tabelle %1 konnte nicht gesperrt werden.").arg(m_fileSpec.FILENAME), xbase::Error::Kind::Locked);
    return false;
  });
}

// Runs the step while this server holds the file lock and gives the lock back on every way out, an
// exception included. False means that the table was not open, the lock was not obtained, or the
// step itself failed; the last error says which.
bool dbGeneralDBServer::underFileLock(const std::function<bool()>& step, int ms) {
  if (!USED()) {
    fail(QStringLiteral("Die Tabelle %1 ist nicht geöffnet.").arg(m_fileSpec.FILENAME));
    return false;
  }
  bool locked = false;
  guarded([&] {
    // The outcome goes into its own variable and the lambda answers true, so a lock that is merely
    // refused is not mistaken for an engine error.
    locked = retryLock([&] { return m_table->lockFile(); }, ms);
    return true;
  });
  if (!locked) {
    // An engine error met while trying is the better explanation and is kept; the message about
    // another workstation is for a plain refusal.
    if (m_lastError.isEmpty())
      fail(QStringLiteral("Die Tabelle %1 wird an einem anderen Arbeitsplatz bearbeitet und konnte nicht gesperrt "
                          "werden. Bitte versuchen Sie es gleich noch einmal.")
               .arg(m_fileSpec.FILENAME),
           xbase::Error::Kind::Locked);
    return false;
  }
  bool result = false;
  try {
    result = step();
  } catch (...) {
    // The step does not run inside guarded(), so its exception goes on to the caller, but not
    // before the lock is released.
    UNLOCK();
    throw;
  }
  // what the step told stays told
  const QString told = m_lastError;
  // Both are set aside before UNLOCK(), whose own guarded() call may change them.
  const xbase::Error::Kind toldKind = m_lastErrorKind;
  UNLOCK();
  if (!result) fail(told, toldKind);
  return result;
}

void dbGeneralDBServer::UNLOCK() {
  guarded([&] {
    m_table->unlock();
    return true;
  });
}

bool dbGeneralDBServer::PACK() {
  // Packing renumbers the records, so edits tied to the current record must be settled before it.
  beforeMove();
  const bool ok = guarded([&] {
    m_table->pack();
    return true;
  });
  // Sent after a failure as well, because clients cannot know how far the engine got; ZAP does the
  // same.
  NOTIFY(NOTIFYFILECHANGE);
  return ok;
}

bool dbGeneralDBServer::ZAP() {
  beforeMove();
  const bool ok = guarded([&] {
    m_table->zap();
    return true;
  });
  NOTIFY(NOTIFYFILECHANGE);
  return ok;
}

// Answers the number of records changed. 0 means that the condition matched none; -1 means an
// unknown field, a refused value or an engine error.
int dbGeneralDBServer::REPLACE(const QVariant& value, const QString& field, const QString& condition) {
  const int i = FIELDPOS(field) - 1;
  if (i < 0) {
    fail(QStringLiteral("Das Feld %1 gibt es in der Tabelle %2 nicht.").arg(field, m_fileSpec.FILENAME));
    return -1;
  }
  // a value the field cannot store as given ("abc" for a number) changes no record
  if (const QString why = fieldRefusal(m_table->fields()[i], value); !why.isEmpty()) {
    fail(why, xbase::Error::Kind::Argument);
    return -1;
  }
  int count = -1;
  guarded([&] {
    count = static_cast<int>(m_table->replaceAll(m_table->fields()[i].name, toValue(m_table->fields()[i], value),
                                                 condition.toStdString()));
    return true;
  });
  // No record changed means nothing for clients to read again.
  if (count > 0) NOTIFY(NOTIFYFILECHANGE);
  return count;
}

// Scope 1 copies only the current record, any other scope the whole table. On record 17 the
// condition is RECNO() = 17; otherwise it is empty.
bool dbGeneralDBServer::COPYDB(const QString& target, const QString& driver, int scope) {
  if (const QString why = targetRefusal(target); !why.isEmpty()) {
    fail(QStringLiteral("Ich kopiere die Tabelle nicht: ") + why, xbase::Error::Kind::Argument);
    return false;
  }
  return guarded([&] {
    // RECNO() 0 matches no record: a table at its end copies none.
    const std::string condition =
        scope == 1 ? "RECNO() = " + std::to_string(m_table->eof() ? 0 : m_table->recNo()) : std::string();
    m_table->copyTo(QFile::encodeName(resolveTablePath(target)).toStdString(), condition,
                    driver.isEmpty() ? std::string() : driver.toUpper().toStdString());
    return true;
  });
}

bool dbGeneralDBServer::APPENDDB(dbGeneralDBServer& source) {
  if (!source.m_table) {
    fail(source.m_lastError);
    return false;
  }
  const bool ok = guarded([&] {
    m_table->appendFrom(*source.m_table);
    return true;
  });
  // Announced whatever the outcome, since records may have arrived before an error stopped the
  // copy.
  NOTIFY(NOTIFYFILECHANGE);
  return ok;
}

bool dbGeneralDBServer::APPENDDB(const QString& sourceFile, const QString& driver) {
  if (const QString why = winpath::lengthRefusal(sourceFile); !why.isEmpty()) {
    fail(why, xbase::Error::Kind::Argument);
    return false;
  }
  const bool ok = guarded([&] {
    // The source name follows the same rule as opening a table: ITEMS is read from ITEMS.DBF.
    m_table->appendFrom(QFile::encodeName(resolveTablePath(sourceFile)).toStdString(), {},
                        driver.toUpper().toStdString());
    return true;
  });
  NOTIFY(NOTIFYFILECHANGE);
  return ok;
}

// Starts a long loop: COMMIT no longer waits for the disk and clients are not notified until
// TURBOAUS. Calls do not nest; a second one does nothing, so notifications are suspended once and
// a single TURBOAUS ends it.
void dbGeneralDBServer::TURBOEIN() {
  if (m_turbo) return;
  m_turbo = true;
  SUSPENDNOTIFICATION();
}

// False only when the final write to the disk failed; without a preceding TURBOEIN there is
// nothing to do and the answer is true.
bool dbGeneralDBServer::TURBOAUS() {
  if (!m_turbo) return true;
  m_turbo = false;
  // What the loop committed goes to the disk; the loop's last error stays
  // told, unless the sync fails.
  bool synced = true;
  // The table may have been closed during the loop; notifications must be switched on again even
  // then.
  if (m_table) {
    const QString told = m_lastError;
    const xbase::Error::Kind toldKind = m_lastErrorKind;
    synced = guarded([&] {
      m_table->commitToDisk();
      return true;
    });
    if (synced) fail(told, toldKind);
  }
  // Has to come before the NOTIFY, which would otherwise fall into the suspended time. That one
  // message stands for all the changes of the loop.
  RESETNOTIFICATION();
  NOTIFY(NOTIFYFILECHANGE);
  return synced;
}
