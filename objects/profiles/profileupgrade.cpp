// The upgrade of the profile tables. For each profile of the list, in the
// list's order:
//  a) progress: the profile's name, the profile bar;
//  b) open its table exclusively (a table open elsewhere is left alone) and
//     note whether it lacks ALT_CODE ("without previous key numbers");
//  c) set it aside as <DATEI>_Upd (table, memo, index; the table's copy
//     last, so that a <DATEI>_Upd.DBF is always a whole copy);
//  d) when the master has more fields: build <DATEI>_New with the master's
//     structure from the table's records, check that every record arrived,
//     and put it in the table's place (the index goes, it is built anew);
//  e) without previous key numbers: ALT_CODE gets each record's CODE_NR;
//  f) orders CODE_NR and, with the field, alt_code; order CODE_NR;
//  g) for each master record (but those whose key number or own command
//     could not stand on AutoCAD's command line, objectRecordRefusal): find
//     its profile record (without previous
//     key numbers through the code translation table and alt_code, else by
//     CODE_NR; a key number the table holds is never appended again), copy
//     the master's fields into a found record the user never changed or a
//     new one, put the master's values of the fields the re-creation added,
//     turn RSFP1VSZ 0 into -1 and save;
//  h) close; on success the copy goes, after any failure it comes back.
// A copy that a run killed before h) left behind is the table as it was
// before that run: it is put back in the table's place before anything
// else, and so never overwritten or deleted while it may be the only good
// copy.
#include "objects/profiles/profileupgrade.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <optional>

#include "lib/cv_server/dbcodeupdate.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/valueconvert.h"
#include "lib/kv_std/inifilespec.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/upgradeprogress.h"
#include "platform/ui/messagebox.h"
#include "platform/wholefile/wholefile.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "platform/errortext/controltext.h"
#include "platform/errortext/engineerror.h"

namespace {

const QString kAltCode = QStringLiteral("ALT_CODE");

QString trimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  return text.left(n);
}

QString file(const QString& folder, const QString& name) { return winpath::resolveCase(folder + name); }

// Copies `from` over `to` (byte for byte); a missing `from` removes `to`.
// `to` gets the whole copy or stays as it was.
bool copyFile(const QString& from, const QString& to) {
  if (!QFile::exists(from)) return !QFile::exists(to) || QFile::remove(to);
  return bool(wholefile::copy(from, to));
}

// Writes the bytes of `source` into `target`, keeping the target file (its
// identity, and so the locks on it). A missing source empties nothing: the
// target is removed.
bool overwrite(const QString& target, const QString& source) {
  if (!QFile::exists(source)) return !QFile::exists(target) || QFile::remove(target);
  QFile in(source), out(target);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::ReadWrite)) return false;
  const QByteArray bytes = in.readAll();
  return out.resize(0) && out.write(bytes) == bytes.size() && out.flush();
}

int visibleRecords(MyServer& table) {
  int n = 0;
  table.SUSPENDNOTIFICATION();
  for (table.GOTOP(); !table.Eof(); table.SKIP(1)) ++n;
  table.RESETNOTIFICATION();
  return n;
}

struct Master {
  MyServer* table = nullptr;
  QList<QVariantList> structure;
  // the records whose key number or own command could not stand on
  // AutoCAD's command line: no profile takes them
  QSet<int> refused;
};

class ProfileTable {
public:
  ProfileTable(const QString& folder, const QString& base) : m_folder(folder), m_base(base) {
    m_dbf = file(folder, base + QStringLiteral(".DBF"));
    m_fpt = file(folder, base + QStringLiteral(".FPT"));
    m_cdx = file(folder, base + QStringLiteral(".CDX"));
    m_copy = {file(folder, base + QStringLiteral("_Upd.DBF")), file(folder, base + QStringLiteral("_Upd.FPT")),
              file(folder, base + QStringLiteral("_Upd.CDX"))};
    m_new = file(folder, base + QStringLiteral("_New.DBF"));
  }
  ~ProfileTable() { removeBuild(); }

  // The upgrade; an empty text on success, else why it failed (the table
  // is then as it was).
  QString upgrade(const Master& master, DBCODEUPDATE& codes, StructureUpgradeProgress& progress) {
    if (!QFile::exists(m_dbf)) return QStringLiteral("die Tabelle %1.DBF fehlt").arg(m_base);
    // an earlier run was killed before it ended: its copy is the table as it was
    if (QFile::exists(m_copy[0]) && !restore())
      return QStringLiteral("die Sicherung %1_Upd eines abgebrochenen Laufs ließ sich nicht zurückspielen und bleibt "
                            "erhalten")
          .arg(m_base);
    if (!open()) return m_why;
    const bool withoutAltCode = m_table->FIELDPOS(kAltCode) == 0;
    if (!setAside()) return m_why;
    QString failure;
    if (!upgradeAsideOpen(master, codes, progress, withoutAltCode)) failure = m_why;
    if (m_table && m_table->USED() && !m_table->CLOSE() && failure.isEmpty())
      failure = QStringLiteral("die Tabelle lässt sich nicht schließen: ") + m_table->lastError();
    m_table.reset();
    if (!failure.isEmpty()) {
      if (!restore()) failure += QStringLiteral("; die Sicherung %1_Upd ließ sich nicht zurückspielen").arg(m_base);
      return failure;
    }
    for (const QString& f : std::as_const(m_copy)) QFile::remove(f);
    return {};
  }

private:
  bool fail(const QString& why) {
    m_why = why;
    return false;
  }

  bool open() {
    m_table = std::make_unique<MyServer>(m_dbf, false, false, QStringLiteral("DBFCDX"));
    if (m_table->USED()) {
      m_table->SUSPENDNOTIFICATION();
      return true;
    }
    const QString error = m_table->lastError();
    m_table.reset();
    // exclusively refused: somebody else has it open
    try {
      xbase::Table probe(QFile::encodeName(m_dbf).toStdString(), {true, true, "DBFCDX"});
    } catch (const std::exception&) {
      return fail(QStringLiteral("die Tabelle lässt sich nicht öffnen: ") + error);
    }
    return fail(QStringLiteral("die Tabelle ist von einem anderen Fenster, Programm oder Arbeitsplatz geöffnet"));
  }

  // The table's copy comes last: a <DATEI>_Upd.DBF is found only beside
  // the whole copy of memo and index.
  bool setAside() {
    const QStringList originals{m_dbf, m_fpt, m_cdx};
    for (int i : {1, 2, 0})
      if (!copyFile(originals[i], m_copy[i])) {
        for (const QString& f : std::as_const(m_copy)) QFile::remove(f);
        m_table.reset();
        return fail(QStringLiteral("ich kann die Sicherung %1 nicht anlegen").arg(QFileInfo(m_copy[i]).fileName()));
      }
    return true;
  }

  // Puts the copy back, holding the table against every other open. Of the
  // copy's files the table's goes first: a copy half removed is no copy.
  bool restore() {
    m_table.reset();
    xbase::TableHold hold(QFile::encodeName(m_dbf).toStdString());
    if (!hold.held()) return false;
    try {
      hold.overwrite(QFile::encodeName(m_copy[0]).toStdString());
    } catch (const xbase::Error&) {
      return false;
    }
    const bool ok = overwrite(m_fpt, m_copy[1]) && overwrite(m_cdx, m_copy[2]);
    if (ok)
      for (const QString& f : std::as_const(m_copy)) QFile::remove(f);
    return ok;
  }

  void removeBuild() {
    if (m_new.isEmpty()) return;
    QFile::remove(m_new);
    QFile::remove(file(m_folder, m_base + QStringLiteral("_New.FPT")));
    QFile::remove(file(m_folder, m_base + QStringLiteral("_New.CDX")));
  }

  // Re-creates the table with the master's structure.
  bool recreate(const Master& master) {
    removeBuild();
    std::vector<xbase::FieldDef> fields;
    for (const QVariantList& f : master.structure) {
      const QByteArray type = f.value(1).toString().trimmed().toUpper().toLatin1();
      fields.push_back(xbase::FieldDef{f.value(0).toString().trimmed().toUpper().toStdString(),
                                       type.isEmpty() ? 'C' : type.at(0), f.value(2).toInt(), f.value(3).toInt()});
    }
    try {
      xbase::Table::create(QFile::encodeName(m_new).toStdString(), fields, "DBFCDX");
    } catch (const std::exception& e) {
      return fail(QStringLiteral("ich kann die neue Tabelle nicht anlegen: ") + errortext::exceptionText(e, m_new));
    }
    const int before = visibleRecords(*m_table);
    {
      MyServer fresh(m_new, false, false, QStringLiteral("DBFCDX"));
      if (!fresh.USED()) return fail(QStringLiteral("ich kann die neue Tabelle nicht öffnen: ") + fresh.lastError());
      fresh.SUSPENDNOTIFICATION();
      if (!fresh.APPENDDB(*m_table))
        return fail(QStringLiteral("ich kann die Objekte nicht übernehmen: ") + fresh.lastError());
      const int after = fresh.LASTREC();
      if (after != before)
        return fail(QStringLiteral("die neue Tabelle hält %1 statt %2 Objekte").arg(after).arg(before));
      if (!fresh.CLOSE()) return fail(QStringLiteral("ich kann die neue Tabelle nicht schreiben: ") + fresh.lastError());
    }
    // The table's files take the new contents while nobody can open it.
    std::optional<xbase::TableHold> hold;
    hold.emplace(*m_table->table());
    m_table->CLOSE();
    m_table.reset();
    if (!hold->held()) return fail(QStringLiteral("die Tabelle lässt sich nicht festhalten"));
    try {
      hold->overwrite(QFile::encodeName(m_new).toStdString());
    } catch (const xbase::Error& e) {
      return fail(QStringLiteral("ich kann die Tabelle nicht ersetzen: ") + errortext::engineErrorText(e));
    }
    const QString newMemo = file(m_folder, m_base + QStringLiteral("_New.FPT"));
    if (QFile::exists(newMemo) && !overwrite(m_fpt, newMemo))
      return fail(QStringLiteral("ich kann die Memodatei nicht ersetzen"));
    // the old index knows other records: it is built anew
    if (QFile::exists(m_cdx) && !QFile::remove(m_cdx)) return fail(QStringLiteral("ich kann den alten Index nicht löschen"));
    hold.reset();
    removeBuild();
    m_table = std::make_unique<MyServer>(m_dbf, false, false, QStringLiteral("DBFCDX"));
    if (!m_table->USED()) return fail(QStringLiteral("die neue Tabelle lässt sich nicht öffnen: ") + m_table->lastError());
    m_table->SUSPENDNOTIFICATION();
    if (visibleRecords(*m_table) != before) return fail(QStringLiteral("die neue Tabelle hält nicht alle Objekte"));
    return true;
  }

  // The failure is told once, with the others, at the end of the upgrade.
  bool save() {
    if (m_table->COMMIT()) return true;
    return fail(QStringLiteral("ich kann das Objekt %1 nicht speichern: %2")
                    .arg(m_table->FieldGetTrim(QStringLiteral("CODE_NR")), m_table->lastError()));
  }

  bool upgradeAsideOpen(const Master& master, DBCODEUPDATE& codes, StructureUpgradeProgress& progress,
                        bool withoutAltCode) {
    MyServer& m = *master.table;
    // d) re-creation
    QList<QVariantList> added;
    if (m.FCOUNT() > m_table->FCOUNT()) {
      QVariantList wanted, present;
      for (const QVariantList& f : master.structure) wanted.append(QVariant(f));
      for (const QVariantList& f : m_table->DBSTRUCT()) present.append(QVariant(f));
      for (const QVariant& f : ADIFF(wanted, present)) added.append(f.toList());
      if (!recreate(master)) return false;
    }
    MyServer& t = *m_table;
    // The table is put back from its copy when anything fails: its records
    // are written without waiting for the disk, once at the end.
    t.TURBOEIN();
    const bool hasAltCode = t.FIELDPOS(kAltCode) > 0;
    const bool translate = withoutAltCode && hasAltCode;
    // e) previous key numbers
    if (translate)
      for (t.GOTOP(); !t.Eof(); t.SKIP(1)) {
        t.FIELDPUT(kAltCode, t.FIELDGET(QStringLiteral("CODE_NR")));
        if (!save()) return false;
      }
    // f) orders
    if (!t.CREATEORDER(QStringLiteral("CODE_NR"), QString(), QStringLiteral("UPPER(CODE_NR)")))
      return fail(QStringLiteral("ich kann die Sortierung CODE_NR nicht anlegen: ") + t.lastError());
    if (hasAltCode && !t.CREATEORDER(QStringLiteral("alt_code"), QString(), QStringLiteral("upper(ALT_CODE)")))
      return fail(QStringLiteral("ich kann die Sortierung alt_code nicht anlegen: ") + t.lastError());
    t.SETORDER(QStringLiteral("CODE_NR"));

    // where each master field goes; ALT_CODE never
    QList<std::pair<int, int>> copied, addedOnly;
    for (int pos = 1; pos <= m.FCOUNT(); ++pos) {
      const QString name = m.FIELDNAME(pos).trimmed().toUpper();
      const int target = t.FIELDPOS(name);
      if (target == 0 || name == kAltCode) continue;
      copied.append({pos, target});
      for (const QVariantList& f : std::as_const(added))
        if (f.value(0).toString().trimmed().toUpper() == name) addedOnly.append({pos, target});
    }
    const int userMod = t.FIELDPOS(QStringLiteral("USERMOD"));
    const int rsfp1vsz = t.FIELDPOS(QStringLiteral("RSFP1VSZ"));
    const int masterCode = m.FIELDPOS(QStringLiteral("CODE_NR"));
    const int masterName = m.FIELDPOS(QStringLiteral("TYPUS"));

    // g) the master's objects
    int number = 0;
    for (m.GOTOP(); !m.Eof(); m.SKIP(1)) {
      ++number;
      progress.SATZ(masterName ? trimRight(m.FIELDGET(masterName).toString()) : QString());
      progress.UPDATEBARSATZ(number);
      if (master.refused.contains(m.RECNO())) continue;
      const QString key = dbUpper(trimRight(m.FIELDGET(masterCode).toString()));
      bool found = false;
      if (translate) {
        const QString old = codes.SEEKCODE(QStringLiteral("CODE_KRV"), key) ? codes.FieldGetTrim(QStringLiteral("CODE_14")).trimmed() : QString();
        if (!old.isEmpty()) {
          t.SETORDER(QStringLiteral("alt_code"));
          found = t.SEEKEXACT(dbKey(old));
          t.SETORDER(QStringLiteral("CODE_NR"));
        }
      }
      if (!found) found = !key.isEmpty() && t.SEEKEXACT(key);
      bool copyAll = true;
      if (found) {
        copyAll = !(userMod && t.FIELDGET(userMod).toBool());
      } else if (!t.APPEND()) {
        return fail(QStringLiteral("ich kann das Objekt %1 nicht anhängen: %2").arg(key, t.lastError()));
      }
      for (const auto& [from, to] : copyAll ? copied : addedOnly) t.FIELDPUT(to, m.FIELDGET(from));
      if (rsfp1vsz && t.FIELDGET(rsfp1vsz).toDouble() == 0) t.FIELDPUT(rsfp1vsz, -1);
      if (!save()) return false;
    }
    // on the disk before the copy goes
    if (!t.TURBOAUS()) return fail(QStringLiteral("ich kann die Tabelle nicht auf die Festplatte schreiben: ") + t.lastError());
    return true;
  }

  QString m_folder, m_base, m_dbf, m_fpt, m_cdx, m_new;
  QStringList m_copy;
  std::unique_ptr<MyServer> m_table;
  QString m_why;
};

} // namespace

QVariantList ADIFF(const QVariantList& first, const QVariantList& second) {
  QVariantList out;
  for (const QVariant& element : first) {
    bool present = false;
    if (element.typeId() == QMetaType::QVariantList) {
      const QVariant head = element.toList().value(0);
      for (const QVariant& other : second)
        if (other.typeId() == QMetaType::QVariantList && other.toList().value(0) == head) {
          present = true;
          break;
        }
    } else {
      present = second.contains(element);
    }
    if (!present) out.append(element);
  }
  return out;
}

ProfileUpgradeOutcome upgradeProfileTables(dbGeneralDBServer& profiles, const QString& folder,
                                           StructureUpgradeProgress& progress, const QString& trigger) {
  ProfileUpgradeOutcome outcome;
  std::unique_ptr<IniFileSpec> done;
  if (!trigger.isEmpty()) done = std::make_unique<IniFileSpec>(trigger);
  const QString doneSection = QStringLiteral("Erledigt");
  MyServer masterTable(file(folder, QStringLiteral("CIVITECT.DBF")), true, true, QStringLiteral("DBFCDX"));
  if (!masterTable.USED()) {
    outcome.failures << QStringLiteral("Die Mastertabelle CIVITECT lässt sich nicht öffnen: ") + masterTable.lastError();
    return outcome;
  }
  outcome.masterFound = true;
  masterTable.SUSPENDNOTIFICATION();
  Master master{&masterTable, masterTable.DBSTRUCT(), {}};
  for (masterTable.GOTOP(); !masterTable.Eof(); masterTable.SKIP(1))
    if (const QString why = objectRecordRefusal(masterTable); !why.isEmpty()) {
      master.refused.insert(masterTable.RECNO());
      outcome.refusedObjects << why;
    }
  DBCODEUPDATE codes(folder);

  int count = 0;
  for (profiles.GOTOP(); !profiles.Eof(); profiles.SKIP(1)) ++count;
  progress.ANZAHLDATEIEN(count);
  progress.ANZAHLSAETZE(std::max(visibleRecords(masterTable), 1));
  if (count > 0) progress.show();
  int number = 0;
  for (profiles.GOTOP(); !profiles.Eof(); profiles.SKIP(1)) {
    ++number;
    const QString name = trimRight(profiles.FIELDGET(QStringLiteral("PNAME")).toString());
    const QString stored = profiles.FieldGetTrim(QStringLiteral("DATEI"));
    const QString base = profileTableName(stored);
    progress.DATEI(name);
    progress.UPDATEBARDATEI(number);
    if (base.isEmpty()) {
      outcome.failures << QStringLiteral("%1: ungültiger Tabellenname \"%2\"").arg(name, visibleText(stored));
      continue;
    }
    if (done && done->GETINT(doneSection, base) == 1) {
      ++outcome.alreadyDone;
      continue;
    }
    ProfileTable table(folder, base);
    const QString failure = table.upgrade(master, codes, progress);
    if (failure.isEmpty()) {
      ++outcome.upgraded;
      if (done) done->WriteInt(doneSection, base, 1);
    } else {
      outcome.failures << QStringLiteral("%1 (%2): %3").arg(name, base, failure);
    }
  }
  progress.ENDDIALOG();
  masterTable.CLOSE();
  codes.CLOSE();
  QFile::remove(file(folder, QStringLiteral("TMP.NTX")));
  return outcome;
}

bool UPDATEOBJEKTDBS() {
  const QString folder = MyServer::workFolder();
  ProfileUpgradeOutcome outcome;
  {
    dbObjProf profiles;
    auto progress = makeStructureUpgradeProgress();
    if (profiles.USED()) {
      outcome = upgradeProfileTables(profiles, folder, *progress, file(folder, QStringLiteral("UPDATE.INI")));
    } else {
      outcome.masterFound = true;
      outcome.failures << QStringLiteral("Die Liste der Objektprofile lässt sich nicht öffnen: ") + profiles.lastError();
    }
    profiles.CLOSE();
  }
  if (!outcome.refusedObjects.isEmpty()) {
    ui::warningBox(nullptr, QStringLiteral("Objektprofile aktualisieren"),
                   QStringLiteral("Diese Objekte der Mastertabelle CIVITECT habe ich in kein Objektprofil übernommen, "
                                  "weil ich sie nicht an AutoCAD übergeben könnte:\r\n") +
                       ui::listedForBox(outcome.refusedObjects, QStringLiteral("\r\n")));
  }
  if (!outcome.complete())
    ui::warningBox(nullptr, QStringLiteral("Objektprofile aktualisieren"),
                   QStringLiteral("Ich konnte nicht alle Objektprofile aktualisieren:\r\n\r\n") +
                       ui::listedForBox(outcome.failures, QStringLiteral("\r\n")) +
                       QStringLiteral("\r\n\r\nDie Tabellen dieser Profile sind unverändert. Die Aktualisierung wird "
                                      "beim nächsten Programmstart fortgesetzt."));
  return outcome.complete();
}

bool CHKUPDATEOBJEKTDBS() {
  const QString folder = MyServer::workFolder();
  const QString trigger = file(folder, QStringLiteral("UPDATE.INI"));
  if (!QFile::exists(trigger)) return true;
  if (!UPDATEOBJEKTDBS()) return true;
  QFile::remove(trigger);
  // written: the next start rebuilds the indexes, so this one ends now
  return !wholefile::save(file(folder, QStringLiteral("REORG.TXT")), "DBK\\*.NTX\r\nDBK\\*.CDX\r\n");
}
