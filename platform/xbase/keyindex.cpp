#include "platform/xbase/keyindex.h"

#include "platform/xbase/error.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace xbase {

FileIndexBag::~FileIndexBag() {
    if (beside())
        ::unlink(m_file->path().c_str());
}

std::shared_ptr<SharedFile> FileIndexBag::openBeside(const std::string& path) {
    auto file = SharedFile::open(builtBeside(path), true);
    file->truncate(0); // what an earlier build stopped half-way left there
    return file;
}

void FileIndexBag::takeItsName() {
    m_file->renameOver(m_placeAt);
    m_placeAt.clear();
}

void FileIndexBag::damaged(const std::string& what) const {
    throw Error(Error::Kind::Damaged, path() + ": " + what);
}

void FileIndexBag::readHeader(unsigned char* header) {
    if (m_file->readHeaderBytes(header, m_markOffset + 4, 0) != m_markOffset + 4)
        damaged("index file is truncated");
}

bool FileIndexBag::readHeaderMarked(unsigned char* header) {
    readHeader(header);
    return std::memcmp(header + m_markOffset, kUpdateMark, 4) == 0 && !m_updatingOnDisk;
}

void FileIndexBag::writeMark(bool updating) {
    static const char zero[4] = {};
    m_file->writeHeaderBytes(updating ? kUpdateMark : zero, 4, m_markOffset);
    m_updatingOnDisk = updating;
}

// As the mark of someone else's update: no flush of this object clears it,
// only a rebuild.
void FileIndexBag::markStale() {
    writeMark(true);
    m_updatingOnDisk = false;
}

void FileIndexBag::writeAbandoned() {
    m_mustReload = true;
    m_updatingOnDisk = false; // the mark stays on the file
}

void FileIndexBag::loadLocked() {
    WaitLock lock;
    if (m_shared)
        lock = WaitLock(m_file.get(), kLockBase, false);
    load();
}

bool FileIndexBag::lockAndCheck(bool exclusive) {
    m_lock = WaitLock(m_file.get(), kLockBase, exclusive);
    try {
        if (!checkState())
            return true;
    } catch (...) {
        m_lock.release();
        throw;
    }
    m_lock.release();
    return false;
}

bool FileIndexBag::beginRead() {
    if (m_broken)
        return false;
    if (!m_shared || m_writeDepth > 0 || m_readDepth > 0) {
        ++m_readDepth;
        return true;
    }
    if (!lockAndCheck(false))
        return false;
    m_readDepth = 1;
    return true;
}

void FileIndexBag::endRead() {
    if (m_readDepth == 0)
        return;
    if (--m_readDepth == 0 && m_writeDepth == 0)
        m_lock.release();
}

bool FileIndexBag::beginWrite() {
    if (m_broken)
        return false;
    if (m_writeDepth > 0) {
        ++m_writeDepth;
        return true;
    }
    if (m_readDepth > 0)
        throw Error(path() + ": an index update cannot begin inside a read of the same index");
    if (m_shared && !lockAndCheck(true))
        return false;
    m_writeDepth = 1;
    try {
        if (!m_updatingOnDisk)
            writeMark(true);
    } catch (...) {
        m_writeDepth = 0;
        m_lock.release();
        throw;
    }
    return true;
}

bool FileIndexBag::beginRepair(bool forWriting) {
    if (m_writeDepth > 0 || m_readDepth > 0)
        throw Error(path() + ": an index cannot be built again inside a session of the same index");
    bool needed = m_broken;
    if (m_shared)
        m_lock = WaitLock(m_file.get(), kLockBase, forWriting);
    try {
        needed = checkState() || needed;
    } catch (const Error&) {
        needed = true; // unreadable: built again from the records
    }
    m_writeDepth = 1;
    return needed;
}

void FileIndexBag::endWrite(bool failed) {
    if (m_writeDepth == 0 || --m_writeDepth > 0)
        return;
    if (failed) {
        writeAbandoned();
        m_broken = !m_shared; // shared: the mark left on the file says it
        m_lock.release();
        return;
    }
    if (m_shared) {
        try {
            flush();
        } catch (...) {
            writeAbandoned();
            m_lock.release();
            throw;
        }
    }
    m_lock.release();
}

std::string encodeNumberKey(double value) {
    if (value == 0)
        value = 0; // -0 sorts as 0
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    if (bits >> 63)
        bits = ~bits;
    else
        bits |= 1ull << 63;
    std::string key(8, '\0');
    for (int i = 0; i < 8; ++i)
        key[i] = static_cast<char>(bits >> (56 - 8 * i));
    return key;
}

double decodeNumberKey(std::string_view key) {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8 && i < static_cast<int>(key.size()); ++i)
        bits = (bits << 8) | static_cast<unsigned char>(key[i]);
    if (bits >> 63)
        bits &= ~(1ull << 63);
    else
        bits = ~bits;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

long julianDay(std::string_view s) {
    if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    const int y = std::stoi(std::string(s.substr(0, 4)));
    const int m = std::stoi(std::string(s.substr(4, 2)));
    const int dd = std::stoi(std::string(s.substr(6, 2)));
    const int a = (14 - m) / 12;
    const long yy = y + 4800 - a;
    const long mm = m + 12 * a - 3;
    return dd + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

std::string dateFromJulian(long j) {
    if (j <= 0)
        return {};
    const long a = j + 32044;
    const long b = (4 * a + 3) / 146097;
    const long c = a - 146097 * b / 4;
    const long dd = (4 * c + 3) / 1461;
    const long e = c - 1461 * dd / 4;
    const long m = (5 * e + 2) / 153;
    const long day = e - (153 * m + 2) / 5 + 1;
    const long month = m + 3 - 12 * (m / 10);
    const long year = 100 * b + dd - 4800 + m / 10;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", year, month, day);
    return buf;
}

} // namespace xbase
