#include "platform/registry/hivefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errortext/systemerror.h"

namespace registry {

namespace {

const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

QString fold(const QString& s) { return s.toCaseFolded(); }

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

// hex(1): a text as UTF-16LE bytes with a closing zero, used for texts that
// hold line breaks, which the quoted form cannot carry.
QString toHex1(const QString& text) {
  QStringList bytes;
  for (QChar c : text + QChar(0)) {
    bytes << QString::asprintf("%02x", c.unicode() & 0xFF);
    bytes << QString::asprintf("%02x", c.unicode() >> 8);
  }
  return QStringLiteral("hex(1):") + bytes.join(QLatin1Char(','));
}

std::optional<QString> fromHex1(const QString& data) {
  const QStringList parts = data.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (parts.size() % 2) return std::nullopt;
  QString out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    bool ok1, ok2;
    const uint lo = parts[i].trimmed().toUInt(&ok1, 16), hi = parts[i + 1].trimmed().toUInt(&ok2, 16);
    if (!ok1 || !ok2) return std::nullopt;
    const QChar c(static_cast<char16_t>(lo | (hi << 8)));
    if (c.isNull()) break;
    out += c;
  }
  return out;
}

void parseValue(Key& key, const QString& line) {
  qsizetype pos = 0;
  QString name;
  if (line.startsWith(QLatin1Char('@'))) {
    pos = 1;
  } else {
    auto quoted = readQuoted(line, pos);
    if (!quoted) return;
    name = *quoted;
  }
  if (pos >= line.size() || line[pos] != QLatin1Char('=')) return;
  ++pos;
  const QString data = line.mid(pos).trimmed();
  Key::Value value{name, {}, false};
  if (data == QLatin1String("-")) { // deletion marker of the export format
    std::erase_if(key.values, [&](const Key::Value& v) { return sameName(v.name, name); });
    return;
  }
  if (data.startsWith(QLatin1Char('"'))) {
    qsizetype p = 0;
    auto text = readQuoted(data, p);
    if (!text) return;
    value.data = *text;
  } else if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
    bool ok;
    const quint32 n = data.mid(6).toUInt(&ok, 16);
    if (!ok) return;
    value.data = QVariant::fromValue(n);
  } else if (data.startsWith(QLatin1String("hex(1):"), Qt::CaseInsensitive)) {
    auto text = fromHex1(data);
    if (!text) return;
    value.data = *text;
  } else {
    value.data = data;
    value.raw = true;
  }
  if (Key::Value* existing = key.value(name))
    *existing = value;
  else
    key.values.push_back(value);
}

QString formatValue(const Key::Value& v) {
  QString line = v.name.isEmpty() ? QStringLiteral("@") : quote(v.name);
  line += QLatin1Char('=');
  if (v.raw) {
    line += v.data.toString();
  } else if (v.data.typeId() == QMetaType::UInt) {
    line += QString::asprintf("dword:%08x", v.data.toUInt());
  } else {
    const QString text = v.data.toString();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
      line += toHex1(text);
    else
      line += quote(text);
  }
  return line;
}

void writeKey(QString& out, const Key& key, const QString& path, bool isRoot) {
  if (!isRoot || !key.values.empty()) {
    out += QLatin1Char('[') + path + QStringLiteral("]\r\n");
    for (const auto& v : key.values) out += formatValue(v) + QStringLiteral("\r\n");
    out += QStringLiteral("\r\n");
  }
  for (const auto& child : key.children)
    writeKey(out, *child, path + QLatin1Char('\\') + child->name, false);
}

} // namespace

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0 || fold(a) == fold(b);
}

QStringList splitKeyPath(const QString& keyPath) {
  return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

Key* Key::child(const QString& n) const {
  for (const auto& c : children)
    if (sameName(c->name, n)) return c.get();
  return nullptr;
}

Key& Key::ensureChild(const QString& n) {
  if (Key* c = child(n)) return *c;
  children.push_back(std::make_unique<Key>());
  children.back()->name = n;
  return *children.back();
}

Key::Value* Key::value(const QString& n) {
  for (auto& v : values)
    if (sameName(v.name, n)) return &v;
  return nullptr;
}

bool Key::removeChild(const QString& n) {
  return std::erase_if(children, [&](const auto& c) { return sameName(c->name, n); }) > 0;
}

HiveFile::HiveFile(QString path, QString rootName)
    : m_path(std::move(path)), m_rootName(std::move(rootName)) {}

HiveFile::Stamp HiveFile::currentStamp() const {
  struct stat st {};
  if (::stat(QFile::encodeName(m_path).constData(), &st) != 0) return {};
  return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino),
          static_cast<qint64>(st.st_size),
          static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec +
              (static_cast<qint64>(st.st_ctim.tv_nsec) << 1)};
}

Status HiveFile::reloadIfChanged() {
  if (m_loaded && currentStamp() == m_stamp) return {};
  return load();
}

Status HiveFile::load() {
  const Stamp stamp = currentStamp();
  Key root;
  QFile file(m_path);
  if (stamp.size >= 0) {
    if (!file.open(QIODevice::ReadOnly))
      return Status::failure(QStringLiteral("Die Registrierungsdatei %1 kann nicht gelesen werden: %2")
                                 .arg(m_path, errortext::fileErrorText(file)));
    const QByteArray bytes = file.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
      auto decoder = QStringDecoder(QStringDecoder::Utf16LE);
      text = decoder(bytes.mid(2));
    } else {
      text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    const QString prefix = fold(m_rootName);
    Key* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QString line = lines[i].trimmed();
      // hex values continue on the next line after a trailing backslash
      while (line.endsWith(QLatin1Char('\\')) && !line.endsWith(QLatin1Char('"')) &&
             line.contains(QLatin1String("=hex"), Qt::CaseInsensitive) && i + 1 < lines.size())
        line = line.chopped(1) + lines[++i].trimmed();
      if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line == kHeader ||
          line.startsWith(QLatin1String("REGEDIT")))
        continue;
      if (line.startsWith(QLatin1Char('['))) {
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        QString section = line.mid(1, close > 0 ? close - 1 : -1);
        const bool remove = section.startsWith(QLatin1Char('-'));
        if (remove) section.remove(0, 1);
        QStringList names = splitKeyPath(section);
        current = nullptr;
        if (names.isEmpty() || fold(names.takeFirst()) != prefix) continue;
        if (remove) {
          Key* parent = &root;
          for (qsizetype k = 0; parent && k + 1 < names.size(); ++k) parent = parent->child(names[k]);
          if (parent && !names.isEmpty()) parent->removeChild(names.last());
          continue;
        }
        current = &root;
        for (const QString& n : names) current = &current->ensureChild(n);
        continue;
      }
      if (current) parseValue(*current, line);
    }
  }
  m_root = std::move(root);
  m_stamp = stamp;
  m_loaded = true;
  return {};
}

Status HiveFile::save() {
  QString out = kHeader + QStringLiteral("\r\n\r\n");
  writeKey(out, m_root, m_rootName, true);
  QSaveFile file(m_path);
  if (!file.open(QIODevice::WriteOnly) || file.write(out.toUtf8()) < 0 || !file.commit())
    return Status::failure(QStringLiteral("Die Registrierungsdatei %1 kann nicht geschrieben werden: %2")
                               .arg(m_path, errortext::fileErrorText(file)));
  m_stamp = currentStamp();
  return {};
}

bool HiveFile::isReadOnly() const {
  struct stat st {};
  if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) return !(st.st_mode & S_IWUSR);
  const QString dir = QFileInfo(m_path).absolutePath();
  if (::stat(QFile::encodeName(dir).constData(), &st) == 0) return !(st.st_mode & S_IWUSR);
  return false;
}

void HiveFile::read(const std::function<void(const Key&)>& read) {
  std::lock_guard guard(m_mutex);
  reloadIfChanged(); // an unreadable file reads as the last tree seen
  read(m_root);
}

Status HiveFile::modify(const std::function<bool(Key&)>& change) {
  std::lock_guard guard(m_mutex);
  if (isReadOnly())
    return Status::failure(QStringLiteral("Der Registrierungszweig %1 ist schreibgeschützt (%2).")
                               .arg(m_rootName, m_path));
  QDir().mkpath(QFileInfo(m_path).absolutePath());
  const QByteArray lockName = QFile::encodeName(m_path + QStringLiteral(".lock"));
  const int fd = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0)
    return Status::failure(QStringLiteral("Der Registrierungszweig %1 kann nicht gesperrt werden (%2).")
                               .arg(m_rootName, QString::fromLocal8Bit(lockName)));
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int rc;
  while ((rc = ::fcntl(fd, F_SETLKW, &lock)) != 0 && errno == EINTR) {
  }
  Status status;
  if (rc != 0) {
    status = Status::failure(QStringLiteral("Der Registrierungszweig %1 kann nicht gesperrt werden.").arg(m_rootName));
  } else {
    status = reloadIfChanged();
    if (status && change(m_root)) status = save();
    if (!status) m_loaded = false; // next access reads the file again
  }
  ::close(fd); // releases the lock
  return status;
}

} // namespace registry
