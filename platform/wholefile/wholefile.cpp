#include "platform/wholefile/wholefile.h"

#include "platform/disk/disk.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errortext/systemerror.h"

namespace wholefile {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// The file a save replaces: the target of a link, so the link stays.
QString targetOf(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return path;
  const QString canonical = info.canonicalFilePath();
  return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

QString unreadable(const QString& path, const QString& why) {
  return QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2.").arg(path, why);
}

// A file opened for reading, a regular file only. It is opened without
// waiting (a FIFO's open waits for a writer) and looked at through its
// descriptor, so that nothing can take its place between the look and the
// read: a FIFO, a device or a folder is refused before a byte is read.
class Source {
public:
  explicit Source(const QString& path) : m_path(path) {
    m_fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
      m_error = unreadable(path, errortext::systemText(errno));
      return;
    }
    if (::fstat(m_fd, &m_stat) != 0) m_error = unreadable(path, errortext::systemText(errno));
    else if (!S_ISREG(m_stat.st_mode)) m_error = errortext::notAFileText(path, m_stat.st_mode);
    else ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    if (!m_error.isEmpty()) {
      ::close(m_fd);
      m_fd = -1;
    }
  }
  ~Source() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  // Empty while the file can be read.
  const QString& error() const { return m_error; }
  // The size and the permission bits its directory entry gives.
  qint64 size() const { return qint64(m_stat.st_size); }
  unsigned mode() const { return unsigned(m_stat.st_mode); }
  // Up to `size` bytes into `data`: how many, 0 at the end, -1 after a
  // failure (error() says why).
  qint64 read(char* data, qint64 size) {
    for (;;) {
      const ssize_t n = ::read(m_fd, data, size_t(size));
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      m_error = unreadable(m_path, errortext::systemText(errno));
      return -1;
    }
  }

private:
  QString m_path;
  int m_fd = -1;
  struct stat m_stat {};
  QString m_error;
};

} // namespace

Writer::Writer(const QString& path) : m_path(path), m_target(targetOf(path)) {
  struct stat st {};
  if (::stat(native(m_target).constData(), &st) == 0) {
    m_existed = true;
    m_mode = int(st.st_mode & 07777);
  }
  const QFileInfo info(m_target);
  const QString stem = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.');
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString candidate = stem + QString::number(QRandomGenerator::global()->generate(), 36);
    // 0666: the umask decides, as for any new file of the program
    m_fd = ::open(native(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
      m_temp = candidate;
      return;
    }
    if (errno != EEXIST) break;
  }
  fail(errno);
}

Writer::~Writer() { cancel(); }

void Writer::fail(int errnum) {
  if (!m_error.isEmpty()) return;
  const QString why = errnum ? errortext::systemText(errnum) : QStringLiteral("Schreibfehler");
  m_error = m_existed ? QStringLiteral("Die Datei %1 kann nicht gespeichert werden: %2. Sie bleibt, wie sie war.").arg(m_path, why)
                      : QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2.").arg(m_path, why);
}

bool Writer::write(const char* data, qint64 size) {
  if (m_fd < 0 || failed()) return false;
  while (size > 0) {
    const ssize_t n = ::write(m_fd, data, size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(n < 0 ? errno : 0);
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

void Writer::setMode(unsigned mode) { m_mode = int(mode & 07777); }

Result Writer::commit() {
  if (m_fd >= 0 && !failed()) {
    if (m_mode >= 0 && ::fchmod(m_fd, mode_t(m_mode)) != 0) fail(errno);
    // On the disk, then renamed, then the folder on the disk: the name never
    // holds a file that a power cut could cut short.
    if (!failed()) {
      try {
        disk::place(QFile::encodeName(m_temp).toStdString(), QFile::encodeName(m_target).toStdString(), m_fd);
      } catch (const disk::Error& e) {
        fail(e.errnum());
      }
    }
    // A network file system may report a failed write only here.
    const int closed = ::close(m_fd);
    const int closeErrno = errno;
    m_fd = -1;
    if (closed != 0 && closeErrno != EINTR && !failed()) fail(closeErrno);
    if (!failed()) {
      m_temp.clear();
      return {};
    }
  }
  if (!failed()) fail(0);
  cancel();
  return Result::failure(m_error);
}

void Writer::cancel() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temp.isEmpty()) {
    ::unlink(native(m_temp).constData());
    m_temp.clear();
  }
}

Lock::Lock(const QString& path) : m_name(path + QStringLiteral(".lock")) {
  m_fd = ::open(QFile::encodeName(m_name).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m_fd < 0) return;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int rc;
  // An open file description's lock: it also keeps out another thread of
  // this process, and closing another descriptor of the file keeps it.
  while ((rc = ::fcntl(m_fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
  }
  if (rc != 0 && errno == EINVAL) { // a system without them: the process's lock
    while ((rc = ::fcntl(m_fd, F_SETLKW, &lock)) != 0 && errno == EINTR) {
    }
  }
  if (rc != 0) {
    ::close(m_fd);
    m_fd = -1;
  }
}

Lock::~Lock() {
  if (m_fd >= 0) ::close(m_fd); // releases the lock
}

Result save(const QString& path, const QByteArray& bytes) {
  Writer writer(path);
  writer.write(bytes);
  return writer.commit();
}

Result copy(const QString& from, const QString& to) {
  Source in(from);
  if (!in.error().isEmpty()) return Result::failure(in.error());
  Writer out(to);
  out.setMode(in.mode());
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buffer.data(), buffer.size());
    if (n < 0) return Result::failure(in.error()); // the writer drops what it has
    if (n == 0 || !out.write(buffer.constData(), n)) break;
  }
  return out.commit();
}

Result read(const QString& path, qint64 limit, QByteArray* bytes) {
  bytes->clear();
  Source in(path);
  if (!in.error().isEmpty()) return Result::failure(in.error());
  if (in.size() > limit)
    return Result::failure(
        QStringLiteral("Ich lese die Datei %1 nicht: Sie ist mit %2 Bytes größer als die %3 Bytes, die ich auf einmal lese.")
            .arg(path)
            .arg(in.size())
            .arg(limit));
  // as many bytes as the directory entry gives, from the start
  bytes->resize(in.size());
  qint64 got = 0;
  while (got < bytes->size()) {
    const qint64 n = in.read(bytes->data() + got, bytes->size() - got);
    if (n < 0) {
      bytes->clear();
      return Result::failure(in.error());
    }
    if (n == 0) break;
    got += n;
  }
  bytes->resize(got);
  return {};
}

Identity identityOf(const QString& path) {
  struct stat st {};
  if (::stat(native(path).constData(), &st) != 0) return {};
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

namespace {

struct Notices {
  std::mutex mutex;
  UnreadableHandler handler;
  QSet<QString> said;
  QStringList pending; // said before a handler was installed
};

Notices& notices() {
  static Notices* n = new Notices; // lives as long as the process: texts may come during its end
  return *n;
}

} // namespace

void reportUnreadable(const QString& text) {
  Notices& n = notices();
  UnreadableHandler handler;
  {
    std::lock_guard guard(n.mutex);
    if (n.said.contains(text)) return;
    n.said.insert(text);
    handler = n.handler;
    if (!handler) n.pending.append(text);
  }
  if (handler) {
    handler(text);
  } else {
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
  }
}

UnreadableHandler setUnreadableHandler(UnreadableHandler handler) {
  Notices& n = notices();
  UnreadableHandler previous;
  QStringList pending;
  {
    std::lock_guard guard(n.mutex);
    previous = std::exchange(n.handler, handler);
    if (handler) pending = std::exchange(n.pending, {});
  }
  for (const QString& text : pending) handler(text);
  return previous;
}

} // namespace wholefile
