#include "objects/archive/objectarchive.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>

#include "frame/shell/wdlganimation.h"
#include "frame/shell/windowhelpers.h"
#include "lib/cv_server/drawline.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "lib/kv_server/myserver.h"
#include "lib/kv_std/resstrings.h"
#include "objects/commands/objectwindowhost.h"
#include "platform/ui/messagebox.h"
#include "platform/xbase/error.h"
#include "platform/xbase/table.h"
#include "platform/winpath/winpath.h"
#include "platform/zip/fabzipfile.h"
#include "platform/errortext/engineerror.h"
#include "platform/errortext/systemerror.h"

namespace {

const QString kFilter = QStringLiteral("Objekt-Export-Datei (*.FED *.fed)");

QString trimmedRight(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

// The file dialogs may change the current folder: it is made current again
// however a command ends.
auto keepCurrentFolder() {
  return qScopeGuard([folder = QDir::currentPath()] { QDir::setCurrent(folder); });
}

qint64 freeBytes(const QString& folder) {
  QStorageInfo storage(folder);
  return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace

bool writeObjectArchive(ObjectWindowHost& host, const QString& archive, QString* error) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED() || !table->table() || table->Eof()) {
    if (error) *error = QStringLiteral("Es ist kein Objekt gewählt.");
    return false;
  }
  QTemporaryDir work;
  if (!work.isValid()) {
    if (error) *error = errortext::translated(work.errorString());
    return false;
  }
  // The entries keep the archive's base name, whatever the case of its
  // extension: X.fed holds X.DBF and X.FPT.
  const QString base = QFileInfo(archive).completeBaseName();
  const QString dbf = work.filePath(base + QStringLiteral(".DBF"));
  const QString fpt = work.filePath(base + QStringLiteral(".FPT"));
  try {
    const std::uint32_t copied = table->table()->copyTo(QFile::encodeName(dbf).toStdString(),
                                                        "RECNO() = " + std::to_string(table->RECNO()));
    if (copied != 1) {
      if (error) *error = QStringLiteral("Der Datensatz konnte nicht kopiert werden.");
      return false;
    }
  } catch (const std::exception& e) {
    if (error) *error = errortext::exceptionText(e, dbf);
    return false;
  }
  FabZipFile zip(archive);
  zip.FILESARG().ADD(dbf);
  if (QFileInfo::exists(fpt)) zip.FILESARG().ADD(fpt);
  if (!zip.ADD()) {
    if (error) *error = zip.errorString();
    return false;
  }
  return true;
}

QString exportObject(ObjectWindowHost& host) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED() || table->Eof()) return {}; // the root: no object to export
  QWidget* owner = host.hostWindow();
  const QString code = trimmedRight(table->FIELDGET(QStringLiteral("CODE_NR")).toString());

  StandardFileDialog dialog(owner, GetResString(QStringLiteral("Objekt exportieren"), 5027), {kFilter},
                            QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite); // the command asks itself
  dialog.selectFile(code + QStringLiteral(".FED"));
  const auto restore = keepCurrentFolder();

  QString name;
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    name = dialog.selectedFiles().first();
    if (name.isEmpty()) return {};
    if (!name.toUpper().endsWith(QStringLiteral(".FED"))) name += QStringLiteral(".FED");
    if (QFileInfo::exists(name)) {
      const int answer = ui::messageBox({owner, QStringLiteral("Objektprofil exportieren"),
                                         QStringLiteral("Dieser Ordner enthält bereits eine Datei namens ") + name +
                                             QStringLiteral(".\r\nSoll die vorhandene Datei ersetzt werden?"),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNoCancel, ui::IDNO});
      if (answer == ui::IDCANCEL) return {};
      if (answer == ui::IDNO) continue;
    }
    // The free space of the file system the archive goes to.
    const qint64 free = freeBytes(QFileInfo(name).absolutePath());
    if (free >= 0 && free < 1000) {
      const int answer = ui::messageBox({owner, QStringLiteral("Objekprofil exportieren"),
                                         QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend "
                                                        "Speicherplatz zur Verfügung.\r\n"
                                                        "Wollen Sie einen anderen Datenträger wählen?"),
                                         ui::BoxIcon::Warning, ui::BoxButtons::YesNo});
      if (answer == ui::IDYES) continue;
      return {};
    }
    break;
  }

  WDLGANIMATION progress(owner, QStringLiteral("Objekt exportieren"));
  progress.setINFO(QStringLiteral("Objekt ") + code);
  progress.SHOW();
  QString error;
  const bool written = writeObjectArchive(host, name, &error);
  progress.ENDDIALOG();
  if (!written) {
    ui::messageBox({owner, QStringLiteral("Objekte exportieren"),
                    QStringLiteral("Ich konnte das Objekt nicht in die Datei ") + name +
                        QStringLiteral(" exportieren.\r\n(") + error + QLatin1Char(')'),
                    ui::BoxIcon::Error, ui::BoxButtons::Ok});
    return {};
  }
  ui::messageBox({owner, QStringLiteral("Objekte exportieren"),
                  QStringLiteral("Ich habe die Objekte in die Datei ") + name + QStringLiteral(" exportiert."),
                  ui::BoxIcon::Warning, ui::BoxButtons::Ok});
  return name;
}

int readObjectArchive(ObjectWindowHost& host, const QString& archive, QString* error, QStringList* refused) {
  if (error) error->clear();
  if (refused) refused->clear();
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return 0;
  FabZipFile zip(archive);
  const QList<FABZIPDIRENTRY> entries = zip.CONTENTS();
  if (entries.size() != 2) {
    if (error) *error = zip.errorString(); // "" for a readable archive of another kind
    return 0;
  }
  int tableEntry = -1;
  for (int i = 0; i < entries.size(); ++i) {
    // each entry lands directly in the extraction folder, or none is read
    if (entries[i].isFolder || !winpath::isPlainName(entries[i].FILENAME)) return 0;
    if (entries[i].FILENAME.toUpper().contains(QStringLiteral(".DBF"))) tableEntry = i;
  }
  if (tableEntry < 0) return 0;

  QTemporaryDir work;
  if (!work.isValid()) return 0;
  zip.setEXTRACTDIR(work.path());
  zip.EXTRACTOPTIONS().OVERWRITE = true;
  if (!zip.EXTRACT()) {
    if (error) *error = zip.errorString();
    return 0;
  }

  dbGeneralDBServer source(work.filePath(entries[tableEntry].FILENAME), true, true, QStringLiteral("DBFCDX"));
  if (!source.USED()) return 0;
  const int fieldCount = table->FCOUNT();
  QList<int> sourcePositions;
  for (int i = 1; i <= fieldCount; ++i) sourcePositions << source.FIELDPOS(table->FIELDNAME(i));
  // every record is read first: the objects are made after, in one go
  QList<ObjectWindowHost::NewObject> objects;
  for (source.GOTOP(); !source.Eof(); source.SKIP()) {
    // a key number or a command that cannot stand on AutoCAD's command line
    // does not come in
    if (const QString why = objectRecordRefusal(source); !why.isEmpty()) {
      if (refused) *refused << why;
      continue;
    }
    const QString key = trimmedRight(source.FIELDGET(QStringLiteral("CODE_NR")).toString());
    QVariantList values;
    values.reserve(fieldCount);
    for (int position : sourcePositions) values << (position > 0 ? source.FIELDGET(position) : QVariant());
    objects.append({key, values});
  }
  source.CLOSE();
  host.newObjects(objects);
  return int(objects.size());
}

int importObjects(ObjectWindowHost& host) {
  MyServer* table = host.objectTable();
  if (!table || !table->USED()) return 0;
  QWidget* owner = host.hostWindow();
  StandardFileDialog dialog(owner, QStringLiteral("Objekte importieren"), {kFilter}, QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::ReadOnly, false);
  const auto restore = keepCurrentFolder();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  const QString name = dialog.selectedFiles().first();
  const QFileInfo file(name);
  if (name.isEmpty() || !file.isFile()) return 0;

  // The archive is unpacked into the temporary folder: that file system must
  // hold what it unpacks to.
  if (FabZipFile zip(name); zip.fitsInto(QDir::tempPath()) == FabZipFile::Room::NoRoom) {
    ui::messageBox({owner, QStringLiteral("Objektdaten importieren"),
                    QStringLiteral("Auf dem gewählten Datenträger steht nicht genügend Speicherplatz zur Verfügung.\r\n") +
                        zip.errorString(),
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
    return 0;
  }
  WDLGANIMATION progress(owner, QStringLiteral("Objekte importieren"));
  QString shown = file.fileName();
  shown.remove(QStringLiteral(".FED"));
  progress.setINFO(QStringLiteral("Objekt ") + shown);
  progress.SHOW();
  QString error;
  QStringList refused;
  const int handed = readObjectArchive(host, name, &error, &refused);
  progress.ENDDIALOG();
  if (!error.isEmpty())
    ui::messageBox({owner, QStringLiteral("Objekte importieren"),
                    QStringLiteral("Ich konnte die Objekte nicht importieren:\r\n") + error, ui::BoxIcon::Warning,
                    ui::BoxButtons::Ok});
  if (!refused.isEmpty())
    ui::messageBox({owner, QStringLiteral("Objekte importieren"),
                    QStringLiteral("Diese Objekte habe ich nicht importiert:\r\n") +
                        ui::listedForBox(refused, QStringLiteral("\r\n")),
                    ui::BoxIcon::Warning, ui::BoxButtons::Ok});
  return handed;
}
