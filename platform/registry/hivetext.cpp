#include "platform/registry/hivetext.h"

#include <QStringDecoder>
#include <optional>
#include <vector>

#include "platform/codepage/cp1252.h"

namespace registry {

namespace {

const QString kVersion5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kRegedit4 = QStringLiteral("REGEDIT4");

QString fold(const QString& s) { return s.toCaseFolded(); }

bool isHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The bytes of a hex list "01,02,ff" (no blanks, as continuation lines are
// joined without them), or nullopt.
std::optional<QByteArray> hexBytes(QStringView list) {
  QByteArray bytes;
  if (list.isEmpty()) return bytes;
  bytes.reserve(list.size() / 3 + 1);
  for (QStringView part : list.split(u',')) {
    if (part.isEmpty() || part.size() > 2 || !isHexDigit(part[0]) || (part.size() == 2 && !isHexDigit(part[1])))
      return std::nullopt;
    bytes.append(char(part.toUInt(nullptr, 16)));
  }
  return bytes;
}

QString hexList(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size() * 3);
  static const char digits[] = "0123456789abcdef";
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i) out += QLatin1Char(',');
    out += QLatin1Char(digits[quint8(bytes[i]) >> 4]);
    out += QLatin1Char(digits[quint8(bytes[i]) & 15]);
  }
  return out;
}

// Reads a quoted text starting at `pos` (on the opening quote); returns the
// unescaped text and moves `pos` behind the closing quote.
std::optional<QString> readQuoted(const QString& line, qsizetype& pos) {
  if (pos >= line.size() || line[pos] != QLatin1Char('"')) return std::nullopt;
  QString out;
  for (++pos; pos < line.size(); ++pos) {
    const QChar c = line[pos];
    if (c == QLatin1Char('\\') && pos + 1 < line.size()) {
      out += line[++pos];
    } else if (c == QLatin1Char('"')) {
      ++pos;
      return out;
    } else {
      out += c;
    }
  }
  return std::nullopt;
}

QString quote(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    if (c == QLatin1Char('\\') || c == QLatin1Char('"')) out += QLatin1Char('\\');
    out += c;
  }
  out += QLatin1Char('"');
  return out;
}

// hex(1) holds a text with its closing zero: UTF-16LE in a version 5 file,
// Windows-1252 bytes in a REGEDIT4 file. Texts with line breaks or a zero
// character go so, as the quoted form cannot carry them.
QString toHex1(const QString& text, HiveFormat format, bool& unencodable) {
  QByteArray bytes;
  if (format == HiveFormat::Regedit4) {
    const std::string utf8 = text.toStdString();
    if (codepage::firstOutside1252(utf8) != std::string_view::npos) unencodable = true;
    bytes = QByteArray::fromStdString(codepage::utf8ToCp1252(utf8));
    bytes.append('\0');
  } else {
    bytes.reserve((text.size() + 1) * 2);
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    bytes.append(2, '\0');
  }
  return QStringLiteral("hex(1):") + hexList(bytes);
}

std::optional<QString> fromHex1(const QByteArray& bytes, HiveFormat format) {
  if (format == HiveFormat::Regedit4) {
    const QByteArray body = bytes.endsWith('\0') ? bytes.chopped(1) : bytes;
    return QString::fromStdString(codepage::cp1252ToUtf8(std::string_view(body.constData(), size_t(body.size()))));
  }
  if (bytes.size() % 2) return std::nullopt;
  QString out;
  out.reserve(bytes.size() / 2);
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    out += QChar(char16_t(quint8(bytes[i]) | quint8(bytes[i + 1]) << 8));
  if (out.endsWith(QChar(0))) out.chop(1); // the closing zero; a zero before it is the text's
  return out;
}

bool needsHex1(const QString& text) {
  for (QChar c : text)
    if (c == u'\n' || c == u'\r' || c == u'\0') return true;
  return false;
}

QString formatValue(const Key::Value& v, HiveFormat format, bool& unencodable) {
  QString line = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
  line += QLatin1Char('=');
  if (v.raw) {
    line += v.data.toString();
  } else if (v.data.typeId() == QMetaType::UInt) {
    line += QString::asprintf("dword:%08x", v.data.toUInt());
  } else {
    const QString text = v.data.toString();
    line += needsHex1(text) ? toHex1(text, format, unencodable) : quote(text);
  }
  return line;
}

// What a value line's data means.
struct Data {
  bool remove = false; // "-": the value is deleted
  Key::Value value;
};

std::optional<Data> parseData(const QString& data, HiveFormat format) {
  Data d;
  if (data == QLatin1String("-")) {
    d.remove = true;
    return d;
  }
  if (data.startsWith(QLatin1Char('"'))) {
    qsizetype p = 0;
    auto text = readQuoted(data, p);
    if (!text || p != data.size()) return std::nullopt;
    d.value.data = *text;
    return d;
  }
  if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    const QStringView digits = QStringView(data).mid(6);
    bool ok = !digits.isEmpty() && digits.size() <= 8;
    for (QChar c : digits) ok = ok && isHexDigit(c);
    if (!ok) return std::nullopt;
    d.value.data = QVariant::fromValue(quint32(digits.toUInt(nullptr, 16)));
    return d;
  }
  // hex:, hex(n): with a list of bytes
  if (!data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) return std::nullopt;
  qsizetype colon = 3;
  if (colon < data.size() && data[colon] == u'(') {
    const qsizetype close = data.indexOf(u')', colon);
    if (close < colon + 2) return std::nullopt;
    for (qsizetype i = colon + 1; i < close; ++i)
      if (!isHexDigit(data[i])) return std::nullopt;
    colon = close + 1;
  }
  if (colon >= data.size() || data[colon] != u':') return std::nullopt;
  const std::optional<QByteArray> bytes = hexBytes(QStringView(data).mid(colon + 1));
  if (!bytes) return std::nullopt;
  if (data.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
    if (auto text = fromHex1(*bytes, format)) {
      d.value.data = *text;
      return d;
    }
  }
  d.value.data = data; // another type: kept as written
  d.value.raw = true;
  return d;
}

// The text of an export file, its format, or why it cannot be read.
std::variant<std::pair<QString, HiveFormat>, QString> decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QStringLiteral("sie ist leer");
  if (bytes.startsWith("\xFE\xFF"))
    return QStringLiteral("sie ist in UTF-16 Big Endian gespeichert, das ich nicht lese");
  QString text;
  HiveFormat format = HiveFormat::Version5;
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    text = decoder(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError() || bytes.size() % 2 || text.contains(QChar(0)))
      return QStringLiteral("sie ist als UTF-16 gekennzeichnet, enthält aber ungültige Zeichen");
  } else {
    if (bytes.contains('\0'))
      return QStringLiteral("sie enthält Nullbytes (UTF-16 ohne Kennung oder beschädigt)");
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    const std::string_view raw(body.data(), size_t(body.size()));
    if (body.startsWith(kRegedit4.toLatin1())) {
      format = HiveFormat::Regedit4;
      text = QString::fromStdString(codepage::cp1252ToUtf8(raw));
    } else if (body.startsWith(kVersion5.toLatin1())) {
      if (!codepage::isValidUtf8(raw)) return QStringLiteral("sie enthält Bytes, die kein UTF-8 sind");
      text = QString::fromUtf8(body);
    } else {
      return QStringLiteral("ihr fehlt die Kopfzeile „%1“ oder „%2“").arg(kVersion5, kRegedit4);
    }
  }
  const QString header = format == HiveFormat::Regedit4 ? kRegedit4 : kVersion5;
  if (QStringView(text).left(text.indexOf(u'\n')).trimmed() != header)
    return QStringLiteral("ihr fehlt die Kopfzeile „%1“").arg(header);
  if (!text.endsWith(QLatin1Char('\n'))) return QStringLiteral("sie endet mitten in einer Zeile");
  return std::make_pair(std::move(text), format);
}

} // namespace

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0 || fold(a) == fold(b);
}

QStringList splitKeyPath(const QString& keyPath) {
  return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QString keyPathProblem(const QStringList& names) {
  if (names.size() > kMaxKeyDepth)
    return QStringLiteral("der Schlüssel liegt %1 Ebenen tief, mehr als die erlaubten %2").arg(names.size()).arg(kMaxKeyDepth);
  for (const QString& n : names) {
    if (n.size() > kMaxKeyNameLength)
      return QStringLiteral("der Schlüsselname „%1…“ ist %2 Zeichen lang, länger als die erlaubten %3")
          .arg(n.left(20)).arg(n.size()).arg(kMaxKeyNameLength);
    for (QChar c : n)
      if (c.unicode() < 0x20)
        return QStringLiteral("der Schlüsselname „%1“ enthält ein Steuerzeichen").arg(QString(n).replace(c, u'?'));
  }
  return {};
}

QString valueNameProblem(const QString& name) {
  for (QChar c : name)
    if (c == u'\n' || c == u'\r' || c == u'\0')
      return QStringLiteral("der Wertname enthält einen Zeilenumbruch oder ein Nullzeichen");
  return {};
}

Key* Key::child(const QString& n) const {
  const auto it = m_childIndex.constFind(fold(n));
  return it == m_childIndex.constEnd() ? nullptr : (*it)->get();
}

Key& Key::ensureChild(const QString& n) {
  const QString folded = fold(n);
  const auto it = m_childIndex.constFind(folded);
  if (it != m_childIndex.constEnd()) return **it.value();
  m_children.push_back(std::make_unique<Key>(n));
  m_childIndex.insert(folded, std::prev(m_children.end()));
  return *m_children.back();
}

bool Key::removeChild(const QString& n) {
  const auto it = m_childIndex.find(fold(n));
  if (it == m_childIndex.end()) return false;
  m_children.erase(it.value());
  m_childIndex.erase(it);
  return true;
}

const Key::Value* Key::value(const QString& n) const {
  const auto it = m_valueIndex.constFind(fold(n));
  return it == m_valueIndex.constEnd() ? nullptr : &*it.value();
}

void Key::setValue(Value v) {
  const QString folded = fold(v.name);
  const auto it = m_valueIndex.constFind(folded);
  if (it != m_valueIndex.constEnd()) {
    Value& stored = *it.value();
    stored.data = std::move(v.data); // the stored name keeps its spelling
    stored.raw = v.raw;
    return;
  }
  m_values.push_back(std::move(v));
  m_valueIndex.insert(folded, std::prev(m_values.end()));
}

bool Key::removeValue(const QString& n) {
  const auto it = m_valueIndex.find(fold(n));
  if (it == m_valueIndex.end()) return false;
  m_values.erase(it.value());
  m_valueIndex.erase(it);
  return true;
}

std::variant<ParsedHive, QString> parseHive(const QByteArray& bytes, const QString& rootName) {
  auto decoded = decode(bytes);
  if (auto* why = std::get_if<QString>(&decoded)) return *why;
  auto& [text, format] = std::get<std::pair<QString, HiveFormat>>(decoded);
  ParsedHive hive;
  hive.format = format;
  const QString root = fold(rootName);
  const QList<QStringView> lines = QStringView(text).split(u'\n');
  const auto lineError = [](qsizetype i, const QString& what) {
    return QStringLiteral("Zeile %1 %2").arg(i + 1).arg(what);
  };
  Key* current = nullptr;
  bool inSection = false;
  // The first line is the header decode() checked.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QStringView line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith(u';')) continue;
    if (line.startsWith(u'[')) {
      if (!line.endsWith(u']')) return lineError(i, QStringLiteral("ist unvollständig"));
      QStringView section = line.mid(1, line.size() - 2);
      const bool remove = section.startsWith(u'-');
      if (remove) section = section.mid(1);
      QStringList names = splitKeyPath(section.toString());
      if (names.isEmpty()) return lineError(i, QStringLiteral("nennt keinen Schlüssel"));
      const bool ours = fold(names.takeFirst()) == root;
      if (const QString problem = keyPathProblem(names); !problem.isEmpty()) return lineError(i, QStringLiteral(": ") + problem);
      inSection = true;
      current = nullptr;
      if (!ours) continue; // sections of another root are left out
      if (remove) {
        Key* parent = &hive.root;
        for (qsizetype k = 0; parent && k + 1 < names.size(); ++k) parent = parent->child(names[k]);
        if (parent) parent->removeChild(names.last());
        continue;
      }
      current = &hive.root;
      for (const QString& n : std::as_const(names)) current = &current->ensureChild(n);
      continue;
    }
    if (!inSection) return lineError(i, QStringLiteral("steht vor dem ersten Schlüssel"));
    // "name"=data or @=data
    const QString first = line.toString();
    qsizetype pos = 0;
    QString name;
    if (first.startsWith(u'@')) {
      pos = 1;
    } else if (auto quoted = readQuoted(first, pos)) {
      name = *quoted;
    } else {
      return lineError(i, QStringLiteral("ist weder ein Schlüssel noch ein Wert"));
    }
    if (pos >= first.size() || first[pos] != u'=') return lineError(i, QStringLiteral("ist weder ein Schlüssel noch ein Wert"));
    QString data = first.mid(pos + 1).trimmed();
    // A list of bytes goes on in the next line after a trailing backslash.
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive) && data.endsWith(u'\\')) {
      const qsizetype start = i;
      data.chop(1);
      bool more = true;
      while (more) {
        if (++i >= lines.size()) return lineError(start, QStringLiteral("endet mitten in einem Wert"));
        QStringView next = lines[i].trimmed();
        if (next.isEmpty()) return lineError(start, QStringLiteral("endet mitten in einem Wert"));
        more = next.endsWith(u'\\');
        if (more) next.chop(1);
        data += next;
      }
    }
    const std::optional<Data> parsed = parseData(data, format);
    if (!parsed) return lineError(i, QStringLiteral("enthält einen Wert, den ich nicht lesen kann"));
    if (!current) continue;
    if (parsed->remove) {
      current->removeValue(name);
    } else {
      Key::Value value = parsed->value;
      value.name = name;
      current->setValue(std::move(value));
    }
  }
  return hive;
}

std::variant<QByteArray, QString> formatHive(const Key& root, const QString& rootName, HiveFormat format) {
  QString out = (format == HiveFormat::Regedit4 ? kRegedit4 : kVersion5) + QStringLiteral("\r\n\r\n");
  bool unencodable = false;
  const auto writeSection = [&](const Key& key, const QString& path) {
    out += QLatin1Char('[') + path + QStringLiteral("]\r\n");
    for (const Key::Value& v : key.values()) out += formatValue(v, format, unencodable) + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
  };
  QString path = rootName;
  if (!root.values().empty()) writeSection(root, path);
  // Depth first without recursion; `path` grows and shrinks with the walk.
  struct Frame {
    const Key* key;
    std::list<std::unique_ptr<Key>>::const_iterator next;
    qsizetype pathLength; // of the parent's path
  };
  std::vector<Frame> stack{{&root, root.children().begin(), path.size()}};
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.key->children().end()) {
      path.truncate(top.pathLength);
      stack.pop_back();
      continue;
    }
    const Key& child = **top.next++;
    const qsizetype parentLength = path.size();
    path += QLatin1Char('\\') + child.name();
    // A key without values shows in the path of a key below it.
    if (!child.values().empty() || child.children().empty()) writeSection(child, path);
    stack.push_back({&child, child.children().begin(), parentLength});
  }
  if (format == HiveFormat::Version5) return out.toUtf8();
  const std::string utf8 = out.toStdString();
  if (unencodable || codepage::firstOutside1252(utf8) != std::string_view::npos)
    return QStringLiteral("sie ist im Format REGEDIT4 (Windows-1252) gespeichert, das nicht jedes Zeichen der Werte kennt");
  return QByteArray::fromStdString(codepage::utf8ToCp1252(utf8));
}

} // namespace registry
