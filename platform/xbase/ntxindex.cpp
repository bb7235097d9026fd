/*
 * Keeps a single-order index as one sorted vector of keys with record numbers: load() walks the
 * B-tree into it, searches, steps and changes work on the vector, and write() lays out a new tree
 * from it. insert() and remove() just set m_dirty, so a change reaches the disk with flush(),
 * writePages() or rebuild(). checkState() compares the version counter in the header with the one
 * last seen and loads again when they differ. A reload replaces the vector, so m_lastPlace keeps
 * the position of a caller that is stepping through the order.
 */
#include "platform/xbase/ntxindex.h"
#include "platform/xbase/bytes.h"

#include "platform/xbase/error.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

constexpr std::uint32_t kNtxPage = 1024;
constexpr std::uint16_t kSignature = 0x0006;
constexpr std::uint16_t kRecordOrder = 0x0100; // equal keys in record order
constexpr std::size_t npos = std::size_t(-1);
constexpr std::uint32_t kMarkOffset = 1020;

// An item takes 2 bytes in the offset table, 8 bytes for child page and record number, and the
// key. One item is taken off because the child right of the last key needs an item of its own. Key
// length 10 gives 1022 / 20 = 51, less one 50; key length 20 gives 34, less one 33, made even 32.
// Key length 250 still gives 2, the least that load() accepts.
int maxItemsFor(int keyLength) {
    const int itemSize = keyLength + 8;
    int m = (int(kNtxPage) - 2) / (2 + itemSize) - 1;
    if (m % 2)
        --m; // Clipper keeps an even number of items per page
    return m;
}

} // namespace

NtxBag::NtxBag(std::shared_ptr<SharedFile> file, bool shared) : FileIndexBag(std::move(file), shared, kMarkOffset) {}

std::unique_ptr<NtxBag> NtxBag::open(const std::string& path, bool shared, KeyTypeOf keyTypeOf) {
    std::unique_ptr<NtxBag> bag(new NtxBag(SharedFile::open(path), shared));
    // Set before the load, which calls it to learn the key type of the expression.
    bag->m_keyTypeOf = std::move(keyTypeOf);
    bag->loadLocked();
    return bag;
}

std::unique_ptr<NtxBag> NtxBag::create(const std::string& path, bool shared, const OrderDefinition& definition) {
    if (definition.keyLength < 1 || definition.keyLength > 250)
        throw Error(Error::Kind::Argument, path + ": key length " + std::to_string(definition.keyLength) +
                                               " is not possible in an NTX index");
    // 255 characters from byte 22 on leave byte 277 for the closing zero, just before the unique
    // flag in byte 278.
    if (definition.expression.size() > 255)
        throw Error(Error::Kind::Argument, path + ": key expression too long for an NTX index");
    std::unique_ptr<NtxBag> bag(new NtxBag(openBeside(path), shared));
    bag->m_placeAt = path;
    bag->m_def = definition;
    // A zeroed page with the signature is enough here: write() copies m_header into the image and
    // fills in sizes, root and expression over it.
    bag->m_header.assign(kNtxPage, '\0');
    put16(reinterpret_cast<unsigned char*>(bag->m_header.data()), kSignature);
    bag->m_dirty = true;
    return bag;
}

void NtxBag::load() {
    const std::uint64_t size = m_file->size();
    if (size < kNtxPage)
        damaged("index file is truncated (" + std::to_string(size) + " bytes)");
    unsigned char h[kNtxPage];
    m_file->readAt(h, kNtxPage, 0);
    const std::uint16_t signature = le16(h);
    if (signature != kSignature && signature != (kSignature | kRecordOrder))
        damaged("not an NTX index (signature " + std::to_string(signature) + ")");
    m_version = le16(h + 2);
    const std::uint32_t root = le32(h + 4);
    const int itemSize = le16(h + 12);
    const int keyLength = le16(h + 14);
    const int maxItems = le16(h + 18);
    // The last condition makes room for the count, maxItems + 1 offsets and as many items: with
    // key length 10 and 50 items, 2 + 51 * 20 = 1022 fits. It also keeps the reads of the offset
    // table below inside the page.
    if (keyLength < 1 || keyLength > 250 || itemSize != keyLength + 8 || maxItems < 2 ||
        2 + (maxItems + 1) * (2 + itemSize) > int(kNtxPage))
        damaged("invalid key or item size in the header");
    const char* expr = reinterpret_cast<const char*>(h + 22);
    m_def = OrderDefinition();
    m_def.expression.assign(expr, strnlen(expr, 256));
    m_def.keyLength = keyLength;
    m_def.keyDecimals = std::min<int>(le16(h + 16), keyLength);
    m_def.unique = h[278] != 0;
    // The order is named after the file: /data/cust.ntx gives CUST. The folder goes first, so that
    // a dot in a folder name is not taken for the start of the extension.
    std::string name = path();
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    m_def.name = name;
    try {
        m_def.keyType = m_keyTypeOf ? m_keyTypeOf(m_def.expression) : 'C';
    } catch (const Error& e) {
        damaged(e.what());
    }
    // The entry last handed out is saved with its neighbours before the vector is emptied. The
    // index alone would mean nothing in the new list.
    m_lastPlace.reset();
    if (m_handed < m_entries.size()) {
        const std::size_t i = m_handed;
        m_lastPlace = Place{m_entries[i], std::nullopt, std::nullopt};
        if (i > 0)
            m_lastPlace->before = m_entries[i - 1];
        if (i + 1 < m_entries.size())
            m_lastPlace->after = m_entries[i + 1];
    }
    m_handed = npos;
    m_entries.clear();
    m_dirty = false;
    m_mustReload = false;
    // Without the mark the file is whole, and reading as found ends. With it, the pages are read
    // only if m_readAsFound was set before; otherwise the entries stay empty and m_mustReload
    // makes checkState() load again even if the version is unchanged.
    if (std::memcmp(h + kMarkOffset, kUpdateMark, 4) != 0) {
        m_readAsFound = false;
    } else if (!m_readAsFound) {
        m_header.assign(reinterpret_cast<const char*>(h), kNtxPage);
        m_mustReload = true;
        return; // left half written: its pages are not read, it is built again
    }
    const std::uint64_t pages = size / kNtxPage;
    // Counts the pages walked. A tree without a circle cannot have more pages than the file, so a
    // larger count ends the walk, as does a depth above 32.
    std::uint64_t visited = 0;
    // In-order walk of the B-tree.
    std::function<void(std::uint32_t, int)> walk = [&](std::uint32_t offset, int depth) {
        if (offset == 0)
            return;
        if (offset % kNtxPage != 0 || offset + kNtxPage > size)
            damaged("page pointer " + std::to_string(offset) + " outside the file");
        if (depth > 32 || ++visited > pages)
            damaged("corrupt index page at offset " + std::to_string(offset) + ": tree runs in a circle");
        std::vector<unsigned char> p(kNtxPage);
        m_file->readAt(p.data(), kNtxPage, offset);
        const int count = le16(p.data());
        if (count > maxItems)
            damaged("corrupt index page at offset " + std::to_string(offset) + ": " + std::to_string(count) +
                    " items");
        // Runs one past the count: the item after the last key holds no key, just the page with
        // the keys greater than it. The left page is walked before the item's own key is added,
        // which gives the entries in key order.
        for (int i = 0; i <= count; ++i) {
            const int itemOffset = le16(p.data() + 2 + 2 * i);
            if (itemOffset < 2 || itemOffset + itemSize > int(kNtxPage))
                damaged("corrupt index page at offset " + std::to_string(offset) + ": item offset out of range");
            const unsigned char* item = p.data() + itemOffset;
            walk(le32(item), depth + 1);
            if (i < count)
                m_entries.push_back({std::string(reinterpret_cast<const char*>(item + 8), keyLength), le32(item + 4)});
        }
    };
    walk(root, 0);
    // Equal keys may stand in any order of records (see the header).
    for (std::size_t i = 1; i < m_entries.size(); ++i)
        if (m_entries[i].key < m_entries[i - 1].key)
            damaged("keys out of order: the key of record " + std::to_string(m_entries[i].recno) +
                    " sorts before the key of record " + std::to_string(m_entries[i - 1].recno) + " ahead of it");
    m_header.assign(reinterpret_cast<const char*>(h), kNtxPage);
    m_dirty = false;
}

// Builds the whole file in memory, header and tree, then writes it in one go. The version goes up
// with each call, so that other processes see the change in checkState().
void NtxBag::write(bool keepMark) {
    const int kl = m_def.keyLength;
    const int itemSize = kl + 8;
    const int maxItems = maxItemsFor(kl);
    std::string image(kNtxPage, '\0');
    // Adds a zeroed page at the end of the image and fills its offset table for all maxItems + 1
    // items, used or not. With key length 10 the items start at 2 + 2 * 51 = 104 and lie 18 bytes
    // apart; the last one ends at 1022.
    auto newPage = [&]() {
        const auto off = static_cast<std::uint32_t>(image.size());
        image.resize(image.size() + kNtxPage, '\0');
        auto* p = reinterpret_cast<unsigned char*>(image.data()) + off;
        for (int i = 0; i <= maxItems; ++i)
            put16(p + 2 + 2 * i, static_cast<std::uint32_t>(2 + 2 * (maxItems + 1) + i * itemSize));
        return off;
    };
    // Builds the subtree of entries [from, to) and returns its page.
    std::function<std::uint32_t(std::size_t, std::size_t)> build = [&](std::size_t from, std::size_t to) {
        // The page is taken before those of its children, so the root is the first page after the
        // header, at offset 1024.
        const std::uint32_t off = newPage();
        const std::size_t n = to - from;
        std::vector<std::uint32_t> children;
        std::vector<std::size_t> separators;
        if (n > std::size_t(maxItems)) {
            // The number of children is (n + 1) / (maxItems + 1) rounded up, since c full children
            // and the c - 1 keys between them hold c * (maxItems + 1) - 1 entries. With 120
            // entries and 50 items per page, c is 171 / 51 = 3; two entries stay here as
            // separators and 118 go down as 40, 39 and 39, so the separators are entries 40 and
            // 80.
            std::size_t c = (n + 1 + maxItems) / (maxItems + 1);
            c = std::min<std::size_t>(std::max<std::size_t>(c, 2), maxItems + 1);
            const std::size_t inChildren = n - (c - 1);
            std::size_t start = from;
            for (std::size_t i = 0; i < c; ++i) {
                const std::size_t size = inChildren / c + (i < inChildren % c ? 1 : 0);
                children.push_back(build(start, start + size));
                start += size;
                if (i + 1 < c)
                    separators.push_back(start++);
            }
        } else {
            for (std::size_t i = from; i < to; ++i)
                separators.push_back(i);
        }
        // Taken only now: building the children resizes the image, which may move its memory and
        // would leave an earlier pointer dangling.
        auto* p = reinterpret_cast<unsigned char*>(image.data()) + off;
        put16(p, static_cast<std::uint32_t>(separators.size()));
        // An inner page has one child more than it has keys, so the item after the last key gets a
        // child page but no record number or key. In a leaf the child pages are 0, where the walk
        // in load() stops.
        for (std::size_t i = 0; i <= separators.size(); ++i) {
            unsigned char* item = p + le16(p + 2 + 2 * i);
            put32(item, children.empty() ? 0 : children[i]);
            if (i < separators.size()) {
                const IndexEntry& e = m_entries[separators[i]];
                put32(item + 4, e.recno);
                std::memcpy(item + 8, e.key.data(), kl);
            }
        }
        return off;
    };
    const std::uint32_t root = build(0, m_entries.size());
    // The signature (with its flags) and the bytes not filled in below stay
    // as they were found.
    image.replace(0, kNtxPage, m_header);
    auto* h = reinterpret_cast<unsigned char*>(image.data());
    // 16 bits wide, so 65535 is followed by 0; checkState() tests for a difference, not for a
    // greater number.
    ++m_version;
    put16(h + 2, m_version);
    put32(h + 4, root);
    put32(h + 8, 0);
    put16(h + 12, static_cast<std::uint32_t>(itemSize));
    put16(h + 14, static_cast<std::uint32_t>(kl));
    put16(h + 16, static_cast<std::uint32_t>(m_def.keyDecimals));
    put16(h + 18, static_cast<std::uint32_t>(maxItems));
    put16(h + 20, static_cast<std::uint32_t>(maxItems / 2));
    const std::size_t expressionLength = std::min<std::size_t>(m_def.expression.size(), 255);
    std::memcpy(h + 22, m_def.expression.data(), expressionLength);
    h[22 + expressionLength] = 0;
    h[278] = m_def.unique ? 1 : 0;
    m_header.assign(image, 0, kNtxPage);
    if (beside()) {
        // A new file, which nobody reads before it takes its name whole.
        m_file->writeAt(image.data(), image.size(), 0);
        takeItsName();
        m_dirty = false;
        return;
    }
    // Marked before the first page changes, the mark cleared after the last.
    std::memcpy(h + kMarkOffset, kUpdateMark, 4);
    if (!m_updatingOnDisk)
        writeMark(true);
    m_file->writeAt(image.data(), image.size(), 0);
    // After removals the new tree can be shorter than the old one; the pages left over at the end
    // are cut off.
    m_file->truncate(image.size());
    if (!keepMark)
        writeMark(false);
    m_dirty = false;
}

// Returns true for a file found half written, without loading it, unless it is being read as
// found. Otherwise the entries are up to date on return.
bool NtxBag::checkState() {
    unsigned char h[kMarkOffset + 4];
    if (readHeaderMarked(h) && !m_readAsFound)
        return true;
    if (m_mustReload || le16(h + 2) != m_version)
        load();
    return false;
}

// After an abandoned update (m_broken) nothing is written: the file keeps
// its mark.
void NtxBag::flush() {
    if (m_broken)
        return;
    // write() clears the mark itself. With nothing left to write, a mark kept by writePages() is
    // still to be cleared.
    if (m_dirty)
        write();
    else if (m_updatingOnDisk)
        writeMark(false);
}

// Writes the changes but leaves the mark standing, so that more may follow; flush() clears it.
void NtxBag::writePages() {
    if (!m_broken && m_dirty)
        write(true);
}

// Takes the entries out of the caller's vector. They must be sorted by key, with keys of the full
// key length: write() stores them in the order given and copies keyLength bytes of each, and
// load() refuses a file whose keys are out of order.
void NtxBag::rebuild(const std::vector<OrderDefinition>& definitions, std::vector<std::vector<IndexEntry>>& entries) {
    if (definitions.size() != 1)
        throw Error(Error::Kind::Argument, path() + ": an NTX file holds exactly one order");
    m_def = definitions[0];
    m_broken = false;
    m_entries = std::move(entries[0]);
    m_dirty = true;
    write();
}

// Cuts a longer key and fills a shorter one with zero bytes. Stored keys have this fixed length,
// and find() compares whole keys.
std::string NtxBag::normalise(std::string_view key) const {
    std::string k(key.substr(0, std::size_t(m_def.keyLength)));
    k.resize(std::size_t(m_def.keyLength), '\0');
    return k;
}

bool NtxBag::recordOrder() const {
    return (le16(reinterpret_cast<const unsigned char*>(m_header.data())) & kRecordOrder) != 0;
}

// Both searches need the entries sorted by key. For an absent key both ends are the index of the
// first greater key, so an empty run still tells where the key belongs.
std::pair<std::size_t, std::size_t> NtxBag::run(std::string_view key) const {
    const auto from = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                       [](const IndexEntry& e, std::string_view k) { return e.key.compare(k) < 0; });
    const auto to = std::upper_bound(from, m_entries.end(), key,
                                     [](std::string_view k, const IndexEntry& e) { return e.key.compare(k) > 0; });
    return {std::size_t(from - m_entries.begin()), std::size_t(to - m_entries.begin())};
}

std::size_t NtxBag::find(std::string_view key, std::uint32_t recno) const {
    // m_handed may be out of date after insert() or remove(), so the entry there is compared
    // before it is trusted; if it differs, the run is searched.
    if (m_handed < m_entries.size() && m_entries[m_handed].recno == recno && m_entries[m_handed].key == key)
        return m_handed;
    if (recno == 0)
        return npos; // record numbers start at 1
    const auto [from, to] = run(key);
    for (std::size_t i = from; i < to; ++i)
        if (m_entries[i].recno == recno)
            return i;
    return npos;
}

// A run in arrival order has no place for a record number. Runs are mostly
// in record order all the same: appended records arrive in record order,
// and only a changed key goes to the end of its run out of turn.
std::size_t NtxBag::recordPlace(std::string_view key, std::uint32_t recno) const {
    const auto [from, to] = run(key);
    for (std::size_t i = from; i < to; ++i)
        if (m_entries[i].recno > recno)
            return i;
    return to;
}

// Example: a run holds records 3, 9, 5, and 9 was handed out before another process removed it.
// Its neighbour 3 leads to the index of 5, where recordPlace() would give the end of the run and a
// step would miss 5. The clamp keeps the result inside the key's run when the neighbour has
// another key.
std::size_t NtxBag::place(std::string_view key, std::uint32_t recno) const {
    if (m_lastPlace && m_lastPlace->entry.recno == recno && m_lastPlace->entry.key == key) {
        const auto [from, to] = run(key);
        std::size_t i;
        if (m_lastPlace->before && (i = find(m_lastPlace->before->key, m_lastPlace->before->recno)) != npos)
            return std::clamp(i + 1, from, to);
        if (m_lastPlace->after && (i = find(m_lastPlace->after->key, m_lastPlace->after->recno)) != npos)
            return std::clamp(i, from, to);
    }
    return recordPlace(key, recno);
}

std::pair<std::size_t, bool> NtxBag::locate(std::string_view key, std::uint32_t recno) const {
    const std::size_t i = find(key, recno);
    return i != npos ? std::pair(i, true) : std::pair(place(key, recno), false);
}

bool NtxBag::hand(std::size_t i, IndexEntry& out) {
    if (i >= m_entries.size())
        return false;
    out = m_entries[i];
    m_handed = i;
    return true;
}

bool NtxBag::lowerBound(std::string_view key, std::uint32_t recno, IndexEntry& out) {
    // With record number 0 this is the first entry of the key's run, or of the next greater key if
    // there is none.
    return hand(locate(normalise(key), recno).first, out);
}

bool NtxBag::first(IndexEntry& out) {
    return hand(0, out);
}

bool NtxBag::last(IndexEntry& out) {
    // The test for empty comes first, since size() - 1 would wrap around.
    return !m_entries.empty() && hand(m_entries.size() - 1, out);
}

bool NtxBag::next(IndexEntry& entry) {
    const auto [i, found] = locate(entry.key, entry.recno);
    // When the entry is gone, i already is the index of the one after it; adding 1 would skip an
    // entry. In prev() i - 1 is right in both cases.
    return hand(found ? i + 1 : i, entry);
}

bool NtxBag::prev(IndexEntry& entry) {
    const std::size_t i = locate(entry.key, entry.recno).first;
    return i > 0 && hand(i - 1, entry);
}

void NtxBag::insert(std::string_view keyIn, std::uint32_t recno) {
    std::string key = normalise(keyIn);
    // In arrival order the new entry goes behind all equal keys, in record order before the first
    // greater record number. Either way the vector stays sorted by key, which run() relies on.
    const std::size_t i = recordOrder() ? recordPlace(key, recno) : run(key).second;
    m_entries.insert(m_entries.begin() + std::ptrdiff_t(i), IndexEntry{std::move(key), recno});
    m_dirty = true;
}

// Removes the entry with this very key and record number; false, with nothing changed, when there
// is none.
bool NtxBag::remove(std::string_view keyIn, std::uint32_t recno) {
    const auto [i, found] = locate(normalise(keyIn), recno);
    if (!found)
        return false;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    m_dirty = true;
    return true;
}

} // namespace xbase
