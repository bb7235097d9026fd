#include "platform/xbase/cdxindex.h"
#include "platform/xbase/bytes.h"

#include "platform/xbase/error.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

constexpr std::uint32_t kPage = 512;
constexpr std::uint32_t kHeaderSize = 1024;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
constexpr int kLeafSpace = 512 - 24;
constexpr int kInteriorSpace = 512 - 12;
constexpr int kTagNameLength = 10;
constexpr std::uint32_t kMarkOffset = 256;

int bitsFor(std::uint32_t v) {
    int bits = 1;
    while (bits < 32 && (v >> bits) != 0)
        ++bits;
    return bits;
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

int dupCount(const char* prev, const char* key, int limit) {
    int d = 0;
    while (d < limit && prev[d] == key[d])
        ++d;
    return d;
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
        leaf.keys.erase(leaf.keys.begin() + std::ptrdiff_t(p.index) * m_keyLength,
                        leaf.keys.begin() + std::ptrdiff_t(p.index + 1) * m_keyLength);
        leaf.recnos.erase(leaf.recnos.begin() + p.index);
        leaf.size = -1;
        m_bag.markDirty(leaf);
        ++m_bag.m_generation;
        if (leaf.count() == 0 && !path.empty())
            removeNode(p.leaf, path);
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
        const LeafFormat f = leafFormat(m_keyLength, maxRec);
        int size = n.count() * f.bytes;
        for (int i = 0; i < n.count(); ++i)
            size += entryCost(n, i);
        n.size = size;
        n.maxRecno = maxRec;
        return size;
    }

    int interiorCapacity() const { return kInteriorSpace / (m_keyLength + 8); }

    [[noreturn]] void damagedPage(std::uint32_t offset, const std::string& what) const {
        m_bag.damaged("order " + m_def.name + ": corrupt index page at offset " + std::to_string(offset) + ": " + what);
    }

    Node& node(std::uint32_t off) { return m_bag.node(off, *this); }

    OrderDefinition m_def;
    CdxBag& m_bag;
    std::uint32_t m_header;
    std::uint32_t m_root = 0;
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

    void split(std::uint32_t off, std::vector<Step>& path) {
        const std::uint32_t rightOff = m_bag.allocatePage();
        auto fresh = std::make_unique<Node>();
        fresh->offset = rightOff;
        fresh->owner = this;
        Node& right = *fresh;
        m_bag.m_cache[rightOff] = std::move(fresh);
        Node& n = node(off);
        right.attr = static_cast<std::uint16_t>(n.attr & ~1);
        const int half = n.count() / 2;
        right.keys.assign(n.keys.begin() + std::ptrdiff_t(half) * m_keyLength, n.keys.end());
        right.recnos.assign(n.recnos.begin() + half, n.recnos.end());
        n.keys.resize(std::size_t(half) * m_keyLength);
        n.recnos.resize(half);
        n.size = right.size = -1;
        if (!n.leaf()) {
            right.children.assign(n.children.begin() + half, n.children.end());
            n.children.resize(half);
        }
        right.left = off;
        right.right = n.right;
        if (n.right != kNone) {
            Node& after = node(n.right);
            after.left = rightOff;
            m_bag.markDirty(after);
        }
        n.right = rightOff;
        m_bag.markDirty(n);
        m_bag.markDirty(right);
        if (path.empty()) {
            const std::uint32_t rootOff = m_bag.allocatePage();
            auto r = std::make_unique<Node>();
            r->offset = rootOff;
            r->owner = this;
            r->attr = 1;
            r->keys.resize(2 * std::size_t(m_keyLength));
            r->recnos.resize(2);
            r->children = {off, rightOff};
            Node& root = *r;
            m_bag.m_cache[rootOff] = std::move(r);
            n.attr = static_cast<std::uint16_t>(n.attr & ~1);
            setEntryFromChild(root, 0, n);
            setEntryFromChild(root, 1, right);
            m_root = rootOff;
            unsigned char b[4];
            put32(b, m_root);
            m_bag.m_file->writeAt(b, 4, m_header);
            return;
        }
        const Step s = path.back();
        path.pop_back();
        Node& parent = node(s.offset);
        setEntryFromChild(parent, s.index, n);
        parent.keys.insert(parent.keys.begin() + std::ptrdiff_t(s.index + 1) * m_keyLength,
                           std::size_t(m_keyLength), '\0');
        parent.recnos.insert(parent.recnos.begin() + s.index + 1, 0);
        parent.children.insert(parent.children.begin() + s.index + 1, rightOff);
        setEntryFromChild(parent, s.index + 1, right);
        if (parent.count() > interiorCapacity())
            split(s.offset, path);
        else if (s.index + 1 == parent.count() - 1)
            propagateMax(path);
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
    std::unique_ptr<CdxBag> bag(new CdxBag(SharedFile::open(path, true), shared, std::move(keyTypeOf)));
    std::vector<std::vector<IndexEntry>> none;
    bag->rebuild({}, none);
    return bag;
}

void CdxBag::readTagHeader(Tree& tree) {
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
    if (tree.m_root % kPage != 0 || tree.m_root < kHeaderSize || std::uint64_t(tree.m_root) + kPage > m_file->size())
        damaged("order " + tree.m_def.name + ": root page pointer " + std::to_string(tree.m_root) + " is invalid");
    const char* pool = reinterpret_cast<const char*>(h + 512);
    const std::size_t keyLen = strnlen(pool, 512);
    if (keyLen == 512)
        damaged("order " + tree.m_def.name + ": key expression is not terminated");
    tree.m_def.expression.assign(pool, keyLen);
    if (options & 0x08) {
        const std::size_t forLen = strnlen(pool + keyLen + 1, 511 - keyLen);
        tree.m_def.condition.assign(pool + keyLen + 1, forLen);
    } else {
        tree.m_def.condition.clear();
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
    unsigned char h[kMarkOffset];
    m_file->readAt(h, sizeof h, 0);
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
            readTagHeader(*tag);
            try {
                tag->m_def.keyType = m_keyTypeOf ? m_keyTypeOf(tag->m_def.expression) : 'C';
            } catch (const Error& e) {
                damaged("order " + name + ": " + e.what());
            }
            tag->m_trail = tag->m_def.keyType == 'C' ? ' ' : '\0';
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
    m_mustReload = false;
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

void encodeLeaf(unsigned char* p, const CdxBag::Node& n, int kl, char trail);

} // namespace

void CdxBag::writeNode(const Node& n, const Tree& tree) {
    unsigned char p[kPage];
    std::memset(p, 0, kPage);
    const int kl = tree.m_keyLength;
    if (n.leaf()) {
        encodeLeaf(p, n, kl, tree.m_trail);
    } else {
        put16(p, n.attr);
        put16(p + 2, static_cast<std::uint32_t>(n.count()));
        put32(p + 4, n.left);
        put32(p + 8, n.right);
        for (int i = 0; i < n.count(); ++i) {
            unsigned char* e = p + 12 + i * (kl + 8);
            std::memcpy(e, n.key(i, kl), kl);
            putBe32(e + kl, n.recnos[i]);
            putBe32(e + kl + 4, n.children[i]);
        }
    }
    m_file->writeAt(p, kPage, n.offset);
}

namespace {

void encodeLeaf(unsigned char* p, const CdxBag::Node& n, int kl, char trail) {
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : n.recnos)
        maxRec = std::max(maxRec, r);
    const LeafFormat f = leafFormat(kl, maxRec);
    put16(p, n.attr);
    put16(p + 2, static_cast<std::uint32_t>(n.count()));
    put32(p + 4, n.left);
    put32(p + 8, n.right);
    put32(p + 14, f.recBits >= 32 ? 0xFFFFFFFFu : ((1u << f.recBits) - 1));
    p[18] = static_cast<unsigned char>((1u << f.dupBits) - 1);
    p[19] = static_cast<unsigned char>((1u << f.trailBits) - 1);
    p[20] = static_cast<unsigned char>(f.recBits);
    p[21] = static_cast<unsigned char>(f.dupBits);
    p[22] = static_cast<unsigned char>(f.trailBits);
    p[23] = static_cast<unsigned char>(f.bytes);
    int keyEnd = kPage;
    for (int i = 0; i < n.count(); ++i) {
        const char* k = n.key(i, kl);
        const int t = trailCount(k, kl, trail);
        const int d = i == 0 ? 0 : dupCount(n.key(i - 1, kl), k, kl - t);
        const int stored = kl - d - t;
        keyEnd -= stored;
        std::memcpy(p + keyEnd, k + d, stored);
        const std::uint64_t v = std::uint64_t(n.recnos[i]) | (std::uint64_t(d) << f.recBits) |
                                (std::uint64_t(t) << (f.recBits + f.dupBits));
        for (int b = 0; b < f.bytes; ++b)
            p[24 + i * f.bytes + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    put16(p + 12, static_cast<std::uint32_t>(keyEnd - 24 - n.count() * f.bytes));
}

// Builds the pages of one tree from sorted entries into `image` (the file
// being written), taking pages from `next`; returns the root page.
std::uint32_t buildTree(std::string& image, std::uint32_t& next, const std::vector<IndexEntry>& entries, int kl,
                        char trail) {
    auto newPage = [&]() {
        const std::uint32_t off = next;
        next += kPage;
        if (image.size() < next)
            image.resize(next, '\0');
        return off;
    };
    struct Built {
        std::uint32_t offset;
        std::string maxKey;
        std::uint32_t maxRec;
    };
    std::vector<CdxBag::Node> level;
    // Leaves, filled as far as they go.
    {
        CdxBag::Node cur;
        cur.attr = 2;
        int used = 0;
        LeafFormat f = leafFormat(kl, 0);
        std::uint32_t maxRec = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const IndexEntry& e = entries[i];
            const int t = trailCount(e.key.data(), kl, trail);
            const std::uint32_t newMax = std::max(maxRec, e.recno);
            const LeafFormat nf = leafFormat(kl, newMax);
            const int d = cur.count() == 0 ? 0 : dupCount(cur.key(cur.count() - 1, kl), e.key.data(), kl - t);
            const int size = used + (nf.bytes - f.bytes) * cur.count() + nf.bytes + (kl - d - t);
            if (cur.count() > 0 && size > kLeafSpace) {
                level.push_back(std::move(cur));
                cur = CdxBag::Node();
                cur.attr = 2;
                used = 0;
                maxRec = 0;
                f = leafFormat(kl, 0);
                --i;
                continue;
            }
            cur.keys.insert(cur.keys.end(), e.key.begin(), e.key.end());
            cur.recnos.push_back(e.recno);
            used = size;
            f = nf;
            maxRec = newMax;
        }
        if (cur.count() > 0 || level.empty())
            level.push_back(std::move(cur));
    }
    for (;;) {
        for (auto& n : level)
            n.offset = newPage();
        for (std::size_t i = 0; i < level.size(); ++i) {
            level[i].left = i == 0 ? kNone : level[i - 1].offset;
            level[i].right = i + 1 == level.size() ? kNone : level[i + 1].offset;
        }
        if (level.size() == 1)
            level[0].attr |= 1;
        for (const auto& n : level) {
            auto* p = reinterpret_cast<unsigned char*>(image.data()) + n.offset;
            if (n.leaf()) {
                encodeLeaf(p, n, kl, trail);
            } else {
                put16(p, n.attr);
                put16(p + 2, static_cast<std::uint32_t>(n.count()));
                put32(p + 4, n.left);
                put32(p + 8, n.right);
                for (int i = 0; i < n.count(); ++i) {
                    unsigned char* e = p + 12 + i * (kl + 8);
                    std::memcpy(e, n.key(i, kl), kl);
                    putBe32(e + kl, n.recnos[i]);
                    putBe32(e + kl + 4, n.children[i]);
                }
            }
        }
        if (level.size() == 1)
            return level[0].offset;
        const int capacity = kInteriorSpace / (kl + 8);
        std::vector<CdxBag::Node> up;
        for (std::size_t i = 0; i < level.size(); i += capacity) {
            CdxBag::Node parent;
            parent.attr = 0;
            for (std::size_t j = i; j < std::min(level.size(), i + capacity); ++j) {
                const auto& child = level[j];
                parent.keys.insert(parent.keys.end(), child.keys.end() - kl, child.keys.end());
                parent.recnos.push_back(child.recnos.back());
                parent.children.push_back(child.offset);
            }
            up.push_back(std::move(parent));
        }
        level = std::move(up);
    }
}

void writeHeader(std::string& image, std::uint32_t at, std::uint32_t root, int keyLength, unsigned options,
                 const OrderDefinition* def, std::uint32_t version) {
    auto* h = reinterpret_cast<unsigned char*>(image.data()) + at;
    put32(h, root);
    put32(h + 4, kNone);
    put32(h + 8, version);
    put16(h + 12, static_cast<std::uint32_t>(keyLength));
    h[14] = static_cast<unsigned char>(options);
    h[15] = 1;
    if (def) {
        put16(h + 502, def->descending ? 1 : 0);
        const std::size_t keyLen = def->expression.size() + 1;
        const std::size_t forLen = def->condition.size() + 1;
        put16(h + 504, static_cast<std::uint32_t>(keyLen + forLen));
        put16(h + 506, static_cast<std::uint32_t>(forLen));
        put16(h + 510, static_cast<std::uint32_t>(keyLen));
        std::memcpy(h + 512, def->expression.data(), def->expression.size());
        std::memcpy(h + 512 + keyLen, def->condition.data(), def->condition.size());
    } else {
        put16(h + 504, 2);
        put16(h + 506, 1);
        put16(h + 510, 1);
    }
}

} // namespace

void CdxBag::writeDirtyNodes() {
    if (m_dirty.empty())
        return;
    std::vector<Node*> dirty;
    dirty.swap(m_dirty);
    std::sort(dirty.begin(), dirty.end(), [](const Node* a, const Node* b) { return a->offset < b->offset; });
    for (Node* n : dirty) {
        n->dirty = false;
        if (n->orphan)
            continue;
        writeNode(*n, *n->owner);
    }
}

// A writer reads m_fileEnd from here too: the file grows only with a new
// version, which reloads it.
bool CdxBag::checkState() {
    unsigned char h[kMarkOffset + 4];
    bool marked = readHeaderMarked(h);
    // The flag of an earlier version of the engine, behind "CVX1".
    if (!m_updatingOnDisk && std::memcmp(h + 16, "CVX1", 4) == 0 && (le32(h + 24) & 1) != 0)
        marked = true;
    if (marked)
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
    m_file->writeAt(b + 8, sizeof b - 8, 8);
    std::memcpy(m_header, b, sizeof m_header);
    m_oldMarker = false;
    m_updatingOnDisk = false;
}

void CdxBag::rebuild(const std::vector<OrderDefinition>& definitions, std::vector<std::vector<IndexEntry>>& entries) {
    std::uint32_t version = m_version;
    std::uint32_t start = kHeaderSize; // where the new orders begin
    const std::uint64_t size = m_file->size();
    if (size >= 12) {
        unsigned char b[4];
        m_file->readAt(b, 4, 8);
        version = std::max(version, le32(b)); // the file may be newer than what was read of it
    }
    if (m_shared && size > kHeaderSize)
        start = static_cast<std::uint32_t>(std::min<std::uint64_t>((size + kPage - 1) / kPage * kPage, 0xFFFFFE00ull));
    ++version;
    dropCache();
    std::string image(start, '\0');
    std::uint32_t next = start;
    std::vector<IndexEntry> directory;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const OrderDefinition& def = definitions[i];
        const std::uint32_t header = next;
        next += kHeaderSize;
        image.resize(next, '\0');
        const char trail = def.keyType == 'C' ? ' ' : '\0';
        const std::uint32_t root = buildTree(image, next, entries[i], def.keyLength, trail);
        unsigned options = 0x60;
        if (def.unique)
            options |= 0x01;
        if (!def.condition.empty())
            options |= 0x08;
        writeHeader(image, header, root, def.keyLength, options, &def, version);
        std::string name = def.name.substr(0, kTagNameLength);
        name.resize(kTagNameLength, ' ');
        directory.push_back({name, header});
    }
    std::sort(directory.begin(), directory.end(),
              [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; });
    const std::uint32_t dirRoot = buildTree(image, next, directory, kTagNameLength, ' ');
    if (image.size() > 0xFFFFFE00ull)
        damaged("index file would grow too large");
    writeHeader(image, 0, dirRoot, kTagNameLength, 0xE0, nullptr, version);
    auto* h = reinterpret_cast<unsigned char*>(image.data());
    if (!m_oldMarker)
        std::memcpy(h + 16, m_header + 16, 12); // as found: other programs use them
    m_oldMarker = false;
    m_broken = false;
    if (start > kHeaderSize) {
        // Behind the old orders; then the header, in one write within one page.
        m_file->writeAt(image.data() + start, image.size() - start, start);
        m_file->writeAt(image.data(), kHeaderSize, 0);
        m_updatingOnDisk = false;
    } else {
        std::memcpy(h + kMarkOffset, kUpdateMark, 4);
        m_file->writeAt(image.data(), image.size(), 0);
        m_file->truncate(image.size());
        writeMark(false);
    }
    load();
}

void CdxBag::verify() {
    for (auto& tag : m_tags)
        tag->walk([](const char*, std::uint32_t) {});
}

} // namespace xbase
