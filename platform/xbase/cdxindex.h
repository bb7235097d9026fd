#pragma once
// FoxPro compound index (.CDX): one file, several orders (tags).
//
// Layout (all pages 512 bytes, integers little-endian unless noted):
// - offset 0: the file header (1024 bytes) of the tag directory, itself a
//   compact index whose keys are the tag names (10 bytes, blank-padded) and
//   whose record numbers are the offsets of the tags' headers;
// - each tag: a 1024-byte header (root page, key length, options, the key
//   and FOR expressions at 512) and a B+ tree of pages: interior pages hold
//   (key, record number big-endian, child page big-endian) with the highest
//   entry of each child, leaf pages hold compressed keys (record number,
//   duplicate and trailing byte counts packed in a few bytes from the front,
//   the remaining key bytes from the back); leaves are chained left/right.
// - The file header's version number (bytes 8-11) counts every change, so
//   other processes see when to re-read.
// - While an update is under way, bytes 256-259 of the file header (in the
//   range 122-493 that the format reserves and that no xBase program we
//   know of fills) hold "CVXW"; they are zero otherwise. The writer holds
//   the file's write lock from setting the mark to clearing it, so whoever
//   takes the lock and finds the mark knows its writer stopped half-way,
//   and the table builds the index again. Of a marked file only the
//   definitions of its orders are read (tag directory and tag headers,
//   which only a rebuild writes), never its trees. The rest of the file
//   header is kept as found, by updates and rebuilds alike: only bytes 0-15
//   (what the format gives the tag directory) and the mark are ours; other
//   programs use 16-23, 68-93, 118-121 and 494-501 among others.
//   Earlier versions of this engine kept "CVX1", a record count and a flag
//   in bytes 16-27: a set flag is read as the mark, and the next update
//   clears those bytes.
// An update writes its new pages (beyond the end of the file) first, then
// the pages that were there, then the tag header of an order whose root
// moved: nothing on disk names a page before it is written.
// A page that an insert or a removal leaves too full (leaf keys share their
// front with the key before them, so a leaf's size depends on its
// neighbours) is cut by its encoded size; a page that does not fit is never
// written. Pages freed by deletions are not reused before the next rebuild.
// Where a key is so long that an interior page holds only two entries (159
// to 240 bytes), an interior page that overflows first gives an entry to a
// neighbour below the same parent that has room: a cut would leave a page
// of one entry, and cuts alone would add a level with every leaf cut when
// keys come in order or under one key.
#include "platform/xbase/keyindex.h"
#include "platform/xbase/keylist.h"
#include "platform/xbase/sharedfile.h"

#include <functional>
#include <unordered_map>

namespace xbase {

class CdxBag final : public FileIndexBag {
public:
    // Gives the key type ('C', 'N', 'D', 'L') of a key expression.
    using KeyTypeOf = std::function<char(const std::string& expression)>;

    // Opens and checks an existing file. Throws xbase::Error (Damaged)
    // naming the file for a corrupt header or tag directory.
    static std::unique_ptr<CdxBag> open(const std::string& path, bool shared, KeyTypeOf keyTypeOf);
    // A new file for `path` (replacing whatever is there) with no orders
    // yet: it is made beside and takes the name with its first build(), so
    // that a process stopped before leaves the name as it was.
    static std::unique_ptr<CdxBag> create(const std::string& path, bool shared, KeyTypeOf keyTypeOf);
    ~CdxBag() override;

    std::size_t orderCount() const override { return m_tags.size(); }
    KeyIndex& order(std::size_t i) override;

    void flush() override;
    void writePages() override;
    void rebuild(const std::vector<OrderDefinition>& definitions,
                 std::vector<std::vector<IndexEntry>>& entries) override;
    // rebuild() from the keys of each order as gathered from the records
    // (keys[i] for definitions[i], in record order): each is sorted, then
    // the file is written in one pass. Exclusive mode writes a new file
    // beside the old one ("<name>~") and renames it over the old one when
    // it is whole (nobody else has the table open). Shared mode puts the
    // new orders behind what is there and switches to them with one write
    // of the file header. Either way a process stopped in the middle leaves
    // a file that still opens with its orders (marked, to be built again,
    // when it was so before); the space of the old orders comes back with
    // the next rebuild in exclusive mode.
    void build(const std::vector<OrderDefinition>& definitions, std::vector<KeyList>& keys);

    // Reads every page of every order and checks that each fits and holds
    // its keys in order, within the bounds of its parent's entries, and
    // that the leaf chain follows the tree; throws Damaged.
    void verify();

    struct Node;
    class Tree;

private:
    CdxBag(std::shared_ptr<SharedFile> file, bool shared, KeyTypeOf keyTypeOf);

    void load() override;
    bool checkState() override;
    void writeAbandoned() override;
    void dropCache();
    Node& node(std::uint32_t offset, const Tree& tree);
    std::uint32_t allocatePage();
    void markDirty(Node& n);
    void writeDirtyNodes();
    void readTagHeader(Tree& tree, bool checkRoot);
    // Whether a file header read under the lock carries the mark of an
    // update that is not this object's own.
    bool markedIn(const unsigned char* header) const;

    KeyTypeOf m_keyTypeOf;
    std::unique_ptr<Tree> m_directory;
    std::vector<std::unique_ptr<Tree>> m_tags;
    std::unordered_map<std::uint32_t, std::unique_ptr<Node>> m_cache;
    std::vector<Node*> m_dirty;
    std::uint32_t m_version = 0;
    std::uint32_t m_fileEnd = 0;
    std::uint32_t m_diskEnd = 0;       // the end of the pages written (m_fileEnd: of those allocated)
    std::uint32_t m_generation = 1;
    bool m_oldMarker = false;          // bytes 16-27 carry an earlier version's "CVX1" fields
    unsigned char m_header[256] = {};  // the file header up to the mark, as last read under the lock

    friend class Tree;
};

} // namespace xbase
