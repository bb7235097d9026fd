#pragma once
// One open file of the table engine, shared by every Table object of this
// process that uses it, with its POSIX byte-range locks.
//
// fcntl() locks belong to the process, and closing any descriptor of a file
// drops all of the process's locks on it. So each file is opened once per
// process (found again by device and inode), and the locks of the Table
// objects inside the process are tracked here: a lock held by one owner
// refuses a conflicting lock of another owner in the same process just as
// the kernel refuses one of another process.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace xbase {

class SharedFile {
public:
    // Opens `path` (read-write when the file allows it). Throws xbase::Error.
    static std::shared_ptr<SharedFile> open(const std::string& path, bool create = false);
    ~SharedFile();

    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;

    const std::string& path() const { return m_path; }
    bool writable() const { return m_writable; }

    // Reads exactly n bytes at offset; throws (naming the file) when the file is shorter.
    void readAt(void* buffer, std::size_t n, std::uint64_t offset) const;
    // Reads up to n bytes; returns how many were there.
    std::size_t readSome(void* buffer, std::size_t n, std::uint64_t offset) const;
    void writeAt(const void* buffer, std::size_t n, std::uint64_t offset);
    std::uint64_t size() const;
    void truncate(std::uint64_t size);
    void sync();

    // Non-blocking lock for `owner` (any pointer naming a Table object).
    // Returns false when another owner in this process or another process
    // holds a conflicting lock. Locking a range the owner already holds in
    // the same mode succeeds.
    bool tryLock(std::uint64_t offset, std::uint64_t length, bool exclusive, const void* owner);
    void unlock(std::uint64_t offset, std::uint64_t length, const void* owner);
    // Releases every lock of `owner` inside [offset, offset + length).
    void unlockRange(std::uint64_t offset, std::uint64_t length, const void* owner);
    bool holds(std::uint64_t offset, std::uint64_t length, const void* owner) const;

    // Short internal locks (index and memo updates, appends): wait for
    // other processes, serialise the threads of this process. Nested use
    // by one thread counts depth; a read lock is never upgraded.
    void lockWait(std::uint64_t offset, bool exclusive);
    void unlockWait(std::uint64_t offset);

    std::recursive_mutex& mutex() { return m_mutex; }

    // The first page of the file mapped shared (read-only), or nullptr when
    // it cannot be mapped. Other processes' writes to it show at once, so a
    // header field can be watched without a system call.
    const volatile unsigned char* headerPage();

private:
    SharedFile(std::string path, int fd, bool writable, std::uint64_t device, std::uint64_t inode);

    struct Held {
        std::uint64_t offset;
        std::uint64_t length;
        bool exclusive;
        const void* owner;
    };
    struct Waited {
        std::uint64_t offset;
        int depth;
    };

    bool fcntlLock(std::uint64_t offset, std::uint64_t length, short type, bool wait);

    std::string m_path;
    int m_fd;
    bool m_writable;
    std::uint64_t m_device;
    std::uint64_t m_inode;
    int m_pid;
    std::vector<Held> m_held;
    std::vector<Waited> m_waited;
    void* m_header = nullptr;
    bool m_headerTried = false;
    mutable std::recursive_mutex m_mutex;
};

// RAII for SharedFile::lockWait.
class WaitLock {
public:
    WaitLock() = default;
    WaitLock(SharedFile* file, std::uint64_t offset, bool exclusive) : m_file(file), m_offset(offset) {
        if (m_file) {
            m_file->mutex().lock();
            try {
                m_file->lockWait(offset, exclusive);
            } catch (...) {
                m_file->mutex().unlock();
                throw;
            }
        }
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
            m_file->mutex().unlock();
            m_file = nullptr;
        }
    }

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
constexpr std::uint64_t kLockBase = 0x7FFFFFFEull;
constexpr std::uint64_t kMaxRecords = 1000000000ull;

} // namespace xbase
