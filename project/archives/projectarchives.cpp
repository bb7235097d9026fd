#include "project/archives/projectarchives.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "frame/globals/globals.h"
#include "frame/shell/wdlganimation.h"
#include "frame/shell/windowhelpers.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_server/tableoperation.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/zip/fabzipfile.h"
#include "project/database/projectnames.h"

namespace projectarchives {
namespace {

const QString kExportCaption = QStringLiteral("Projektinformationen exportieren");
const QString kImportCaption = QStringLiteral("Projektinformationen importieren");
const QString kCrLf = QStringLiteral("\r\n");

// Makes the folder that was current when it was made current again when it
// goes (the file dialogs may change it).
class CurrentFolder {
public:
  CurrentFolder() : m_folder(QDir::currentPath()) {}
  ~CurrentFolder() { QDir::setCurrent(m_folder); }

private:
  QString m_folder;
};

// The file `name` in `folder` when it exists, its case ignored; else "".
QString existingFile(const QString& path) {
  if (QFileInfo::exists(path)) return path;
  const QFileInfo info(path);
  for (const QFileInfo& other : QDir(info.absolutePath()).entryInfoList(QDir::Files))
    if (other.fileName().compare(info.fileName(), Qt::CaseInsensitive) == 0) return other.absoluteFilePath();
  return {};
}

// `file` with its extension replaced by `extension` (".FPT").
QString withExtension(const QString& file, const QString& extension) {
  const QFileInfo info(file);
  const qsizetype dot = info.fileName().lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? file.left(file.size() - (info.fileName().size() - dot)) : file;
  return base + extension;
}

// The memo file the table engine takes beside the plain table `file` when
// one is there (X.FPT, else X.fpt); else "".
QString memoBeside(const QString& file) {
  for (const QString& extension : {QStringLiteral(".FPT"), QStringLiteral(".fpt")})
    if (const QString memo = withExtension(file, extension); QFileInfo::exists(memo)) return memo;
  return {};
}

// The table and memo files of the explorer's table.
struct TableFiles {
  QString table, memo;
};
TableFiles filesOf(const MyServer& table) {
  const FileSpec spec = table.FILESPEC();
  return {existingFile(spec.PATH + spec.FILENAME + QStringLiteral(".DBF")),
          existingFile(spec.PATH + spec.FILENAME + QStringLiteral(".FPT"))};
}

// The common start of both exports: the save dialog with its questions.
// The chosen file (with ".PED") and the chosen file type, or "" when the
// export ends. With `fileType` (all projects) the first type is the archive
// and every other the plain table; without it the export is a plain table,
// which replaces a memo file beside the chosen file as well.
QString chooseExportFile(QWidget* owner, const QStringList& filters, qint64 bytesNeeded, int* fileType) {
  for (;;) {
    StandardFileDialog dialog(owner, kExportCaption, filters, QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // asked below, as the program does
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(QStringLiteral("CV_PROJEKTE.PED"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    QString file = dialog.selectedFiles().first();
    if (!file.toUpper().endsWith(QLatin1String(".PED"))) file += QStringLiteral(".PED");
    if (fileType) *fileType = dialog.INDEX();
    const bool plain = !fileType || *fileType != 1;
    const QString existing = QFileInfo::exists(file) ? file : plain ? memoBeside(file) : QString();
    if (!existing.isEmpty()) {
      const int answer = ui::messageBox({owner, kExportCaption,
                                         QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + existing +
                                             QStringLiteral(".") + kCrLf +
                                             QStringLiteral("Soll die vorhandene Datei ersetzt werden?"),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNoCancel, ui::IDNO});
      if (answer == ui::IDNO) continue; // another name
      if (answer != ui::IDYES) return {};
    }
    const QStorageInfo storage(QFileInfo(file).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() < bytesNeeded) {
      const int answer = ui::messageBox({owner, kExportCaption,
                                         QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend "
                                                        "Speicherplatz zur Verfügung.") +
                                             kCrLf + QStringLiteral("Wollen Sie einen anderen Datenträger wählen?"),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNo});
      if (answer == ui::IDYES) continue;
      return {};
    }
    return file;
  }
}

void reportPlainTable(QWidget* owner, const QString& file) {
  ui::messageBox({owner, kExportCaption,
                  QStringLiteral("Ich habe die Datei ") + file + QStringLiteral(" erstellt.") + kCrLf +
                      QStringLiteral("Bitte beachten Sie, dass Sie bei der Weitergabe Ihrer ") + kCrLf +
                      QStringLiteral("Projektinformationen folgende Dateien berücksichtigen müssen:") + kCrLf + kCrLf +
                      file + QStringLiteral(" und ") + kCrLf + withExtension(file, QStringLiteral(".FPT")),
                  ui::BoxIcon::Warning, ui::BoxButtons::Ok});
}

void reportFailure(QWidget* owner, const QString& file, const QString& reason) {
  ui::messageBox({owner, kExportCaption,
                  QStringLiteral("Ich konnte die Projektinformationen nicht in die Datei ") + file +
                      QStringLiteral(" exportieren!") + (reason.isEmpty() ? QString() : kCrLf + reason),
                  ui::BoxIcon::Error, ui::BoxButtons::Ok});
}

// The copy-progress dialog, shown while it lives.
class Progress {
public:
  Progress(QWidget* owner, const QString& caption, const QString& info) : m_dialog(owner, caption) {
    m_dialog.setINFO(info);
    QApplication::processEvents();
    m_dialog.SHOW();
  }
  ~Progress() { m_dialog.ENDDIALOG(); }

private:
  WDLGANIMATION m_dialog;
};

// Why the record `from` stands on cannot be a project: its name (trimmed)
// or one of its folders; "" when it can.
QString refusalOf(const dbGeneralDBServer& from, const QString& name) {
  if (QString refusal = projectNameRefusal(name); !refusal.isEmpty()) return refusal;
  for (const char* field : {"Z_PFAD", "R_PFAD", "S_PFAD", "T_PFAD", "K_PFAD", "M_PFAD"}) {
    const QString fieldName = QLatin1String(field);
    if (from.FIELDPOS(fieldName) == 0) continue;
    if (QString refusal = projectFolderRefusal(fieldName, from.FIELDGET(fieldName).toString()); !refusal.isEmpty())
      return refusal;
  }
  return {};
}

qint64 sizeOf(const TableFiles& files) { return QFileInfo(files.table).size() + QFileInfo(files.memo).size(); }

// Writes the plain form, `scope` as COPYDB takes it: the table `file` and its
// memo file beside it, both replaced (the user has agreed to that).
void writePlainTable(QWidget* owner, MyServer& table, const QString& file, int scope) {
  bool copied = false;
  {
    const Progress progress(owner, kExportCaption, kExportCaption);
    QFile::remove(file);
    if (const QString memo = memoBeside(file); !memo.isEmpty()) QFile::remove(memo);
    copied = table.COPYDB(file, QString(), scope);
  }
  if (!copied) return reportFailure(owner, file, table.lastError());
  reportPlainTable(owner, file);
}

} // namespace

void exportAllProjects(QWidget* owner, MyServer& table) {
  const CurrentFolder keep;
  const TableFiles files = filesOf(table);
  int fileType = 1;
  const QString file = chooseExportFile(
      owner, {QStringLiteral("Projekt-Export-Datei (*.PED)"), QStringLiteral("Projekt-Export-Datei (Format 2000i) (*.PED)")},
      sizeOf(files), &fileType);
  if (file.isEmpty()) return;
  if (files.table.isEmpty()) return reportFailure(owner, file, QStringLiteral("Die Projekttabelle fehlt."));
  if (fileType == 1) {
    bool added = false;
    QString reason;
    {
      const Progress progress(owner, kExportCaption, kExportCaption);
      FabZipFile zip(file);
      zip.FILESARG().ADD(files.table);
      if (!files.memo.isEmpty()) zip.FILESARG().ADD(files.memo);
      added = zip.ADD();
      reason = zip.errorString();
    }
    if (!added) return reportFailure(owner, file, reason);
    ui::messageBox({owner, kExportCaption,
                    QStringLiteral("Ich habe die Projektinformationen in die Datei ") + file + QStringLiteral(" exportiert."),
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
    return;
  }
  writePlainTable(owner, table, file, 0);
}

void exportCurrentProject(QWidget* owner, MyServer& table, const QString& current) {
  const CurrentFolder keep;
  const QString name = current.trimmed();
  if (name.isEmpty()) {
    ui::messageBox({owner, kExportCaption,
                    QStringLiteral("Bitte markieren Sie zuerst im Projekt-Explorer das Projekt, das ich exportieren soll!"),
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
    return;
  }
  const TableFiles files = filesOf(table);
  const QString file =
      chooseExportFile(owner, {QStringLiteral("Projekt-Export-Datei (*.PED)")}, sizeOf(files), nullptr);
  if (file.isEmpty()) return;
  table.SETORDER(QStringLiteral("PROJEKTE"));
  if (!table.SEEKEXACT(dbUpper(name)))
    return reportFailure(owner, file, QStringLiteral("Das Projekt ") + name + QStringLiteral(" wurde nicht gefunden."));
  writePlainTable(owner, table, file, 1);
}

void importProjects(QWidget* owner, MyServer& table) {
  const CurrentFolder keep;
  StandardFileDialog dialog(owner, kImportCaption,
                            {QStringLiteral("Projekt-Export-Datei (*.PED)"), QStringLiteral("dBase-Datei (*.DBF)")},
                            QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly, false);
  dialog.setFileMode(QFileDialog::AnyFile); // a name without ".PED" is completed below
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    table.SETORDER(QStringLiteral("PROJEKTE"));
    return;
  }
  QString file = dialog.selectedFiles().first();
  if (file.size() < 4 || file[file.size() - 4] != QLatin1Char('.')) file += QStringLiteral(".PED");
  importProjectsFrom(owner, table, file);
}

void importProjectsFrom(QWidget* owner, MyServer& table, const QString& file) {
  // whatever happens, the explorer walks and seeks by name afterwards
  const struct NameOrder {
    MyServer& table;
    ~NameOrder() { table.SETORDER(QStringLiteral("PROJEKTE")); }
  } nameOrder{table};

  const auto notImported = [&](const QString& name, const QString& why) {
    ui::messageBox({owner, kImportCaption,
                    QStringLiteral("Ich konnte das Projekt ") + name + QStringLiteral(" nicht importieren!") +
                        (why.isEmpty() ? QString() : kCrLf + why),
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
  };
  const auto cannot = [&](const QString& why) {
    ui::messageBox({owner, kImportCaption, QStringLiteral("Ich kann die Daten nicht importieren!") + kCrLf + why,
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
  };
  // the chosen file's name less its extension, in its own folder
  const QString base = withExtension(file, QString());
  QString source, driver = QStringLiteral("DBFCDX"), nameField = QStringLiteral("P_NAME");
  QTemporaryDir unpacked; // a private folder, removed at the end
  if (!existingFile(base + QStringLiteral(".DBT")).isEmpty()) {
    source = file;
    driver = QStringLiteral("DBFNTX");
    nameField = QStringLiteral("NAME");
  } else if (!existingFile(base + QStringLiteral(".FPT")).isEmpty()) {
    source = file;
  } else {
    FabZipFile zip(file);
    const QList<FABZIPDIRENTRY> entries = zip.CONTENTS();
    if (entries.isEmpty()) {
      cannot(QStringLiteral("Die Datei ") + base + QStringLiteral(".FPT") + kCrLf +
             QStringLiteral("ist nicht vorhanden. Bitte beachten Sie, dass beim Export der Daten ") +
             QStringLiteral("auch diese Datei mitgeliefert wird!"));
      return;
    }
    QString entry;
    if (entries.size() == 2)
      for (const FABZIPDIRENTRY& e : entries)
        if (e.FILENAME.toUpper().contains(QLatin1String(".DBF"))) entry = e.FILENAME;
    if (entry.isEmpty()) {
      cannot(QStringLiteral("Die Datei ") + file + QStringLiteral(" ist keine Projekt-Export-Datei."));
      return;
    }
    zip.setEXTRACTDIR(unpacked.path());
    zip.EXTRACTOPTIONS().OVERWRITE = true;
    if (!unpacked.isValid() || !zip.EXTRACT()) {
      cannot(zip.errorString());
      return;
    }
    source = QDir(unpacked.path()).filePath(FabZipFile::bareName(entry));
  }

  dbGeneralDBServer from(source, true, false, driver);
  if (!from.USED()) {
    cannot(from.lastError());
    return;
  }
  const Progress progress(owner, kImportCaption, QStringLiteral("Projektinformationen "));
  // One import: each project is written at once, and the import waits for
  // the disk once, at its end (the counter draws its numbers in runs).
  TableOperation importing;
  from.GOTOP();
  const QList<QVariantList> structure = from.DBSTRUCT();
  table.SETORDER(QStringLiteral("PROJEKTE"));
  for (; !from.Eof(); from.SKIP()) {
    const QString name = from.FieldGetTrim(nameField);
    // A record comes in only with a name and folders the new-project wizard
    // takes: the name names the project's folders and is sought whole, the
    // folders reach AutoCAD's command line. Nothing is stored for another.
    if (const QString refusal = refusalOf(from, name); !refusal.isEmpty()) {
      ui::messageBox({owner, kImportCaption,
                      QStringLiteral("Ich kann das Projekt aus Datensatz ") + QString::number(from.RECNO()) +
                          QStringLiteral(" der Datei ") + file + QStringLiteral(" nicht importieren!") + kCrLf + refusal,
                      ui::BoxIcon::Warning, ui::BoxButtons::Ok});
      continue;
    }
    // The name is looked at again under the table's lock, with the append
    // (another workstation's import or wizard may have taken it since), and
    // a taken one is asked about as before.
    bool asked = false, full = false;
    QString suffix;
    for (;;) {
      if (!asked && table.SEEKEXACT(dbUpper(name))) {
        const int answer = ui::messageBox(
            {owner, kImportCaption,
             QStringLiteral("Das Projekt ") + name + QStringLiteral(" ist bereits in Ihrer Projektliste enthalten. ") +
                 kCrLf + QStringLiteral("(Zeichnungsverzeichnis: ") + table.FieldGetTrim(QStringLiteral("Z_PFAD")) +
                 QStringLiteral(")") + kCrLf +
                 QStringLiteral("Soll ich die neuen Einstellungen zusätzlich importieren?") + kCrLf +
                 QStringLiteral("(Zeichnungsverzeichnis: ") +
                 (from.FIELDPOS(QStringLiteral("Z_PFAD")) > 0 ? from.FieldGetTrim(QStringLiteral("Z_PFAD")) : QString()) +
                 QStringLiteral(")"),
             ui::BoxIcon::Question, ui::BoxButtons::YesNo});
        if (answer != ui::IDYES) break;
        asked = true;
      }
      bool raced = false, refused = false;
      const bool imported = table.underFileLock([&] {
        if (!asked && table.SEEKEXACT(dbUpper(name))) { // taken meanwhile: asked about
          raced = true;
          return false;
        }
        suffix.clear();
        if (asked) {
          // Projects are opened and deleted by their whole name: one imported
          // again the same day gets a number behind the date.
          const QString dated =
              QStringLiteral(" (") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(")");
          suffix = dated;
          for (int n = 2; table.SEEKEXACT(dbUpper(name + suffix)); ++n)
            suffix = dated + QLatin1Char(' ') + QString::number(n);
        }
        if (!table.APPEND()) return false;
        table.FIELDPUT(QStringLiteral("P_NR"), goZaehler ? goZaehler->NEWID(QStringLiteral("P_NR")) : 0);
        for (const QVariantList& field : structure) {
          const QString fieldName = field.value(0).toString();
          if (fieldName.compare(QLatin1String("P_NR"), Qt::CaseInsensitive) == 0 || table.FIELDPOS(fieldName) == 0)
            continue;
          table.FIELDPUT(fieldName, from.FIELDGET(fieldName));
        }
        table.FIELDPUT(QStringLiteral("P_NAME"), name + suffix);
        // a record the table did not take is not left behind blank; the
        // other projects of the file still come
        if (table.COMMITAPPEND()) return true;
        refused = true;
        return false;
      });
      if (imported) break;
      if (raced) continue;
      notImported(name + suffix, table.lastError()); // the box names the project and the reason
      // a table that takes no record (held elsewhere, full) takes none of
      // the next ones either; a record it refused is passed over
      full = !refused;
      break;
    }
    if (full) break;
  }
  if (const QString failure = importing.finish(); !failure.isEmpty())
    ui::messageBox({owner, kImportCaption,
                    QStringLiteral("Ich konnte die importierten Projekte nicht auf den Datenträger schreiben!") + kCrLf +
                        failure,
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
  from.CLOSE();
}

} // namespace projectarchives
