#pragma once
// The keys of one order while it is built from the records: records of the
// key bytes followed by the record number (big-endian, so that the bytes
// of a whole record sort as key, then record number), side by side in one
// block, gathered in record order and sorted at once.
#include "platform/xbase/bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace xbase {

class KeyList {
public:
    explicit KeyList(int keyLength) : m_keyLength(keyLength), m_stride(std::size_t(keyLength) + 4) {}
    // Room for n keys; memory is touched only as keys come.
    void reserve(std::size_t n) {
        if (n > m_capacity)
            grow(n);
    }

    int keyLength() const { return m_keyLength; }
    std::size_t size() const { return m_size; }

    // Room for the key of record `recno`, to be filled by the caller.
    char* append(std::uint32_t recno) {
        if (m_size == m_capacity)
            grow(std::max<std::size_t>(2 * m_capacity, 1024));
        char* record = m_records.get() + m_size++ * m_stride;
        putBe32(reinterpret_cast<unsigned char*>(record) + m_keyLength, recno);
        return record;
    }
    // A key of any length: cut to the key length or filled with zero bytes.
    void append(std::string_view key, std::uint32_t recno) {
        char* k = append(recno);
        const std::size_t n = std::min(key.size(), std::size_t(m_keyLength));
        std::memcpy(k, key.data(), n);
        std::memset(k + n, 0, std::size_t(m_keyLength) - n);
    }

    // By key bytes, then record number.
    void sort();

    const char* key(std::size_t i) const { return m_records.get() + i * m_stride; }
    std::uint32_t recno(std::size_t i) const {
        return be32(reinterpret_cast<const unsigned char*>(key(i)) + m_keyLength);
    }

private:
    int m_keyLength;
    std::size_t m_stride;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::unique_ptr<char[]> m_records; // m_capacity records, the first m_size in use

    void grow(std::size_t capacity) {
        auto records = std::make_unique_for_overwrite<char[]>(capacity * m_stride);
        if (m_size > 0)
            std::memcpy(records.get(), m_records.get(), m_size * m_stride);
        m_records = std::move(records);
        m_capacity = capacity;
    }
};

} // namespace xbase
