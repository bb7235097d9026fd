// The manager's archives (.OED): export of the selected profile's table (none
// when its DATEI names no table of the work folder: a box says so) as
// a ZIP archive (the table and its memo file) or as the plain table under
// the archive's name with its memo file beside it ("Format 2000i"); import
// of either as a new profile.
//
// The plain export asks before it replaces either file of the pair and
// never writes into the work folder, where its memo file could replace the
// memo of one of the program's tables.
//
// The import tells the forms apart by a memo file beside the archive
// (plain), else by the ZIP's entries: none means a plain table whose memo
// file is missing (read from a copy with blank memo references in a
// private temporary folder; nothing is written beside the archive), two are
// a table and its memo file. ZIP entries are unpacked into a private
// temporary folder that goes afterwards; an archive with an entry that is
// no plain name of that folder (winpath::isPlainName: in a folder, on a
// drive, "." or "..", an absolute name) is refused. An archive that
// unpacks to more than the work folder's free space is refused before a
// profile is made. A table without CODE_NR, a damaged archive (reported
// with its reason: unreadable, an entry missing or not of its stated size),
// a record whose key number or own command could not stand on AutoCAD's
// command line (objectRecordRefusal; reported naming each record and key)
// or a base name already taken in the work folder make no profile, and a
// copy that fails leaves nothing of the new table behind. The new table is
// written beside its name with its index, put in place whole and then
// listed (NewProfile, lib/cv_server/newprofile.h), so a kill at any moment
// leaves the profile whole or not at all once the next start has looked.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "frame/shell/wdlganimation.h"
#include "frame/shell/windowhelpers.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/myserver.h"
#include "objects/profiles/wdtaobjektprofil.h"
#include "platform/disk/disk.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/zip/fabzipfile.h"

namespace {

// Makes the folder that was current when the command started current again
// however the command ends (the file dialogs may change it).
class CurrentFolderKept {
public:
  CurrentFolderKept() : m_folder(QDir::currentPath()) {}
  ~CurrentFolderKept() { QDir::setCurrent(m_folder); }
  QString folder() const { return m_folder + QLatin1Char('/'); }

private:
  QString m_folder;
};

QString trimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1).isSpace()) --n;
  return text.left(n);
}

qint64 freeSpace(const QString& path) {
  const QStorageInfo storage(QFileInfo(path).absolutePath());
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

// The plain archive's memo file: the name, upper-cased, with ".OED" replaced
// by ".FPT", found without regard to case.
QString memoBeside(const QString& archive) {
  const QFileInfo info(archive);
  QString name = info.fileName().toUpper();
  name.replace(QLatin1String(".OED"), QLatin1String(".FPT"));
  return winpath::resolveCase(info.absolutePath() + QLatin1Char('/') + name);
}

// The memo file the table engine writes beside a table written to `table`:
// an existing ".FPT" or ".fpt" of the same base name, else the extension in
// the case of the table's own.
QString memoWrittenFor(const QString& table) {
  const QFileInfo info(table);
  const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
  for (const char* ext : {".FPT", ".fpt"})
    if (QFile::exists(base + QLatin1String(ext))) return base + QLatin1String(ext);
  const bool lower = info.suffix() != info.suffix().toUpper();
  return base + (lower ? QStringLiteral(".fpt") : QStringLiteral(".FPT"));
}

// Whether `file` lies directly in `folder`.
bool liesIn(const QString& file, const QString& folder) {
  const QString canonical = QFileInfo(folder).canonicalFilePath();
  return !canonical.isEmpty() && QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath() == canonical;
}

// An empty FoxPro memo file: the 512-byte header with the next free block
// behind it and the block size 64.
bool writeEmptyMemo(const QString& path) {
  QByteArray header(512, '\0');
  header[3] = char(512 / 64);
  header[7] = char(64);
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(header) == header.size() && file.flush();
}

// A copy of the plain table at `path` in `folder` whose memo references
// are all blank, beside an empty memo file: the memos of a table whose memo
// file is missing read as empty, and nothing reads another file's blocks.
// Empty when the file is no table.
QString withEmptyMemos(const QString& path, const QString& folder) {
  QFile in(path);
  if (!in.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = in.readAll();
  if (bytes.size() < 33) return {};
  const auto u16 = [&](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
  const quint32 count = quint32(quint8(bytes[4])) | quint32(quint8(bytes[5])) << 8 | quint32(quint8(bytes[6])) << 16 |
                        quint32(quint8(bytes[7])) << 24;
  const int headerLength = u16(8), recordLength = u16(10);
  if (headerLength < 33 || recordLength < 1 || headerLength > bytes.size()) return {};
  QList<std::pair<int, int>> memos; // offset in the record, length
  for (int at = 32, offset = 1; at + 32 <= headerLength && bytes[at] != '\r'; at += 32) {
    const int length = quint8(bytes[at + 16]);
    if (bytes[at + 11] == 'M') memos.append({offset, length});
    offset += length;
  }
  for (quint32 r = 0; r < count; ++r) {
    const qint64 record = headerLength + qint64(r) * recordLength;
    if (record + recordLength > bytes.size()) break;
    for (const auto& [offset, length] : std::as_const(memos))
      for (int i = 0; i < length; ++i) bytes[record + offset + i] = length == 4 ? '\0' : ' ';
  }
  const QString copy = folder + QStringLiteral("/IMPORT.DBF");
  QFile out(copy);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) return {};
  out.close();
  return writeEmptyMemo(folder + QStringLiteral("/IMPORT.FPT")) ? copy : QString();
}

bool isZipFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(4);
  return head == QByteArray("PK\x03\x04", 4) || head == QByteArray("PK\x05\x06", 4);
}

// Copies the visible records of the table at `source` into the new table
// `target`, which must not exist yet; the source must hold key numbers, and
// none of its records a key number or own command that cannot stand on
// AutoCAD's command line: those are named in `refused`, and nothing is copied.
bool copyTable(const QString& source, const QString& target, QStringList& refused) {
  if (QFile::exists(target)) return false;
  MyServer from(source, true, true, QStringLiteral("DBFCDX"));
  if (!from.USED() || from.FIELDPOS(QStringLiteral("CODE_NR")) == 0) return false;
  from.TURBOEIN();
  for (from.GOTOP(); !from.Eof(); from.SKIP(1))
    if (const QString why = objectRecordRefusal(from); !why.isEmpty()) refused << why;
  from.TURBOAUS();
  if (!refused.isEmpty()) {
    from.CLOSE();
    return false;
  }
  const bool ok = WDTAOBJEKTPROFIL::copyRecords(from, target);
  from.CLOSE();
  return ok;
}

} // namespace

void WDTAOBJEKTPROFIL::PBEXPORT() {
  if (!positionOn(selectedName())) return;
  if (const QString refusal = tableRefusal(); !refusal.isEmpty())
    return ui::warningBox(this, QStringLiteral("Objektprofil exportieren"),
                          refusal + QStringLiteral("\r\nIch habe nichts exportiert."));
  const QString name = trimRight(m_profiles->FIELDGET(QStringLiteral("PNAME")).toString());
  const QString base = tableName();
  const QStringList filters{QStringLiteral("Objektprofil-Export-Datei (*.OED *.oed)"),
                            QStringLiteral("Objektprofil-Export-Datei (Format 2000i) (*.OED *.oed)")};
  StandardFileDialog dialog(this, QStringLiteral("Objekprofil exportieren"), filters, QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below, in the program's words
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("OED"));
  dialog.selectNameFilter(filters.first());
  dialog.selectFile(name + QStringLiteral(".OED"));

  const CurrentFolderKept kept;
  const QString table = winpath::resolveCase(kept.folder() + base + QStringLiteral(".DBF"));
  const QString memo = winpath::resolveCase(kept.folder() + base + QStringLiteral(".FPT"));
  const qint64 size = QFileInfo(table).size();
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty() || !QFile::exists(table)) return;
    const QString chosen = dialog.selectedFiles().first();
    const bool plain = dialog.INDEX() != 1;
    // the plain form writes a memo file beside the archive as well
    const QString chosenMemo = plain ? memoWrittenFor(chosen) : QString();
    if (plain && (liesIn(chosen, kept.folder()) || liesIn(chosen, MyServer::workFolder()))) {
      if (ui::messageBox({this, QStringLiteral("Objektprofil exportieren"),
                          QStringLiteral("Ich kann das Objektprofil im Format 2000i nicht in das Datenbankverzeichnis ") +
                              QFileInfo(chosen).absolutePath() +
                              QStringLiteral(" exportieren: seine Dateien könnten dort Dateien der Tabellen ersetzen."
                                             "\r\nWollen Sie einen anderen Ordner wählen?"),
                          ui::BoxIcon::Warning, ui::BoxButtons::YesNo, ui::IDYES}) == ui::IDYES)
        continue;
      return;
    }
    const QString existing = QFile::exists(chosen) ? chosen : plain && QFile::exists(chosenMemo) ? chosenMemo : QString();
    if (!existing.isEmpty()) {
      const int answer = ui::messageBox({this, QStringLiteral("Objektprofil exportieren"),
                                         QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + existing +
                                             QStringLiteral(".\r\nSoll die vorhandene Datei ersetzt werden?"),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNoCancel, ui::IDNO});
      if (answer == ui::IDNO) continue;
      if (answer != ui::IDYES) return;
    }
    const qint64 free = freeSpace(chosen);
    if (free >= 0 && free < size) {
      if (ui::messageBox({this, QStringLiteral("Objekprofil exportieren"),
                          QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur "
                                         "Verfügung.\r\nWollen Sie einen anderen Datenträger wählen?"),
                          ui::BoxIcon::Warning, ui::BoxButtons::YesNo, ui::IDYES}) == ui::IDYES)
        continue;
      return;
    }
    WDLGANIMATION progress(this, QStringLiteral("Objekprofil exportieren"), QStringLiteral("Objektprofil ") + name);
    progress.SHOW();
    if (!plain) {
      FabZipFile archive(chosen);
      archive.FILESARG().ADD(table);
      archive.FILESARG().ADD(memo);
      progress.ENDDIALOG();
      if (archive.ADD())
        ui::messageBox({this, QStringLiteral("Objektprofil exportieren"),
                        QStringLiteral("Ich habe das Objektprofil in die Datei ") + chosen + QStringLiteral(" exportiert."),
                        ui::BoxIcon::Warning, ui::BoxButtons::Ok, ui::IDOK});
      else
        ui::warningBox(this, QStringLiteral("Objektprofil exportieren"),
                       QStringLiteral("Ich konnte das Objektprofil nicht in die Datei ") + chosen +
                           QStringLiteral(" exportieren:\r\n") + archive.errorString());
      return;
    }
    // the plain table: the old archive and its memo file give way to the new ones
    QString memoOut = chosen;
    memoOut.replace(QLatin1String("OED"), QLatin1String("FPT"));
    bool ok = false;
    QString reason;
    {
      MyServer from(table, true, false, QStringLiteral("DBFCDX"));
      if (from.USED()) {
        QFile::remove(chosen);
        QFile::remove(chosenMemo);
        ok = from.COPYDB(chosen);
      }
      reason = from.lastError();
      from.CLOSE();
    }
    progress.ENDDIALOG();
    if (ok)
      ui::messageBox({this, QStringLiteral("Objektprofil exportieren"),
                      QStringLiteral("Die Datei ") + chosen + QStringLiteral(" wurde erstellt.\r\n") +
                          QStringLiteral("Bitte beachten Sie, dass Sie bei der Weitergabe Ihres \r\n") +
                          QStringLiteral("Objektprofils folgende Dateien berücksichtigen müssen:\r\n\r\n") + chosen +
                          QStringLiteral(" und \r\n") + memoOut,
                      ui::BoxIcon::Warning, ui::BoxButtons::Ok, ui::IDOK});
    else
      ui::warningBox(this, QStringLiteral("Objektprofil exportieren"),
                     QStringLiteral("Ich konnte die Datei ") + chosen + QStringLiteral(" nicht erstellen!") +
                         (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
    return;
  }
}

void WDTAOBJEKTPROFIL::PBIMPORT() {
  StandardFileDialog dialog(this, QStringLiteral("Objektdaten importieren"),
                            {QStringLiteral("Objektdaten-Export-Datei (*.OED *.oed)")}, QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setFileMode(QFileDialog::ExistingFile);

  {
    const CurrentFolderKept kept;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString chosen = dialog.selectedFiles().first();
    if (!QFile::exists(chosen)) return;
    // The new table goes into the work folder: what the archive unpacks to
    // must fit there, not just the archive.
    QString noRoom;
    if (!QFile::exists(memoBeside(chosen)) && isZipFile(chosen)) {
      FabZipFile archive(chosen);
      if (archive.fitsInto(kept.folder()) == FabZipFile::Room::NoRoom) noRoom = archive.errorString();
    } else {
      const qint64 free = freeSpace(kept.folder());
      const qint64 needed = QFileInfo(chosen).size() + QFileInfo(memoBeside(chosen)).size();
      if (free >= 0 && free < needed)
        noRoom = QStringLiteral("Die Datei %1 braucht %2 Bytes, frei sind nur %3 Bytes.")
                     .arg(chosen, QLocale(QLocale::German).toString(needed), QLocale(QLocale::German).toString(free));
    }
    if (!noRoom.isEmpty()) {
      ui::messageBox({this, QStringLiteral("Objektdaten importieren"),
                      QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.") +
                          QStringLiteral("\r\n") + noRoom,
                      ui::BoxIcon::Warning, ui::BoxButtons::Ok, ui::IDOK});
      return;
    }
    QString profile = QFileInfo(chosen).fileName();
    profile.remove(QLatin1String(".OED"));
    // named after the file, as far as PNAME holds it; a name with a letter
    // the list cannot store is refused before anything is made
    if (nameWidth() > 0) profile = profile.left(nameWidth()).trimmed();
    if (const QString refusal = m_profiles->valueRefusal(QStringLiteral("PNAME"), profile); !refusal.isEmpty()) {
      ui::warningBox(this, QStringLiteral("Objektdaten importieren"),
                     QStringLiteral("Ich kann die Datei ") + chosen +
                         QStringLiteral(" nicht als Objektprofil importieren:\r\n") + refusal);
      return;
    }
    WDLGANIMATION progress(this, QStringLiteral("Objektdaten importieren"), QStringLiteral("Objektprofil ") + profile);
    progress.SHOW();
    const QString base = APPENDPROFILE(
        profile, profile + QStringLiteral(" (importiert am ") +
                     QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(')'));
    // The table is written beside its final name, put in place whole with
    // its memo file and index, and only then listed (NewProfile); its
    // records wait for the disk once, at the end.
    const QString target = pendingTable();
    bool made = false;
    bool stored = false;
    QString failure; // why a damaged archive made no table
    QStringList refused; // the records whose key number or command kept it out
    {
      disk::Operation operation;
      if (!base.isEmpty() && !target.isEmpty() && !QFile::exists(target)) {
        for (;;) { // one pass: each way out ends it with break
          if (QFile::exists(memoBeside(chosen))) {
            made = copyTable(chosen, target, refused);
            break;
          }
          if (isZipFile(chosen)) {
            FabZipFile archive(chosen);
            const int count = archive.FILESCOUNT();
            failure = archive.errorString();
            if (count == 0 && failure.isEmpty()) {
              // no entries: taken for a plain table without its memo file
              QTemporaryDir cleared;
              const QString copy = cleared.isValid() ? withEmptyMemos(chosen, cleared.path()) : QString();
              made = !copy.isEmpty() && copyTable(copy, target, refused);
              break;
            }
            if (count != 2) break;
            const QList<FABZIPDIRENTRY> entries = archive.CONTENTS();
            QString tableEntry;
            bool safe = true;
            for (const FABZIPDIRENTRY& entry : entries) {
              // each entry lands directly in the unpacking folder
              if (entry.isFolder || !winpath::isPlainName(entry.FILENAME)) safe = false;
              if (entry.FILENAME.toUpper().contains(QLatin1String(".DBF"))) tableEntry = entry.FILENAME;
            }
            if (!safe || tableEntry.isEmpty()) break;
            QTemporaryDir unpacked;
            if (!unpacked.isValid()) break;
            archive.setEXTRACTDIR(unpacked.path());
            archive.EXTRACTOPTIONS().OVERWRITE = true;
            if (archive.EXTRACT())
              made = copyTable(winpath::resolveCase(unpacked.path() + QLatin1Char('/') + tableEntry), target, refused);
            else
              failure = archive.errorString();
            break;
          }
          // a plain table whose memo file is missing: read from its copy with
          // blank memo references, beside the archive nothing is written
          QTemporaryDir cleared;
          const QString copy = cleared.isValid() ? withEmptyMemos(chosen, cleared.path()) : QString();
          made = !copy.isEmpty() && copyTable(copy, target, refused);
          break;
        }
      }
      stored = made && storePending();
      // why the profile could not be begun or completed
      if ((made || base.isEmpty()) && !stored) failure = pendingError();
      try {
        operation.finish();
      } catch (const disk::Error&) {
        // written; the system could not say it is on the disk
      }
    }
    if (stored) {
      statusMessage(base + QStringLiteral(" wurde erzeugt!"));
    } else {
      dropPending();
      statusMessage(base + QStringLiteral(" nicht erzeugt!"));
    }
    REFRESHVIEW();
    progress.ENDDIALOG();
    if (!stored && !failure.isEmpty())
      ui::warningBox(this, QStringLiteral("Objektdaten importieren"),
                     QStringLiteral("Ich konnte das Objektprofil nicht importieren:\r\n") + failure);
    if (!refused.isEmpty()) {
      ui::warningBox(this, QStringLiteral("Objektdaten importieren"),
                     QStringLiteral("Ich habe das Objektprofil nicht importiert: diese Objekte könnte ich nicht an "
                                    "AutoCAD übergeben.\r\n") +
                         ui::listedForBox(refused, QStringLiteral("\r\n")));
    }
  }
}
