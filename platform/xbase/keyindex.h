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
    virtual std::size_t orderCount() const = 0;
    virtual KeyIndex& order(std::size_t i) = 0;

    // Read and write sessions: in shared mode they take the file's lock and
    // drop what was cached when another process changed the file.
    virtual void beginRead() = 0;
    virtual void endRead() = 0;
    virtual void beginWrite() = 0;
    // recordCount: the table's record count the index now matches.
    // failed: the update was abandoned half-way; the file stays marked as
    // being updated (so it is rebuilt when next opened) and this object
    // refuses further use until the orders are built again.
    virtual void endWrite(std::uint32_t recordCount, bool failed = false) = 0;
    // Writes what is kept back (exclusive mode).
    virtual void flush(std::uint32_t recordCount) = 0;

    // False when the file says it no longer matches a table of
    // `recordCount` records (an interrupted update, or records appended by
    // a program that did not keep the index).
    virtual bool matches(std::uint32_t recordCount) = 0;

    // Replaces the whole file by these orders with these entries
    // (entries[i] sorted, for definitions[i]).
    virtual void rebuild(const std::vector<OrderDefinition>& definitions,
                         std::vector<std::vector<IndexEntry>>& entries, std::uint32_t recordCount) = 0;
};

// A bag kept in one index file: its read and write sessions. Sessions nest
// (only the outermost one locks); in shared mode the outermost takes the
// file's lock at kLockBase (a read lock to read, a write lock to write) and
// re-reads what another process changed. A write abandoned half-way leaves
// the bag broken: every later session is refused until rebuild() clears
// m_broken.
class FileIndexBag : public IndexBag {
public:
    const std::string& path() const override { return m_file->path(); }

    void beginRead() override;
    void endRead() override;
    void beginWrite() override;
    void endWrite(std::uint32_t recordCount, bool failed = false) override;

protected:
    FileIndexBag(std::shared_ptr<SharedFile> file, bool shared) : m_file(std::move(file)), m_shared(shared) {}

    // Reads what is cached of the file afresh; throws Damaged.
    virtual void load() = 0;
    // Under the lock: re-reads the file when another process changed it.
    virtual void checkChanged() = 0;
    // The outermost write session has begun (and holds the lock when shared).
    virtual void writeBegun() {}
    // The outermost write session was abandoned; nothing of it may be written.
    virtual void writeAbandoned() {}

    // load() under the read lock (shared mode), for opening the file.
    void loadLocked();
    [[noreturn]] void damaged(const std::string& what) const;

    std::shared_ptr<SharedFile> m_file;
    bool m_shared;
    bool m_broken = false;

private:
    // Opens the outermost session counted by `depth`: takes the lock and
    // re-reads a changed file. When re-reading fails, the lock is given
    // back and the session is not open.
    void lockAndCheck(bool exclusive, int& depth);

    int m_readDepth = 0;
    int m_writeDepth = 0;
    WaitLock m_lock;
};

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
