#pragma once
// What the table sees of an index: a bag (one index file with its lock and
// change detection) holding one or more orders, each a sorted list of
// (key bytes, record number).
#include "platform/xbase/sharedfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

struct IndexEntry {
    std::string key;
    std::uint32_t recno = 0;
};

// The definition of one order as stored in its index file.
struct OrderDefinition {
    std::string name;        // upper case
    std::string expression;  // key expression
    std::string condition;   // FOR condition, empty when none
    char keyType = 'C';      // C, N, D or L: the type the key expression gives
    int keyLength = 0;
    int keyDecimals = 0;     // numeric NTX keys: decimals of the key text
    bool unique = false;
    bool descending = false;
};

class KeyIndex {
public:
    virtual ~KeyIndex() = default;
    virtual const OrderDefinition& definition() const = 0;

    // The first entry not less than (key, recno); false at the end.
    virtual bool lowerBound(std::string_view key, std::uint32_t recno, IndexEntry& out) = 0;
    virtual bool first(IndexEntry& out) = 0;
    virtual bool last(IndexEntry& out) = 0;
    // Replace `entry` by the entry after (before) it; false when there is none.
    // `entry` need not be in the index any more (another process may have
    // removed it); the neighbour is then found by its place.
    virtual bool next(IndexEntry& entry) = 0;
    virtual bool prev(IndexEntry& entry) = 0;

    virtual void insert(std::string_view key, std::uint32_t recno) = 0;
    // Returns false when the entry was not there.
    virtual bool remove(std::string_view key, std::uint32_t recno) = 0;
};

class IndexBag {
public:
    virtual ~IndexBag() = default;
    virtual const std::string& path() const = 0;
    // Whether this process may write the file.
    virtual bool writable() const = 0;
    virtual std::size_t orderCount() const = 0;
    virtual KeyIndex& order(std::size_t i) = 0;

    // Read and write sessions: in shared mode the outermost takes the file's
    // lock (a read lock to read, a write lock to write) and re-reads what
    // another process changed. Both return false, holding nothing, when the
    // index must be built again first: its file is marked as left
    // half-changed (a writer stopped in the middle of an update: a live one
    // holds the lock throughout), or an update of this object failed.
    virtual bool beginRead() = 0;
    virtual void endRead() = 0;
    // The outermost write session marks the file as being updated; ending it
    // writes the changes and clears the mark.
    virtual bool beginWrite() = 0;
    // failed: the update was abandoned half-way; nothing more of it is
    // written, the file stays marked, and the next session rebuilds it.
    virtual void endWrite(bool failed = false) = 0;
    // A session for checking the file and building it again: takes the
    // lock (the write lock unless only checking) without refusing a marked
    // file; true when it must be built again (the caller then calls
    // rebuild()). Ended by endWrite().
    virtual bool beginRepair(bool forWriting = true) = 0;
    // Writes what is kept back (exclusive mode).
    virtual void flush() = 0;
    // Inside the outermost write session: writes the pages changed so far,
    // the file staying marked until the session ends (an append has its
    // keys on disk before it counts its record).
    virtual void writePages() = 0;
    // Waits until what was written of the file is on the disk.
    virtual void sync() = 0;
    // Marks the file as left half-changed, so that it is built again unless
    // this object builds it first (before a change of the records that the
    // index does not follow, as PACK makes).
    virtual void markStale() = 0;
    // From now on a file found marked is read as it stands, for a reader
    // that cannot build it again; until it is found unmarked once more.
    virtual void readMarkedAsFound() = 0;

    // Replaces the whole file by these orders with these entries
    // (entries[i] sorted, for definitions[i]), unmarked.
    virtual void rebuild(const std::vector<OrderDefinition>& definitions,
                         std::vector<std::vector<IndexEntry>>& entries) = 0;
};

// A bag kept in one index file: its read and write sessions. Sessions nest
// (only the outermost one locks); in shared mode the outermost takes the
// file's lock at kLockBase (a read lock to read, a write lock to write),
// looks at the file's mark and re-reads what another process changed.
class FileIndexBag : public IndexBag {
public:
    // A file made by create() that never took its name goes.
    ~FileIndexBag() override;

    const std::string& path() const override { return m_file->path(); }
    bool writable() const override { return m_file->writable(); }

    bool beginRead() override;
    void endRead() override;
    bool beginWrite() override;
    void endWrite(bool failed = false) override;
    bool beginRepair(bool forWriting = true) override;
    void markStale() override;
    void sync() override { m_file->sync(); }
    void readMarkedAsFound() override { m_readAsFound = true; }

protected:
    // markOffset: where the file's header holds kUpdateMark while an update
    // is under way (zero bytes otherwise).
    FileIndexBag(std::shared_ptr<SharedFile> file, bool shared, std::uint32_t markOffset)
        : m_file(std::move(file)), m_shared(shared), m_markOffset(markOffset) {}

    // Reads what is cached of the file afresh; throws Damaged.
    virtual void load() = 0;
    // Under the lock: true when the file is marked as being updated by
    // someone else than this object; otherwise re-reads the file when
    // another process changed it (or m_mustReload).
    virtual bool checkState() = 0;
    // The outermost write session was abandoned; nothing of it may be written.
    virtual void writeAbandoned();

    // Reads the file's header up to and with the mark (markOffset + 4
    // bytes) into `header`. Throws Damaged when the file is shorter.
    void readHeader(unsigned char* header);
    // As readHeader; true when it carries the mark of an update that is not
    // this object's own.
    bool readHeaderMarked(unsigned char* header);
    void writeMark(bool updating);
    // load() under the read lock (shared mode), for opening the file.
    void loadLocked();
    // A new file (create()) is made beside the name it is meant for
    // (builtBeside, empty) and takes that name only once its first build has
    // written it whole, so that the name never holds a file without its
    // orders; m_placeAt holds the name until then.
    static std::shared_ptr<SharedFile> openBeside(const std::string& path);
    bool beside() const { return !m_placeAt.empty(); }
    // Puts the file built beside in its place (SharedFile::renameOver: on
    // the disk whole before it takes the name).
    void takeItsName();
    [[noreturn]] void damaged(const std::string& what) const;

    std::shared_ptr<SharedFile> m_file;
    bool m_shared;
    bool m_broken = false;         // exclusive mode: an update failed; cleared by rebuild()
    bool m_updatingOnDisk = false; // this object set the file's mark
    bool m_mustReload = false;     // an update was abandoned: what is cached is not the file
    bool m_readAsFound = false;    // see readMarkedAsFound()
    std::string m_placeAt;         // see makeBeside()

private:
    // Opens the outermost session: takes the lock and looks at the file.
    // False (the lock given back) when the file is marked; when reading the
    // file fails, the lock is given back and the error thrown.
    bool lockAndCheck(bool exclusive);

    std::uint32_t m_markOffset;
    int m_readDepth = 0;
    int m_writeDepth = 0;
    WaitLock m_lock;
};

// The mark of an index update under way (see FileIndexBag).
inline constexpr char kUpdateMark[4] = {'C', 'V', 'X', 'W'};

// Sort and search keys: byte order, then record number.
inline int compareKeys(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The 8 key bytes of a number: the IEEE double big-endian, the sign bit
// flipped for positive numbers and all bits inverted for negative ones,
// so that byte order is numeric order.
std::string encodeNumberKey(double value);
double decodeNumberKey(std::string_view key);
// Julian day number of "YYYYMMDD" (0 for the empty date) and back.
long julianDay(std::string_view yyyymmdd);
std::string dateFromJulian(long julian);

} // namespace xbase
