#include "standins/acad/journal.h"

#include <QFile>

Journal::Journal(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath)) {}

QString Journal::fileLine(const QDateTime& at, const QString& line) {
  QString escaped = line;
  escaped.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
  return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('\t') + escaped;
}

void Journal::append(const QString& line) {
  const Entry entry{QDateTime::currentDateTime(), line};
  m_entries.append(entry);
  QFile file(m_filePath);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write((fileLine(entry.at, line) + QLatin1Char('\n')).toUtf8());
  emit appended(entry);
}

QStringList Journal::lines() const {
  QStringList list;
  for (const Entry& e : m_entries) list.append(e.line);
  return list;
}

void Journal::clear() {
  m_entries.clear();
  QFile file(m_filePath);
  if (file.exists()) {
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
  }
  emit cleared();
}
