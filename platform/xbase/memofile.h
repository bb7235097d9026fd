#pragma once
// Memo files: FoxPro .FPT (block size in the header, each block starting
// with type and length, big-endian) and dBase III .DBT (512-byte blocks, the
// text ended by 0x1A 0x1A). The header's first four bytes hold the next free
// block; new text goes there unless it fits the blocks it already has.
#include "platform/xbase/sharedfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

class MemoFile {
public:
    enum class Kind { Fpt, Dbt };

    static std::unique_ptr<MemoFile> create(const std::string& path, Kind kind, std::uint32_t blockSize = 64);
    // Checks the header; throws xbase::Error (Damaged) naming the file.
    static std::unique_ptr<MemoFile> open(const std::string& path, Kind kind);

    Kind kind() const { return m_kind; }
    const std::string& path() const { return m_file->path(); }
    std::uint32_t blockSize() const { return m_blockSize; }

    // The stored bytes of the memo at `block` (0: none). Throws Damaged for a
    // pointer or length beyond the end of the file.
    std::string read(std::uint32_t block) const;
    // Stores `data` in fresh blocks; returns the block to keep in the record
    // (0 for empty text).
    std::uint32_t write(std::string_view data);
    // Drops every memo (after ZAP).
    void clear();

private:
    MemoFile(std::shared_ptr<SharedFile> file, Kind kind, std::uint32_t blockSize)
        : m_file(std::move(file)), m_kind(kind), m_blockSize(blockSize) {}

    std::uint32_t nextFree() const;
    void setNextFree(std::uint32_t block);
    std::uint32_t blocksFor(std::size_t length) const;

    std::shared_ptr<SharedFile> m_file;
    Kind m_kind;
    std::uint32_t m_blockSize;
};

} // namespace xbase
