#include "platform/xbase/cdxindex.h"
#include "platform/xbase/bytes.h"

#include "platform/xbase/error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_set>

namespace xbase {

namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderSize = 1024;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kLeafSpace = 512 - 24;
constexpr int kInteriorSpace = 512 - 12;
constexpr int kTagNameLength = 10;
constexpr std::uint32_t kMarkOffset = 256;
// Pages built in one pass keep room for the changes that follow (about an
// eighth): a page filled to the brim splits at the first key added to it,
// which in a shared table costs the writers a page or two more per update.
constexpr int kBuildRoom = 64;
// Entries a leaf read into memory grows by when a key is added to it.
constexpr int kGrowBy = 8;


int bitsFor(std::uint32_t v) {
    return std::max(1, static_cast<int>(std::bit_width(v)));
}

struct LeafFormat {
    int recBits, dupBits, trailBits, bytes;
};

LeafFormat leafFormat(int keyLength, std::uint32_t maxRecno) {
    LeafFormat f;
    f.dupBits = f.trailBits = bitsFor(static_cast<std::uint32_t>(keyLength));
    const int need = bitsFor(maxRecno) + 2 * f.dupBits;
    f.bytes = std::max(3, (need + 7) / 8);
    f.recBits = std::min(32, f.bytes * 8 - 2 * f.dupBits);
    return f;
}

int trailCount(const char* key, int keyLength, char trail) {
    int t = 0;
    while (t < keyLength && key[keyLength - 1 - t] == trail)
        ++t;
    return t;
}

// How many bytes (up to limit) two keys share at their front; eight at a
// time where the machine is little-endian (the first byte that differs is
// then the lowest one set in the difference).
int dupCount(const char* prev, const char* key, int limit) {
    int d = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; d + 8 <= limit; d += 8) {
            std::uint64_t a, b;
            std::memcpy(&a, prev + d, 8);
            std::memcpy(&b, key + d, 8);
            if (a != b)
                return d + std::countr_zero(a ^ b) / 8;
        }
    }
    while (d < limit && prev[d] == key[d])
        ++d;
    return d;
}

// The description of a leaf's entries in its page (bytes 14-23).
void putLeafFormat(unsigned char* p, const LeafFormat& f) {
    put32(p + 14, f.recBits >= 32 ? 0xFFFFFFFFu : ((1u << f.recBits) - 1));
    p[18] = static_cast<unsigned char>((1u << f.dupBits) - 1);
    p[19] = static_cast<unsigned char>((1u << f.trailBits) - 1);
    p[20] = static_cast<unsigned char>(f.recBits);
    p[21] = static_cast<unsigned char>(f.dupBits);
    p[22] = static_cast<unsigned char>(f.trailBits);
    p[23] = static_cast<unsigned char>(f.bytes);
}

// Entry i of a leaf page: record number and counts at 24 + i * f.bytes,
// the key bytes after the shared front and before the trailing ones just
// below keyEnd, which moves down past them.
void putLeafEntry(unsigned char* p, const LeafFormat& f, int i, int& keyEnd, const char* key, int kl, int dup,
                  int trail, std::uint32_t recno) {
    const int stored = kl - dup - trail;
    keyEnd -= stored;
    std::memcpy(p + keyEnd, key + dup, std::size_t(stored));
    const std::uint64_t v =
        std::uint64_t(recno) | (std::uint64_t(dup) << f.recBits) | (std::uint64_t(trail) << (f.recBits + f.dupBits));
    for (int b = 0; b < f.bytes; ++b)
        p[24 + i * f.bytes + b] = static_cast<unsigned char>(v >> (8 * b));
}

// An interior page's entry at e: key, record number and child page.
void putInteriorEntry(unsigned char* e, const char* key, int kl, std::uint32_t recno, std::uint32_t child) {
    std::memcpy(e, key, std::size_t(kl));
    putBe32(e + kl, recno);
    putBe32(e + kl + 4, child);
}

} // namespace

struct CdxBag::Node {
    std::uint32_t offset = 0;
    std::uint16_t attr = 0; // 1 root, 2 leaf
    std::uint32_t left = kNone;
    std::uint32_t right = kNone;
    std::vector<char> keys; // count * key length
    std::vector<std::uint32_t> recnos;
    std::vector<std::uint32_t> children;
    bool dirty = false;
    bool orphan = false;
    int size = -1;          // encoded size of a leaf's entries and keys, -1: unknown
    std::uint32_t maxRecno = 0;
    const CdxBag::Tree* owner = nullptr;

    bool leaf() const { return attr & 2; }
    int count() const { return static_cast<int>(recnos.size()); }
    const char* key(int i, int keyLength) const { return keys.data() + std::size_t(i) * keyLength; }
};

namespace {

// The bytes a leaf's entries and keys take (after the 24-byte page head).
int leafBytes(const CdxBag::Node& n, int kl, char trail) {
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : n.recnos)
        maxRec = std::max(maxRec, r);
    int size = n.count() * leafFormat(kl, maxRec).bytes;
    for (int i = 0; i < n.count(); ++i) {
        const char* k = n.key(i, kl);
        const int t = trailCount(k, kl, trail);
        size += kl - t - (i == 0 ? 0 : dupCount(n.key(i - 1, kl), k, kl - t));
    }
    return size;
}

bool pageFits(const CdxBag::Node& n, int kl, char trail) {
    return n.leaf() ? leafBytes(n, kl, trail) <= kLeafSpace : n.count() * (kl + 8) <= kInteriorSpace;
}

// Encodes a page into the 512 bytes at p (zeroed by the caller); false
// when its entries do not fit (as pageFits), and what p then holds is no page.
bool encodePage(unsigned char* p, const CdxBag::Node& n, int kl, char trail) {
    put16(p, n.attr);
    put16(p + 2, static_cast<std::uint32_t>(n.count()));
    put32(p + 4, n.left);
    put32(p + 8, n.right);
    if (!n.leaf()) {
        if (n.count() * (kl + 8) > kInteriorSpace)
            return false;
        for (int i = 0; i < n.count(); ++i)
            putInteriorEntry(p + 12 + i * (kl + 8), n.key(i, kl), kl, n.recnos[i], n.children[i]);
        return true;
    }
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : n.recnos)
        maxRec = std::max(maxRec, r);
    const LeafFormat f = leafFormat(kl, maxRec);
    // The keys grow down from the end of the page towards the entries.
    const int entriesEnd = 24 + n.count() * f.bytes;
    if (entriesEnd > int(kPage))
        return false;
    putLeafFormat(p, f);
    int keyEnd = kPage;
    for (int i = 0; i < n.count(); ++i) {
        const char* k = n.key(i, kl);
        const int t = trailCount(k, kl, trail);
        const int d = i == 0 ? 0 : dupCount(n.key(i - 1, kl), k, kl - t);
        if (keyEnd - (kl - d - t) < entriesEnd)
            return false;
        putLeafEntry(p, f, i, keyEnd, k, kl, d, t, n.recnos[i]);
    }
    put16(p + 12, static_cast<std::uint32_t>(keyEnd - entriesEnd));
    return true;
}

} // namespace

class CdxBag::Tree final : public KeyIndex {
public:
    Tree(CdxBag& bag, std::uint32_t header) : m_bag(bag), m_header(header) {}

    const OrderDefinition& definition() const override { return m_def; }

    bool lowerBound(std::string_view key, std::uint32_t recno, IndexEntry& out) override {
        Pos p = seek(normalise(key), recno, nullptr);
        return entryAt(p, out);
    }

    bool first(IndexEntry& out) override {
        std::uint32_t off = m_root;
        for (int guard = 0;; ++guard) {
            Node& n = node(off);
            if (n.leaf())
                break;
            if (n.count() == 0 || guard > 64)
                damagedPage(off, "interior page without entries");
            off = n.children[0];
        }
        Pos p{off, 0};
        return entryAt(p, out);
    }

    bool last(IndexEntry& out) override {
        std::uint32_t off = m_root;
        for (int guard = 0;; ++guard) {
            Node& n = node(off);
            if (n.leaf())
                break;
            if (n.count() == 0 || guard > 64)
                damagedPage(off, "interior page without entries");
            off = n.children.back();
        }
        Node& leaf = node(off);
        Pos p{off, leaf.count()};
        return before(p, out);
    }

    bool next(IndexEntry& entry) override {
        Pos p = locate(entry);
        if (sameEntry(p, entry))
            ++p.index;
        return entryAt(p, entry);
    }

    bool prev(IndexEntry& entry) override {
        Pos p = locate(entry);
        return before(p, entry);
    }

    void insert(std::string_view keyIn, std::uint32_t recno) override {
        const std::string key = normalise(keyIn);
        std::vector<Step> path;
        Pos p = seek(key, recno, &path);
        Node& leaf = node(p.leaf);
        if (leaf.size < 0)
            leafSize(leaf);
        const int oldNextCost = p.index < leaf.count() ? entryCost(leaf, p.index) : 0;
        // Room for a few keys more, not for twice as many: a page read is
        // kept in memory, and a leaf takes only a few keys before it is cut.
        if (leaf.keys.capacity() < leaf.keys.size() + std::size_t(m_keyLength))
            leaf.keys.reserve(leaf.keys.size() + std::size_t(kGrowBy * m_keyLength));
        if (leaf.recnos.capacity() == leaf.recnos.size())
            leaf.recnos.reserve(leaf.recnos.size() + kGrowBy);
        leaf.keys.insert(leaf.keys.begin() + std::ptrdiff_t(p.index) * m_keyLength, key.begin(), key.end());
        leaf.recnos.insert(leaf.recnos.begin() + p.index, recno);
        if (recno > leaf.maxRecno &&
            leafFormat(m_keyLength, recno).bytes != leafFormat(m_keyLength, leaf.maxRecno).bytes) {
            leafSize(leaf); // the entries grow: count again
        } else {
            leaf.maxRecno = std::max(leaf.maxRecno, recno);
            leaf.size += leafFormat(m_keyLength, leaf.maxRecno).bytes + entryCost(leaf, p.index) - oldNextCost +
                         (p.index + 1 < leaf.count() ? entryCost(leaf, p.index + 1) : 0);
        }
        m_bag.markDirty(leaf);
        ++m_bag.m_generation;
        if (leaf.size > kLeafSpace)
            split(p.leaf, path);
        else if (p.index == leaf.count() - 1)
            propagateMax(path);
    }

    bool remove(std::string_view keyIn, std::uint32_t recno) override {
        const std::string key = normalise(keyIn);
        std::vector<Step> path;
        Pos p = seek(key, recno, &path);
        Node& leaf = node(p.leaf);
        if (p.index >= leaf.count() || leaf.recnos[p.index] != recno ||
            std::memcmp(leaf.key(p.index, m_keyLength), key.data(), m_keyLength) != 0)
            return false;
        if (leaf.size < 0)
            leafSize(leaf);
        // The entry goes with its key bytes, and the key after it is stored
        // against the key before it instead.
        const bool hasNext = p.index + 1 < leaf.count();
        const int oldCost = entryCost(leaf, p.index) + (hasNext ? entryCost(leaf, p.index + 1) : 0);
        leaf.keys.erase(leaf.keys.begin() + std::ptrdiff_t(p.index) * m_keyLength,
                        leaf.keys.begin() + std::ptrdiff_t(p.index + 1) * m_keyLength);
        leaf.recnos.erase(leaf.recnos.begin() + p.index);
        if (recno >= leaf.maxRecno)
            leafSize(leaf); // the entries may shrink: count again
        else
            leaf.size += (hasNext ? entryCost(leaf, p.index) : 0) - oldCost - leafFormat(m_keyLength, leaf.maxRecno).bytes;
        m_bag.markDirty(leaf);
        ++m_bag.m_generation;
        if (leaf.count() == 0 && !path.empty())
            removeNode(p.leaf, path);
        else if (leaf.size > kLeafSpace)
            split(p.leaf, path); // the key after the removed one no longer shares its front
        else if (leaf.count() > 0 && p.index == leaf.count())
            propagateMax(path);
        return true;
    }

    // Every entry in order, with a check of the chain and the order.
    void walk(const std::function<void(const char*, std::uint32_t)>& visit) {
        std::uint32_t off = m_root;
        for (int guard = 0;; ++guard) {
            Node& n = node(off);
            if (n.leaf())
                break;
            if (n.count() == 0 || guard > 64)
                damagedPage(off, "interior page without entries");
            off = n.children[0];
        }
        std::string prev;
        std::uint32_t prevRec = 0;
        std::uint64_t pages = 0;
        const std::uint64_t maxPages = m_bag.m_fileEnd / kPage + 1;
        while (off != kNone) {
            if (++pages > maxPages)
                damagedPage(off, "leaf chain runs in a circle");
            Node& n = node(off);
            if (!n.leaf())
                damagedPage(off, "leaf chain reaches an interior page");
            for (int i = 0; i < n.count(); ++i) {
                const char* k = n.key(i, m_keyLength);
                if (!prev.empty()) {
                    const int c = std::memcmp(prev.data(), k, m_keyLength);
                    if (c > 0 || (c == 0 && prevRec > n.recnos[i]))
                        damagedPage(off, "keys out of order");
                }
                prev.assign(k, m_keyLength);
                prevRec = n.recnos[i];
                visit(k, n.recnos[i]);
            }
            off = n.right;
        }
    }

    // A full check of the tree: every page fits and holds its entries in
    // order, within the bounds its parent's entries set (an interior entry
    // is the highest entry of its child), every leaf lies at one depth, and
    // the leaf chain links the leaves in the order of the tree.
    void check() {
        std::vector<std::uint32_t> leaves;
        std::unordered_set<std::uint32_t> seen;
        int leafDepth = -1;
        checkPage(m_root, 0, nullptr, 0, nullptr, 0, leafDepth, leaves, seen);
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const Node& n = node(leaves[i]);
            const std::uint32_t left = i == 0 ? kNone : leaves[i - 1];
            const std::uint32_t right = i + 1 == leaves.size() ? kNone : leaves[i + 1];
            if (n.left != left || n.right != right)
                damagedPage(leaves[i], "leaf chain does not follow the tree");
        }
    }

    std::string normalise(std::string_view key) const {
        std::string k(key.substr(0, std::size_t(m_keyLength)));
        k.resize(std::size_t(m_keyLength), '\0');
        return k;
    }

    // The key bytes entry i stores in a leaf (after the shared front and the trailing blanks).
    int entryCost(const Node& n, int i) const {
        const char* k = n.key(i, m_keyLength);
        const int t = trailCount(k, m_keyLength, m_trail);
        const int d = i == 0 ? 0 : dupCount(n.key(i - 1, m_keyLength), k, m_keyLength - t);
        return m_keyLength - d - t;
    }

    // Counts the encoded size of a leaf and keeps it in the node.
    int leafSize(Node& n) const {
        std::uint32_t maxRec = 0;
        for (std::uint32_t r : n.recnos)
            maxRec = std::max(maxRec, r);
        n.size = leafBytes(n, m_keyLength, m_trail);
        n.maxRecno = maxRec;
        return n.size;
    }

    int interiorCapacity() const { return kInteriorSpace / (m_keyLength + 8); }

    // A page changed in memory that would not fit its 512 bytes: nothing is
    // written, and the bag is refused until it is built again.
    [[noreturn]] void overfullPage(std::uint32_t offset) const {
        m_bag.m_broken = true;
        throw Error(Error::Kind::General, m_bag.path() + ": order " + m_def.name + ": the page at offset " +
                                              std::to_string(offset) +
                                              " does not fit its entries; nothing was written, the index must be "
                                              "built again (REINDEX)");
    }

    [[noreturn]] void damagedPage(std::uint32_t offset, const std::string& what) const {
        m_bag.damaged("order " + m_def.name + ": corrupt index page at offset " + std::to_string(offset) + ": " + what);
    }

    Node& node(std::uint32_t off) { return m_bag.node(off, *this); }

    OrderDefinition m_def;
    CdxBag& m_bag;
    std::uint32_t m_header;
    std::uint32_t m_root = 0;
    bool m_rootMoved = false; // a new root not yet named in the tag header
    int m_keyLength = 0;
    char m_trail = ' ';

private:
    struct Pos {
        std::uint32_t leaf;
        int index;
    };
    struct Step {
        std::uint32_t offset;
        int index;
    };

    int compareAt(const Node& n, int i, const std::string& key, std::uint32_t recno) const {
        const int c = std::memcmp(n.key(i, m_keyLength), key.data(), m_keyLength);
        if (c != 0)
            return c;
        return n.recnos[i] < recno ? -1 : (n.recnos[i] > recno ? 1 : 0);
    }

    int lowerIndex(const Node& n, const std::string& key, std::uint32_t recno) const {
        int lo = 0, hi = n.count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (compareAt(n, mid, key, recno) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    Pos seek(const std::string& key, std::uint32_t recno, std::vector<Step>* path) {
        std::uint32_t off = m_root;
        for (int depth = 0;; ++depth) {
            if (depth > 64)
                damagedPage(off, "tree too deep");
            Node& n = node(off);
            int i = lowerIndex(n, key, recno);
            if (n.leaf())
                return {off, i};
            if (n.count() == 0)
                damagedPage(off, "interior page without entries");
            if (i == n.count())
                i = n.count() - 1;
            if (path)
                path->push_back({off, i});
            off = n.children[i];
        }
    }

    // Compares entry i of a page with (key, recno).
    int compareEntry(const Node& n, int i, const char* key, std::uint32_t recno) const {
        const int c = std::memcmp(n.key(i, m_keyLength), key, m_keyLength);
        if (c != 0)
            return c;
        return n.recnos[i] < recno ? -1 : (n.recnos[i] > recno ? 1 : 0);
    }

    // Checks a page and what lies below it; its entries must lie above
    // (low, lowRec) and not above (high, highRec) (null: no bound).
    void checkPage(std::uint32_t off, int depth, const char* low, std::uint32_t lowRec, const char* high,
                   std::uint32_t highRec, int& leafDepth, std::vector<std::uint32_t>& leaves,
                   std::unordered_set<std::uint32_t>& seen) {
        if (depth > 64)
            damagedPage(off, "tree too deep");
        if (!seen.insert(off).second)
            damagedPage(off, "page is reached twice");
        Node& n = node(off);
        if (!pageFits(n, m_keyLength, m_trail))
            damagedPage(off, "entries do not fit the page");
        for (int i = 0; i < n.count(); ++i) {
            if ((i == 0 && low && compareEntry(n, 0, low, lowRec) <= 0) ||
                (i > 0 && compareEntry(n, i, n.key(i - 1, m_keyLength), n.recnos[i - 1]) <= 0))
                damagedPage(off, "keys out of order");
            if (high && compareEntry(n, i, high, highRec) > 0)
                damagedPage(off, "key above its parent's entry");
        }
        if (n.leaf()) {
            if (leafDepth < 0)
                leafDepth = depth;
            else if (leafDepth != depth)
                damagedPage(off, "leaves at different depths");
            leaves.push_back(off);
            return;
        }
        if (n.count() == 0)
            damagedPage(off, "interior page without entries");
        for (int i = 0; i < n.count(); ++i) {
            const std::string bound(n.key(i, m_keyLength), m_keyLength);
            const std::string below = i == 0 ? std::string() : std::string(n.key(i - 1, m_keyLength), m_keyLength);
            const bool lowest = i == 0;
            checkPage(n.children[i], depth + 1, lowest ? low : below.data(), lowest ? lowRec : n.recnos[i - 1],
                      bound.data(), n.recnos[i], leafDepth, leaves, seen);
        }
    }

    Pos locate(const IndexEntry& entry) {
        if (m_cursorGeneration == m_bag.m_generation) {
            Node& n = node(m_cursorLeaf);
            if (m_cursorIndex < n.count() && n.recnos[m_cursorIndex] == entry.recno &&
                entry.key.size() == std::size_t(m_keyLength) &&
                std::memcmp(n.key(m_cursorIndex, m_keyLength), entry.key.data(), m_keyLength) == 0)
                return {m_cursorLeaf, m_cursorIndex};
        }
        return seek(normalise(entry.key), entry.recno, nullptr);
    }

    bool sameEntry(const Pos& p, const IndexEntry& e) {
        Node& n = node(p.leaf);
        return p.index < n.count() && n.recnos[p.index] == e.recno && e.key.size() == std::size_t(m_keyLength) &&
               std::memcmp(n.key(p.index, m_keyLength), e.key.data(), m_keyLength) == 0;
    }

    bool entryAt(Pos p, IndexEntry& out) {
        std::uint64_t hops = 0;
        for (;;) {
            Node& n = node(p.leaf);
            if (p.index < n.count()) {
                out.key.assign(n.key(p.index, m_keyLength), m_keyLength);
                out.recno = n.recnos[p.index];
                setCursor(p);
                return true;
            }
            if (n.right == kNone)
                return false;
            if (++hops > m_bag.m_fileEnd / kPage)
                damagedPage(p.leaf, "leaf chain runs in a circle");
            p = {n.right, 0};
        }
    }

    bool before(Pos p, IndexEntry& out) {
        std::uint64_t hops = 0;
        for (;;) {
            if (p.index > 0) {
                Node& n = node(p.leaf);
                --p.index;
                out.key.assign(n.key(p.index, m_keyLength), m_keyLength);
                out.recno = n.recnos[p.index];
                setCursor(p);
                return true;
            }
            Node& n = node(p.leaf);
            if (n.left == kNone)
                return false;
            if (++hops > m_bag.m_fileEnd / kPage)
                damagedPage(p.leaf, "leaf chain runs in a circle");
            p = {n.left, node(n.left).count()};
        }
    }

    void setCursor(const Pos& p) {
        m_cursorLeaf = p.leaf;
        m_cursorIndex = p.index;
        m_cursorGeneration = m_bag.m_generation;
    }

    void setEntryFromChild(Node& parent, int i, const Node& child) {
        const int last = child.count() - 1;
        std::memcpy(parent.keys.data() + std::size_t(i) * m_keyLength, child.key(last, m_keyLength), m_keyLength);
        parent.recnos[i] = child.recnos[last];
        m_bag.markDirty(parent);
    }

    // After the highest entry of a page changed: carry it up while the page
    // is the last child of its parent.
    void propagateMax(const std::vector<Step>& path) {
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Node& parent = node(it->offset);
            Node& child = node(parent.children[it->index]);
            if (child.count() == 0)
                return;
            setEntryFromChild(parent, it->index, child);
            if (it->index != parent.count() - 1)
                return;
        }
    }

    // Where the pages an overfull page becomes begin (indices of their first
    // entries). Interior pages hold fixed-size entries and are cut by count.
    // A leaf is cut by its encoded size, which changes at the cut: the first
    // key of a page shares no front with a key before it. Two pages of about
    // equal size when two suffice, else pages filled as far as they go (one
    // key always fits a page).
    std::vector<int> cutPoints(const Node& n) const {
        const int count = n.count();
        std::vector<int> cuts;
        if (!n.leaf()) {
            const int capacity = interiorCapacity();
            const int pages = (count + capacity - 1) / capacity;
            for (int k = 1; k < pages; ++k)
                cuts.push_back(count * k / pages);
            return cuts;
        }
        std::uint32_t maxRec = 0;
        for (std::uint32_t r : n.recnos)
            maxRec = std::max(maxRec, r);
        const int entryBytes = leafFormat(m_keyLength, maxRec).bytes;
        std::vector<int> inPlace(count), first(count); // bytes of entry i after its neighbour, and as a page's first
        for (int i = 0; i < count; ++i) {
            const char* k = n.key(i, m_keyLength);
            const int t = trailCount(k, m_keyLength, m_trail);
            first[i] = entryBytes + m_keyLength - t;
            inPlace[i] = i == 0 ? first[i] : first[i] - dupCount(n.key(i - 1, m_keyLength), k, m_keyLength - t);
        }
        int total = 0;
        for (int c : inPlace)
            total += c;
        int best = -1, bestLarger = kLeafSpace + 1, left = 0;
        for (int i = 1; i < count; ++i) {
            left += inPlace[i - 1];
            const int right = total - left - inPlace[i] + first[i];
            const int larger = std::max(left, right);
            if (larger < bestLarger) {
                best = i;
                bestLarger = larger;
            }
        }
        if (best > 0)
            return {best};
        int used = first[0];
        for (int i = 1; i < count; ++i) {
            if (used + inPlace[i] > kLeafSpace) {
                cuts.push_back(i);
                used = first[i];
            } else {
                used += inPlace[i];
            }
        }
        return cuts;
    }

    Node& newNode(std::uint16_t attr) {
        const std::uint32_t off = m_bag.allocatePage();
        auto fresh = std::make_unique<Node>();
        fresh->offset = off;
        fresh->owner = this;
        fresh->attr = attr;
        Node& n = *fresh;
        m_bag.m_cache[off] = std::move(fresh);
        m_bag.markDirty(n);
        return n;
    }

    // Cuts a page that no longer fits into pages that do, and enters the
    // new ones in the parent (which may be cut in turn, up to a new root).
    void split(std::uint32_t off, std::vector<Step>& path) {
        Node& n = node(off);
        if (!n.leaf() && interiorCapacity() < 3 && shiftToNeighbour(n, path))
            return;
        const std::vector<int> cuts = cutPoints(n);
        if (cuts.empty())
            return; // it fits after all
        const std::size_t kl = std::size_t(m_keyLength);
        std::vector<Node*> pages{&n};
        for (std::size_t k = 0; k < cuts.size(); ++k) {
            const int from = cuts[k];
            const int to = k + 1 < cuts.size() ? cuts[k + 1] : n.count();
            Node& piece = newNode(static_cast<std::uint16_t>(n.attr & ~1));
            piece.keys.assign(n.keys.begin() + std::ptrdiff_t(from * kl), n.keys.begin() + std::ptrdiff_t(to * kl));
            piece.recnos.assign(n.recnos.begin() + from, n.recnos.begin() + to);
            if (!n.leaf())
                piece.children.assign(n.children.begin() + from, n.children.begin() + to);
            pages.push_back(&piece);
        }
        n.keys.resize(std::size_t(cuts.front()) * kl);
        n.recnos.resize(std::size_t(cuts.front()));
        if (!n.leaf())
            n.children.resize(std::size_t(cuts.front()));
        const std::uint32_t after = n.right;
        for (std::size_t k = 1; k < pages.size(); ++k) {
            pages[k - 1]->right = pages[k]->offset;
            pages[k]->left = pages[k - 1]->offset;
        }
        pages.back()->right = after;
        if (after != kNone) {
            Node& a = node(after);
            a.left = pages.back()->offset;
            m_bag.markDirty(a);
        }
        for (Node* page : pages)
            page->size = -1;
        m_bag.markDirty(n);
        if (path.empty()) {
            // The root was cut: a new root above it.
            Node& root = newNode(1);
            root.keys.resize(kl);
            root.recnos.resize(1);
            root.children = {off};
            n.attr = static_cast<std::uint16_t>(n.attr & ~1);
            m_root = root.offset;
            m_rootMoved = true; // the tag header names it once its pages are written
            path.push_back({m_root, 0});
        }
        const Step s = path.back();
        path.pop_back();
        Node& parent = node(s.offset);
        setEntryFromChild(parent, s.index, n);
        for (std::size_t k = 1; k < pages.size(); ++k) {
            const int at = s.index + static_cast<int>(k);
            parent.keys.insert(parent.keys.begin() + std::ptrdiff_t(at * kl), kl, '\0');
            parent.recnos.insert(parent.recnos.begin() + at, 0);
            parent.children.insert(parent.children.begin() + at, pages[k]->offset);
            setEntryFromChild(parent, at, *pages[k]);
        }
        if (parent.count() > interiorCapacity())
            split(s.offset, path);
        else if (s.index + int(pages.size()) == parent.count())
            propagateMax(path);
    }

    // An interior page of keys so long that a page holds two (159 to 240
    // bytes) that overflows gives an entry to a neighbour below the same
    // parent that has room, instead of being cut: a cut would leave a page
    // of one entry beside a full one, and where every cut does (keys added
    // in order, a long run of one key) each leaf cut would add a level
    // to the tree. False when neither neighbour has room.
    bool shiftToNeighbour(Node& n, std::vector<Step>& path) {
        if (path.empty())
            return false;
        const Step s = path.back();
        Node& parent = node(s.offset);
        const std::size_t kl = std::size_t(m_keyLength);
        int took = -1; // the neighbour's place in the parent
        if (s.index > 0 && node(parent.children[s.index - 1]).count() < interiorCapacity()) {
            Node& left = node(parent.children[s.index - 1]);
            left.keys.insert(left.keys.end(), n.keys.begin(), n.keys.begin() + std::ptrdiff_t(kl));
            left.recnos.push_back(n.recnos.front());
            left.children.push_back(n.children.front());
            n.keys.erase(n.keys.begin(), n.keys.begin() + std::ptrdiff_t(kl));
            n.recnos.erase(n.recnos.begin());
            n.children.erase(n.children.begin());
            took = s.index - 1;
        } else if (s.index + 1 < parent.count() && node(parent.children[s.index + 1]).count() < interiorCapacity()) {
            Node& right = node(parent.children[s.index + 1]);
            right.keys.insert(right.keys.begin(), n.keys.end() - std::ptrdiff_t(kl), n.keys.end());
            right.recnos.insert(right.recnos.begin(), n.recnos.back());
            right.children.insert(right.children.begin(), n.children.back());
            n.keys.resize(n.keys.size() - kl);
            n.recnos.pop_back();
            n.children.pop_back();
            took = s.index + 1;
        } else {
            return false;
        }
        Node& neighbour = node(parent.children[took]);
        m_bag.markDirty(n);
        m_bag.markDirty(neighbour);
        // The parent's entries of both pages (the page's own highest entry
        // may be new: the key added below it), carried up from the last.
        setEntryFromChild(parent, s.index, n);
        setEntryFromChild(parent, took, neighbour);
        path.pop_back();
        if (std::max(s.index, took) == parent.count() - 1)
            propagateMax(path);
        return true;
    }

    void removeNode(std::uint32_t off, std::vector<Step>& path) {
        Node& n = node(off);
        if (n.left != kNone) {
            Node& l = node(n.left);
            l.right = n.right;
            m_bag.markDirty(l);
        }
        if (n.right != kNone) {
            Node& r = node(n.right);
            r.left = n.left;
            m_bag.markDirty(r);
        }
        n.orphan = true;
        const Step s = path.back();
        path.pop_back();
        Node& parent = node(s.offset);
        parent.keys.erase(parent.keys.begin() + std::ptrdiff_t(s.index) * m_keyLength,
                          parent.keys.begin() + std::ptrdiff_t(s.index + 1) * m_keyLength);
        parent.recnos.erase(parent.recnos.begin() + s.index);
        parent.children.erase(parent.children.begin() + s.index);
        m_bag.markDirty(parent);
        if (parent.count() == 0) {
            if (path.empty()) {
                parent.attr = 3; // the root becomes an empty leaf
                parent.left = parent.right = kNone;
            } else {
                removeNode(s.offset, path);
            }
        } else if (s.index == parent.count()) {
            propagateMax(path);
        }
    }

    std::uint32_t m_cursorLeaf = 0;
    int m_cursorIndex = 0;
    std::uint32_t m_cursorGeneration = 0;
};

CdxBag::CdxBag(std::shared_ptr<SharedFile> file, bool shared, KeyTypeOf keyTypeOf)
    : FileIndexBag(std::move(file), shared, kMarkOffset), m_keyTypeOf(std::move(keyTypeOf)) {}

CdxBag::~CdxBag() = default;

KeyIndex& CdxBag::order(std::size_t i) {
    return *m_tags.at(i);
}

std::unique_ptr<CdxBag> CdxBag::open(const std::string& path, bool shared, KeyTypeOf keyTypeOf) {
    std::unique_ptr<CdxBag> bag(new CdxBag(SharedFile::open(path), shared, std::move(keyTypeOf)));
    bag->loadLocked();
    return bag;
}

std::unique_ptr<CdxBag> CdxBag::create(const std::string& path, bool shared, KeyTypeOf keyTypeOf) {
    std::unique_ptr<CdxBag> bag(new CdxBag(openBeside(path), shared, std::move(keyTypeOf)));
    bag->m_placeAt = path;
    return bag;
}

void CdxBag::readTagHeader(Tree& tree, bool checkRoot) {
    unsigned char h[kHeaderSize];
    if (std::uint64_t(tree.m_header) + kHeaderSize > m_file->size())
        damaged("order " + tree.m_def.name + ": header at offset " + std::to_string(tree.m_header) +
                " lies beyond the end of the file");
    m_file->readAt(h, kHeaderSize, tree.m_header);
    tree.m_root = le32(h);
    tree.m_keyLength = le16(h + 12);
    const unsigned options = h[14];
    tree.m_def.unique = options & 0x01;
    tree.m_def.descending = le16(h + 502) != 0;
    tree.m_def.keyLength = tree.m_keyLength;
    if (tree.m_keyLength < 1 || tree.m_keyLength > 240)
        damaged("order " + tree.m_def.name + ": invalid key length " + std::to_string(tree.m_keyLength));
    if (checkRoot &&
        (tree.m_root % kPage != 0 || tree.m_root < kHeaderSize || std::uint64_t(tree.m_root) + kPage > m_file->size()))
        damaged("order " + tree.m_def.name + ": root page pointer " + std::to_string(tree.m_root) + " is invalid");
    // The expression pool: each text where its offset word places it. This
    // engine once wrote both lengths added at 504, with the condition after
    // the key expression; a condition placed on the key expression follows it.
    const char* pool = reinterpret_cast<const char*>(h + 512);
    auto text = [&](std::size_t at, const char* what) {
        if (at >= 512)
            damaged("order " + tree.m_def.name + ": " + what + " lies outside the expression pool");
        const std::size_t length = strnlen(pool + at, 512 - at);
        if (at + length == 512)
            damaged("order " + tree.m_def.name + ": " + what + " is not terminated");
        return std::string(pool + at, length);
    };
    const std::size_t forAt = le16(h + 504), forLen = le16(h + 506), keyAt = le16(h + 508), keyLen = le16(h + 510);
    tree.m_def.expression = text(keyAt, "key expression");
    tree.m_def.condition.clear();
    if (options & 0x08) {
        std::size_t at = forAt;
        if (keyAt == 0 && forLen > 0 && forAt == keyLen + forLen)
            at = keyLen;
        if (at == keyAt)
            at = keyAt + tree.m_def.expression.size() + 1;
        tree.m_def.condition = text(at, "FOR condition");
    }
}

void CdxBag::load() {
    dropCache();
    m_mustReload = true; // until the file has passed every check
    const std::uint64_t size = m_file->size();
    if (size < kHeaderSize + kPage)
        damaged("index file is truncated (" + std::to_string(size) + " bytes)");
    if (size > 0xFFFFFE00ull)
        damaged("index file is too large");
    m_fileEnd = static_cast<std::uint32_t>((size + kPage - 1) / kPage * kPage);
    m_diskEnd = m_fileEnd;
    unsigned char h[kMarkOffset + 4];
    m_file->readAt(h, sizeof h, 0);
    // The mark first: of a file left half-changed only the definitions of
    // its orders are read (the tag directory and the tag headers, which only
    // a rebuild writes), for building it again; its trees are not.
    const bool marked = markedIn(h);
    const bool trees = !marked || m_readAsFound;
    if (!marked)
        m_readAsFound = false;
    auto directory = std::make_unique<Tree>(*this, 0);
    directory->m_def.name = "(tag directory)";
    directory->m_root = le32(h);
    directory->m_keyLength = le16(h + 12);
    directory->m_def.keyLength = kTagNameLength;
    if (directory->m_keyLength != kTagNameLength)
        damaged("tag directory has key length " + std::to_string(directory->m_keyLength) + " instead of 10");
    if (directory->m_root % kPage != 0 || directory->m_root < kHeaderSize || directory->m_root + kPage > size)
        damaged("tag directory root pointer " + std::to_string(directory->m_root) + " is invalid");
    // Built aside: a file that fails its checks leaves the orders known before.
    std::vector<std::unique_ptr<Tree>> loaded;
    try {
        std::vector<std::pair<std::uint32_t, std::string>> tags;
        directory->walk([&](const char* key, std::uint32_t offset) {
            std::string name(key, kTagNameLength);
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
                name.pop_back();
            tags.emplace_back(offset, name);
        });
        std::sort(tags.begin(), tags.end());
        for (const auto& [offset, name] : tags) {
            auto tag = std::make_unique<Tree>(*this, offset);
            tag->m_def.name = name;
            readTagHeader(*tag, trees);
            try {
                tag->m_def.keyType = m_keyTypeOf ? m_keyTypeOf(tag->m_def.expression) : 'C';
            } catch (const Error& e) {
                damaged("order " + name + ": " + e.what());
            }
            tag->m_trail = tag->m_def.keyType == 'C' ? ' ' : '\0';
            if (trees)
                tag->node(tag->m_root); // the root page is checked on open
            loaded.push_back(std::move(tag));
        }
    } catch (...) {
        dropCache(); // pages read for the orders given up
        throw;
    }
    m_version = le32(h + 8);
    m_oldMarker = std::memcmp(h + 16, "CVX1", 4) == 0;
    std::memcpy(m_header, h, sizeof m_header);
    m_directory = std::move(directory);
    m_tags = std::move(loaded);
    m_mustReload = !trees;
}

bool CdxBag::markedIn(const unsigned char* h) const {
    if (m_updatingOnDisk)
        return false;
    // The flag of an earlier version of the engine, behind "CVX1".
    return std::memcmp(h + kMarkOffset, kUpdateMark, 4) == 0 ||
           (std::memcmp(h + 16, "CVX1", 4) == 0 && (le32(h + 24) & 1) != 0);
}

void CdxBag::dropCache() {
    m_cache.clear();
    m_dirty.clear();
    ++m_generation;
}

CdxBag::Node& CdxBag::node(std::uint32_t offset, const Tree& tree) {
    auto it = m_cache.find(offset);
    if (it != m_cache.end()) {
        if (it->second->owner != &tree)
            tree.damagedPage(offset, "page is reached from two orders");
        return *it->second;
    }
    if (offset % kPage != 0 || offset < kHeaderSize || offset + kPage > m_fileEnd)
        tree.damagedPage(offset, "page pointer outside the file");
    unsigned char p[kPage];
    if (m_file->readSome(p, kPage, offset) != kPage)
        tree.damagedPage(offset, "page pointer outside the file");
    auto n = std::make_unique<Node>();
    n->offset = offset;
    n->owner = &tree;
    n->attr = le16(p);
    const int count = le16(p + 2);
    n->left = le32(p + 4);
    n->right = le32(p + 8);
    const int kl = tree.m_keyLength;
    if (n->attr > 3)
        tree.damagedPage(offset, "invalid page type " + std::to_string(n->attr));
    if (n->leaf()) {
        const std::uint32_t recMask = le32(p + 14);
        const unsigned dupMask = p[18], trailMask = p[19];
        const int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
        if (bytes < 1 || bytes > 8 || recBits > 32 || dupBits > 8 || trailBits > 8 ||
            recBits + dupBits + trailBits > bytes * 8 || count * bytes > kLeafSpace)
            tree.damagedPage(offset, "invalid leaf layout");
        n->keys.resize(std::size_t(count) * kl);
        n->recnos.resize(count);
        int keyEnd = kPage;
        const int entriesEnd = 24 + count * bytes;
        for (int i = 0; i < count; ++i) {
            std::uint64_t v = 0;
            for (int b = 0; b < bytes; ++b)
                v |= std::uint64_t(p[24 + i * bytes + b]) << (8 * b);
            const std::uint32_t rec = static_cast<std::uint32_t>(v & recMask);
            const int dup = static_cast<int>((v >> recBits) & dupMask);
            const int trail = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
            if (dup + trail > kl || (i == 0 && dup > 0))
                tree.damagedPage(offset, "invalid key compression");
            const int stored = kl - dup - trail;
            keyEnd -= stored;
            if (keyEnd < entriesEnd)
                tree.damagedPage(offset, "keys overlap the entry table");
            char* k = n->keys.data() + std::size_t(i) * kl;
            if (dup > 0)
                std::memcpy(k, k - kl, dup);
            std::memcpy(k + dup, p + keyEnd, stored);
            if (trail > 0)
                std::memset(k + dup + stored, tree.m_trail, trail);
            n->recnos[i] = rec;
        }
    } else {
        if (count * (kl + 8) > kInteriorSpace)
            tree.damagedPage(offset, "too many keys (" + std::to_string(count) + ") for an interior page");
        n->keys.resize(std::size_t(count) * kl);
        n->recnos.resize(count);
        n->children.resize(count);
        for (int i = 0; i < count; ++i) {
            const unsigned char* e = p + 12 + i * (kl + 8);
            std::memcpy(n->keys.data() + std::size_t(i) * kl, e, kl);
            n->recnos[i] = be32(e + kl);
            n->children[i] = be32(e + kl + 4);
            if (n->children[i] % kPage != 0 || n->children[i] < kHeaderSize || n->children[i] + kPage > m_fileEnd)
                tree.damagedPage(offset, "child pointer " + std::to_string(n->children[i]) + " outside the file");
        }
    }
    Node& ref = *n;
    m_cache[offset] = std::move(n);
    return ref;
}

std::uint32_t CdxBag::allocatePage() {
    const std::uint32_t off = m_fileEnd;
    m_fileEnd += kPage;
    return off;
}

void CdxBag::markDirty(Node& n) {
    if (!n.dirty) {
        n.dirty = true;
        m_dirty.push_back(&n);
    }
}

namespace {

// Writes a file being built from its start to its end, through a buffer.
class PageWriter {
public:
    // Writes from `start` on.
    explicit PageWriter(SharedFile& file, std::uint32_t start = 0) : m_file(file), m_next(start) {
        m_buffer.reserve(kChunk);
    }
    ~PageWriter() = default;

    std::uint32_t next() const { return m_next; }
    // Zeroed room for `size` bytes at the end of the file; the pointer
    // stays good until the next call.
    unsigned char* add(std::uint32_t size = kPage) {
        if (m_buffer.size() + size > kChunk)
            flush();
        const std::size_t at = m_buffer.size();
        m_buffer.resize(at + size, 0);
        m_next += size;
        return m_buffer.data() + at;
    }
    void flush() {
        m_file.writeAt(m_buffer.data(), m_buffer.size(), m_next - m_buffer.size());
        m_buffer.clear();
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    SharedFile& m_file;
    std::vector<unsigned char> m_buffer;
    std::uint32_t m_next = 0;
};

// Writes the pages of one tree from sorted keys in one pass: the leaves
// filled as far as they go, then each interior level over the one below,
// up to the root. The pages of a level follow each other, so each one's
// right neighbour is the next page but for the level's last. Returns the
// root page.
std::uint32_t buildTree(PageWriter& out, const KeyList& keys, char trail) {
    const int kl = keys.keyLength();
    // The pages of the level being written: offset and highest entry.
    struct Built {
        std::uint32_t offset;
        const char* key;
        std::uint32_t recno;
    };
    std::vector<Built> level;
    auto startPage = [&](std::uint16_t attr) {
        const std::uint32_t off = out.next();
        unsigned char* p = out.add();
        put16(p, attr);
        put32(p + 4, level.empty() ? kNone : level.back().offset);
        put32(p + 8, off + kPage);
        return p;
    };

    std::uint32_t maxRec = 0;
    for (std::size_t i = 0; i < keys.size(); ++i)
        maxRec = std::max(maxRec, keys.recno(i));
    const LeafFormat f = leafFormat(kl, maxRec);
    const std::size_t n = keys.size();
    std::size_t i = 0;
    unsigned char* p = nullptr;
    do {
        const std::uint32_t off = out.next();
        p = startPage(2);
        putLeafFormat(p, f);
        int count = 0;
        int keyEnd = kPage;
        for (; i < n; ++i) {
            const char* k = keys.key(i);
            const int t = trailCount(k, kl, trail);
            const int d = count == 0 ? 0 : dupCount(keys.key(i - 1), k, kl - t);
            if (count > 0 && 24 + (count + 1) * f.bytes > keyEnd - (kl - d - t) - kBuildRoom)
                break;
            putLeafEntry(p, f, count++, keyEnd, k, kl, d, t, keys.recno(i));
        }
        put16(p + 2, static_cast<std::uint32_t>(count));
        put16(p + 12, static_cast<std::uint32_t>(keyEnd - 24 - count * f.bytes));
        level.push_back({off, count > 0 ? keys.key(i - 1) : nullptr, count > 0 ? keys.recno(i - 1) : 0});
    } while (i < n);
    put32(p + 8, kNone);

    const std::size_t capacity = std::max<std::size_t>(2, kInteriorSpace / std::size_t(kl + 8) * 7 / 8);
    while (level.size() > 1) {
        const std::vector<Built> below = std::move(level);
        level.clear();
        for (std::size_t first = 0; first < below.size(); first += capacity) {
            const std::size_t count = std::min(capacity, below.size() - first);
            const std::uint32_t off = out.next();
            p = startPage(0);
            put16(p + 2, static_cast<std::uint32_t>(count));
            unsigned char* e = p + 12;
            for (std::size_t c = first; c < first + count; ++c, e += kl + 8)
                putInteriorEntry(e, below[c].key, kl, below[c].recno, below[c].offset);
            level.push_back({off, below[first + count - 1].key, below[first + count - 1].recno});
        }
        put32(p + 8, kNone);
    }
    put16(p, le16(p) | 1); // the last page written is the root
    return level[0].offset;
}

void writeHeader(unsigned char* h, std::uint32_t root, int keyLength, unsigned options, const OrderDefinition* def,
                 std::uint32_t version) {
    put32(h, root);
    put32(h + 4, kNone);
    put32(h + 8, version);
    put16(h + 12, static_cast<std::uint32_t>(keyLength));
    h[14] = static_cast<unsigned char>(options);
    h[15] = 1;
    // The expression pool (512-1023): the key expression, then the FOR
    // condition, each ending in a zero; the words before it give the
    // condition's offset (504) and length (506) and the key expression's
    // offset (508) and length (510). The tag directory has neither.
    const std::string none;
    const std::string& key = def ? def->expression : none;
    const std::string& condition = def ? def->condition : none;
    const std::size_t keyLen = key.size() + 1;
    const std::size_t forLen = condition.size() + 1;
    put16(h + 502, def && def->descending ? 1 : 0);
    put16(h + 504, static_cast<std::uint32_t>(keyLen));
    put16(h + 506, static_cast<std::uint32_t>(forLen));
    put16(h + 508, 0);
    put16(h + 510, static_cast<std::uint32_t>(keyLen));
    std::memcpy(h + 512, key.data(), key.size());
    std::memcpy(h + 512 + keyLen, condition.data(), condition.size());
}

} // namespace

// New pages (beyond the end of the file as it was) are written first, in
// the order of their place, then the pages that were there, then the tag
// headers whose root moved: nothing on disk names a page before it is
// written, so a writer stopped in between leaves a tree that can be walked.
void CdxBag::writeDirtyNodes() {
    if (!m_dirty.empty()) {
        std::vector<Node*> dirty;
        dirty.swap(m_dirty);
        const std::uint32_t end = m_diskEnd;
        std::sort(dirty.begin(), dirty.end(), [end](const Node* a, const Node* b) {
            const bool aNew = a->offset >= end, bNew = b->offset >= end;
            return aNew != bNew ? aNew : a->offset < b->offset;
        });
        // Every page is encoded (and so found to fit) before the first is
        // written. The pages of an update are kept as encoded; of a larger
        // flush (an exclusive commit of many changes), those beyond are
        // encoded again when they are written.
        constexpr std::size_t kKeptEncoded = 64;
        std::vector<unsigned char> pages((std::min(dirty.size(), kKeptEncoded) + 1) * kPage);
        unsigned char* const spare = pages.data() + (pages.size() - kPage);
        auto encode = [&](std::size_t i) {
            const Node& n = *dirty[i];
            unsigned char* p = i < kKeptEncoded ? pages.data() + i * kPage : spare;
            std::memset(p, 0, kPage);
            if (!encodePage(p, n, n.owner->m_keyLength, n.owner->m_trail))
                n.owner->overfullPage(n.offset);
            return p;
        };
        for (std::size_t i = 0; i < dirty.size(); ++i)
            if (!dirty[i]->orphan)
                encode(i);
        for (std::size_t i = 0; i < dirty.size(); ++i) {
            Node& n = *dirty[i];
            n.dirty = false;
            if (!n.orphan)
                m_file->writeAt(i < kKeptEncoded ? pages.data() + i * kPage : encode(i), kPage, n.offset);
        }
    }
    m_diskEnd = m_fileEnd;
    for (auto& tag : m_tags) {
        if (!tag->m_rootMoved)
            continue;
        unsigned char b[4];
        put32(b, tag->m_root);
        m_file->writeAt(b, 4, tag->m_header);
        tag->m_rootMoved = false;
    }
}

// A writer reads m_fileEnd from here too: the file grows only with a new
// version, which reloads it.
bool CdxBag::checkState() {
    unsigned char h[kMarkOffset + 4];
    readHeader(h);
    if (markedIn(h) && !m_readAsFound)
        return true;
    if (m_mustReload || !m_directory || le32(h + 8) != m_version || le32(h) != m_directory->m_root)
        load();
    else
        std::memcpy(m_header, h, sizeof m_header);
    return false;
}

void CdxBag::writeAbandoned() {
    // What is on disk stays marked as being updated; nothing half-done is written.
    FileIndexBag::writeAbandoned();
    dropCache();
}

// The pages, then in one write the new version (bytes 8-11), the rest of
// the header as read under the lock (bytes 16-27 of an earlier version of
// the engine cleared) and the mark cleared.
void CdxBag::flush() {
    if (m_broken || (m_dirty.empty() && !m_updatingOnDisk))
        return;
    writeDirtyNodes();
    ++m_version;
    unsigned char b[kMarkOffset + 4] = {};
    std::memcpy(b, m_header, sizeof m_header);
    put32(b + 8, m_version);
    if (m_oldMarker)
        std::memset(b + 16, 0, 12);
    m_file->writeHeaderBytes(b + 8, sizeof b - 8, 8);
    std::memcpy(m_header, b, sizeof m_header);
    m_oldMarker = false;
    m_updatingOnDisk = false;
}

void CdxBag::writePages() {
    if (!m_broken)
        writeDirtyNodes();
}

void CdxBag::rebuild(const std::vector<OrderDefinition>& definitions, std::vector<std::vector<IndexEntry>>& entries) {
    std::vector<KeyList> keys;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        keys.emplace_back(definitions[i].keyLength);
        keys.back().reserve(entries[i].size());
        for (const IndexEntry& e : entries[i])
            keys.back().append(e.key, e.recno);
    }
    build(definitions, keys);
}

void CdxBag::build(const std::vector<OrderDefinition>& definitions, std::vector<KeyList>& keys) {
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const OrderDefinition& def = definitions[i];
        if (def.expression.size() + def.condition.size() + 2 > 512)
            throw Error(Error::Kind::Argument, path() + ": order " + def.name +
                                                   ": key expression and FOR condition are too long (" +
                                                   std::to_string(def.expression.size() + def.condition.size()) +
                                                   " bytes; at most 510 together)");
        if (keys[i].keyLength() != def.keyLength)
            throw Error(Error::Kind::Argument, path() + ": order " + def.name + ": keys of " +
                                                   std::to_string(keys[i].keyLength()) + " bytes for a key length of " +
                                                   std::to_string(def.keyLength));
        keys[i].sort();
    }
    // The file header as found: of it only what the format gives the tag
    // directory (bytes 0-15) and the mark are ours; every other byte stays
    // as other programs left it.
    unsigned char found[kHeaderSize] = {};
    const std::uint64_t size = m_file->size();
    const bool hadHeader = m_file->readSome(found, kHeaderSize, 0) == kHeaderSize;
    // The file may be newer than what was read of it.
    const std::uint32_t version = std::max(m_version, hadHeader ? le32(found + 8) : 0u) + 1;
    // Exclusive: into a new file beside the old one, which it replaces when
    // it is whole, so that a process stopped in between leaves the old file
    // as it was. Shared (other processes have the file open and keep it):
    // behind what is there, so that the file keeps its orders until the
    // header names the new ones.
    std::shared_ptr<SharedFile> target = m_file;
    std::uint32_t start = 0;
    if (beside()) {
        m_file->truncate(0); // made by create(): it takes its name below
    } else if (!m_shared) {
        target = SharedFile::open(builtBeside(path()), true);
        target->truncate(0);
    } else if (size > kHeaderSize) {
        if (size > 0xC0000000ull)
            damaged("index file would grow too large; build it again with the table opened exclusively");
        start = static_cast<std::uint32_t>((size + kPage - 1) / kPage * kPage);
    } else {
        m_file->truncate(0);
    }
    dropCache();
    // The pages first, the headers (which name the roots) after them.
    PageWriter out(*target, start);
    if (start == 0)
        out.add(kHeaderSize);
    std::vector<unsigned char> headers(definitions.size() * kHeaderSize, 0);
    std::vector<std::uint32_t> headerAt;
    KeyList directory(kTagNameLength);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const OrderDefinition& def = definitions[i];
        const std::uint32_t header = out.next();
        headerAt.push_back(header);
        out.add(kHeaderSize);
        const char trail = def.keyType == 'C' ? ' ' : '\0';
        const std::uint32_t root = buildTree(out, keys[i], trail);
        unsigned options = 0x60;
        if (def.unique)
            options |= 0x01;
        if (!def.condition.empty())
            options |= 0x08;
        writeHeader(headers.data() + i * kHeaderSize, root, def.keyLength, options, &def, version);
        std::string name = def.name.substr(0, kTagNameLength);
        name.resize(kTagNameLength, ' ');
        directory.append(name, header);
    }
    directory.sort();
    const std::uint32_t dirRoot = buildTree(out, directory, ' ');
    out.flush();
    for (std::size_t i = 0; i < definitions.size(); ++i)
        target->writeAt(headers.data() + i * kHeaderSize, kHeaderSize, headerAt[i]);
    // Last the file header (one write), unmarked.
    unsigned char h[kHeaderSize] = {};
    writeHeader(h, dirRoot, kTagNameLength, 0xE0, nullptr, version);
    if (hadHeader) {
        std::memcpy(h + 16, found + 16, kHeaderSize - 16);
        std::memset(h + kMarkOffset, 0, 4);
        if (std::memcmp(found + 16, "CVX1", 4) == 0)
            std::memset(h + 16, 0, 12); // an earlier version's marker
    }
    target->writeAt(h, kHeaderSize, 0);
    if (beside()) {
        takeItsName();
    } else if (target != m_file) {
        target->renameOver(path());
        m_file = std::move(target);
    }
    m_oldMarker = false;
    m_broken = false;
    m_updatingOnDisk = false;
    load();
}

void CdxBag::verify() {
    m_directory->check();
    for (auto& tag : m_tags)
        tag->check();
}

} // namespace xbase
