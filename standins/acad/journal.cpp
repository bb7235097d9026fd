#include "standins/acad/journal.h"

#include <QFile>

Journal::Journal(QString filePath, QObject* parent) : QObject(parent), m_filePath(std::move(filePath)) {}

QString Journal::escaped(const QString& line) {
  QString text;
  text.reserve(line.size() + line.size() / 8);
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    if (u == u'\\') text += QLatin1String("\\\\");
    else if (u == u'\r') text += QLatin1String("\\r");
    else if (u == u'\n') text += QLatin1String("\\n");
    else if (u == u'\t') text += QLatin1String("\\t");
    else if (u < 0x20 || u == 0x7F) text += QStringLiteral("\\%1").arg(uint(u), 3, 8, QLatin1Char('0'));
    else text += c;
  }
  return text;
}

QString Journal::fileLine(const QDateTime& at, const QString& line) {
  return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char('\t') + escaped(line);
}

void Journal::append(const QString& line, const QStringList& inputs) {
  const Entry entry{QDateTime::currentDateTime(), line, inputs};
  if (m_entries.size() >= kKeptLines) m_entries.removeFirst();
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

QStringList Journal::inputs() const {
  QStringList list;
  for (const Entry& e : m_entries) list.append(e.inputs);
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
