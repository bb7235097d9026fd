#include "objects/commands/linetypes.h"

#include <QFile>

#include "acad/acadcalls.h"
#include "frame/globals/paths.h"
#include "lib/kv_class/strarr.h"
#include "lib/kv_std/mydir.h"
#include "platform/codepage/cp1252.h"
#include "platform/winpath/winpath.h"

QStringList lineTypeFiles(const QStringList& folders, int measurement) {
  QStringList files;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    const QString complete = MAKEABSOLUTEPATH(folder);
    for (const QVariantList& entry : MyDir(complete + QStringLiteral("*.LIN"))) {
      const QString name = entry.value(0).toString();
      const QString upper = name.toUpper();
      if (measurement != 1 && upper.contains(QStringLiteral("ACADISO.LIN"))) continue;
      if (measurement == 1 && upper.contains(QStringLiteral("ACAD.LIN"))) continue;
      files << complete + name;
    }
  }
  return files;
}

QStringList lineTypeNames(const QStringList& files) {
  QStringList names{QStringLiteral("continuous")};
  for (const QString& file : files) {
    QFile in(winpath::toNative(file));
    if (!in.open(QIODevice::ReadOnly)) continue;
    while (!in.atEnd()) {
      QByteArray line = in.readLine();
      while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
      if (!line.startsWith('*')) continue;
      const qsizetype comma = line.indexOf(',');
      if (comma < 0) continue;
      const QByteArray raw = line.mid(1, comma - 1);
      names << QString::fromStdString(codepage::cp1252ToUtf8(std::string_view(raw.constData(), size_t(raw.size()))));
    }
  }
  return names;
}

QStringList READLINETYPES() {
  const QVariant path = ACADGETPROP(QStringLiteral("SUPPORTPATH"));
  return READLINETYPES(
      StrArr(path.typeId() == QMetaType::QString ? path.toString() : QString(), QStringLiteral(";")).ASTRINGS());
}

QStringList READLINETYPES(const QStringList& folders) {
  const QVariant measurement = ACADGETVARIABLE(QStringLiteral("MEASUREMENT"));
  // AutoCAD gives up with false: counted as metric.
  bool numeric = false;
  int value = measurement.typeId() == QMetaType::Bool ? 0 : measurement.toInt(&numeric);
  if (!numeric) value = 1;
  return lineTypeNames(lineTypeFiles(folders, value));
}
