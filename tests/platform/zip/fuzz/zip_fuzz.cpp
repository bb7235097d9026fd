// libFuzzer target for the archive reader. The input's first byte chooses
// how the archive is made: odd, the rest is the archive itself; even, the
// rest damages a valid archive of two entries (a table of runs that
// deflate well and its memo), as pairs of a position and a byte. The
// archive is then read as the importers read one: its entries, whether it
// fits into the extraction folder, and the extraction itself. Every input
// must end in a bounded time without a crash or a leak; an extraction
// either fails with a reason and leaves the folder empty, or leaves
// exactly one file per entry, each of the size its entry states, together
// within the bound.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/zip/fabzipfile.h"

namespace {

QTemporaryDir* workspace = nullptr;
QByteArray pristine;

QStringList everything(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  workspace = new QTemporaryDir;
  if (!workspace->isValid()) return 1;
  const QString table = workspace->filePath(QStringLiteral("PROJEKTE.DBF"));
  const QString memo = workspace->filePath(QStringLiteral("PROJEKTE.FPT"));
  QByteArray runs;
  for (int i = 0; i < 64; ++i) runs += QByteArray(200 + i, char('A' + i % 26));
  for (const auto& [name, bytes] : {std::pair{table, runs}, std::pair{memo, QByteArray("Memo\0\1\2", 7)}}) {
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
  }
  const QString archive = workspace->filePath(QStringLiteral("pristine.zip"));
  FabZipFile zip(archive);
  zip.FILESARG().ADD(table);
  zip.FILESARG().ADD(memo);
  QFile file(archive);
  if (!zip.ADD() || !file.open(QIODevice::ReadOnly)) return 1;
  pristine = file.readAll();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QByteArray bytes;
  if (data[0] & 1) {
    bytes = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  } else {
    bytes = pristine;
    for (size_t at = 1; at + 2 < size; at += 3)
      bytes[(data[at] | data[at + 1] << 8) % bytes.size()] = char(data[at + 2]);
  }
  const QString archive = workspace->filePath(QStringLiteral("input.zip"));
  const QString out = workspace->filePath(QStringLiteral("out"));
  {
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
  }
  QDir(out).removeRecursively();

  FabZipFile zip(archive);
  QHash<QString, qint64> stated;
  for (const FABZIPDIRENTRY& entry : zip.CONTENTS()) stated.insert(FabZipFile::bareName(entry.FILENAME).toUpper(), entry.size);
  const FabZipFile::Room room = zip.fitsInto(out);
  if (room != FabZipFile::Room::Fits && zip.errorString().isEmpty()) std::abort();

  zip.setEXTRACTDIR(out);
  zip.EXTRACTOPTIONS().OVERWRITE = true;
  if (!zip.EXTRACT()) {
    if (zip.errorString().isEmpty()) std::abort();
    if (QFileInfo::exists(out) && !everything(out).isEmpty()) std::abort(); // something was left behind
    return 0;
  }
  qint64 total = 0;
  for (const QString& name : everything(out)) {
    const qint64 length = QFileInfo(QDir(out).filePath(name)).size();
    if (!stated.contains(name.toUpper()) || stated.value(name.toUpper()) != length) std::abort();
    total += length;
  }
  if (total > FabZipFile::kMaxUnpackedBytes) std::abort();
  return 0;
}
