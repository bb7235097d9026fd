/*
 * Gives the process one shared object per open file, found again by device and inode, and does its
 * reads, writes, byte locks and syncing through one descriptor. The kernel does not tell apart the
 * owners and threads behind that descriptor, so m_held and m_waited, both under m_mutex, do it
 * here, and m_ioMutex keeps the short whole-record locks of threads from mixing. Records that
 * cross a page go through the journal once attachJournal has opened it. Locking and record calls
 * begin with adoptAfterFork, which gives a child process a descriptor and lock tables of its own.
 */
#include "platform/xbase/sharedfile.h"

#include "platform/xbase/error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <map>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace xbase {

namespace {

// Left undestroyed like the registry it guards, because ~SharedFile locks it even when it runs
// after the statics are gone.
std::mutex& registryMutex() {
    static auto* m = new std::mutex;
    return *m;
}

// Never destroyed: a table that a global object still holds at the
// program's exit closes its files after the statics are gone.
std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<SharedFile>>& registry() {
    // The key is device and inode, so two paths or links to one file reach the same SharedFile.
    // The pointers are weak: the registry alone keeps no file open.
    static auto* r = new std::map<std::pair<std::uint64_t, std::uint64_t>, std::weak_ptr<SharedFile>>;
    return *r;
}

// Reads errno, so it must be called before any other call, such as close, can change it.
std::string systemError(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

std::atomic<WriteHook> g_writeHook{nullptr};
std::atomic<bool> g_classicLocks{false};
std::atomic<bool> g_mappedHeaders{true};

// Counts the forks of this process's ancestry, raised in each child: a file
// opened at another count was opened by a parent.
std::atomic<unsigned> g_forks{0};
// Registered during static initialisation. The handler runs in the child before fork returns
// there, so the first call on an inherited file already sees the difference: opened at count 0 in
// the parent, looked at with count 1 in the child.
const bool g_forkWatched = [] {
    ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
    return true;
}();

// Whether the system takes open-file-description locks on this file.
bool hasOfdLocks(int fd) {
    if (g_classicLocks.load())
        return false;
    // F_OFD_GETLK only asks about a lock and takes none. A kernel that does not know the command
    // fails it, and the file then uses classic locks. The empty initialiser also leaves l_pid at
    // 0, which these commands demand.
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kLockBase);
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0;
}

// Whether the header bytes of the file may be read and written through a
// mapping of its first page: on a file system of this machine's own, whose
// pages every process shares (a network file system's client keeps a cache
// of its own, made fresh at locks and reads, not in a mapping).
bool mapsHeaders(int fd) {
    if (!g_mappedHeaders.load())
        return false;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
        return true;
    // A file system not listed here goes through pread and pwrite, which costs system calls but
    // does not rely on shared pages.
    default:
        return false;
    }
}

// Runs on the writing thread before the bytes go out. In writeRecords that is after the journal
// mark is set, so a process stopped in the hook leaves its mark behind.
void callWriteHook(const std::string& path, std::uint64_t offset, std::size_t n) {
    if (const WriteHook hook = g_writeHook.load(std::memory_order_relaxed))
        hook(path, offset, n);
}

// Both ranges are half open, so neighbours do not overlap: for 100 length 10 and 110 length 10,
// 100 < 120 holds but 110 < 110 does not.
bool overlaps(std::uint64_t a, std::uint64_t alen, std::uint64_t b, std::uint64_t blen) {
    return a < b + blen && b < a + alen;
}

} // namespace

std::shared_ptr<SharedFile> SharedFile::open(const std::string& path, bool create) {
    // Held from the lookup to the entry in the registry. Otherwise two threads could both miss the
    // file and open it twice, and with classic locks closing either descriptor would drop every
    // lock the process has on the file.
    std::lock_guard<std::mutex> guard(registryMutex());
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        auto it = registry().find({st.st_dev, st.st_ino});
        if (it != registry().end()) {
            // A file opened before a fork belongs to the parent: its locks are not ours.
            if (auto existing = it->second.lock(); existing && existing->m_forks.load() == g_forks.load())
                return existing;
        }
    } else if (!create) {
        throw Error::cannotOpen(Error::Kind::NotFound, path, path + ": file not found");
    }
    // Opened without waiting (a FIFO's open would wait for its other end)
    // and used only when it is a regular file: reading a FIFO or a device
    // would wait for whatever writes into it.
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (create ? O_CREAT : 0), 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS) && !create) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    }
    if (fd < 0)
        throw Error::cannotOpen(errno == ENOENT ? Error::Kind::NotFound : Error::Kind::General, path,
                                systemError(path, "cannot open"));
    // The registry key comes from the open descriptor and not from the stat above, since the path
    // may have come to name another file in between.
    if (::fstat(fd, &st) != 0) {
        const std::string msg = systemError(path, "cannot stat");
        ::close(fd);
        throw Error(msg);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error::cannotOpen(Error::Kind::General, path,
                                path + ": not a regular file (mode " + std::to_string(st.st_mode) + ")");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::shared_ptr<SharedFile> file(new SharedFile(path, fd, writable, st.st_dev, st.st_ino));
    registry()[{st.st_dev, st.st_ino}] = file;
    return file;
}

// The kind of lock and the use of mappings are settled here for the life of the object. m_forks
// keeps the fork count at opening, by which adoptAfterFork later knows a file inherited from a
// parent.
SharedFile::SharedFile(std::string path, int fd, bool writable, std::uint64_t device, std::uint64_t inode)
    : m_path(std::move(path)), m_fd(fd), m_writable(writable), m_device(device), m_inode(inode),
      m_ofd(hasOfdLocks(fd)), m_mapsHeaders(mapsHeaders(fd)), m_forks(g_forks.load()) {
    (void)g_forkWatched;
}

SharedFile::~SharedFile() {
    {
        std::lock_guard<std::mutex> guard(registryMutex());
        // The entry goes only when it has expired. Between the last reference going away and this
        // lock, another thread may have opened the file again and put a live object under the same
        // key.
        auto it = registry().find({m_device, m_inode});
        if (it != registry().end() && it->second.expired())
            registry().erase(it);
    }
    if (void* p = m_header.load())
        ::munmap(p, 4096);
    ::close(m_fd);
}

// False once another file has been renamed over the path, because the inode then differs, and also
// when nothing is there.
bool SharedFile::isAt(const std::string& path) const {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == m_device && std::uint64_t(st.st_ino) == m_inode;
}

void SharedFile::renameOver(const std::string& target) {
    callWriteHook(m_path, 0, 0);
    struct stat st {};
    // The new file takes over the permission bits of the one it replaces; the mask drops the file
    // type, so a mode of 0100640 gives 0640. A failure here does not stop the rename.
    if (::stat(target.c_str(), &st) == 0)
        (void)::fchmod(m_fd, st.st_mode & 07777);
    try {
        disk::place(m_path, target, m_fd);
    } catch (const disk::Error& e) {
        throw Error(e.what());
    }
    m_unsynced.store(false);
    std::lock_guard<std::mutex> guard(m_mutex);
    m_path = target;
}

void SharedFile::adoptAfterFork() {
    if (m_forks.load(std::memory_order_relaxed) == g_forks.load(std::memory_order_relaxed))
        return;
    // The count is checked again under the mutex, as another thread of the child may have done the
    // work while this one waited.
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_forks.load() == g_forks.load())
        return;
    // The descriptor came from the parent and shares its open file
    // description, on which the parent's locks lie: this process gets a
    // description of its own under the same descriptor number, and holds no
    // lock yet.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    // Opening through /proc reaches the very file the descriptor refers to, even when its path has
    // since been removed or given to another file. The path is only the second choice.
    int fd = ::open(self.c_str(), (m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(m_path.c_str(), (m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        throw Error(Error::Kind::Locked, systemError(m_path, "cannot open again in a child process"));
    if (::dup3(fd, m_fd, O_CLOEXEC) < 0) {
        const std::string msg = systemError(m_path, "cannot open again in a child process");
        ::close(fd);
        throw Error(Error::Kind::Locked, msg);
    }
    ::close(fd);
    if (m_journalOwned)
        m_journalOwned->adoptAfterFork();
    m_held.clear();
    m_waited.clear();
    // Stored last: if anything above throws, the file still counts as the parent's and the next
    // call tries again.
    m_forks.store(g_forks.load());
}

void SharedFile::readAt(void* buffer, std::size_t n, std::uint64_t offset) const {
    if (readSome(buffer, n, offset) != n)
        throw Error(Error::Kind::Damaged, m_path + ": file ends before offset " + std::to_string(offset + n));
}

// Reads until n bytes are in or the file ends, and returns how many came. With a file of 1000
// bytes, 200 bytes asked at offset 900 give 100. Callers that cannot use a short read take readAt,
// which throws.
std::size_t SharedFile::readSome(void* buffer, std::size_t n, std::uint64_t offset) const {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pread(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw Error(systemError(m_path, "read failed"));
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

void SharedFile::writeAt(const void* buffer, std::size_t n, std::uint64_t offset) {
    callWriteHook(m_path, offset, n);
    write(buffer, n, offset);
}

void SharedFile::write(const void* buffer, std::size_t n, std::uint64_t offset) {
    if (!m_writable)
        throw Error(m_path + ": file is read-only");
    // Set before the first byte goes out, so that a write failing halfway still leaves the file
    // marked for syncing.
    m_unsynced.store(true, std::memory_order_relaxed);
    std::size_t done = 0;
    const auto* p = static_cast<const char*>(buffer);
    while (done < n) {
        const ssize_t r = ::pwrite(m_fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw Error(systemError(m_path, "write failed"));
        }
        done += static_cast<std::size_t>(r);
    }
}

std::uint64_t SharedFile::size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        throw Error(systemError(m_path, "cannot stat"));
    return static_cast<std::uint64_t>(st.st_size);
}

void SharedFile::truncate(std::uint64_t size) {
    m_unsynced.store(true, std::memory_order_relaxed);
    if (::ftruncate(m_fd, static_cast<off_t>(size)) != 0)
        throw Error(systemError(m_path, "cannot truncate"));
}

template <typename Io>
auto SharedFile::whole(std::uint64_t offset, std::size_t n, short type, Io io) {
    // Threads share the descriptor, so their kernel locks never conflict, and one thread's unlock
    // would also drop another's lock on the same bytes. The mutex therefore lets one whole read or
    // write through at a time.
    std::lock_guard<std::mutex> guard(m_ioMutex);
    // A write lock needs a descriptor open for writing. When no lock can be had, io still runs,
    // just without it, and only a lock really taken is released below.
    const bool locked = m_wholeLocks && (type == F_RDLCK || m_writable) && fcntlLock(kWholeBase + offset, n, type, true);
    try {
        auto result = io();
        if (locked)
            fcntlLock(kWholeBase + offset, n, F_UNLCK, false);
        return result;
    } catch (...) {
        if (locked)
            fcntlLock(kWholeBase + offset, n, F_UNLCK, false);
        throw;
    }
}

std::size_t SharedFile::readWhole(void* buffer, std::size_t n, std::uint64_t offset) {
    // Must return here: fcntl takes a length of 0 to mean everything from the offset on, so an
    // empty read would lock all records behind it.
    if (n == 0)
        return 0;
    adoptAfterFork();
    return whole(offset, n, F_RDLCK, [&] { return readSome(buffer, n, offset); });
}

void SharedFile::writeWhole(const void* buffer, std::size_t n, std::uint64_t offset) {
    if (n == 0)
        return;
    adoptAfterFork();
    callWriteHook(m_path, offset, n);
    whole(offset, n, F_WRLCK, [&] {
        write(buffer, n, offset);
        // A value is returned only because whole() keeps the result of io in a variable, which
        // cannot be void.
        return true;
    });
}

namespace {

// Compares the pages of the first and last byte: 100 bytes at 4000 end at 4099, pages 0 and 1, so
// they cross; 4096 bytes at 4096 end at 8191, both page 1. The test for n comes first because
// offset + n - 1 would wrap around for an empty range at 0.
bool crossesPage(std::uint64_t offset, std::size_t n) {
    return n > 0 && offset / 4096 != (offset + n - 1) / 4096;
}

} // namespace

void SharedFile::attachJournal() {
    adoptAfterFork();
    std::lock_guard<std::mutex> io(m_ioMutex);
    if (!m_journalTried) {
        m_journalTried = true;
        m_journalOwned = RecordJournal::open(m_path, m_inode, m_writable, m_mapsHeaders, m_ofd);
        m_journal.store(m_journalOwned.get());
    }
    if (!m_journalOwned || !m_writable)
        return;
    // Records left half written by writers that died are mended at every
    // opening of the table.
    for (const RecordJournal::Mark& mark : m_journalOwned->deadMarks()) {
        // Locks directly and not through whole(), which would take m_ioMutex a second time. The
        // lock waits for anyone reading or writing the record at the moment.
        if (!fcntlLock(kWholeBase + mark.offset, mark.length, F_WRLCK, true))
            continue;
        try {
            // Looks the marks up anew under the lock, since another process may have mended the
            // record meanwhile. If the write fails, the mark stays set and later reads still find
            // the image.
            applyMarks(nullptr, mark.length, mark.offset, true);
        } catch (...) {
        }
        fcntlLock(kWholeBase + mark.offset, mark.length, F_UNLCK, false);
    }
}

// Needs an open journal and a lock on the range. With mend set, images are written into the table
// file; with a buffer, they are laid over the bytes already read into it. Either can be done
// without the other.
void SharedFile::applyMarks(void* buffer, std::size_t n, std::uint64_t offset, bool mend) {
    RecordJournal* journal = m_journal.load();
    std::string image;
    for (const RecordJournal::Mark& mark : journal->marksOn(offset, n)) {
        image.resize(mark.length);
        if (!journal->imageOf(mark, image.data()))
            continue;
        // Only a mark lying wholly within the range is mended, because the caller's lock covers
        // nothing outside it.
        if (mend && m_writable && mark.offset >= offset && mark.offset + mark.length <= offset + n) {
            // The table file is written before the mark is cleared. A process killed between the
            // two leaves the mark, and the next one writes the same image again.
            write(image.data(), mark.length, mark.offset);
            journal->clear(mark);
        }
        if (buffer) {
            // Copies just the part that both ranges share. For a read of 200 bytes at 4000 and a
            // mark of 300 bytes at 3900, from is 4000 and to is 4200: 200 bytes go from image
            // position 100 to the start of the buffer.
            const std::uint64_t from = std::max(offset, mark.offset);
            const std::uint64_t to = std::min<std::uint64_t>(offset + n, mark.offset + mark.length);
            std::memcpy(static_cast<char*>(buffer) + (from - offset), image.data() + (from - mark.offset), to - from);
        }
    }
}

std::size_t SharedFile::readRecords(void* buffer, std::size_t n, std::uint64_t offset, bool wholeRead) {
    adoptAfterFork();
    RecordJournal* journal = m_journal.load();
    // A record within one page cannot be left half written by a killed writer, so it skips the
    // journal, as do files without a journal or without whole locks.
    if (!journal || !m_wholeLocks || !crossesPage(offset, n))
        return wholeRead ? readWhole(buffer, n, offset) : readSome(buffer, n, offset);
    if (wholeRead)
        return whole(offset, n, F_RDLCK, [&] {
            const std::size_t got = readSome(buffer, n, offset);
            applyMarks(buffer, got, offset, false);
            return got;
        });
    // Under a record or file lock nobody writes these records; a mark on
    // them is a dead writer's.
    if (journal->marksOn(offset, n).empty())
        return readSome(buffer, n, offset);
    // Mending writes to the table file and so needs the write lock. A file open only for reading
    // takes the read lock, leaves the marks set and gets the images through the buffer.
    return whole(offset, n, m_writable ? F_WRLCK : F_RDLCK, [&] {
        applyMarks(nullptr, n, offset, true);
        const std::size_t got = readSome(buffer, n, offset);
        applyMarks(buffer, got, offset, false); // what could not be mended
        return got;
    });
}

void SharedFile::writeRecords(const void* buffer, std::size_t n, std::uint64_t offset, bool wholeWrite) {
    adoptAfterFork();
    RecordJournal* journal = m_journal.load();
    if (!journal || !m_wholeLocks || !crossesPage(offset, n) || !m_writable) {
        if (wholeWrite)
            writeWhole(buffer, n, offset);
        else
            writeAt(buffer, n, offset);
        return;
    }
    auto io = [&] {
        // Our own mark first: from here on the records are whole whenever we stop.
        const bool kept = journal->begin(buffer, n, offset);
        for (const RecordJournal::Mark& dead : journal->marksOn(offset, n))
            if (dead.offset >= offset && dead.offset + dead.length <= offset + n)
                journal->clear(dead); // written over now
        try {
            callWriteHook(m_path, offset, n);
            write(buffer, n, offset);
        } catch (...) {
            if (kept)
                journal->end();
            throw;
        }
        if (kept)
            journal->end();
        return true;
    };
    if (wholeWrite)
        whole(offset, n, F_WRLCK, io);
    else
        io();
}

const volatile unsigned char* SharedFile::headerPage() {
    if (void* p = m_header.load(std::memory_order_acquire))
        return static_cast<const volatile unsigned char*>(p);
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_headerTried) {
        m_headerTried = true;
        // Touching a mapped page that lies wholly beyond the end of the file raises SIGBUS, so an
        // empty file must not be mapped. The attempt is made once; if it yields no mapping, header
        // bytes keep going through pread and pwrite.
        if (size() >= 32) {
            void* p = m_writable ? ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0) : MAP_FAILED;
            // Set before the pointer is published with release order, so a thread that sees the
            // page also sees whether it may write to it.
            m_headerWritable = p != MAP_FAILED;
            if (p == MAP_FAILED)
                p = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, m_fd, 0);
            if (p != MAP_FAILED)
                m_header.store(p, std::memory_order_release);
        }
    }
    return static_cast<const volatile unsigned char*>(m_header.load(std::memory_order_acquire));
}

// Returns nullptr when the bytes do not all lie in page 0: 10 bytes at 4090 would end at 4100. The
// pointer may belong to a read-only mapping in spite of its type, so writers must check
// m_headerWritable first.
volatile unsigned char* SharedFile::mappedHeader(std::uint64_t offset, std::size_t n) {
    if (!m_mapsHeaders || offset + n > 4096)
        return nullptr;
    return const_cast<volatile unsigned char*>(headerPage());
}

std::size_t SharedFile::readHeaderBytes(void* buffer, std::size_t n, std::uint64_t offset) {
    const volatile unsigned char* page = mappedHeader(offset, n);
    if (!page)
        return readSome(buffer, n, offset);
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = page[offset + i];
    return n;
}

void SharedFile::writeHeaderBytes(const void* buffer, std::size_t n, std::uint64_t offset) {
    volatile unsigned char* page = mappedHeader(offset, n);
    if (!page || !m_headerWritable) {
        writeAt(buffer, n, offset);
        return;
    }
    callWriteHook(m_path, offset, n);
    m_unsynced.store(true, std::memory_order_relaxed);
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (std::size_t i = 0; i < n; ++i)
        page[offset + i] = in[i];
}

void SharedFile::sync() {
    if (m_unsynced.load())
        disk::sync(shared_from_this());
}

void SharedFile::syncNow() {
    // The flag is cleared before syncing, not after: a write arriving during the sync sets it
    // again and is not forgotten. A failed sync puts it back.
    if (!m_unsynced.exchange(false))
        return;
    try {
        disk::syncDescriptor(m_fd, m_path);
    } catch (const disk::Error& e) {
        m_unsynced.store(true);
        throw Error(e.what());
    }
}

// Returns true when the kernel did as asked, false when the lock is refused or cannot be had
// there, and throws on other errors. Without wait it returns at once when another holder is in the
// way.
bool SharedFile::fcntlLock(std::uint64_t offset, std::uint64_t length, short type, bool wait) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    fl.l_pid = 0; // open-file-description locks ask for it
    const int command = m_ofd ? (wait ? F_OFD_SETLKW : F_OFD_SETLK) : (wait ? F_SETLKW : F_SETLK);
    for (;;) {
        if (::fcntl(m_fd, command, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EDEADLK && wait) {
            // The kernel sees a cycle between processes where one thread of
            // a process waits for us while another thread of it holds what
            // we wait for only for a moment: wait and ask again.
            ::usleep(500);
            continue;
        }
        if (errno == EACCES || errno == EAGAIN)
            return false;
        if (type == F_RDLCK && errno == EBADF)
            return false;
        if (offset >= kWholeBase && (errno == EINVAL || errno == EOVERFLOW)) {
            m_wholeLocks = false; // a file system without locks that far out: reads and writes as they come
            return false;
        }
        throw Error(Error::Kind::Locked, systemError(m_path, "lock failed"));
    }
}

bool SharedFile::tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive, const void* owner) {
    adoptAfterFork();
    std::lock_guard<std::mutex> guard(m_mutex);
    bool sharedHeldByOthers = false;
    for (const Held& h : m_held) {
        if (!overlaps(h.offset, h.length, offset, length))
            continue;
        // The same request repeated adds no second entry, so a single unlock ends it. A different
        // hold of the same owner is no obstacle, which lets an owner change between shared and
        // exclusive.
        if (h.owner == owner) {
            if (h.offset == offset && h.length == length && h.exclusive == exclusive)
                return true;
            continue;
        }
        // Conflicts between owners in this process have to be found here, as the kernel would
        // grant both requests. Only shared beside shared passes.
        if (h.exclusive || exclusive)
            return false;
        sharedHeldByOthers = true;
    }
    if (!sharedHeldByOthers && !fcntlLock(offset, length, exclusive ? F_WRLCK : F_RDLCK, false))
        return false;
    m_held.push_back({offset, length, exclusive, owner});
    return true;
}

// The caller holds m_mutex. Removes one hold that matches exactly, and does nothing when there is
// none.
void SharedFile::unlockHeld(std::uint64_t offset, std::uint64_t length, const void* owner) {
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->owner == owner && it->offset == offset && it->length == length) {
            m_held.erase(it);
            bool stillHeld = false;
            for (const Held& h : m_held)
                stillHeld = stillHeld || overlaps(h.offset, h.length, offset, length);
            // A kernel unlock frees the bytes for the whole process, so it waits until no other
            // hold touches them. After shareLock two owners hold one range: the first unlock only
            // removes an entry, the second releases the lock.
            if (!stillHeld)
                fcntlLock(offset, length, F_UNLCK, false);
            return;
        }
    }
}

void SharedFile::unlock(std::uint64_t offset, std::uint64_t length, const void* owner) {
    adoptAfterFork();
    std::lock_guard<std::mutex> guard(m_mutex);
    unlockHeld(offset, length, owner);
}

void SharedFile::unlockRange(std::uint64_t offset, std::uint64_t length, const void* owner) {
    adoptAfterFork();
    std::lock_guard<std::mutex> guard(m_mutex);
    // Collected first because unlockHeld erases from m_held, which must not happen while looping
    // over it. Only holds wholly inside go: for 100 length 50, a hold of 10 bytes at 100 goes, one
    // of 20 bytes at 140 stays.
    std::vector<Held> mine;
    for (const Held& h : m_held)
        if (h.owner == owner && h.offset >= offset && h.offset + h.length <= offset + length)
            mine.push_back(h);
    for (const Held& h : mine)
        unlockHeld(h.offset, h.length, owner);
}

bool SharedFile::holds(std::uint64_t offset, std::uint64_t length, const void* owner) const {
    if (m_forks.load(std::memory_order_relaxed) != g_forks.load(std::memory_order_relaxed))
        return false; // the parent's locks
    std::lock_guard<std::mutex> guard(m_mutex);
    // One hold must cover the whole range; two neighbouring ones are not added together. Shared
    // and exclusive holds count alike.
    for (const Held& h : m_held)
        if (h.owner == owner && h.offset <= offset && h.offset + h.length >= offset + length)
            return true;
    return false;
}

bool SharedFile::shareLock(std::uint64_t offset, std::uint64_t length, const void* from, const void* to) {
    adoptAfterFork();
    std::lock_guard<std::mutex> guard(m_mutex);
    for (const Held& h : m_held) {
        if (h.owner == from && h.offset == offset && h.length == length) {
            // Adds a second owner without asking the kernel or checking for conflicts, so here two
            // owners can hold one range exclusively. Each must unlock its own entry.
            m_held.push_back({offset, length, h.exclusive, to});
            return true;
        }
    }
    return false;
}

void SharedFile::lockWait(std::uint64_t offset, bool exclusive) {
    adoptAfterFork();
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m_mutex);
    for (;;) {
        auto it = m_waited.find(offset);
        if (it == m_waited.end())
            break;
        // The thread already has this byte, so only the depth grows. A shared request under an
        // exclusive hold leaves it exclusive.
        if (it->second.thread == self) {
            if (exclusive && !it->second.exclusive) {
                // Held for reading by this thread: the other threads wait for
                // it anyway, so the mutex may go while the kernel decides.
                // Not waited for without end: another process that holds
                // the byte for reading may ask the same, and the kernel does
                // not see that cycle of open-file-description locks.
                guard.unlock();
                bool ok = false;
                // At 5000 tries a millisecond apart, this gives up after about five seconds. The
                // shared hold and its depth are then unchanged, and the caller still has to
                // release them.
                for (int attempt = 0; attempt < 5000 && !ok; ++attempt) {
                    ok = fcntlLock(offset, 1, F_WRLCK, false);
                    if (!ok)
                        ::usleep(1000);
                }
                guard.lock();
                if (!ok)
                    throw Error(Error::Kind::Locked, m_path + ": lock refused");
                it->second.exclusive = true;
            }
            ++it->second.depth;
            return;
        }
        m_waitedFree.wait(guard);
    }
    // Entered before the kernel is asked, so other threads queue on m_waitedFree. The mutex is
    // then let go, since the kernel wait may be long and other calls on the file need it.
    m_waited[offset] = {self, 1, exclusive};
    guard.unlock();
    bool ok = false;
    std::exception_ptr failure;
    try {
        ok = fcntlLock(offset, 1, exclusive ? F_WRLCK : F_RDLCK, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (ok)
        return;
    guard.lock();
    // Without removing the entry and waking the others, threads queued for this byte would wait
    // for a lock nobody holds.
    m_waited.erase(offset);
    m_waitedFree.notify_all();
    if (failure)
        std::rethrow_exception(failure);
    throw Error(Error::Kind::Locked, m_path + ": lock refused");
}

void SharedFile::unlockWait(std::uint64_t offset) {
    adoptAfterFork();
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_waited.find(offset);
    if (it == m_waited.end() || it->second.thread != std::this_thread::get_id())
        return;
    // The kernel lock stays until the outermost call is undone: a shared lockWait and an exclusive
    // one inside it make depth 2, and the byte stays exclusive until the second unlockWait.
    if (--it->second.depth > 0)
        return;
    m_waited.erase(it);
    // Must happen while m_mutex is held. Once a woken thread could take the byte, this unlock
    // would drop its new lock, as both use the same descriptor.
    fcntlLock(offset, 1, F_UNLCK, false);
    m_waitedFree.notify_all();
}

void setWriteHook(WriteHook hook) {
    g_writeHook.store(hook);
}

// Read when a SharedFile is constructed, so it affects files opened afterwards; those already open
// keep their kind of lock. The same holds for setMappedHeaders.
void setClassicLocks(bool classic) {
    g_classicLocks.store(classic);
}

void setMappedHeaders(bool mapped) {
    g_mappedHeaders.store(mapped);
}

} // namespace xbase
