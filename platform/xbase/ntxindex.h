#pragma once
// Clipper single-order index (.NTX): a 1024-byte header (signature,
// version counter, root page, item and key size, key expression) and a
// B-tree of 1024-byte pages whose items are (left page, record number, key)
// reached through a table of item offsets.
//
// The engine reads the whole order into memory when it opens the file (or
// sees that another process changed it: the version counter) and writes the
// whole tree again after a change. NTX orders are used for small tables
// (handed to other programs, converted from old data), where this is cheap.
//
// While the file is being rewritten, bytes 1020-1023 of its header (unused
// by the format) hold "CVXW", set before the first page changes and cleared
// after the last: a file found so marked under the lock was left half
// written, and the table builds it again from the records (its pages are
// not read, unless by a reader that cannot build it again).
//
// Equal keys: the format keeps them in arrival order, a new one at the end
// of its run; some programs instead keep them in record order and say so by
// the flag 0x0100 in the signature word. Both are read (only a key smaller
// than the one before it is refused), the entries keep the file's order,
// and a new key goes where the file's convention puts it. Files created
// here carry the plain signature 6 (arrival order, which every NTX reader
// knows); a rewrite keeps the signature and every header byte it does not
// fill in itself as they were found.
#include "platform/xbase/keyindex.h"
#include "platform/xbase/sharedfile.h"

#include <functional>
#include <optional>
#include <utility>

namespace xbase {

class NtxBag final : public FileIndexBag, private KeyIndex {
public:
    using KeyTypeOf = std::function<char(const std::string& expression)>;

    static std::unique_ptr<NtxBag> open(const std::string& path, bool shared, KeyTypeOf keyTypeOf);
    // A new file for `path` (replacing whatever is there) with the order
    // `definition`: it is made beside and takes the name with its first
    // rebuild(), whole, so that a process stopped before leaves the name as
    // it was.
    static std::unique_ptr<NtxBag> create(const std::string& path, bool shared, const OrderDefinition& definition);

    std::size_t orderCount() const override { return 1; }
    KeyIndex& order(std::size_t) override { return *this; }

    void flush() override;
    void writePages() override;
    void rebuild(const std::vector<OrderDefinition>& definitions,
                 std::vector<std::vector<IndexEntry>>& entries) override;

private:
    NtxBag(std::shared_ptr<SharedFile> file, bool shared);

    const OrderDefinition& definition() const override { return m_def; }
    bool lowerBound(std::string_view key, std::uint32_t recno, IndexEntry& out) override;
    bool first(IndexEntry& out) override;
    bool last(IndexEntry& out) override;
    bool next(IndexEntry& entry) override;
    bool prev(IndexEntry& entry) override;
    void insert(std::string_view key, std::uint32_t recno) override;
    bool remove(std::string_view key, std::uint32_t recno) override;

    void load() override;
    bool checkState() override;
    // The whole file from the entries, marked from before its first page
    // until after its last; `keepMark`: marked still afterwards (the session
    // goes on).
    void write(bool keepMark = false);
    std::string normalise(std::string_view key) const;
    // The entries whose key is `key`: [first, second).
    std::pair<std::size_t, std::size_t> run(std::string_view key) const;
    // The index of (key, recno); npos when it is not there.
    std::size_t find(std::string_view key, std::uint32_t recno) const;
    // Where (key, recno), which is not there, comes: the index of the entry
    // it comes before. recordPlace() takes its run in record order (the
    // run's first entry with a greater record number); place() first looks
    // where the entry stood when it was last handed out.
    std::size_t recordPlace(std::string_view key, std::uint32_t recno) const;
    std::size_t place(std::string_view key, std::uint32_t recno) const;
    // (index, true) where (key, recno) is, else (place, false).
    std::pair<std::size_t, bool> locate(std::string_view key, std::uint32_t recno) const;
    // Hands out entry i (false past the end) and remembers it: stepping on
    // from it needs no search of its run.
    bool hand(std::size_t i, IndexEntry& out);
    bool recordOrder() const;

    KeyTypeOf m_keyTypeOf;
    OrderDefinition m_def;
    std::string m_header; // the header page as last read or written
    std::vector<IndexEntry> m_entries; // in the file's order
    std::size_t m_handed = std::size_t(-1); // index of the entry last handed out
    // The entry last handed out before the file was re-read, with its
    // neighbours then: when another process has removed it, a step from it
    // starts where it stood.
    struct Place {
        IndexEntry entry;
        std::optional<IndexEntry> before, after;
    };
    std::optional<Place> m_lastPlace;
    std::uint16_t m_version = 0;
    bool m_dirty = false;
};

} // namespace xbase
