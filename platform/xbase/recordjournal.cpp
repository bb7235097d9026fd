/*
 * Keeps a copy of a byte range of a table in a file beside it, under a mark that stands from
 * begin() to end(). Page 0 holds the marks and each slot has a 64 KiB body for its bytes; a
 * process owns a slot through a lock that ends with it. A mark whose slot nobody holds is thus
 * left over from a stopped writer: deadMarks() lists these, imageOf() fetches the bytes and
 * clear() removes the mark. marksOn() tells which marks of others touch a range. Marks and bodies
 * go through shared mappings or, where these are not used, through plain reads and writes.
 */
#include "platform/xbase/recordjournal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {

constexpr std::size_t kPage = 4096;
// Slot i has its body at i * 65536, so slot 1 starts well behind page 0. The offset passed to mmap
// must be a multiple of the system's page size, which this is for pages of up to 64 KiB.
constexpr std::size_t kSlotSize = 65536;
// With the magic and version in the first 32 bytes, 127 marks of 32 bytes fill the 4096-byte page
// exactly; this is why slots count from 1.
constexpr int kSlots = 127;
constexpr std::uint32_t kMagic = 0x4A585643;  // "CVXJ"
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMarked = 0x4B52414D; // "MARK"
// Slot i is taken by a write lock on one byte at kSlotLocks + i; the page is
// laid out under a lock on kSlotLocks.
constexpr std::uint64_t kSlotLocks = 0x100000000ull;

// Hashes the fields byte by byte, lowest byte first, and folds the upper half into the lower. The
// slot number is included, so a mark is valid only in its own place, and one with a mixture of old
// and new fields is refused by readEntry().
std::uint32_t checkOf(std::uint32_t length, std::uint64_t offset, std::uint64_t inode, int slot) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t v : {std::uint64_t(length), offset, inode, std::uint64_t(slot)})
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The ranges are half open: 100 to 150 and 150 to 160 do not overlap, since 150 < 100 + 50 is
// false.
bool overlaps(std::uint64_t a, std::uint64_t alen, std::uint64_t b, std::uint64_t blen) {
    return a < b + blen && b < a + alen;
}

// All n bytes through pread or pwrite; false when the file ends or fails.
template <typename Char, typename Call>
bool transfer(Call call, int fd, Char* p, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = call(fd, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        // 0 is the end of the file. A shorter count than asked for is no error: the loop goes on
        // behind the bytes done.
        if (r <= 0)
            return false;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

bool readAll(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
    return transfer(::pread, fd, static_cast<char*>(buffer), n, offset);
}

bool writeAll(int fd, const void* buffer, std::size_t n, std::uint64_t offset) {
    return transfer(::pwrite, fd, static_cast<const char*>(buffer), n, offset);
}

} // namespace

// One mark as it lies in page 0 (little-endian, as every supported machine is).
struct RecordJournal::Entry {
    std::uint32_t state;
    std::uint32_t length;
    std::uint64_t offset;
    std::uint64_t inode;
    std::uint32_t check;
    std::uint32_t unused;
};

// /data/cust.dbf gives /data/.cust.dbf.jrn; a path without a folder gives a name in the current
// one.
std::string RecordJournal::pathFor(const std::string& tablePath) {
    const std::size_t slash = tablePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : tablePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    return folder + "." + name + ".jrn";
}

// Returns null when there is no journal to use. If the file cannot be opened for writing, it is
// tried for reading: marks can then be seen but not set or cleared.
std::unique_ptr<RecordJournal> RecordJournal::open(const std::string& tablePath, std::uint64_t tableInode,
                                                   bool writable, bool mapped, bool ofd) {
    const std::string path = pathFor(tablePath);
    int fd = writable ? ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666) : -1;
    if (fd < 0) {
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return nullptr;
    // From here on the object owns the descriptor, so the early returns below close it, which also
    // gives up the layout lock.
    std::unique_ptr<RecordJournal> j(new RecordJournal(path, fd, tableInode, writable, mapped, ofd));
    // Lay out page 0 once, under its lock, so that two first openers do not
    // write over each other's marks.
    struct stat st {};
    if (writable && ::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) < kPage) {
        if (!j->lockByte(kSlotLocks, F_WRLCK, true))
            return nullptr;
        // Looked at again under the lock, because another process may have laid out the page while
        // this one waited. A page cut short by a failed write is still below 4096 bytes and is
        // laid out anew by the next opener.
        if (::fstat(fd, &st) == 0 && std::uint64_t(st.st_size) < kPage) {
            unsigned char page[kPage] = {};
            std::memcpy(page, &kMagic, 4);
            std::memcpy(page + 4, &kVersion, 4);
            if (!writeAll(fd, page, kPage, 0))
                return nullptr;
        }
        j->lockByte(kSlotLocks, F_UNLCK, false);
    }
    unsigned char head[8];
    std::uint32_t magic = 0, version = 0;
    if (!readAll(fd, head, 8, 0))
        return nullptr;
    std::memcpy(&magic, head, 4);
    std::memcpy(&version, head + 4, 4);
    if (magic != kMagic || version != kVersion)
        return nullptr; // not ours, or of a later version: left alone
    if (mapped) {
        // If the page cannot be mapped, the journal works with reads and writes, and m_mapped is
        // cleared so that claimSlot() does not map a body either.
        void* p = ::mmap(nullptr, kPage, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            j->m_mapped = false;
        else
            j->m_page = static_cast<unsigned char*>(p);
    }
    return j;
}

RecordJournal::RecordJournal(std::string path, int fd, std::uint64_t inode, bool writable, bool mapped, bool ofd)
    : m_path(std::move(path)), m_fd(fd), m_inode(inode), m_writable(writable), m_mapped(mapped), m_ofd(ofd) {}

// Closing the descriptor gives up the slot's lock; a mark still set then counts as dead for other
// processes.
RecordJournal::~RecordJournal() {
    if (m_body)
        ::munmap(m_body, kSlotSize);
    if (m_page)
        ::munmap(m_page, kPage);
    ::close(m_fd);
}

bool RecordJournal::lockByte(std::uint64_t offset, short type, bool wait) {
    // The zeroed structure matters for the F_OFD commands, which demand that l_pid is 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = 1;
    const int cmd = m_ofd ? (wait ? F_OFD_SETLKW : F_OFD_SETLK) : (wait ? F_SETLKW : F_SETLK);
    while (::fcntl(m_fd, cmd, &fl) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// Whether a live process holds the slot (this one included).
bool RecordJournal::slotOwned(int slot) {
    // Answered first, since the lock query below does not report locks held through this same
    // descriptor.
    if (slot == m_slot)
        return true;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kSlotLocks + slot);
    fl.l_len = 1;
    if (::fcntl(m_fd, m_ofd ? F_OFD_GETLK : F_GETLK, &fl) != 0)
        return true; // cannot tell: leave the mark to its owner
    // The kernel sets F_UNLCK when the lock asked about could be taken, which means that nobody
    // holds it.
    return fl.l_type != F_UNLCK;
}

// Reads one mark and returns true only if it is set, its check fits and its length is from 1 to
// 65535. On false the fields of e may be partly filled and must not be used. Slot 3 lies at bytes
// 96 to 127.
bool RecordJournal::readEntry(int slot, Entry& e) {
    if (m_page) {
        const unsigned char* p = m_page + 32 * slot;
        e.state = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(p), __ATOMIC_ACQUIRE);
        if (e.state != kMarked)
            return false;
        e.length = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(p + 4), __ATOMIC_RELAXED);
        e.offset = __atomic_load_n(reinterpret_cast<const std::uint64_t*>(p + 8), __ATOMIC_RELAXED);
        e.inode = __atomic_load_n(reinterpret_cast<const std::uint64_t*>(p + 16), __ATOMIC_RELAXED);
        e.check = __atomic_load_n(reinterpret_cast<const std::uint32_t*>(p + 24), __ATOMIC_ACQUIRE);
        // Set again while we read it: taken as it was seen last.
        if (__atomic_load_n(reinterpret_cast<const std::uint32_t*>(p), __ATOMIC_ACQUIRE) != kMarked)
            return false;
    } else {
        unsigned char b[32];
        if (!readAll(m_fd, b, 32, 32 * slot))
            return false;
        std::memcpy(&e.state, b, 4);
        std::memcpy(&e.length, b + 4, 4);
        std::memcpy(&e.offset, b + 8, 8);
        std::memcpy(&e.inode, b + 16, 8);
        std::memcpy(&e.check, b + 24, 4);
    }
    return e.state == kMarked && e.check == checkOf(e.length, e.offset, e.inode, slot) && e.length > 0 &&
           e.length < kSlotSize;
}

// A set mark is written whole in one store of its state (mapped) or one
// write of 32 bytes inside one page (neither can be cut by a kill); a clear
// writes the state alone.
void RecordJournal::writeEntry(int slot, const Entry& e) {
    if (m_page) {
        unsigned char* p = m_page + 32 * slot;
        if (e.state != kMarked) {
            __atomic_store_n(reinterpret_cast<std::uint32_t*>(p), e.state, __ATOMIC_RELEASE);
            return;
        }
        // The state goes to 0 before the fields change and back to kMarked after them. A process
        // killed in between leaves a slot that reads as not marked, not one with half of its
        // fields.
        __atomic_store_n(reinterpret_cast<std::uint32_t*>(p), 0u, __ATOMIC_RELEASE);
        __atomic_store_n(reinterpret_cast<std::uint32_t*>(p + 4), e.length, __ATOMIC_RELAXED);
        __atomic_store_n(reinterpret_cast<std::uint64_t*>(p + 8), e.offset, __ATOMIC_RELAXED);
        __atomic_store_n(reinterpret_cast<std::uint64_t*>(p + 16), e.inode, __ATOMIC_RELAXED);
        __atomic_store_n(reinterpret_cast<std::uint32_t*>(p + 24), e.check, __ATOMIC_RELEASE);
        __atomic_store_n(reinterpret_cast<std::uint32_t*>(p), e.state, __ATOMIC_RELEASE);
        return;
    }
    // The other fields keep their old values, which does no harm: readEntry() returns false for
    // such a state whatever follows it.
    if (e.state != kMarked) {
        const std::uint32_t zero = 0;
        writeAll(m_fd, &zero, 4, 32 * slot);
        return;
    }
    unsigned char b[32] = {};
    std::memcpy(b, &e.state, 4);
    std::memcpy(b + 4, &e.length, 4);
    std::memcpy(b + 8, &e.offset, 8);
    std::memcpy(b + 16, &e.inode, 8);
    std::memcpy(b + 24, &e.check, 4);
    writeAll(m_fd, b, 32, 32 * slot);
}

// Leaves out this journal's own slot and marks made for another inode. An empty result also comes
// back when the page cannot be read.
std::vector<RecordJournal::Mark> RecordJournal::marksOn(std::uint64_t offset, std::size_t n) {
    std::vector<Mark> found;
    if (!m_page) {
        // One read of the page instead of one per mark.
        unsigned char page[32 * (kSlots + 1)];
        if (!readAll(m_fd, page, sizeof page, 0))
            return found;
        for (int slot = 1; slot <= kSlots; ++slot) {
            Entry e{};
            const unsigned char* b = page + 32 * slot;
            std::memcpy(&e.state, b, 4);
            if (e.state != kMarked)
                continue;
            std::memcpy(&e.length, b + 4, 4);
            std::memcpy(&e.offset, b + 8, 8);
            std::memcpy(&e.inode, b + 16, 8);
            std::memcpy(&e.check, b + 24, 4);
            if (e.check == checkOf(e.length, e.offset, e.inode, slot) && e.inode == m_inode && e.length < kSlotSize &&
                slot != m_slot && overlaps(e.offset, e.length, offset, n))
                found.push_back({slot, e.offset, e.length});
        }
        return found;
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
        // A cheap look at the state, as most slots are normally free; readEntry() does the full
        // check for those that seem set.
        if (slot == m_slot ||
            __atomic_load_n(reinterpret_cast<const std::uint32_t*>(m_page + 32 * slot), __ATOMIC_RELAXED) != kMarked)
            continue;
        Entry e{};
        if (readEntry(slot, e) && e.inode == m_inode && overlaps(e.offset, e.length, offset, n))
            found.push_back({slot, e.offset, e.length});
    }
    return found;
}

std::vector<RecordJournal::Mark> RecordJournal::deadMarks() {
    std::vector<Mark> found;
    for (int slot = 1; slot <= kSlots; ++slot) {
        Entry e{};
        // The lock is asked for last, so that the system call is made just for marks that are set.
        // The owner may clear its mark between the two tests; imageOf() and clear() therefore look
        // at the entry again.
        if (slot == m_slot || !readEntry(slot, e) || slotOwned(slot))
            continue;
        if (e.inode == m_inode)
            found.push_back({slot, e.offset, e.length});
        else if (m_writable)
            clear({slot, e.offset, e.length}); // of a file replaced since: nothing to keep
    }
    return found;
}

// The buffer must have room for mark.length bytes. The entry is checked after the body is read: if
// the mark was cleared or now names another range, the bytes may belong to something else and the
// result is false.
bool RecordJournal::imageOf(const Mark& mark, void* out) {
    if (!readAll(m_fd, out, mark.length, std::uint64_t(mark.slot) * kSlotSize))
        return false;
    Entry e{};
    return readEntry(mark.slot, e) && e.offset == mark.offset && e.length == mark.length;
}

void RecordJournal::clear(const Mark& mark) {
    if (!m_writable)
        return;
    Entry e{};
    // Cleared only while it still names the same range, so that a mark set in this slot since then
    // for another range stays.
    if (readEntry(mark.slot, e) && e.offset == mark.offset && e.length == mark.length)
        writeEntry(mark.slot, Entry{});
}

// Finds a slot at the first begin() and keeps it, with its lock, for later ones.
bool RecordJournal::claimSlot() {
    if (m_slot)
        return true;
    if (!m_writable || m_noSlot)
        return false;
    for (int slot = 1; slot <= kSlots; ++slot) {
        Entry e{};
        // A slot whose mark is set waits for that record to be mended.
        if (readEntry(slot, e) || !lockByte(kSlotLocks + slot, F_WRLCK, false))
            continue;
        // Looked at again under the lock: between the first look and the lock, another process may
        // have set a mark here and stopped.
        if (readEntry(slot, e)) {
            lockByte(kSlotLocks + slot, F_UNLCK, false);
            continue;
        }
        m_slot = slot;
        if (m_mapped) {
            // The slot's blocks are reserved first: a mapped page without a
            // block would kill the process on a full disk.
            const off_t at = static_cast<off_t>(std::uint64_t(slot) * kSlotSize);
            // posix_fallocate returns an error number, 0 for success. If it or the mapping fails,
            // m_body stays null and begin() writes the body with pwrite, which reports a full disk
            // as an error.
            void* p = ::posix_fallocate(m_fd, at, kSlotSize) == 0
                          ? ::mmap(nullptr, kSlotSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, at)
                          : MAP_FAILED;
            if (p != MAP_FAILED)
                m_body = static_cast<unsigned char*>(p);
        }
        return true;
    }
    // Remembered, so that later calls do not go through all 127 slots again; dropSlot() allows a
    // new search.
    m_noSlot = true;
    return false;
}

// Forgets the slot without unlocking it or clearing its mark: after a fork both belong to the
// parent.
void RecordJournal::dropSlot() {
    if (m_body)
        ::munmap(m_body, kSlotSize);
    m_body = nullptr;
    m_slot = 0;
    m_noSlot = false;
}

// False means that no new mark was set. A slot holds one image, so end() must come before the next
// begin(), which writes over the body while an earlier mark would still point at it. A length of
// 65536 is refused here because readEntry() would not accept it.
bool RecordJournal::begin(const void* image, std::size_t n, std::uint64_t offset) {
    if (n == 0 || n >= kSlotSize || !claimSlot())
        return false;
    if (m_body)
        std::memcpy(m_body, image, n);
    else if (!writeAll(m_fd, image, n, std::uint64_t(m_slot) * kSlotSize))
        return false;
    const auto length = static_cast<std::uint32_t>(n);
    // Set after the body is complete, so that a process that stops while copying leaves no mark on
    // half an image.
    writeEntry(m_slot, Entry{kMarked, length, offset, m_inode, checkOf(length, offset, m_inode, m_slot), 0});
    return true;
}

// Clears the mark but keeps the slot and its lock for the next begin(). Without a slot there is
// nothing to do, so it may also follow a begin() that failed.
void RecordJournal::end() {
    if (m_slot)
        writeEntry(m_slot, Entry{});
}

void RecordJournal::adoptAfterFork() {
    // The descriptor and the slot's lock are the parent's: a description of
    // our own, and a slot of our own when we first write.
    const std::string self = "/proc/self/fd/" + std::to_string(m_fd);
    // Opening through /proc reaches the same file even if its name is gone or now stands for
    // another one, and gives a new open file description, to which F_OFD locks belong. dup3 then
    // puts it under the old number, so m_fd stays valid.
    int fd = ::open(self.c_str(), (m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        fd = ::open(m_path.c_str(), (m_writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0) {
        ::dup3(fd, m_fd, O_CLOEXEC);
        ::close(fd);
    }
    dropSlot();
}

} // namespace xbase
