#pragma once
// Files the suite replaces or reads whole, and settings files it cannot read.
//
// A file replaced whole (a registry hive, an INI file, a control file, a
// copy) is written to a temporary file beside it (".<name>.<random>", held
// locked by its writer). Every write, the flush to the disk and the close are
// checked, and only a complete copy takes the file's name, in one step. A
// save that cannot be completed (a full disk, a file-size limit, a lost
// network share) leaves the old file exactly as it was, removes the
// temporary file, and says why in German, naming the file. A temporary file
// whose writer was killed stays until removeLeftovers() finds its lock free.
//
// A Mark is a small file that tells of work under way (a key-number change,
// a profile being made): put in place whole before the work changes
// anything, held locked by its maker, removed once the work is on the disk.
// Whoever finds a mark whose lock is free knows that its maker stopped
// half-way, and finishes or undoes the work.
//
// A settings file that cannot be read (damaged, or in an encoding the suite
// does not know) is never overwritten. The layer that finds it says so with
// reportUnreadable(); the programs show these texts (platform/ui puts them in
// a box), and without a handler they go to standard error.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace wholefile {

// The outcome of a save or a read: ok, or why not (German, naming the file).
struct Result {
  bool ok = true;
  QString error;
  explicit operator bool() const { return ok; }
  static Result failure(QString why) { return {false, std::move(why)}; }
};

// Writes one file whole, in pieces. The new file gets the permissions of the
// file it replaces (a new one those the umask leaves); a link is followed,
// so the file it points to is replaced.
class Writer {
public:
  explicit Writer(const QString& path);
  // Removes the temporary file unless commit() put it in place.
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // False once anything failed; later writes then do nothing.
  bool write(const char* data, qint64 size);
  bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
  // Gives the new file these permission bits (st_mode & 07777).
  void setMode(unsigned mode);
  // Flushes the file to the disk, closes it and puts it in place of the old
  // one; on any failure the old file stays and the temporary file goes.
  Result commit();
  // Drops what was written; the old file stays.
  void cancel();

  bool failed() const { return !m_error.isEmpty(); }
  const QString& path() const { return m_path; }

private:
  void fail(int errnum);

  QString m_path;   // as the caller named it (for messages)
  QString m_target; // the file replaced (a link's target)
  QString m_temp;
  int m_fd = -1;
  bool m_existed = false;
  int m_mode = -1;
  QString m_error;
};

// The lock over one file replaced whole, between processes and threads: a
// lock on the file "<path>.lock" beside it, so that it survives the
// replacement.
// Hold it from reading the file to putting its replacement in place, and a
// change another process made meanwhile is not lost. Waits for the holder;
// released when destroyed.
class Lock {
public:
  explicit Lock(const QString& path);
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  // False when the lock file cannot be made (a read-only folder, a folder
  // in its place) or the lock not taken.
  bool held() const { return m_fd >= 0; }
  // The lock file's name, for messages.
  const QString& name() const { return m_name; }

private:
  QString m_name;
  int m_fd = -1;
};

// Replaces the file `path` with `bytes` (see Writer).
Result save(const QString& path, const QByteArray& bytes);
// Removes the temporary files that saves of `path` left when their writers
// were killed (".<name>.<13 random letters and digits>" beside it, whose
// lock nobody holds); a save under way keeps its own. The number removed.
int removeLeftovers(const QString& path);
// Replaces the file `to` with a copy of `from`, with the permissions of
// `from` (see Writer). `from` is read as read() reads it.
Result copy(const QString& from, const QString& to);

// Reads the regular file `path` whole into `bytes`: as many bytes as its
// directory entry gives. Anything else (a FIFO, a device, a folder) is
// refused, naming it, without waiting for it, and a file larger than
// `limit` bytes is refused before a byte is read; `bytes` stays empty then.
Result read(const QString& path, qint64 limit, QByteArray* bytes);

// What tells one version of a file from the next: a save of this layer (or
// of another program that replaces a file) gives a new identity, and so does
// a change in place. `size` is -1 for a missing file.
struct Identity {
  quint64 device = 0, inode = 0;
  qint64 size = -1, modified = 0, changed = 0; // times in ns
  bool operator==(const Identity&) const = default;
};
Identity identityOf(const QString& path);

// A mark of work under way (see above). Moved, never copied; the process
// holds its lock until remove() or its end.
class Mark {
public:
  Mark();
  ~Mark();
  Mark(Mark&&) noexcept;
  Mark& operator=(Mark&&) noexcept;

  // Puts `bytes` in place at `path` whole (a temporary file synced, renamed,
  // its folder synced: disk::place), locked by this process from before its
  // first byte. A mark already at `path` is not replaced: failure.
  static std::pair<Mark, Result> make(const QString& path, const QByteArray& bytes);
  // The mark at `path` when its maker has stopped, now held by this process
  // with what it says; nothing when there is none, it is held by a process
  // still at work, or it cannot be read.
  static std::optional<Mark> take(const QString& path);

  bool held() const;
  const QString& path() const;
  const QByteArray& bytes() const;
  // The work is done: the mark goes, then its lock. Inside a
  // disk::Operation at the operation's end, after what it held back is on
  // the disk; a mark dropped without remove() stays for whoever comes next.
  void remove();

private:
  struct State;
  std::shared_ptr<State> m_state;
};

// Says that a settings file cannot be read, in German, naming the file and
// what becomes of it. The same text is said once per process. Texts said
// before a handler is installed reach it when it is.
void reportUnreadable(const QString& text);
using UnreadableHandler = std::function<void(const QString& text)>;
// Installs `handler` for the texts of reportUnreadable(); returns the
// previous one. An empty handler writes them to standard error.
UnreadableHandler setUnreadableHandler(UnreadableHandler handler);

} // namespace wholefile
