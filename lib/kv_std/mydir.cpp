#include "lib/kv_std/mydir.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "platform/winpath/winpath.h"

QList<QVariantList> MyDir(const QString& pathWithMask) {
  QString p = pathWithMask;
  p.replace(QLatin1Char('/'), QLatin1Char('\\'));
  const qsizetype cut = p.lastIndexOf(QLatin1Char('\\'));
  QString folder = cut >= 0 ? p.left(cut + 1) : QString();
  QString mask = cut >= 0 ? p.mid(cut + 1) : p;
  if (folder.isEmpty() && mask.size() >= 2 && mask[1] == u':') { // "C:*.DWG"
    folder = mask.left(2) + QLatin1Char('\\');
    mask = mask.mid(2);
  }
  if (mask.isEmpty()) mask = QStringLiteral("*.*");
  const QString native = folder.isEmpty() ? QStringLiteral(".") : winpath::toNative(folder);
  if (native.isEmpty()) return {};
  const QDir dir(native);
  if (!dir.exists()) return {};
  QList<QVariantList> out;
  const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System,
                                                  QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& info : entries) {
    if (!winpath::matchesMask(info.fileName(), mask)) continue;
    const QDateTime modified = info.lastModified();
    const QDate day = modified.date();
    const QTime time = modified.time();
    QString attributes = QStringLiteral("A");
    if (!info.isWritable()) attributes += QLatin1Char('R');
    if (info.isHidden()) attributes += QLatin1Char('H');
    // formatted by hand: the locale's formatter costs more than the listing
    out.append(QVariantList{info.fileName(), info.size(),
                            QString::asprintf("%02d.%02d.%04d", day.day(), day.month(), day.year()),
                            QString::asprintf("%02d:%02d:%02d", time.hour(), time.minute(), time.second()), attributes});
  }
  return out;
}
