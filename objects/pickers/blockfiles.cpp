#include "objects/pickers/blockfiles.h"

#include <QFileInfo>
#include <QWidget>

#include "frame/globals/paths.h"
#include "lib/kv_std/mydir.h"
#include "platform/winpath/winpath.h"

QString FINDFILEINPATH(const QStringList& folders, const QString& file, const QString& extension) {
  const QString ending = QLatin1Char('.') + extension;
  const QString name = file.right(ending.size()) == ending ? file : file + ending;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    const QString absolute = MAKEABSOLUTEPATH(folder);
    const QString native = winpath::toNative(absolute + name);
    if (!native.isEmpty() && QFileInfo(native).isFile()) return absolute;
  }
  return QString();
}

QString findBlockDrawing(const QStringList& folders, const QString& name) {
  QString block = name;
  while (block.endsWith(QLatin1Char(' '))) block.chop(1);
  if (block.isEmpty()) return QString();
  const QString file = block + QStringLiteral(".DWG");
  const QString folder = FINDFILEINPATH(folders, file, QStringLiteral("DWG"));
  return folder.isEmpty() ? QString() : folder + file;
}

QList<FoundFile> FILESINPATH(const QStringList& folders, const QString& mask) {
  QList<FoundFile> found;
  for (const QString& folder : folders) {
    if (folder.trimmed().isEmpty()) continue;
    for (const QVariantList& file : MyDir(MAKEABSOLUTEPATH(folder) + mask)) found.append({file.value(0).toString(), folder});
  }
  return found;
}

OwnerWaitCursor::OwnerWaitCursor(QWidget* owner) : m_owner(owner) {
  if (!m_owner) return;
  m_had = m_owner->testAttribute(Qt::WA_SetCursor);
  m_cursor = m_owner->cursor();
  m_owner->setCursor(Qt::WaitCursor);
}

OwnerWaitCursor::~OwnerWaitCursor() {
  if (!m_owner) return;
  if (m_had) m_owner->setCursor(m_cursor);
  else m_owner->unsetCursor();
}
