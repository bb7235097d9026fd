#pragma once
// Memo files: FoxPro .FPT (block size in the header, each memo starting
// with its type and length, big-endian), dBase III .DBT (512-byte blocks,
// the text ended by 0x1A 0x1A) and dBase IV .DBT (block size in header
// bytes 20-21, each memo starting with FF FF 08 00 and its length, this
// 8-byte head included, little-endian). The header's first four bytes hold
// the next free block. A text is never written over: new and changed texts
// go to fresh blocks at the end of the file.
#include "platform/xbase/sharedfile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

class MemoFile {
public:
    enum class Kind { Fpt, Dbt, Dbt4 };

    static std::unique_ptr<MemoFile> create(const std::string& path, Kind kind, std::uint32_t blockSize = 64);
    // A new file without memos, of the kind and block size of `like`, with
    // its header as `like` has it (PACK builds the compacted file with it).
    static std::unique_ptr<MemoFile> createLike(const std::string& path, const MemoFile& like);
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
    // Stores the memo at `block` of `source` (a file like this one) in fresh
    // blocks as it is stored there (an FPT memo keeps its type); returns its
    // block here.
    std::uint32_t copy(const MemoFile& source, std::uint32_t block);
    // Drops every memo (after ZAP).
    void clear();
    // Waits until what was written of the file is on the disk.
    void sync() { m_file->sync(); }
    // Takes the place of the file at `target` (see SharedFile::renameOver).
    void renameOver(const std::string& target) { m_file->renameOver(target); }

private:
    MemoFile(std::shared_ptr<SharedFile> file, Kind kind, std::uint32_t blockSize)
        : m_file(std::move(file)), m_kind(kind), m_blockSize(blockSize) {}

    std::uint32_t firstBlock() const;
    std::uint32_t nextFree() const;
    void setNextFree(std::uint32_t block);
    // The memo at `block` as stored, its head (or end marks) included;
    // `text` gets the text alone.
    std::string stored(std::uint32_t block, std::string* text) const;
    // Writes stored bytes to fresh blocks; returns the first.
    std::uint32_t append(std::string stored);

    std::shared_ptr<SharedFile> m_file;
    Kind m_kind;
    std::uint32_t m_blockSize;
};

} // namespace xbase
