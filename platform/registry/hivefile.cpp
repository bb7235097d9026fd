#include "platform/registry/hivefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errortext/systemerror.h"

namespace registry {

namespace {

// A hive beyond this size is no hive of the suite; it is set aside unread.
constexpr qint64 kMaxHiveBytes = 64 * 1024 * 1024;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Renames `path` to a free name beside it ("….unlesbar", "….unlesbar-2" …),
// never over another file; the new name, or "" when it cannot be renamed.
QString setAside(const QString& path) {
  for (int n = 1; n < 1000; ++n) {
    const QString aside = path + QStringLiteral(".unlesbar") + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
    if (::renameat2(AT_FDCWD, native(path).constData(), AT_FDCWD, native(aside).constData(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return {};
    // a file system that cannot refuse to replace: look first
    struct stat st {};
    if (::lstat(native(aside).constData(), &st) == 0) continue;
    return ::rename(native(path).constData(), native(aside).constData()) == 0 ? aside : QString();
  }
  return {};
}

} // namespace

HiveFile::HiveFile(QString path, QString rootName)
    : m_path(std::move(path)), m_rootName(std::move(rootName)) {}

Status HiveFile::reloadIfChanged(Lock* held) {
  if (!m_swept) removeLeftovers();
  if (m_loaded && wholefile::identityOf(m_path) == m_identity) return {};
  return load(held);
}

int HiveFile::removeLeftovers() {
  std::lock_guard guard(m_mutex);
  m_swept = true;
  return wholefile::removeLeftovers(m_path);
}

Status HiveFile::load(Lock* held) {
  std::optional<Lock> own;
  for (int attempt = 0;; ++attempt) {
    const wholefile::Identity identity = wholefile::identityOf(m_path);
    QString why;
    if (identity.size > kMaxHiveBytes) {
      why = QStringLiteral("sie ist mit %1 Bytes zu groß für einen Registrierungszweig").arg(identity.size);
    } else if (identity.size >= 0) {
      QFile file(m_path);
      QByteArray bytes;
      if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
      if (!file.isOpen() || file.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Die Registrierungsdatei %1 kann nicht gelesen werden: %2")
                                   .arg(m_path, errortext::fileErrorText(file)));
      auto parsed = parseHive(bytes, m_rootName);
      if (auto* hive = std::get_if<ParsedHive>(&parsed)) {
        m_root = std::move(hive->root);
        m_format = hive->format;
      } else {
        why = std::get<QString>(parsed);
      }
    } else {
      m_root = Key();
      m_format = HiveFormat::Version5;
    }
    if (why.isEmpty()) {
      m_identity = identity;
      m_loaded = true;
      m_refusal.clear();
      return {};
    }
    // Never overwritten: set aside unchanged, under the lock, unless another
    // process has replaced it meanwhile (then it is read again). A hive
    // without write permission stays where it is.
    QString aside;
    if (!isReadOnly()) {
      if (!held) held = &own.emplace(m_path);
      if (held->held() && wholefile::identityOf(m_path) != identity && attempt < 3) continue;
      if (held->held() && wholefile::identityOf(m_path) == identity) aside = setAside(m_path);
    }
    m_root = Key();
    m_format = HiveFormat::Version5;
    m_loaded = true;
    if (!aside.isEmpty()) {
      m_identity = wholefile::identityOf(m_path);
      m_refusal.clear();
      m_notices << QStringLiteral("Die Registrierungsdatei %1 kann nicht gelesen werden: %2.\nIch habe sie "
                                  "unverändert als %3 beiseitegelegt; der Zweig %4 beginnt leer.")
                       .arg(m_path, why, aside, m_rootName);
    } else {
      m_identity = identity;
      m_refusal = QStringLiteral("Die Registrierungsdatei %1 kann nicht gelesen werden: %2.\nIch schreibe nichts "
                                 "in sie; der Zweig %3 bleibt leer, bis sie wieder lesbar ist.")
                      .arg(m_path, why, m_rootName);
      m_notices << m_refusal;
    }
    return {};
  }
}

Status HiveFile::save() {
  auto text = formatHive(m_root, m_rootName, m_format);
  if (auto* why = std::get_if<QString>(&text))
    return Status::failure(QStringLiteral("Die Registrierungsdatei %1 kann nicht gespeichert werden: %2. Sie bleibt, "
                                          "wie sie war.")
                               .arg(m_path, *why));
  const Status saved = wholefile::save(m_path, std::get<QByteArray>(text));
  if (!saved) return saved;
  m_identity = wholefile::identityOf(m_path);
  return {};
}

void HiveFile::tellNotices() {
  QStringList notices;
  {
    std::lock_guard guard(m_mutex);
    notices.swap(m_notices);
  }
  for (const QString& text : std::as_const(notices)) wholefile::reportUnreadable(text);
}

bool HiveFile::isReadOnly() const {
  struct stat st {};
  if (::stat(native(m_path).constData(), &st) == 0) return !(st.st_mode & S_IWUSR);
  const QString dir = QFileInfo(m_path).absolutePath();
  if (::stat(native(dir).constData(), &st) == 0) return !(st.st_mode & S_IWUSR);
  return false;
}

void HiveFile::read(const std::function<void(const Key&)>& read) {
  {
    std::lock_guard guard(m_mutex);
    reloadIfChanged(nullptr); // a file that cannot be opened reads as the last tree seen
    read(m_root);
  }
  tellNotices();
}

Status HiveFile::modify(const std::function<bool(Key&)>& change) {
  Status status;
  {
    std::lock_guard guard(m_mutex);
    if (isReadOnly())
      return Status::failure(QStringLiteral("Der Registrierungszweig %1 ist schreibgeschützt (%2).")
                                 .arg(m_rootName, m_path));
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    Lock lock(m_path);
    if (!lock.held()) {
      status = Status::failure(QStringLiteral("Der Registrierungszweig %1 kann nicht gesperrt werden (%2).")
                                   .arg(m_rootName, lock.name()));
    } else {
      removeLeftovers();
      status = reloadIfChanged(&lock);
      if (status && !m_refusal.isEmpty()) status = Status::failure(m_refusal);
      else if (status && change(m_root)) status = save();
      if (!status) m_loaded = false; // the next access reads the file again
    }
  }
  tellNotices();
  return status;
}

} // namespace registry
