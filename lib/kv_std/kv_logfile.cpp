#include "lib/kv_std/kv_logfile.h"

#include <QDateTime>

#include "platform/winpath/winpath.h"

KV_LogFile::KV_LogFile(const QString& fileName, bool append) : m_file(winpath::toNative(fileName)) {
  m_file.open(QIODevice::WriteOnly | QIODevice::Text | (append ? QIODevice::Append : QIODevice::Truncate));
}

KV_LogFile::~KV_LogFile() { CLOSE(); }

bool KV_LogFile::WRITEDATETIME(const QString& text) {
  return WRITE(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss ")) + text);
}

bool KV_LogFile::WRITE(const QString& text) {
  if (!m_file.isOpen()) return false;
  const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
  return m_file.write(bytes) == bytes.size() && m_file.flush();
}

void KV_LogFile::CLOSE() {
  if (m_file.isOpen()) m_file.close();
}
