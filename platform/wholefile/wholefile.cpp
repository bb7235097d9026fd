#include "platform/wholefile/wholefile.h"

#include "platform/disk/disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

bool tryLock(int fd) { return disk::lockWhole(fd); }

bool stillNamed(int fd, const QString& path) { return disk::stillNamed(fd, native(path).toStdString()); }

// A new temporary file beside `target`, locked for this writer (see
// disk::makeTemporary); -1 with errno when none can be made.
int makeTemporary(const QString& target, QString* name) {
  std::string made;
  const int fd = disk::makeTemporary(native(target).toStdString(), &made);
  if (fd >= 0) *name = QFile::decodeName(QByteArray::fromStdString(made));
  return fd;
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
  m_fd = makeTemporary(m_target, &m_temp);
  if (m_fd < 0) fail(errno);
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

int removeLeftovers(const QString& path) {
  return disk::removeLeftovers(native(QFileInfo(targetOf(path)).absoluteFilePath()).toStdString());
}

struct Mark::State {
  QString path;
  QByteArray bytes;
  int fd = -1;
  ~State() {
    if (fd >= 0) ::close(fd); // lets go of the lock
  }
};

Mark::Mark() = default;
Mark::~Mark() = default;
Mark::Mark(Mark&&) noexcept = default;
Mark& Mark::operator=(Mark&&) noexcept = default;

std::pair<Mark, Result> Mark::make(const QString& path, const QByteArray& bytes) {
  Mark mark;
  auto state = std::make_shared<State>();
  state->path = path;
  state->bytes = bytes;
  const auto failure = [&](int errnum) {
    return Result::failure(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2.")
                               .arg(path, errnum ? errortext::systemText(errnum) : QStringLiteral("Schreibfehler")));
  };
  QString temp;
  state->fd = makeTemporary(path, &temp);
  if (state->fd < 0) return {std::move(mark), failure(errno)};
  const auto dropTemp = [&](int errnum) {
    ::unlink(native(temp).constData());
    return std::pair<Mark, Result>{std::move(mark), failure(errnum)};
  };
  const char* data = bytes.constData();
  qint64 left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(state->fd, data, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return dropTemp(n < 0 ? errno : 0);
    data += n;
    left -= n;
  }
  // A mark of the same name tells of other work: never replaced.
  struct stat st {};
  if (::lstat(native(path).constData(), &st) == 0) return dropTemp(EEXIST);
  try {
    disk::place(QFile::encodeName(temp).toStdString(), QFile::encodeName(path).toStdString(), state->fd);
  } catch (const disk::Error& e) {
    return dropTemp(e.errnum());
  }
  mark.m_state = std::move(state);
  return {std::move(mark), Result{}};
}

std::optional<Mark> Mark::take(const QString& path) {
  auto state = std::make_shared<State>();
  state->path = path;
  state->fd = ::open(native(path).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (state->fd < 0) return std::nullopt;
  // its maker at work holds the lock; one that was removed meanwhile is done
  if (!tryLock(state->fd) || !stillNamed(state->fd, path)) return std::nullopt;
  Source in(path);
  if (!in.error().isEmpty() || in.size() > (1 << 20)) return std::nullopt;
  state->bytes.resize(in.size());
  qint64 got = 0;
  while (got < state->bytes.size()) {
    const qint64 n = in.read(state->bytes.data() + got, state->bytes.size() - got);
    if (n <= 0) break;
    got += n;
  }
  state->bytes.resize(got);
  Mark mark;
  mark.m_state = std::move(state);
  return mark;
}

bool Mark::held() const { return m_state && m_state->fd >= 0; }

const QString& Mark::path() const {
  static const QString none;
  return m_state ? m_state->path : none;
}

const QByteArray& Mark::bytes() const {
  static const QByteArray none;
  return m_state ? m_state->bytes : none;
}

void Mark::remove() {
  if (!held()) return;
  // the lock goes with the state, after the file
  disk::atEnd([state = std::exchange(m_state, {})] { ::unlink(native(state->path).constData()); });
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
