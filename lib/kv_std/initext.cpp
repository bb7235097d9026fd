#include "lib/kv_std/initext.h"

#include <QStringDecoder>

#include "platform/codepage/cp1252.h"

namespace {

std::optional<QString> sectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

std::optional<QString> keyName(const QString& line) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return std::nullopt;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0) return std::nullopt;
  return t.left(eq).trimmed();
}

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

std::variant<IniText, QString> IniText::decode(const QByteArray& bytes) {
  IniText ini;
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    const QByteArrayView body = QByteArrayView(bytes).sliced(3);
    if (!codepage::isValidUtf8(std::string_view(body.data(), size_t(body.size()))))
      return QStringLiteral("sie ist als UTF-8 gekennzeichnet, enthält aber Bytes, die kein UTF-8 sind");
    text = QString::fromUtf8(body);
    ini.m_encoding = Encoding::Utf8Bom;
  } else if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    text = decoder(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError() || bytes.size() % 2 || text.contains(QChar(0)))
      return QStringLiteral("sie ist als UTF-16 gekennzeichnet, enthält aber ungültige Zeichen");
    ini.m_encoding = Encoding::Utf16Le;
  } else if (bytes.startsWith("\xFE\xFF")) {
    return QStringLiteral("sie ist in UTF-16 Big Endian gespeichert, das ich nicht lese");
  } else if (bytes.contains('\0')) {
    return QStringLiteral("sie enthält Nullbytes (UTF-16 ohne Kennung oder beschädigt)");
  } else {
    const std::string_view raw(bytes.constData(), size_t(bytes.size()));
    const bool utf8 = codepage::isValidUtf8(raw);
    text = utf8 ? QString::fromUtf8(bytes) : QString::fromStdString(codepage::cp1252ToUtf8(raw));
    ini.m_encoding = utf8 ? Encoding::Utf8 : Encoding::Cp1252;
  }
  if (!text.contains(QLatin1String("\r\n")) && text.contains(QLatin1Char('\n'))) ini.m_eol = QStringLiteral("\n");
  ini.m_lines = text.split(QLatin1Char('\n'));
  for (QString& l : ini.m_lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty()) ini.m_lines.removeLast();
  return ini;
}

std::optional<std::pair<qsizetype, qsizetype>> IniText::section(const QString& name) const {
  for (qsizetype i = 0; i < m_lines.size(); ++i) {
    const auto s = sectionName(m_lines[i]);
    if (!s || !same(*s, name)) continue;
    qsizetype end = i + 1;
    while (end < m_lines.size() && !sectionName(m_lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

qsizetype IniText::keyLine(const QString& sectionName, const QString& key) const {
  const auto range = section(sectionName);
  if (!range) return -1;
  for (qsizetype i = range->first; i < range->second; ++i) {
    const auto k = keyName(m_lines[i]);
    if (k && same(*k, key)) return i;
  }
  return -1;
}

QString IniText::value(const QString& section, const QString& key) const {
  const qsizetype i = keyLine(section, key);
  if (i < 0) return {};
  const QString& line = m_lines[i];
  QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    value = value.mid(1, value.size() - 2);
  return value;
}

void IniText::setValue(const QString& section, const QString& key, const QString& value) {
  const qsizetype i = keyLine(section, key);
  if (i >= 0) {
    const QString& line = m_lines[i];
    m_lines[i] = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
  } else if (const auto range = this->section(section)) {
    // after the section's last key, before its trailing blank lines
    qsizetype at = range->second;
    while (at > range->first && m_lines[at - 1].trimmed().isEmpty()) --at;
    m_lines.insert(at, key + QLatin1Char('=') + value);
  } else {
    if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty()) m_lines.append(QString());
    m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    m_lines.append(key + QLatin1Char('=') + value);
  }
}

std::variant<QByteArray, QString> IniText::encode() const {
  const QString text = m_lines.join(m_eol) + m_eol;
  switch (m_encoding) {
  case Encoding::Utf8: return text.toUtf8();
  case Encoding::Utf8Bom: return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
  case Encoding::Utf16Le: {
    QByteArray bytes("\xFF\xFE");
    bytes.reserve(2 + text.size() * 2);
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
  }
  case Encoding::Cp1252: break;
  }
  const std::string utf8 = text.toStdString();
  if (codepage::firstOutside1252(utf8) != std::string_view::npos)
    return QStringLiteral("sie ist in Windows-1252 gespeichert, das nicht jedes Zeichen des Werts kennt");
  return QByteArray::fromStdString(codepage::utf8ToCp1252(utf8));
}
