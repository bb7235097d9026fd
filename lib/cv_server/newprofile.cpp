#include "lib/cv_server/newprofile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <unistd.h>

#include "lib/cv_server/dbfestsetz.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/kv_server/lockretry.h"
#include "platform/disk/disk.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/recordjournal.h"
#include "platform/xbase/table.h"

namespace {

const QString kBeside = QStringLiteral("_Neu");
// The extensions of a table's files, the table last: the order they take
// their names in.
const QStringList kExtensions{QStringLiteral(".FPT"), QStringLiteral(".CDX"), QStringLiteral(".DBF")};

QString work() { return MyServer::workFolder(); }

// The file `base` + `ext` of the work folder as it lies there (any case),
// or as the engine names it when there is none.
QString fileOf(const QString& base, const QString& ext) { return winpath::resolveCase(work() + base + ext); }

QString markPath(const QString& datei) { return fileOf(datei + kBeside, QStringLiteral(".TXT")); }

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Removes the table `base` of the work folder with every file of it (a
// table gone already leaves its memo file, index, journal and what the
// engine built beside them to go, and what a build of it killed on its way
// left: disk::removeLeftovers).
void eraseTable(const QString& base) {
  const QString table = fileOf(base, QStringLiteral(".DBF"));
  disk::removeLeftovers(native(table));
  if (QFile::exists(table)) {
    try {
      xbase::Table::erase(native(table));
    } catch (const xbase::Error&) {
      // held by somebody: it stays whole
    }
    return;
  }
  for (const QString& ext : kExtensions) {
    QFile::remove(fileOf(base, ext));
    QFile::remove(fileOf(base, ext) + QLatin1Char('~'));
  }
  ::unlink(xbase::RecordJournal::pathFor(native(table)).c_str());
}

// The position of the record whose PNAME is `name` (trimmed), 0 when none.
int entryNamed(MyServer& list, const QString& name) {
  for (list.GOTOP(); !list.Eof(); list.SKIP(1))
    if (list.FieldGetTrim(QStringLiteral("PNAME")).trimmed() == name.trimmed()) return list.RECNO();
  return 0;
}

int entryOf(MyServer& list, const QString& datei) {
  for (list.GOTOP(); !list.Eof(); list.SKIP(1))
    if (list.FieldGetTrim(QStringLiteral("DATEI")).trimmed().compare(datei, Qt::CaseInsensitive) == 0)
      return list.RECNO();
  return 0;
}

// `name`, with digits added when a profile has it (the digits make room for
// themselves within the field's width), as the manager names profiles.
QString uniqueName(MyServer& list, QString name) {
  const int width = list.FIELDSPEC(QStringLiteral("PNAME")).length;
  const QString stem = name;
  for (int n = 1; entryNamed(list, name); ++n) {
    const QString digits = QString::number(n);
    name = stem;
    if (width > 0 && name.size() + digits.size() > width) name.truncate(std::max(width - int(digits.size()), 0));
    name += digits;
  }
  return name;
}

// Fills the current record of the list as the profile's entry and stores it.
bool storeEntry(MyServer& list, qlonglong number, const QString& name, const QString& info, const QString& datei) {
  list.FIELDPUT(QStringLiteral("NR"), number);
  list.FIELDPUT(QStringLiteral("PNAME"), name);
  list.FIELDPUT(QStringLiteral("INFO"), info);
  list.FIELDPUT(QStringLiteral("DATEI"), datei);
  return list.COMMIT();
}

// Whether every field of the current record is empty: an entry appended by
// a maker that stopped before its values were written.
bool blankEntry(MyServer& list) {
  for (int f = 1; f <= list.FCOUNT(); ++f) {
    const QVariant v = list.FIELDGET(f);
    if (v.typeId() == QMetaType::QString ? !v.toString().trimmed().isEmpty() : v.toDouble() != 0) return false;
  }
  return true;
}

// Appends the entry, into the list's last record when that is blank (the
// one a maker that stopped appended for it).
bool appendEntry(MyServer& list, qlonglong number, const QString& name, const QString& info, const QString& datei) {
  list.GOBOTTOM();
  if (list.Eof() || list.DELETED() || !blankEntry(list))
    if (!list.APPEND()) return false;
  return storeEntry(list, number, name, info, datei);
}

} // namespace

QString builtTablePath(const QString& base) { return fileOf(base + kBeside, QStringLiteral(".DBF")); }

bool placeBuiltTable(const QString& base, QString* why, QStringList* placed) {
  try {
    for (const QString& ext : kExtensions) {
      const QString from = fileOf(base + kBeside, ext);
      if (!QFile::exists(from)) continue;
      const QString to = fileOf(base, ext);
      if (QFile::exists(to)) {
        *why = QStringLiteral("Die Datei %1 gibt es schon.").arg(to);
        return false;
      }
      disk::place(native(from), native(to));
      if (placed) *placed << to;
    }
  } catch (const disk::Error& e) {
    *why = QString::fromLocal8Bit(e.what());
    return false;
  }
  // the journal of the table built beside is of no use to the one in place
  ::unlink(xbase::RecordJournal::pathFor(native(builtTablePath(base))).c_str());
  return true;
}

NewProfile::~NewProfile() { drop(); }

QString NewProfile::besideTable() const { return builtTablePath(m_datei); }

QString NewProfile::table() const { return fileOf(m_datei, QStringLiteral(".DBF")); }

bool NewProfile::begin(qlonglong number, const QString& datei, const QString& name, const QString& info) {
  drop();
  m_error.clear();
  m_number = number;
  m_datei = datei;
  m_name = name;
  m_info = info;
  for (const QString& base : {datei, datei + kBeside})
    for (const QString& ext : kExtensions)
      if (const QString path = fileOf(base, ext); QFile::exists(path)) {
        m_error = QStringLiteral("Die Datei %1 gibt es schon.").arg(path);
        return false;
      }
  const QJsonObject o{{QStringLiteral("NR"), number},
                      {QStringLiteral("DATEI"), datei},
                      {QStringLiteral("PNAME"), name},
                      {QStringLiteral("INFO"), info}};
  auto [mark, made] = wholefile::Mark::make(markPath(datei), QJsonDocument(o).toJson(QJsonDocument::Compact));
  if (!made) {
    m_error = made.error;
    return false;
  }
  m_mark = std::move(mark);
  return true;
}

bool NewProfile::complete(MyServer& list) {
  if (!pending()) return false;
  const auto fail = [&](const QString& why) {
    m_error = why;
    drop();
    return false;
  };
  const QString beside = besideTable();
  if (!QFile::exists(beside)) return fail(QStringLiteral("Die Tabelle %1 wurde nicht geschrieben.").arg(beside));
  {
    // its index, with the orders every object table has
    dbFestsetz built(beside);
    if (!built.USED()) return fail(built.lastError());
    built.CLOSE();
  }
  // nobody adds, deletes or finishes a profile meanwhile
  if (!retryLock([&] { return list.FLOCK(); }, kBriefLockWaitMs))
    return fail(QStringLiteral("Die Profilliste ist an einem anderen Arbeitsplatz gesperrt."));
  const auto failLocked = [&](const QString& why) {
    list.UNLOCK();
    return fail(why);
  };
  if (QString why; !placeBuiltTable(m_datei, &why, &m_placed)) return failLocked(why);
  m_name = uniqueName(list, m_name);
  if (!list.APPEND() || !storeEntry(list, m_number, m_name, m_info, m_datei)) {
    const QString why = list.lastError();
    list.REFRESH();
    return failLocked(why);
  }
  list.UNLOCK();
  m_placed.clear();
  // once the entry is on the disk
  m_mark.remove();
  return true;
}

void NewProfile::drop() {
  if (m_datei.isEmpty()) return;
  if (pending()) {
    eraseTable(m_datei + kBeside);
    if (!m_placed.isEmpty()) eraseTable(m_datei);
    m_mark.remove();
  }
  m_placed.clear();
}

QStringList mendProfileList() {
  QStringList lines;
  if (!QFileInfo::exists(dbObjProf::tablePath())) return lines; // no profiles yet
  dbObjProf list;
  if (!list.USED()) return lines;
  if (!retryLock([&] { return list.FLOCK(); }, kBriefLockWaitMs)) return lines;
  const QDir folder(work());
  const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

  // 1. profiles whose makers stopped
  const QRegularExpression temporary(QStringLiteral("^\\.(.+_Neu\\.TXT)\\.[0-9a-z]{13}$"),
                                     QRegularExpression::CaseInsensitiveOption);
  const QRegularExpression markName(QStringLiteral("^(.+)_Neu\\.TXT$"), QRegularExpression::CaseInsensitiveOption);
  QSet<QString> atWork; // DATEIs whose makers still work
  for (const QString& name :
       folder.entryList({QStringLiteral("*_Neu.TXT"), QStringLiteral(".*_Neu.TXT.*")}, QDir::Files | QDir::Hidden)) {
    if (const auto m = temporary.match(name); m.hasMatch()) {
      wholefile::removeLeftovers(folder.filePath(m.captured(1)));
      continue;
    }
    const auto m = markName.match(name);
    if (!m.hasMatch()) continue;
    const QString datei = m.captured(1);
    std::optional<wholefile::Mark> left = wholefile::Mark::take(folder.filePath(name));
    if (!left) {
      atWork.insert(datei.toUpper());
      continue;
    }
    const QJsonObject o = QJsonDocument::fromJson(left->bytes()).object();
    const QString profile = o.value(QStringLiteral("PNAME")).toString();
    if (QFile::exists(fileOf(datei, QStringLiteral(".DBF")))) {
      // its table took its name: the profile is finished
      if (!entryOf(list, datei)) {
        const QString stored = uniqueName(list, profile.isEmpty() ? datei : profile);
        if (!appendEntry(list, qlonglong(o.value(QStringLiteral("NR")).toDouble()), stored,
                         o.value(QStringLiteral("INFO")).toString(), datei)) {
          list.REFRESH();
          continue; // the mark stays for the next start
        }
        lines << QStringLiteral("Das Anlegen des Profils %1 war unterbrochen; ich habe es fertig angelegt.").arg(stored);
      }
    } else {
      // what was written of it goes, the files in place before the table too
      eraseTable(datei);
      lines << QStringLiteral("Das Anlegen des Profils %1 war unterbrochen; ich habe seine unfertigen Dateien "
                              "entfernt. Bitte importieren oder kopieren Sie es noch einmal.")
                   .arg(profile.isEmpty() ? datei : profile);
    }
    eraseTable(datei + kBeside);
    left->remove();
  }

  // 2. entries without a name or without a table
  QSet<QString> named; // the DATEIs of the entries, upper-cased
  for (list.GOTOP(); !list.Eof(); list.SKIP(1)) {
    const QString stored = list.FieldGetTrim(QStringLiteral("DATEI")).trimmed();
    const QString base = profileTableName(stored);
    const bool hasTable = !base.isEmpty() && QFile::exists(fileOf(base, QStringLiteral(".DBF")));
    const QString name = list.FieldGetTrim(QStringLiteral("PNAME")).trimmed();
    if (name.isEmpty()) {
      const int recno = list.RECNO();
      if (hasTable) {
        const QString given = uniqueName(list, base);
        list.GOTO(recno);
        list.FIELDPUT(QStringLiteral("PNAME"), given);
        if (list.COMMIT())
          lines << QStringLiteral("Ein Eintrag der Profilliste hatte keinen Namen; ich habe ihn nach seiner Tabelle %1 "
                                  "benannt.")
                       .arg(given);
        named.insert(base.toUpper());
      } else if (stored.isEmpty() || !base.isEmpty()) {
        // (a DATEI that names no table of the work folder is another program's)
        if (list.DELETE())
          lines << QStringLiteral("Ich habe einen Eintrag ohne Namen und ohne Tabelle aus der Profilliste entfernt.");
      }
      list.GOTO(recno);
      continue;
    }
    if (base.isEmpty()) continue;
    named.insert(base.toUpper());
    if (hasTable || atWork.contains(base.toUpper()) || name == dbObjProf::standardName()) continue;
    eraseTable(base + kBeside);
    QString why;
    if (CREATEOBJECTTABLE(builtTablePath(base)) && placeBuiltTable(base, &why))
      lines << QStringLiteral("Die Tabelle %1 des Profils %2 fehlte; ich habe sie leer angelegt.").arg(base, name);
    else
      eraseTable(base + kBeside);
  }

  // 3. profile tables that no entry names
  const QRegularExpression profileTable(QStringLiteral("^(CVNT\\d{4,})\\.DBF$"), QRegularExpression::CaseInsensitiveOption);
  for (const QString& file : folder.entryList({QStringLiteral("CVNT*.DBF")}, QDir::Files)) {
    const auto m = profileTable.match(file);
    if (!m.hasMatch()) continue;
    const QString base = m.captured(1);
    if (named.contains(base.toUpper()) || atWork.contains(base.toUpper())) continue;
    list.SETDELETED(false);
    const int deleted = entryOf(list, base);
    list.SETDELETED(true);
    if (deleted) {
      // a deletion stopped between its entry and its table: it did not happen
      list.GOTO(deleted);
      const QString name = list.FieldGetTrim(QStringLiteral("PNAME")).trimmed();
      if (list.RECALL()) {
        lines << QStringLiteral("Das Profil %1 war gelöscht, seine Tabelle %2 aber noch da; ich habe es "
                                "wiederhergestellt.")
                     .arg(name, base);
        continue;
      }
    }
    const QString name = uniqueName(list, base);
    if (appendEntry(list, base.mid(4).toLongLong(), name,
                    QStringLiteral("Beim Programmstart am %1 ohne Eintrag in der Profilliste gefunden").arg(today), base))
      lines << QStringLiteral("Die Tabelle %1 stand in keinem Eintrag der Profilliste; ich habe sie als Profil %2 "
                              "aufgenommen.")
                   .arg(base, name);
    else
      list.REFRESH();
  }
  list.UNLOCK();
  list.CLOSE();
  return lines;
}
