#include "lib/kv_server/myserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_server/dbstructure.h"
#include "lib/kv_server/upgradeprogress.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/disk/disk.h"
#include "platform/errortext/engineerror.h"
#include "platform/ui/messagebox.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

#include <optional>

namespace {

StructureUpgradeProgressFactory& progressFactory() {
  static StructureUpgradeProgressFactory factory;
  return factory;
}

QString memoExtension(const QString& driver) {
  return driver.contains(QLatin1String("NTX"), Qt::CaseInsensitive) ? QStringLiteral(".DBT") : QStringLiteral(".FPT");
}

bool hasMemo(const QList<QVariantList>& structure) {
  return std::any_of(structure.begin(), structure.end(),
                     [](const QVariantList& f) { return f.value(1).toString().trimmed().toUpper() == QLatin1String("M"); });
}

// A file of the work folder, found without regard to case.
QString inFolder(const QString& folder, const QString& name) { return winpath::resolveCase(folder + name); }

// Copies `from` over `to`, so `to` is either the old or the whole new file.
bool copyOver(const QString& from, const QString& to) { return bool(wholefile::copy(from, to)); }

// Puts the table `built` with its memo file in place of the held `table` as
// one set. The table's index goes first: it knows other records (a
// production CDX goes with the engine's replacement, an NTX file here).
bool putInPlace(const QString& built, const QString& table, const QString& index) {
  try {
    if (index.endsWith(QLatin1String(".NTX"), Qt::CaseInsensitive) && QFile::exists(index)) {
      if (!QFile::remove(index)) return false;
      disk::syncFolder(disk::folderOf(QFile::encodeName(index).toStdString()));
    }
    xbase::Table::putInPlace(QFile::encodeName(built).toStdString(), QFile::encodeName(table).toStdString());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// What the planner sees while a field is filled in record by record: the
// record's number and the record bar in the dialog, and the shell's status
// text. Each update lets the window system run, which costs far more than
// writing the record; so they follow the records at most every
// kShownEveryMs (the first and the last record always), which the eye
// cannot tell from once per record.
class RecordProgress {
public:
  static constexpr int kShownEveryMs = 50;

  RecordProgress(StructureUpgradeProgress& progress, int field, int fields, int records)
      : m_progress(progress), m_field(field), m_fields(fields), m_records(records) {}
  void at(int recno) {
    m_recno = recno;
    if (!m_clock.isValid() || m_clock.elapsed() >= kShownEveryMs) show();
  }
  // After the last record.
  void done() {
    if (m_recno != m_shown) show();
  }

private:
  void show() {
    m_progress.SATZ(QString::number(m_recno));
    m_progress.UPDATEBARSATZ(m_recno);
    m_progress.statusText(QStringLiteral("Ich aktualisiere Feld %1 von %2, Satz %3 von %4")
                              .arg(m_field, 3)
                              .arg(m_fields, 3)
                              .arg(m_recno, 6)
                              .arg(m_records, 6));
    m_shown = m_recno;
    m_clock.start();
  }

  StructureUpgradeProgress& m_progress;
  const int m_field, m_fields, m_records;
  int m_recno = 0, m_shown = 0;
  QElapsedTimer m_clock;
};

} // namespace

StructureUpgradeProgressFactory setStructureUpgradeProgressFactory(StructureUpgradeProgressFactory factory) {
  return std::exchange(progressFactory(), std::move(factory));
}

std::unique_ptr<StructureUpgradeProgress> makeStructureUpgradeProgress() {
  if (progressFactory()) return progressFactory()();
  return std::make_unique<StructureUpgradeProgress>();
}

QString MyServer::workFolder() {
  const QString dbk = GetGlobal(QStringLiteral("CDBKPATH")).toString();
  if (dbk.isEmpty()) return QDir::currentPath() + QLatin1Char('/');
  // The global is the upper-cased folder: resolving it without case lists
  // every folder on the way, so the answer is kept while the global stays.
  static QString resolvedFor, resolved;
  if (dbk != resolvedFor || !QFileInfo(resolved).isDir()) {
    resolved = winpath::toNative(dbk);
    if (!resolved.endsWith(QLatin1Char('/'))) resolved += QLatin1Char('/');
    resolvedFor = dbk;
  }
  return resolved;
}

QList<QVariantList> MyServer::GETNEWFIELDS(const QList<QVariantList>& wanted, const QList<QVariantList>& present) {
  QList<QVariantList> out;
  for (const QVariantList& w : wanted) {
    const QString name = w.value(0).toString().trimmed().toUpper();
    const bool there = std::any_of(present.begin(), present.end(), [&](const QVariantList& p) {
      return p.value(0).toString().trimmed().toUpper() == name;
    });
    if (!there) out.append(w);
  }
  return out;
}

bool MyServer::CREATEFROMDIC(const QString& fileName, const QString& driver, const QString& dictionaryName) {
  QString name = fileName;
  if (!name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/'))) name = workFolder() + name;
  if (const QString why = targetRefusal(name); !why.isEmpty()) {
    fail(QStringLiteral("Ich lege die Tabelle nicht an: ") + why, xbase::Error::Kind::Argument);
    return false;
  }
  const QString drv = driver.isEmpty() ? QStringLiteral("DBFCDX") : driver;
  QString dict = dictionaryName;
  if (dict.isEmpty())
    dict = fileName.right(4).toUpper() == QLatin1String("_NEW") ? fileName.chopped(4) : fileName;
  DBSTRUCTURE dictionary;
  const QList<QVariantList> structure = dictionary.GETSTRUCTURE(dict);
  bool created = false;
  if (!structure.isEmpty()) {
    std::vector<xbase::FieldDef> fields;
    for (const QVariantList& f : structure)
    {
      const QByteArray type = f.value(1).toString().trimmed().toUpper().toLatin1();
      fields.push_back(xbase::FieldDef{f.value(0).toString().trimmed().toUpper().toStdString(),
                                       type.isEmpty() ? 'C' : type.at(0), f.value(2).toInt(), f.value(3).toInt()});
    }
    try {
      xbase::Table::create(QFile::encodeName(resolveTablePath(name)).toStdString(), fields, drv.toUpper().toStdString());
      created = true;
    } catch (const std::exception& e) {
      fail(errortext::exceptionText(e, resolveTablePath(name)));
    }
  } else {
    fail(QStringLiteral("Die Tabelle %1 steht nicht im Datenbankverzeichnis.").arg(dict));
  }
  dictionary.CLOSE();
  return created;
}

bool MyServer::CHKINDEXFROMDIC(const QString& dictionaryName) {
  if (const QString why = winpath::lengthRefusal(dictionaryName); !why.isEmpty()) {
    fail(why, xbase::Error::Kind::Argument);
    return false;
  }
  DBSTRUCTURE dictionary;
  const QList<QVariantList> orders = dictionary.GETINDEX(dictionaryName);
  dictionary.CLOSE();
  bool ok = false;
  for (const QVariantList& order : orders) {
    ok = CREATEORDER(order.value(1).toString().trimmed(), order.value(0).toString().trimmed(),
                     order.value(2).toString().trimmed());
    if (!ok) break;
  }
  return ok;
}

// The steps of an upgrade:
//  1-4  open the dictionary and the old table, take its record count;
//  5    a table with the dictionary's number of fields is left alone;
//  6-7  create <name>_New from the dictionary, then open the table
//       exclusively for the rest: a table another process has open is not
//       touched (the user is told);
//  8-9  copy every record (deleted ones too) into it;
//  10-11 give the added fields their dictionary defaults, reporting progress;
//  12   when the record counts agree: back up the old table (.BAK, memo .BA1)
//       and put the new table and its memo file in its place as one set
//       (xbase::Table::putInPlace: a process stopped on the way leaves the
//       old table or the new one with its own memo file, never one with the
//       other's), the table's index erased, which the caller builds anew;
//  13-15 close everything. After a failure the user was told of, nothing
//       is erased; after another one the index file goes too, unless
//       another process has the table open by then.
// The copy is one operation: its records wait for the disk once, before the
// new table is put in place (disk::Operation).
bool MyServer::CHKSTRUCFROMDIC(const QString& tableName, const QString& driver, const QString& dictionaryName,
                               bool* fieldsAdded) {
  const QString drv = driver.isEmpty() ? QStringLiteral("DBFCDX") : driver.toUpper();
  if (fieldsAdded) *fieldsAdded = false;
  QString name = tableName;
  if (name.endsWith(QLatin1String(".DBF"))) name.chop(4);
  const QString dict = dictionaryName.isEmpty() ? name : dictionaryName;

  DBSTRUCTURE dictionary;
  auto old = std::make_unique<MyServer>(name, QVariant(), false, drv);
  if (!old->USED()) {
    fail(old->lastError());
    dictionary.CLOSE();
    return false;
  }
  const QString bare = old->FILESPEC().FILENAME;
  const QString folder = old->FILESPEC().PATH;
  const QString memoExt = memoExtension(drv);
  const QString dbf = inFolder(folder, bare + QStringLiteral(".DBF"));
  QString index; // of the table, by its driver
  if (drv.contains(QLatin1String("CDX")))
    index = inFolder(folder, bare + QStringLiteral(".CDX"));
  else if (drv.contains(QLatin1String("NTX")))
    index = inFolder(folder, bare + QStringLiteral(".NTX"));
  auto cannotUpdate = [&] {
    ui::warningBox(nullptr, QStringLiteral("Datenprüfung"),
                   QStringLiteral("Ich konnte die Datei ") + bare + QStringLiteral(" nicht aktualisieren!"));
  };

  const QList<QVariantList> present = old->DBSTRUCT();
  const QList<QVariantList> wanted = dictionary.GETSTRUCTURE(dict);
  if (present.size() == wanted.size()) {
    old->CLOSE();
    dictionary.CLOSE();
    return true;
  }
  const QList<QVariantList> added = GETNEWFIELDS(wanted, present);
  const bool oldHasMemo = hasMemo(present);
  const QString newName = bare + QStringLiteral("_New");
  old->CLOSE();
  if (!CREATEFROMDIC(folder + newName + QStringLiteral(".DBF"), drv, dict)) {
    dictionary.CLOSE();
    return false;
  }
  // from here on nobody else may have the table open
  old = std::make_unique<MyServer>(dbf, false, false, drv);
  if (!old->USED()) {
    fail(old->lastError());
    cannotUpdate();
    dictionary.CLOSE();
    return false;
  }
  const int oldCount = old->RECCOUNT();
  // Taken while the table is open exclusively and kept until its files are
  // replaced: a workstation waiting to append must not get in between.
  std::optional<xbase::TableHold> hold;
  bool result = false;
  bool reported = false;
  disk::Operation copying;

  const bool showDeleted = xbase::Table::defaultShowDeleted();
  xbase::Table::setDefaultShowDeleted(true);
  {
    MyServer fresh(folder + newName + QStringLiteral(".DBF"), false, false, drv);
    old->SETDELETED(false);
    if (fresh.USED()) {
      fresh.SUSPENDNOTIFICATION();
      fresh.SETDELETED(false);
      old->SETORDER(0); // in record order, so record n of the old table is record n of the new one
      if (fresh.APPENDDB(*old)) {
        // Every write into the copy is checked: a copy that misses a
        // deletion mark or a default does not replace the table.
        bool written = true;
        // the copy carries the deletion marks over as well
        for (old->GOTOP(); written && !old->Eof(); old->SKIP(1))
          if (old->DELETED() && fresh.GOTO(old->RECNO())) written = fresh.DELETE();
        const int newCount = fresh.RECCOUNT();
        auto progress = makeStructureUpgradeProgress();
        progress->ANZAHLDATEIEN(static_cast<int>(added.size()));
        progress->ANZAHLSAETZE(newCount);
        progress->show();
        if (fieldsAdded) *fieldsAdded = !added.isEmpty();
        for (int i = 1; i <= added.size(); ++i) {
          const QVariantList& field = added[i - 1];
          const QString fieldName = field.value(0).toString().trimmed();
          const QString text = dictionary.GETDEFAULTVALUE(dict, fieldName);
          progress->DATEI(QStringLiteral("Ich füge das Feld ") + fieldName + QStringLiteral(" ein"));
          progress->UPDATEBARDATEI(i);
          if (!written || text.trimmed().isEmpty()) continue;
          const QString type = field.value(1).toString().trimmed().toUpper();
          QVariant value = text;
          if (type == QLatin1String("N")) value = leadingNumber(text); // the dictionary's text, read as VAL reads it
          else if (type == QLatin1String("D")) value = parseDate(text);
          RecordProgress shown(*progress, i, static_cast<int>(added.size()), newCount);
          fresh.GOTOP();
          while (!fresh.Eof()) {
            const int recno = fresh.RECNO();
            fresh.FIELDPUT(fieldName, value);
            shown.at(recno);
            if (!(written = fresh.COMMIT())) break;
            fresh.SKIP(1);
          }
          shown.done();
          fresh.GOTOP();
        }
        progress->ENDDIALOG();
        fresh.RESETNOTIFICATION();
        if (written) written = fresh.CLOSE();
        if (!written) {
          fail(fresh.lastError(), fresh.lastErrorKind());
          fresh.REFRESH(); // the copy is dropped, and with it what it could not take
        }
        hold.emplace(*old->table());
        old->CLOSE();
        if (written && newCount == oldCount) {
          const QString memo = inFolder(folder, bare + memoExt);
          const QString bak = inFolder(folder, bare + QStringLiteral(".BAK"));
          const QString ba1 = inFolder(folder, bare + QStringLiteral(".BA1"));
          if (copyOver(dbf, bak) && (!oldHasMemo || copyOver(memo, ba1))) {
            result = hold->held() && putInPlace(inFolder(folder, newName + QStringLiteral(".DBF")), dbf, index);
            if (!result) {
              hold.reset(); // nobody waits on the table behind the box
              cannotUpdate();
              reported = true;
            }
          }
        }
      } else {
        fail(fresh.lastError());
        fresh.RESETNOTIFICATION();
      }
    }
  }
  xbase::Table::setDefaultShowDeleted(showDeleted);
  if (old->USED()) old->CLOSE();

  if (!result && !reported && !index.isEmpty()) {
    if (!hold) hold.emplace(QFile::encodeName(dbf).toStdString());
    if (hold->held()) QFile::remove(index);
  }
  dictionary.CLOSE();
  try {
    copying.finish();
  } catch (const std::exception& e) {
    // what is in place went to the disk when it took its place; the rest is
    // the _New table and the copy's syncs
    fail(errortext::exceptionText(e, dbf));
  }
  return result;
}
