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
#include "platform/xbase/keyindex.h"
#include "platform/xbase/sharedfile.h"

#include <functional>

namespace xbase {

class NtxBag final : public FileIndexBag, private KeyIndex {
public:
    using KeyTypeOf = std::function<char(const std::string& expression)>;

    static std::unique_ptr<NtxBag> open(const std::string& path, bool shared, KeyTypeOf keyTypeOf);
    static std::unique_ptr<NtxBag> create(const std::string& path, bool shared, const OrderDefinition& definition);

    std::size_t orderCount() const override { return 1; }
    KeyIndex& order(std::size_t) override { return *this; }

    void flush() override;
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
    void write();
    std::size_t position(std::string_view key, std::uint32_t recno) const;
    std::string normalise(std::string_view key) const;

    KeyTypeOf m_keyTypeOf;
    OrderDefinition m_def;
    std::vector<IndexEntry> m_entries;
    std::uint16_t m_version = 0;
    bool m_dirty = false;
};

} // namespace xbase
