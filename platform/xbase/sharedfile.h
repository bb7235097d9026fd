#pragma once
// One open file of the table engine, shared by every Table object of this
// process that uses it, with its byte-range locks.
//
// The locks are Linux open-file-description locks (F_OFD_SETLK): they
// conflict with the classic POSIX locks of other processes (other xBase
// programs, other workstations through the file server) just as those do
// with each other, but they belong to the open file, not to the process, so
// a descriptor of the same file opened and closed elsewhere in the process
// (a copy, a look at the header, QFile) does not drop them, as it drops
// classic POSIX locks. Where the system has no such locks, classic POSIX
// locks are taken. Each file is opened once per process (found again by
// device and inode), and the locks of the Table objects inside the process
// are tracked here: a lock held by one owner refuses a conflicting lock of
// another owner in the same process just as the kernel refuses one of
// another process. A child process shares its parent's open files, and with
// them the locks on them: a file opened before a fork is opened anew in the
// child before the child takes its first lock on it (the parent's locks are
// not the child's).
//
// Three kinds of locks, each for its own job:
// - owned locks (tryLock): records, the file, the open mode; never waited
//   for, held as long as the caller wants;
// - waited locks (lockWait): the short locks of an update (table header,
//   index, memo file); a thread waits for them, in one order everywhere
//   (table header, then the indexes in their order, then the memo file);
//   held by one thread of the process at a time, nested by that thread;
// - whole reads and writes (readWhole, writeWhole): the bytes read or
//   written are locked (read lock, write lock) for the system call only, so
//   a read never sees half a write of another process or thread. They come
//   last in the order and wait for nothing but each other.
// The internal mutex of this object guards its lists only and is never held
// while waiting for a lock.
#include "platform/disk/disk.h"
#include "platform/xbase/recordjournal.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace xbase {

class SharedFile : public disk::Syncable, public std::enable_shared_from_this<SharedFile> {
public:
    // Opens `path` (read-write when the file allows it). Throws xbase::Error.
    static std::shared_ptr<SharedFile> open(const std::string& path, bool create = false);
    ~SharedFile();

    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    const std::string& path() const { return m_path; }
    bool writable() const { return m_writable; }
    // Whether `path` names this file (it was not replaced by another one).
    bool isAt(const std::string& path) const;
    // Puts this file (built beside) in place of `target`, keeping the
    // target's permissions, and is then that file: on the disk whole before
    // it takes the name, the folder synced after (disk::place). Throws Error.
    void renameOver(const std::string& target);

    // Reads exactly n bytes at offset; throws (naming the file) when the file is shorter.
    void readAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    // Reads up to n bytes; returns how many were there.
    std::size_t readSome(void* buffer, std::size_t n, std::uint64_t offset) const;
    void writeAt(const void* buffer, std::size_t n, std::uint64_t offset);
    // As readSome and writeAt, whole against each other (see above).
    std::size_t readWhole(void* buffer, std::size_t n, std::uint64_t offset);
    void writeWhole(const void* buffer, std::size_t n, std::uint64_t offset);
    // A table's records, read and written as readWhole and writeWhole do
    // (`whole`) or as readSome and writeAt do (under a record or file lock,
    // or opened exclusively), and kept whole by the record journal once the
    // table has attached it (see recordjournal.h): a record that crosses a
    // page is written with its image marked in the journal, and one whose
    // writer died in the middle is written again from there (by a locked
    // read) or read from there (by a whole read, or a read-only file).
    void attachJournal();
    std::size_t readRecords(void* buffer, std::size_t n, std::uint64_t offset, bool whole);
    void writeRecords(const void* buffer, std::size_t n, std::uint64_t offset, bool whole);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    // What this process wrote to the file since its last sync goes to the
    // disk (fdatasync): at once, or at the end of the disk::Operation open
    // on this thread; nothing to wait for when it wrote nothing. Throws
    // Error when the system reports that it could not be written.
    void sync();
    // The same at once, whatever operation is open.
    void syncNow() override;

    // Non-blocking lock for `owner` (any pointer naming a Table object).
    // Returns false when another owner in this process or another process
    // holds a conflicting lock. Locking a range the owner already holds in
    // the same mode succeeds.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive, const void* owner);
    void unlock(std::uint64_t offset, std::uint64_t length, const void* owner);
    // Releases every lock of `owner` inside [offset, offset + length).
    void unlockRange(std::uint64_t offset, std::uint64_t length, const void* owner);
    bool holds(std::uint64_t offset, std::uint64_t length, const void* owner) const;
    // Gives `to` the lock `from` holds on exactly [offset, offset + length),
    // in the same mode, without the range being free for a moment: it stays
    // locked until both have let go. False when `from` does not hold it.
    bool shareLock(std::uint64_t offset, std::uint64_t length, const void* from, const void* to);

    // Waited locks of one byte (see above). A thread that holds the byte may
    // take it again (counted); asking for a write lock while holding a read
    // lock turns it into a write lock, and fails when that is not granted
    // within a few seconds (another process may hold the byte for reading
    // and ask the same).
    void lockWait(std::uint64_t offset, bool exclusive);
    void unlockWait(std::uint64_t offset);

    // The first page of the file mapped shared, or nullptr when it cannot
    // be mapped. Other processes' writes to it show at once, so a header
    // field can be watched without a system call. Takes no lock.
    const volatile unsigned char* headerPage();

    // Reads and writes of n bytes at offset within the first page (an
    // index's header: its change counter and update mark, read and written
    // under the index's lock). On a local file system, where every process
    // of this machine shares one page cache, they go through the mapping
    // of the header page, without a system call: what is stored there is
    // seen by every process at once and stays when the process stops, as a
    // write does. On other file systems (a network client keeps a cache of
    // its own) they are pread and pwrite. Writes call the write hook either
    // way. readHeaderBytes returns how many bytes it read (fewer when a
    // file read with pread is shorter).
    std::size_t readHeaderBytes(void* buffer, std::size_t n, std::uint64_t offset);
    void writeHeaderBytes(const void* buffer, std::size_t n, std::uint64_t offset);

private:
    SharedFile(std::string path, int fd, bool writable, std::uint64_t device, std::uint64_t inode);

    struct Held {
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
        const void* owner;
    };
    struct Waited {
        std::thread::id thread;
        int depth;
        bool exclusive;
    };

    void write(const void* buffer, std::size_t n, std::uint64_t offset);
    // The mapped header page where bytes [offset, offset + n) may be read
    // and written through it (see readHeaderBytes), else nullptr.
    volatile unsigned char* mappedHeader(std::uint64_t offset, std::size_t n);
    // Runs io() with [offset, offset + n) locked for it (see readWhole).
    template <typename Io>
    auto whole(std::uint64_t offset, std::size_t n, short type, Io io);
    // wait: waits for the lock; a deadlock the kernel reports for a wait
    // (classic locks only) that our lock order rules out (it sees
    // processes, not threads) is waited out.
    bool fcntlLock(std::uint64_t offset, std::uint64_t length, short type, bool wait);
    void unlockHeld(std::uint64_t offset, std::uint64_t length, const void* owner);
    // In a child process, on the first lock it takes: the file opened anew
    // (its own open file description), and the parent's locks forgotten.
    void adoptAfterFork();
    // With the whole lock of [offset, offset + n) held: the images of the
    // journal's marks on it laid over `buffer`, or (`mend`: the marks lie
    // within it) written into the file and their marks cleared.
    void applyMarks(void* buffer, std::size_t n, std::uint64_t offset, bool mend);

    std::string m_path;
    int m_fd;
    bool m_writable;
    std::uint64_t m_device;
    std::uint64_t m_inode;
    bool m_ofd;                     // open-file-description locks, else classic POSIX locks
    bool m_mapsHeaders;             // header bytes through the header page (a local file system)
    std::atomic<unsigned> m_forks;  // the process's count of forks when the file was opened here
    std::vector<Held> m_held;
    std::map<std::uint64_t, Waited> m_waited;
    std::condition_variable m_waitedFree;
    bool m_wholeLocks = true; // false where the file system refuses locks that far out
    std::mutex m_ioMutex;     // whole reads and writes of the threads of this process
    std::atomic<void*> m_header{nullptr};
    bool m_headerTried = false;
    bool m_headerWritable = false; // mapped for writing too
    std::unique_ptr<RecordJournal> m_journalOwned;
    std::atomic<RecordJournal*> m_journal{nullptr}; // set once, when attached
    bool m_journalTried = false;
    std::atomic<bool> m_unsynced{false}; // written since the last sync()
    mutable std::mutex m_mutex;
};

// RAII for SharedFile::lockWait.
class WaitLock {
public:
    WaitLock() = default;
    WaitLock(SharedFile* file, std::uint64_t offset, bool exclusive) : m_file(file), m_offset(offset) {
        if (m_file)
            m_file->lockWait(offset, exclusive);
    }
    ~WaitLock() { release(); }
    WaitLock(WaitLock&& o) noexcept : m_file(o.m_file), m_offset(o.m_offset) { o.m_file = nullptr; }
    WaitLock& operator=(WaitLock&& o) noexcept {
        if (this != &o) { release(); m_file = o.m_file; m_offset = o.m_offset; o.m_file = nullptr; }
        return *this;
    }
    void release() {
        if (m_file) {
            m_file->unlockWait(m_offset);
            m_file = nullptr;
        }
    }
    bool held() const { return m_file != nullptr; }

private:
    SharedFile* m_file = nullptr;
    std::uint64_t m_offset = 0;
};

// Lock offsets. Records, file and header locks lie in a high byte range of
// the table file, far beyond its data, as FoxPro does:
//   record n      one byte at kLockBase - n        (write lock)
//   file lock     [kLockBase - kMaxRecords, kLockBase)  (write lock, covers every record byte)
//   header        one byte at kLockBase            (appends, header updates; waited for)
//   open mode     one byte at kLockBase + 1        (read lock while open shared,
//                                                   write lock while open exclusive)
// Index files (CDX, NTX) and memo files use the byte at kLockBase for their
// updates: writers take a write lock, readers of an index a read lock.
// Whole reads and writes lock the bytes they touch at kWholeBase + offset:
// beyond 4 GiB, where no xBase locking scheme locks, so they never meet a
// record or file lock of ours or of another program.
constexpr std::uint64_t kLockBase = 0x7FFFFFFEull;
constexpr std::uint64_t kMaxRecords = 1000000000ull;
constexpr std::uint64_t kWholeBase = 0x100000000ull;

// Where a file is built (PACK, an exclusive REINDEX) before it takes the
// place of the file at `path` (renameOver).
inline std::string builtBeside(const std::string& path) {
    return path + "~";
}

// For tests only: when set, called before every write the engine makes to a
// file (its path, the offset and the length) and before every rename of one
// of its files (the path renamed, offset and length 0), so that a test can
// stop a process at a chosen write and look at what it leaves behind.
using WriteHook = void (*)(const std::string& path, std::uint64_t offset, std::size_t length);
void setWriteHook(WriteHook hook);

// For tests only: files opened from now on take classic POSIX locks, as on
// a system without open-file-description locks.
void setClassicLocks(bool classic);

// For tests only: files opened from now on read and write index headers
// with pread and pwrite, as on a network file system (see readHeaderBytes).
void setMappedHeaders(bool mapped);

} // namespace xbase
