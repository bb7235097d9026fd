#include "platform/xbase/memofile.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/error.h"

#include <cstring>
#include <vector>

namespace xbase {

namespace {

constexpr std::uint32_t kHeaderSize = 512;

} // namespace

std::unique_ptr<MemoFile> MemoFile::create(const std::string& path, Kind kind, std::uint32_t blockSize) {
    if (kind == Kind::Dbt)
        blockSize = 512;
    if (blockSize < 32 || blockSize > 16384)
        throw Error(Error::Kind::Argument, path + ": invalid memo block size " + std::to_string(blockSize));
    auto file = SharedFile::open(path, true);
    file->truncate(0);
    std::vector<unsigned char> header(kHeaderSize, 0);
    const std::uint32_t first = (kHeaderSize + blockSize - 1) / blockSize;
    if (kind == Kind::Fpt) {
        putBe32(header.data(), first);
        header[6] = static_cast<unsigned char>(blockSize >> 8);
        header[7] = static_cast<unsigned char>(blockSize);
    } else {
        put32(header.data(), first);
        header[16] = 0x03; // dBase III
    }
    file->writeAt(header.data(), header.size(), 0);
    return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), kind, blockSize));
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string& path, Kind kind) {
    auto file = SharedFile::open(path);
    unsigned char header[8];
    if (file->readSome(header, sizeof header, 0) != sizeof header)
        throw Error(Error::Kind::Damaged, path + ": memo file header is truncated");
    std::uint32_t blockSize = 512;
    if (kind == Kind::Fpt) {
        blockSize = (std::uint32_t(header[6]) << 8) | header[7];
        if (blockSize == 0)
            throw Error(Error::Kind::Damaged, path + ": memo file header has block size 0");
    }
    return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), kind, blockSize));
}

std::uint32_t MemoFile::nextFree() const {
    unsigned char b[4];
    m_file->readAt(b, 4, 0);
    std::uint32_t next = m_kind == Kind::Fpt ? be32(b) : le32(b);
    const std::uint32_t first = (kHeaderSize + m_blockSize - 1) / m_blockSize;
    const std::uint64_t end = (m_file->size() + m_blockSize - 1) / m_blockSize;
    // A pointer behind the data would let new text overwrite old text.
    if (next < first || next < end)
        next = static_cast<std::uint32_t>(std::max<std::uint64_t>(first, end));
    return next;
}

void MemoFile::setNextFree(std::uint32_t block) {
    unsigned char b[4];
    if (m_kind == Kind::Fpt)
        putBe32(b, block);
    else
        put32(b, block);
    m_file->writeAt(b, 4, 0);
}

std::uint32_t MemoFile::blocksFor(std::size_t length) const {
    const std::size_t total = m_kind == Kind::Fpt ? length + 8 : length + 2;
    return static_cast<std::uint32_t>((total + m_blockSize - 1) / m_blockSize);
}

std::string MemoFile::read(std::uint32_t block) const {
    if (block == 0)
        return {};
    const std::uint64_t fileSize = m_file->size();
    const std::uint64_t offset = std::uint64_t(block) * m_blockSize;
    const std::uint32_t first = (kHeaderSize + m_blockSize - 1) / m_blockSize;
    if (block < first || offset >= fileSize)
        throw Error(Error::Kind::Damaged, path() + ": memo pointer " + std::to_string(block) + " lies outside the memo file");
    if (m_kind == Kind::Fpt) {
        unsigned char head[8];
        if (m_file->readSome(head, 8, offset) != 8)
            throw Error(Error::Kind::Damaged, path() + ": memo block " + std::to_string(block) + " is truncated");
        const std::uint32_t length = be32(head + 4);
        if (offset + 8 + length > fileSize)
            throw Error(Error::Kind::Damaged, path() + ": memo block " + std::to_string(block) + " claims " +
                                                  std::to_string(length) + " bytes beyond the end of the file");
        std::string data(length, '\0');
        m_file->readAt(data.data(), length, offset + 8);
        return data;
    }
    // dBase III: the text runs to the first 0x1A.
    std::string data;
    std::uint64_t pos = offset;
    char buffer[512];
    for (;;) {
        const std::size_t n = m_file->readSome(buffer, sizeof buffer, pos);
        if (n == 0)
            break;
        const void* end = std::memchr(buffer, 0x1A, n);
        if (end) {
            data.append(buffer, static_cast<const char*>(end) - buffer);
            return data;
        }
        data.append(buffer, n);
        pos += n;
    }
    return data; // a text cut off by the end of the file keeps what is there
}

std::uint32_t MemoFile::write(std::string_view data) {
    if (data.empty())
        return 0;
    std::string out;
    if (m_kind == Kind::Fpt) {
        out.resize(8);
        putBe32(reinterpret_cast<unsigned char*>(out.data()), 1);
        putBe32(reinterpret_cast<unsigned char*>(out.data()) + 4, static_cast<std::uint32_t>(data.size()));
        out.append(data);
    } else {
        out.assign(data);
        out.append("\x1A\x1A");
    }
    const std::uint32_t used = blocksFor(data.size());
    out.resize(std::size_t(used) * m_blockSize, '\0'); // whole blocks, so the file ends on a block
    WaitLock lock(m_file.get(), kLockBase, true);
    const std::uint32_t block = nextFree();
    m_file->writeAt(out.data(), out.size(), std::uint64_t(block) * m_blockSize);
    setNextFree(block + used);
    return block;
}

void MemoFile::clear() {
    WaitLock lock(m_file.get(), kLockBase, true);
    const std::uint32_t first = (kHeaderSize + m_blockSize - 1) / m_blockSize;
    m_file->truncate(std::uint64_t(first) * m_blockSize);
    setNextFree(first);
}

} // namespace xbase
