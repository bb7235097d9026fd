#include "lib/kv_std/inifilespec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

#include "platform/codepage/cp1252.h"
#include "platform/winpath/winpath.h"

struct IniFileSpec::State {
  QString path;
  QStringList lines;
  bool utf8 = true;
  QString eol = QStringLiteral("\r\n");
  QDateTime stamp;
  qint64 size = -1;

  void refresh() {
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 sz = info.exists() ? info.size() : -1;
    if (sz == size && modified == stamp) return;
    lines.clear();
    utf8 = true;
    stamp = modified;
    size = sz;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    utf8 = codepage::isValidUtf8(std::string_view(bytes.constData(), bytes.size()));
    const QString text = utf8 ? QString::fromUtf8(bytes)
                              : QString::fromStdString(codepage::cp1252ToUtf8(
                                    std::string_view(bytes.constData(), bytes.size())));
    eol = text.contains(QLatin1String("\r\n")) || !text.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n")
                                                                                   : QStringLiteral("\n");
    lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
      if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  }

  static std::optional<QString> sectionName(const QString& line) {
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
  }

  static std::optional<QString> keyName(const QString& line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return std::nullopt;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    return t.left(eq).trimmed();
  }

  static bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

  // [first line of the section's body, end of the section) or nullopt.
  std::optional<std::pair<qsizetype, qsizetype>> section(const QString& name) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const auto s = sectionName(lines[i]);
      if (!s || !same(*s, name)) continue;
      qsizetype end = i + 1;
      while (end < lines.size() && !sectionName(lines[end])) ++end;
      return std::make_pair(i + 1, end);
    }
    return std::nullopt;
  }

  qsizetype keyLine(const QString& sectionName, const QString& key) const {
    const auto range = section(sectionName);
    if (!range) return -1;
    for (qsizetype i = range->first; i < range->second; ++i) {
      const auto k = keyName(lines[i]);
      if (k && same(*k, key)) return i;
    }
    return -1;
  }

  bool save() {
    QString text = lines.join(eol) + eol;
    const QByteArray bytes =
        utf8 ? text.toUtf8() : QByteArray::fromStdString(codepage::utf8ToCp1252(text.toStdString()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return false;
    const QFileInfo info(path);
    stamp = info.lastModified();
    size = info.size();
    return true;
  }
};

IniFileSpec::IniFileSpec(const QString& fileName) : m_state(std::make_unique<State>()) {
  m_state->path = winpath::toNative(fileName);
}

IniFileSpec::~IniFileSpec() = default;

QString IniFileSpec::fileName() const { return m_state->path; }

bool IniFileSpec::exists() const { return QFileInfo::exists(m_state->path); }

QString IniFileSpec::GETSTRING(const QString& section, const QString& key) const {
  m_state->refresh();
  const qsizetype i = m_state->keyLine(section, key);
  if (i < 0) return {};
  const QString& line = m_state->lines[i];
  QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
    value = value.mid(1, value.size() - 2);
  return value;
}

int IniFileSpec::GETINT(const QString& section, const QString& key) const {
  const QString value = GETSTRING(section, key);
  qsizetype end = 0;
  if (end < value.size() && (value[end] == u'-' || value[end] == u'+')) ++end;
  while (end < value.size() && value[end].isDigit()) ++end;
  return value.left(end).toInt();
}

bool IniFileSpec::WriteString(const QString& section, const QString& key, const QString& value) {
  State& s = *m_state;
  s.refresh();
  if (s.path.isEmpty()) return false;
  const qsizetype i = s.keyLine(section, key);
  if (i >= 0) {
    const QString& line = s.lines[i];
    s.lines[i] = line.left(line.indexOf(QLatin1Char('=')) + 1) + value;
  } else if (const auto range = s.section(section)) {
    // after the section's last key, before its trailing blank lines
    qsizetype at = range->second;
    while (at > range->first && s.lines[at - 1].trimmed().isEmpty()) --at;
    s.lines.insert(at, key + QLatin1Char('=') + value);
  } else {
    if (!s.lines.isEmpty() && !s.lines.last().trimmed().isEmpty()) s.lines.append(QString());
    s.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
    s.lines.append(key + QLatin1Char('=') + value);
  }
  return s.save();
}

bool IniFileSpec::WriteInt(const QString& section, const QString& key, int value) {
  return WriteString(section, key, QString::number(value));
}
