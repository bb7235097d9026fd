#include "platform/xbase/memofile.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/error.h"

#include <cstring>
#include <vector>

namespace xbase {

namespace {

constexpr std::uint32_t kHeaderSize = 512;
constexpr unsigned char kDbt4Head[4] = {0xFF, 0xFF, 0x08, 0x00};

} // namespace

std::unique_ptr<MemoFile> MemoFile::create(const std::string& path, Kind kind, std::uint32_t blockSize) {
    if (kind != Kind::Fpt)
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
        if (kind == Kind::Dbt)
            header[16] = 0x03; // dBase III
        else
            put16(header.data() + 20, blockSize);
    }
    file->writeAt(header.data(), header.size(), 0);
    return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), kind, blockSize));
}

std::unique_ptr<MemoFile> MemoFile::createLike(const std::string& path, const MemoFile& like) {
    std::vector<unsigned char> header(kHeaderSize, 0);
    like.m_file->readSome(header.data(), header.size(), 0);
    auto file = SharedFile::open(path, true);
    file->truncate(0);
    file->writeAt(header.data(), header.size(), 0);
    std::unique_ptr<MemoFile> memo(new MemoFile(std::move(file), like.m_kind, like.m_blockSize));
    memo->setNextFree(memo->firstBlock());
    return memo;
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string& path, Kind kind) {
    auto file = SharedFile::open(path);
    unsigned char header[22];
    if (file->readSome(header, sizeof header, 0) != sizeof header)
        throw Error(Error::Kind::Damaged, path + ": memo file header is truncated");
    std::uint32_t blockSize = 512;
    if (kind == Kind::Fpt) {
        blockSize = (std::uint32_t(header[6]) << 8) | header[7];
        if (blockSize == 0)
            throw Error(Error::Kind::Damaged, path + ": memo file header has block size 0");
    } else if (kind == Kind::Dbt4 && le16(header + 20) >= 32) {
        blockSize = le16(header + 20);
    }
    return std::unique_ptr<MemoFile>(new MemoFile(std::move(file), kind, blockSize));
}

std::uint32_t MemoFile::firstBlock() const {
    return (kHeaderSize + m_blockSize - 1) / m_blockSize;
}

std::uint32_t MemoFile::nextFree() const {
    unsigned char b[4];
    m_file->readAt(b, 4, 0);
    std::uint32_t next = m_kind == Kind::Fpt ? be32(b) : le32(b);
    const std::uint32_t first = firstBlock();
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

std::string MemoFile::stored(std::uint32_t block, std::string* text) const {
    const std::uint64_t fileSize = m_file->size();
    const std::uint64_t offset = std::uint64_t(block) * m_blockSize;
    if (block < firstBlock() || offset >= fileSize)
        throw Error(Error::Kind::Damaged, path() + ": memo pointer " + std::to_string(block) + " lies outside the memo file");
    auto beyond = [&](std::uint64_t length) {
        return Error(Error::Kind::Damaged, path() + ": memo block " + std::to_string(block) + " claims " +
                                               std::to_string(length) + " bytes beyond the end of the file");
    };
    unsigned char head[8] = {};
    const std::size_t got = m_file->readSome(head, 8, offset);
    if (m_kind == Kind::Fpt) {
        if (got != 8)
            throw Error(Error::Kind::Damaged, path() + ": memo block " + std::to_string(block) + " is truncated");
        const std::uint32_t length = be32(head + 4);
        if (offset + 8 + length > fileSize)
            throw beyond(length);
        std::string data(8 + std::size_t(length), '\0');
        m_file->readAt(data.data(), data.size(), offset);
        if (text)
            text->assign(data, 8);
        return data;
    }
    if (m_kind == Kind::Dbt4 && got == 8 && std::memcmp(head, kDbt4Head, 4) == 0) {
        // dBase IV: the length counts the 8-byte head; a text may end in 0x1A.
        const std::uint32_t length = std::max<std::uint32_t>(le32(head + 4), 8);
        if (offset + length > fileSize)
            throw beyond(length);
        std::string data(length, '\0');
        m_file->readAt(data.data(), data.size(), offset);
        if (text) {
            std::size_t end = data.size();
            while (end > 8 && data[end - 1] == '\x1A')
                --end;
            text->assign(data, 8, end - 8);
        }
        return data;
    }
    // dBase III (and a dBase IV file's memo written so): the text runs to
    // the first 0x1A; a text cut off by the end of the file keeps what is there.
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
            break;
        }
        data.append(buffer, n);
        pos += n;
    }
    if (text)
        *text = data;
    return data + "\x1A\x1A";
}

std::string MemoFile::read(std::uint32_t block) const {
    if (block == 0)
        return {};
    std::string text;
    stored(block, &text);
    return text;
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
    } else if (m_kind == Kind::Dbt4) {
        out.assign(reinterpret_cast<const char*>(kDbt4Head), 4);
        out.resize(8);
        put32(reinterpret_cast<unsigned char*>(out.data()) + 4, static_cast<std::uint32_t>(data.size() + 8));
        out.append(data);
    } else {
        out.assign(data);
        out.append("\x1A\x1A");
    }
    return append(std::move(out));
}

std::uint32_t MemoFile::copy(const MemoFile& source, std::uint32_t block) {
    if (block == 0)
        return 0;
    if (source.m_kind != m_kind)
        return write(source.read(block));
    return append(source.stored(block, nullptr));
}

std::uint32_t MemoFile::append(std::string out) {
    const std::uint32_t used = static_cast<std::uint32_t>((out.size() + m_blockSize - 1) / m_blockSize);
    out.resize(std::size_t(used) * m_blockSize, '\0'); // whole blocks, so the file ends on a block
    WaitLock lock(m_file.get(), kLockBase, true);
    const std::uint32_t block = nextFree();
    m_file->writeAt(out.data(), out.size(), std::uint64_t(block) * m_blockSize);
    setNextFree(block + used);
    return block;
}

void MemoFile::clear() {
    WaitLock lock(m_file.get(), kLockBase, true);
    const std::uint32_t first = firstBlock();
    m_file->truncate(std::uint64_t(first) * m_blockSize);
    setNextFree(first);
}

} // namespace xbase
