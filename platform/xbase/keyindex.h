#pragma once
// What the table sees of an index: a bag (one index file with its lock and
// change detection) holding one or more orders, each a sorted list of
// (key bytes, record number).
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
