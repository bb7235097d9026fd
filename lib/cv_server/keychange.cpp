#include "lib/cv_server/keychange.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "lib/kv_server/myserver.h"
#include "platform/disk/disk.h"

namespace keychange {

namespace {

const QString kCode = QStringLiteral("CODE_NR");
const QString kParent = QStringLiteral("PARENT_ID");

QString markName(const QString& tableFile, int recno) {
  return QStringLiteral(".%1.%2.keychange").arg(tableFile).arg(recno);
}

// The trimmed key of `field` of the current record.
QString keyOf(MyServer& table, const QString& field) { return table.FieldGetTrim(field).trimmed(); }

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

struct Change {
  int recno = 0;
  QString oldKey, newKey;
};

std::optional<Change> parse(const QByteArray& bytes) {
  const QJsonObject o = QJsonDocument::fromJson(bytes).object();
  Change c{o.value(QStringLiteral("record")).toInt(), o.value(QStringLiteral("old")).toString(),
           o.value(QStringLiteral("new")).toString()};
  if (c.recno <= 0 || c.oldKey.isEmpty() || c.newKey.isEmpty()) return std::nullopt;
  return c;
}

// Finishes one change on the open table, which holds its file lock: the
// line that tells of it, or nothing when it has to wait.
std::optional<QString> finish(MyServer& table, const Change& c, const QString& tableName) {
  const QString done = QStringLiteral("Die Änderung der Schlüsselnummer %1 in %2 (Tabelle %3) war unterbrochen; ")
                           .arg(c.oldKey, c.newKey, tableName);
  // the object: at its record when that still holds one of its key numbers
  // (a PACK may have moved it), else found by them
  int object = 0, other = 0;
  const auto isObject = [&] { return same(keyOf(table, kCode), c.oldKey) || same(keyOf(table, kCode), c.newKey); };
  table.GOTO(c.recno);
  if (!table.Eof() && table.RECNO() == c.recno && !table.DELETED() && isObject()) object = c.recno;
  for (table.GOTOP(); !table.Eof(); table.SKIP()) {
    if (!object && isObject()) object = table.RECNO();
    else if (table.RECNO() != object && same(keyOf(table, kCode), c.newKey)) other = table.RECNO();
  }
  if (!object) return done + QStringLiteral("das Objekt gibt es nicht mehr. Ich habe nichts geändert.");
  if (other)
    return done + QStringLiteral("ein anderes Objekt hat die Schlüsselnummer %1 inzwischen. Ich habe nichts geändert.")
                      .arg(c.newKey);
  const std::optional<QList<int>> children = lockFamily(table, object, c.oldKey);
  if (!children) return std::nullopt;
  bool written = true;
  for (int child : *children) {
    table.GOTO(child);
    table.FIELDPUT(kParent, c.newKey);
    written = table.COMMIT() && written;
  }
  table.GOTO(object);
  if (!same(keyOf(table, kCode), c.newKey)) {
    table.FIELDPUT(kCode, c.newKey);
    // as the store of object management marks a changed object
    if (table.FIELDPOS(QStringLiteral("USERMOD")) > 0) table.FIELDPUT(QStringLiteral("USERMOD"), true);
    written = table.COMMIT() && written;
  }
  if (!written) return std::nullopt; // tried again at the next opening
  return done + QStringLiteral("ich habe sie abgeschlossen.");
}

} // namespace

std::pair<wholefile::Mark, wholefile::Result> mark(const QString& tablePath, int recno, const QString& oldKey,
                                                  const QString& newKey) {
  const QFileInfo table(tablePath);
  const QJsonObject o{{QStringLiteral("record"), recno}, {QStringLiteral("old"), oldKey}, {QStringLiteral("new"), newKey}};
  return wholefile::Mark::make(table.absolutePath() + QLatin1Char('/') + markName(table.fileName(), recno),
                               QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<QList<int>> lockFamily(MyServer& table, int recno, const QString& oldKey) {
  const auto isChild = [&] { return table.RECNO() != recno && same(keyOf(table, kParent), oldKey); };
  table.GOTO(recno);
  if (!table.RLOCK()) return std::nullopt;
  QList<int> children;
  for (table.GOTOP(); !table.Eof(); table.SKIP()) {
    if (!isChild()) continue;
    if (!table.RLOCK()) {
      table.UNLOCK();
      return std::nullopt;
    }
    if (isChild()) children.append(table.RECNO()); // the lock has read the record again
  }
  return children;
}

QStringList finishStopped(const QString& tablePath) {
  const QFileInfo info(tablePath);
  const QDir folder = info.absoluteDir();
  const QString file = info.fileName();
  QStringList lines;
  const QStringList names = folder.entryList({QStringLiteral(".*") + file + QStringLiteral(".*.keychange*")},
                                             QDir::Files | QDir::Hidden | QDir::System);
  if (names.isEmpty()) return lines;
  // marks whose makers were killed before they took their names
  const QRegularExpression temporary(QStringLiteral("^\\.(\\.") + QRegularExpression::escape(file) +
                                     QStringLiteral("\\.\\d+\\.keychange)\\.[0-9a-z]{13}$"),
                                     QRegularExpression::CaseInsensitiveOption);
  for (const QString& name : names)
    if (const auto m = temporary.match(name); m.hasMatch()) wholefile::removeLeftovers(folder.filePath(m.captured(1)));
  const QRegularExpression placed(QStringLiteral("^\\.") + QRegularExpression::escape(file) +
                                  QStringLiteral("\\.\\d+\\.keychange$"), QRegularExpression::CaseInsensitiveOption);
  std::unique_ptr<MyServer> table;
  const QString tableName = info.completeBaseName();
  for (const QString& name : names) {
    if (!placed.match(name).hasMatch()) continue;
    std::optional<wholefile::Mark> left = wholefile::Mark::take(folder.filePath(name));
    if (!left) continue; // its maker still works
    const std::optional<Change> change = parse(left->bytes());
    if (!change) {
      // a mark is put in place whole: one that says nothing is none of ours
      lines << QStringLiteral("Ich habe die unlesbare Markierung %1 einer Änderung der Schlüsselnummer entfernt.")
                   .arg(folder.filePath(name));
      left->remove();
      continue;
    }
    if (!table) {
      table = std::make_unique<MyServer>(tablePath, true, false, QStringLiteral("DBFCDX"));
      if (!table->USED()) return lines; // the next opening tries again
      table->SETORDER(0);
    }
    // on the disk at once, before the mark goes
    disk::Operation operation;
    // Under the table's lock: whether another object has the new key number
    // meanwhile is looked at where every workstation gives one (a new
    // object, a change of its own). A table or record another holds waits
    // for the next opening, as a mark still at work does.
    std::optional<QString> line;
    table->underFileLock(
        [&] {
          line = finish(*table, *change, tableName);
          return true;
        },
        0);
    if (!line) continue;
    lines << *line;
    left->remove();
    try {
      operation.finish();
    } catch (const disk::Error&) {
      // the records are written; the system says why it could not sync them
    }
  }
  if (table) table->CLOSE();
  return lines;
}

} // namespace keychange
