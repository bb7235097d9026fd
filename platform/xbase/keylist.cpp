#include "platform/xbase/keylist.h"

#include <array>
#include <vector>

namespace xbase {

namespace {

// Sorts n records of `stride` bytes in place whose first `depth` bytes are
// equal: a radix sort by one byte after the other (each pass moves the
// records into their byte's bucket by swapping), with short runs sorted by
// insertion. It needs no memory beyond the records.
void sortRecords(char* base, std::size_t n, std::size_t stride, std::size_t depth, std::vector<char>& spare) {
    char* tmp = spare.data();
    for (;;) {
        if (depth >= stride || n < 2)
            return;
        if (n < 24) {
            for (std::size_t i = 1; i < n; ++i) {
                char* r = base + i * stride;
                std::size_t j = i;
                while (j > 0 && std::memcmp(base + (j - 1) * stride + depth, r + depth, stride - depth) > 0)
                    --j;
                if (j < i) {
                    std::memcpy(tmp, r, stride);
                    std::memmove(base + (j + 1) * stride, base + j * stride, (i - j) * stride);
                    std::memcpy(base + j * stride, tmp, stride);
                }
            }
            return;
        }
        std::array<std::size_t, 256> count{};
        for (std::size_t i = 0; i < n; ++i)
            ++count[static_cast<unsigned char>(base[i * stride + depth])];
        if (count[static_cast<unsigned char>(base[depth])] == n) {
            ++depth; // one byte value in all: on to the next byte
            continue;
        }
        std::array<std::size_t, 256> start{}, next{};
        std::size_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            start[b] = next[b] = sum;
            sum += count[b];
        }
        for (int b = 0; b < 256; ++b) {
            const std::size_t end = start[b] + count[b];
            while (next[b] < end) {
                char* r = base + next[b] * stride;
                unsigned v = static_cast<unsigned char>(r[depth]);
                if (v == unsigned(b)) {
                    ++next[b];
                    continue;
                }
                // Carry the record to its bucket, taking the one there along.
                std::memcpy(tmp, r, stride);
                do {
                    char* there = base + next[v]++ * stride;
                    const unsigned w = static_cast<unsigned char>(there[depth]);
                    std::swap_ranges(tmp, tmp + stride, there);
                    v = w;
                } while (v != unsigned(b));
                std::memcpy(r, tmp, stride);
                ++next[b];
            }
        }
        for (int b = 0; b < 256; ++b)
            if (count[b] > 1)
                sortRecords(base + start[b] * stride, count[b], stride, depth + 1, spare);
        return;
    }
}

} // namespace

void KeyList::sort() {
    // Keys that grow with the record number (running numbers) are in order already.
    bool ordered = true;
    for (std::size_t i = 1; i < m_size && ordered; ++i)
        ordered = std::memcmp(key(i - 1), key(i), m_stride) < 0;
    if (ordered)
        return;
    std::vector<char> spare(m_stride);
    sortRecords(m_records.get(), m_size, m_stride, 0, spare);
}

} // namespace xbase
