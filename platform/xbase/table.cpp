#include "platform/xbase/table.h"
#include "platform/xbase/bytes.h"

#include "platform/codepage/cp1252.h"
#include "platform/disk/disk.h"
#include "platform/xbase/cdxindex.h"
#include "platform/xbase/expression.h"
#include "platform/xbase/memofile.h"
#include "platform/xbase/ntxindex.h"
#include "platform/xbase/sharedfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace xbase {

namespace {

std::atomic<bool> g_showDeleted{false};

// Ends the records of a table file; in an appended record's deletion flag
// until the append is done (see Table::Impl::appendUnderWay).
constexpr char kEndOfFile = 0x1A;

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The file beside `path` with extension `ext` (given in upper case): an
// existing spelling wins, else the case of the table's own extension.
std::string siblingPath(const std::string& path, const std::string& ext) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string base = hasExt ? path.substr(0, dot) : path;
    std::string lower = ext;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    for (const std::string& candidate : {base + "." + ext, base + "." + lower})
        if (fileExists(candidate))
            return candidate;
    bool lowerCase = false;
    if (hasExt)
        for (char c : path.substr(dot + 1))
            lowerCase = lowerCase || (c >= 'a' && c <= 'z');
    return base + "." + (lowerCase ? lower : ext);
}

// What a PACK or REINDEX of the table at `path` that stopped half-way
// left beside its files.
void removeBuiltBeside(const std::string& path) {
    ::unlink(builtBeside(path).c_str());
    for (const char* ext : {"FPT", "DBT", "CDX"})
        ::unlink(builtBeside(siblingPath(path, ext)).c_str());
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string normaliseDriver(const std::string& driver) {
    const std::string d = upper(driver.empty() ? std::string("DBFCDX") : driver);
    if (d != "DBFCDX" && d != "DBFNTX")
        throw Error(Error::Kind::Argument, "unknown driver \"" + driver + "\" (DBFCDX or DBFNTX)");
    return d;
}

void writeHeaderDate(unsigned char* h) {
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    h[0] = static_cast<unsigned char>(tm.tm_year % 256);
    h[1] = static_cast<unsigned char>(tm.tm_mon + 1);
    h[2] = static_cast<unsigned char>(tm.tm_mday);
}

void validateFields(const std::string& path, const std::vector<FieldDef>& fields) {
    if (fields.empty())
        throw Error(Error::Kind::Argument, path + ": a table needs at least one field");
    if (fields.size() > 255)
        throw Error(Error::Kind::Argument, path + ": too many fields");
    std::set<std::string> names;
    int recordLength = 1;
    for (const FieldDef& f : fields) {
        const std::string name = upper(f.name);
        bool ok = !name.empty() && name.size() <= 10 && name[0] >= 'A' && name[0] <= 'Z';
        for (char c : name)
            ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
        if (!ok)
            throw Error(Error::Kind::Argument, path + ": invalid field name \"" + f.name + "\"");
        if (!names.insert(name).second)
            throw Error(Error::Kind::Argument, path + ": field " + name + " appears twice");
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        bool sizeOk = false;
        switch (t) {
        case 'C': sizeOk = f.length >= 1 && f.length <= 254 && f.decimals == 0; break;
        case 'N':
            sizeOk = f.length >= 1 && f.length <= 20 && f.decimals >= 0 &&
                     (f.decimals == 0 || f.decimals <= f.length - 2);
            break;
        case 'D': case 'L': case 'M': sizeOk = true; break;
        default:
            throw Error(Error::Kind::Argument, path + ": unknown field type '" + std::string(1, f.type) +
                                                   "' of field " + name);
        }
        if (!sizeOk)
            throw Error(Error::Kind::Argument, path + ": invalid width " + std::to_string(f.length) + "," +
                                                   std::to_string(f.decimals) + " of field " + name);
        recordLength += t == 'D' ? 8 : t == 'L' ? 1 : t == 'M' ? 10 : f.length;
    }
    if (recordLength > 65500)
        throw Error(Error::Kind::Argument, path + ": record too long");
}

std::vector<FieldDef> normalisedFields(const std::vector<FieldDef>& in) {
    std::vector<FieldDef> out;
    for (FieldDef f : in) {
        f.name = upper(f.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        if (f.type == 'D') f.length = 8;
        if (f.type == 'L') f.length = 1;
        if (f.type == 'M') f.length = 10;
        if (f.type != 'N') f.decimals = 0;
        out.push_back(f);
    }
    return out;
}

} // namespace

class Table::Impl {
public:
    struct Order {
        OrderDefinition def;
        Expression key;
        Expression condition;
        IndexBag* bag = nullptr;
        std::size_t tag = 0;
        bool ntx = false;
        std::optional<std::string> top;
        std::optional<std::string> bottom;
        KeyIndex& index() const { return bag->order(tag); }
    };

    struct Relation {
        Table* child;
        Expression expression;
    };

    // One record seen by expressions.
    class RecordView final : public ExpressionContext {
    public:
        RecordView(const Impl& t, const char* raw, std::uint32_t recno) : m_t(t), m_raw(raw), m_recno(recno) {}
        Datum fieldValue(int index) const override { return m_t.datumOf(m_raw, index); }
        bool deleted() const override { return m_raw[0] == '*'; }
        std::uint32_t recordNumber() const override { return m_recno; }

    private:
        const Impl& m_t;
        const char* m_raw;
        std::uint32_t m_recno;
    };

    // Sessions on every open index, begun in their order: read sessions
    // while a navigation runs, write sessions while a record and its keys
    // are written (each index is marked as being updated until its session
    // ends; left by an exception, the indexes stay marked and the next
    // session builds them again). An index that refuses its session, found
    // left half-changed, makes the begun ones end, the indexes be built
    // again (repairIndexes), and the sessions start over. A session that is
    // not `active` begins none.
    template <bool Write>
    class Sessions {
    public:
        explicit Sessions(Impl& t, bool active = true) : m_t(t), m_exceptions(std::uncaught_exceptions()) {
            for (int attempt = 0; active; ++attempt) {
                IndexBag* refused = nullptr;
                try {
                    for (auto& b : m_t.bags) {
                        if (!(Write ? b->beginWrite() : b->beginRead())) {
                            refused = b.get();
                            break;
                        }
                        ++m_done;
                    }
                } catch (...) {
                    end(true);
                    throw;
                }
                if (!refused)
                    return;
                if (std::exception_ptr failure = end(false))
                    std::rethrow_exception(failure);
                m_t.repairIndexes(*refused, attempt);
            }
        }
        ~Sessions() noexcept(false) {
            const bool failed = std::uncaught_exceptions() > m_exceptions;
            std::exception_ptr first = end(failed);
            if (first && !failed)
                std::rethrow_exception(first);
        }

    private:
        std::exception_ptr end(bool failed) {
            std::exception_ptr first;
            for (std::size_t i = 0; i < m_done; ++i) {
                try {
                    if (Write)
                        m_t.bags[i]->endWrite(failed);
                    else
                        m_t.bags[i]->endRead();
                } catch (...) {
                    if (!first)
                        first = std::current_exception();
                }
            }
            m_done = 0;
            return first;
        }

        Impl& m_t;
        int m_exceptions;
        std::size_t m_done = 0;
    };
    using ReadSession = Sessions<false>;
    using WriteSession = Sessions<true>;

    Impl(Table* owner, const std::string& p, const OpenOptions& options);
    ~Impl();

    // --- header and records -------------------------------------------
    void readHeader();
    void completePack(const std::string& memoPath);
    void refreshCount();
    // The records of a table whose header counts `headerCount`: those the
    // file holds whole, the last of them not when it is an append not done
    // (see appendUnderWay).
    std::uint32_t clampedCount(std::uint32_t headerCount) const;
    // Whether record r is an append under way, or one whose writer stopped
    // or failed before it was done: an append writes its record with the
    // end-of-file byte in place of the deletion flag (blank otherwise),
    // counts it, and writes the flag last. Until then it is no record, for
    // the engine as for readers that stop at that byte (dbfread).
    bool appendUnderWay(std::uint32_t r) const;
    // Under the header lock: takes record r back, which an append wrote
    // (`written`), counted (`counted`) and flagged (`flagged`) as far as
    // it got, so that the table is as before: no key of r in the indexes,
    // the end-of-file byte where the record began, the count r - 1, and the
    // file cut after that byte. Each step is tried, whatever the one
    // before did.
    void takeBackAppend(std::uint32_t r, bool written, bool counted, bool flagged);
    // A writable opening: a count that a writer left on a record it did not
    // finish (stopped between the count and the flag) is set back.
    void mendAppendLeft();
    // The header's record count, read whole (shared mode) from the file.
    std::uint32_t readHeaderCount();
    void writeHeader();
    std::uint64_t recordOffset(std::uint32_t r) const { return headerLength + std::uint64_t(r - 1) * recordLength; }
    // scan: reading on in record order (a forward skip in the natural
    // order, a pass over the table); a block read ahead may serve it. Any
    // other read is a positioning: in shared mode it reads the record from
    // the file and drops what was read ahead.
    void readRaw(std::uint32_t r, std::string& out, bool scan);
    // The committed image of record r (locked by this table), from the
    // file, past whatever is read ahead.
    void readCommitted(std::uint32_t r, std::string& out);
    Datum datumOf(const char* raw, int index) const;
    Value valueOf(int index);
    std::uint32_t memoBlock(const char* raw, int index) const;
    void setMemoBlock(char* raw, int index, std::uint32_t block) const;
    std::string memoText(const char* raw, int index) const;

    // --- position -------------------------------------------------------
    void positionAt(std::uint32_t r, const std::string& raw);
    // Shared mode: on record r, read from the file at its first use
    // (ensureRecord), as late as can be.
    void positionLazily(std::uint32_t r);
    void ensureRecord() {
        if (recordPending) {
            recordPending = false;
            readRaw(recno, record, false);
        }
    }
    void goEof();
    bool visible(const char* raw, std::uint32_t r) const;
    bool showDeletedNow() const { return showDeleted.value_or(g_showDeleted.load()); }
    void afterMove();
    void goTop();
    void goBottom();
    void skip(long n);
    void goTo(std::uint32_t r);
    bool stepNatural(bool forward);
    bool stepOrdered(bool forward);
    bool loadVisible(const IndexEntry& e, std::string& raw);
    bool aboveTop(const Order& o, const std::string& key) const {
        return o.top && key.compare(0, o.top->size(), *o.top) < 0;
    }
    bool belowBottom(const Order& o, const std::string& key) const {
        return o.bottom && key.compare(0, o.bottom->size(), *o.bottom) > 0;
    }
    IndexEntry currentEntry();
    bool seekKey(std::string search, SeekMode mode);

    // --- keys -----------------------------------------------------------
    std::optional<std::string> keyFor(const Order& o, const char* raw, std::uint32_t r) const;
    std::string keyFromDatum(const Order& o, const Datum& d, bool pad) const;
    Datum datumFromValue(const Value& v) const;
    Expression compile(std::string_view source) const;
    char keyTypeOf(const std::string& expression) const;
    OrderDefinition defineOrder(const std::string& name, const std::string& expression, const std::string& condition,
                                bool ntx) const;
    void rebuildOrderList();
    std::vector<Order> compileOrders(const IndexBag& bag, const std::vector<OrderDefinition>& defs) const;
    std::vector<OrderDefinition> definitionsOf(IndexBag& bag) const;
    void rebuildBag(IndexBag& bag, const std::vector<OrderDefinition>& defs);
    void checkBag(IndexBag& bag);
    bool canRepair(const IndexBag& bag) const;
    bool missesLastRecord(IndexBag& bag);
    void repairIndexes(IndexBag& refused, int attempt);
    void verifyOrders();
    Order& controlling();
    const Order& controlling() const;

    // --- writing --------------------------------------------------------
    void requireOpen() const;
    void requireWritable() const;
    void requireExclusive(const char* what) const;
    void requireRecordForWrite();
    void flushRecord();
    void writeRecord();
    void dropChange();
    void putRaw(int index, const Value& v);
    void append();
    void commit();
    void pack();
    std::uint32_t writePacked(SharedFile& target, MemoFile* packedMemo);
    void writeEof();
    void invalidateBuffer() { bufferCount = 0; }
    void flushWrites();
    // Before the first change of the current record: keep what is stored.
    void beginChange() {
        ensureRecord();
        if (!dirty)
            original = record;
    }

    Table* q;
    std::string path;
    std::string driver;
    bool shared = true;
    bool readOnly = false;
    std::shared_ptr<SharedFile> file;
    bool openLockHeld = false;
    unsigned char version = 0x03;
    unsigned char tableFlags = 0;
    std::uint16_t headerLength = 0;
    std::uint16_t recordLength = 0;
    std::uint32_t count = 0;
    std::vector<FieldDef> fields;
    std::vector<int> offsets;
    std::string blank;
    std::unique_ptr<MemoFile> memo;
    std::vector<std::unique_ptr<IndexBag>> bags;
    std::vector<Order> orders;
    int current = 0;

    std::uint32_t recno = 0;
    bool bofFlag = true;
    bool eofFlag = true;
    bool foundFlag = false;
    std::string record;
    std::string original;
    bool dirty = false;
    bool recordPending = false; // see positionLazily
    bool keysPending = false; // appended in exclusive mode, keys not yet in the index
    std::map<int, std::string> pendingMemos;
    IndexEntry entry;
    bool entryValid = false;

    std::set<std::uint32_t> lockedRecords;
    bool fileLocked = false;
    bool headerDirty = false;
    bool wrote = false;
    bool appendLeft = false; // readHeader found the header counting an append not done

    Expression filterExpr;
    std::optional<bool> showDeleted;
    std::vector<Relation> relations;

    std::string buffer;
    std::uint32_t bufferFirst = 0;
    std::uint32_t bufferCount = 0;
    std::uint32_t lastRead = 0;
    std::uint32_t seenCount = 0; // the header's count when last looked at (shared mode)
    std::uint32_t committedRecno = 0; // shared mode: last read (or written) while this table held it locked
    std::string scratch;
    // Exclusive mode: records appended one after the other, written in blocks.
    std::string writes;
    std::uint32_t writesFirst = 0;
    std::uint32_t writesCount = 0;
};

// ---------------------------------------------------------------------------
// Opening

Table::Impl::Impl(Table* owner, const std::string& p, const OpenOptions& options)
    : q(owner), path(p), driver(normaliseDriver(options.driver)), shared(options.shared), readOnly(options.readOnly) {
    for (int attempt = 0;; ++attempt) {
        file = SharedFile::open(path);
        if (!readOnly && !file->writable())
            throw Error(path + ": the file is read-only; open it read-only");
        if (!file->tryLock(kLockBase + 1, 1, !shared, this))
            throw Error(Error::Kind::Locked, shared ? path + ": the table is opened exclusively by another user"
                                                    : path + ": the table is in use; it cannot be opened exclusively");
        // A PACK puts a new file in the table's place while it holds the
        // table exclusively: a file opened just before is not the table any more.
        if (file->isAt(path) || attempt == 10)
            break;
        file->unlock(kLockBase + 1, 1, this);
    }
    openLockHeld = true;
    try {
        readHeader();
        blank.assign(recordLength, ' ');
        if (appendLeft && !readOnly)
            mendAppendLeft();
        bool hasMemo = false;
        for (const FieldDef& f : fields)
            hasMemo = hasMemo || f.type == 'M';
        std::string memoPath;
        MemoFile::Kind kind = MemoFile::Kind::Fpt;
        if (hasMemo) {
            if (version == 0x83 || version == 0x8B) {
                kind = version == 0x8B ? MemoFile::Kind::Dbt4 : MemoFile::Kind::Dbt;
                memoPath = siblingPath(path, "DBT");
            } else if (version == 0xF5 || version == 0x30) {
                memoPath = siblingPath(path, "FPT");
            } else {
                memoPath = siblingPath(path, "FPT");
                if (!fileExists(memoPath)) {
                    kind = MemoFile::Kind::Dbt;
                    memoPath = siblingPath(path, "DBT");
                }
            }
        }
        completePack(memoPath);
        // An index file that an exclusive build (REINDEX, PACK, a new order)
        // was writing beside when it stopped: nobody builds one while this
        // table is open.
        if (const std::string stale = builtBeside(siblingPath(path, "CDX")); !readOnly && fileExists(stale))
            ::unlink(stale.c_str());
        // Records that cross a page of the file are written through the
        // record journal (see recordjournal.h).
        if (recordLength > 0 && !(4096 % recordLength == 0 && headerLength % recordLength == 0))
            file->attachJournal();
        if (hasMemo) {
            if (!fileExists(memoPath))
                throw Error::cannotOpen(Error::Kind::NotFound, memoPath, path + ": memo file " + memoPath + " is missing");
            memo = MemoFile::open(memoPath, kind);
        }
        if (driver == "DBFCDX" && options.productionIndex) {
            const std::string cdx = siblingPath(path, "CDX");
            if (fileExists(cdx)) {
                bags.push_back(CdxBag::open(cdx, shared, [this](const std::string& e) { return keyTypeOf(e); }));
                checkBag(*bags.back());
                rebuildOrderList();
            }
        }
        current = orders.empty() ? 0 : 1;
        goTop();
    } catch (...) {
        bags.clear();
        memo.reset();
        file->unlockRange(0, kLockBase + 2, this);
        throw;
    }
}

// PACK builds the packed table file and memo file beside the table's own
// and puts the table file in place first (see pack). A table file still
// beside means the PACK did not take effect: what it built is removed. A
// memo file beside without it means the PACK stopped before it put the memo
// file in place, which is done here, with the table to this process alone.
void Table::Impl::completePack(const std::string& memoPath) {
    const std::string built = builtBeside(path);
    const std::string builtMemo = memoPath.empty() ? std::string() : builtBeside(memoPath);
    if (fileExists(built)) {
        if (!builtMemo.empty())
            ::unlink(builtMemo.c_str());
        ::unlink(built.c_str());
        return;
    }
    if (builtMemo.empty() || !fileExists(builtMemo))
        return;
    if (shared)
        file->unlock(kLockBase + 1, 1, this);
    const bool alone = file->tryLock(kLockBase + 1, 1, true, this);
    bool renamed = false;
    if (alone) {
        try {
            disk::place(builtMemo, memoPath);
            renamed = true;
        } catch (const disk::Error&) {
            renamed = !fileExists(builtMemo);
        }
        if (shared)
            file->unlock(kLockBase + 1, 1, this);
    }
    if (shared && !file->tryLock(kLockBase + 1, 1, false, this))
        throw Error(Error::Kind::Locked, path + ": the table is opened exclusively by another user");
    if (!alone)
        throw Error(Error::Kind::Locked, path + ": the last PACK of the table stopped half-way; it is completed when "
                                                "nobody else has the table open");
    if (!renamed)
        throw Error(path + ": the last PACK of the table stopped half-way, and its memo file " + builtMemo +
                    " cannot be put in place of " + memoPath);
}

Table::Impl::~Impl() {
    if (file)
        file->unlockRange(0, kLockBase + 2, this);
}

void Table::Impl::readHeader() {
    // The count before the length: an append writes its record before the
    // count, so a file measured after the count holds every record counted.
    unsigned char h[32];
    const std::size_t got = shared ? file->readWhole(h, 32, 0) : file->readSome(h, 32, 0);
    const std::uint64_t size = file->size();
    if (got < 32)
        throw Error(Error::Kind::Damaged, path + ": table header is truncated (" + std::to_string(size) + " bytes)");
    version = h[0];
    switch (version) {
    case 0x03: case 0x83: case 0xF5: case 0x30: case 0x8B: break;
    default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", version);
        throw Error(Error::Kind::Damaged, path + ": unknown table version " + hex);
    }
    }
    const std::uint32_t headerCount = le32(h + 4);
    headerLength = le16(h + 8);
    recordLength = le16(h + 10);
    tableFlags = h[28];
    if (headerLength < 33 || headerLength > size)
        throw Error(Error::Kind::Damaged, path + ": table header is truncated (header length " +
                                              std::to_string(headerLength) + ", file " + std::to_string(size) + " bytes)");
    std::vector<unsigned char> desc(headerLength - 32);
    file->readAt(desc.data(), desc.size(), 32);
    fields.clear();
    offsets.clear();
    int offset = 1;
    bool terminated = false;
    for (std::size_t pos = 0; pos < desc.size(); pos += 32) {
        if (desc[pos] == 0x0D) {
            terminated = true;
            break;
        }
        if (pos + 32 > desc.size())
            break;
        const unsigned char* f = desc.data() + pos;
        FieldDef fd;
        fd.name = upper(std::string(reinterpret_cast<const char*>(f), strnlen(reinterpret_cast<const char*>(f), 11)));
        fd.type = static_cast<char>(std::toupper(f[11]));
        fd.length = f[16];
        fd.decimals = f[17];
        if (fd.type == 'F')
            fd.type = 'N';
        switch (fd.type) {
        case 'C':
            fd.length += fd.decimals * 256; // long text fields keep the high byte in the decimals
            fd.decimals = 0;
            break;
        case 'N':
            if (fd.length < 1 || fd.decimals >= fd.length)
                throw Error(Error::Kind::Damaged, path + ": field " + fd.name + " has invalid width " +
                                                      std::to_string(fd.length) + "," + std::to_string(fd.decimals));
            break;
        case 'D':
        case 'L':
            break;
        case 'M':
            if (fd.length != 10 && fd.length != 4)
                throw Error(Error::Kind::Damaged, path + ": memo field " + fd.name + " has width " +
                                                      std::to_string(fd.length));
            break;
        default: {
            std::string shown = f[11] >= 32 && f[11] < 127 ? std::string(1, static_cast<char>(f[11]))
                                                            : "\\x" + std::to_string(f[11]);
            throw Error(Error::Kind::Damaged, path + ": field " + fd.name + " has unknown type '" + shown + "'");
        }
        }
        if (fd.name.empty() || fd.length == 0)
            throw Error(Error::Kind::Damaged, path + ": field descriptor " + std::to_string(fields.size() + 1) +
                                                  " is invalid");
        fields.push_back(fd);
        offsets.push_back(offset);
        offset += fd.length;
    }
    if (!terminated)
        throw Error(Error::Kind::Damaged, path + ": field list is not terminated within the header");
    if (fields.empty())
        throw Error(Error::Kind::Damaged, path + ": table has no fields");
    if (offset != recordLength)
        throw Error(Error::Kind::Damaged, path + ": record length " + std::to_string(recordLength) +
                                              " does not match the fields (" + std::to_string(offset) + ")");
    const std::uint64_t available = (size - headerLength) / recordLength;
    if (headerCount > available + 1)
        throw Error(Error::Kind::Damaged, path + ": header counts " + std::to_string(headerCount) +
                                              " records but the file holds only " + std::to_string(available));
    // One record short: an append cut off by a crash; the complete records stay.
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(headerCount, available));
    appendLeft = count > 0 && count == headerCount && appendUnderWay(count);
    if (appendLeft)
        --count;
}

std::uint32_t Table::Impl::clampedCount(std::uint32_t headerCount) const {
    const std::uint64_t size = file->size();
    const std::uint64_t available = size > headerLength ? (size - headerLength) / recordLength : 0;
    auto c = static_cast<std::uint32_t>(std::min<std::uint64_t>(headerCount, available));
    if (c > 0 && appendUnderWay(c))
        --c;
    return c;
}

bool Table::Impl::appendUnderWay(std::uint32_t r) const {
    std::string raw(recordLength, '\0');
    const std::size_t got = shared ? file->readWhole(raw.data(), raw.size(), recordOffset(r))
                                   : file->readSome(raw.data(), raw.size(), recordOffset(r));
    return got == raw.size() && raw[0] == kEndOfFile &&
           std::all_of(raw.begin() + 1, raw.end(), [](char c) { return c == ' '; });
}

void Table::Impl::takeBackAppend(std::uint32_t r, bool written, bool counted, bool flagged) {
    const std::uint64_t at = recordOffset(r);
    // The keys first: the indexes left marked are built again (the header
    // lock is held: r is built in when its flag was written), and r's key
    // goes from each, also from those whose mark was cleared before the
    // failure. What fails here stays marked, to be built again.
    if (written) {
        try {
            WriteSession session(*this);
            for (Order& o : orders)
                if (auto k = keyFor(o, blank.data(), r))
                    o.index().remove(*k, r);
        } catch (...) {
        }
    }
    // Without its flag the record is none: the end-of-file byte is back
    // where readers stop. Written, the record began with it.
    bool ended = written && !flagged;
    if (flagged) {
        try {
            file->writeWhole(&kEndOfFile, 1, at);
            ended = true;
        } catch (...) {
        }
    }
    if (counted) {
        count = r - 1;
        try {
            writeHeader();
        } catch (...) {
        }
    }
    // Cut after the end-of-file byte; should that not be there, before the
    // record (the file then ends with the last record, as some programs
    // leave it), so that nothing after it reads as a record.
    try {
        const std::uint64_t end = ended ? at + 1 : at;
        if (written && file->size() > end)
            file->truncate(end);
    } catch (...) {
    }
    count = r - 1;
}

void Table::Impl::mendAppendLeft() {
    WaitLock header;
    if (shared)
        header = WaitLock(file.get(), kLockBase, true);
    const std::uint32_t counted = readHeaderCount();
    if (counted == 0 || clampedCount(counted) != counted - 1 || !appendUnderWay(counted))
        return; // set right meanwhile, or cut off otherwise
    takeBackAppend(counted, true, true, false);
    seenCount = count;
}

std::uint32_t Table::Impl::readHeaderCount() {
    unsigned char b[4];
    if (shared) {
        if (file->readWhole(b, 4, 4) != 4)
            throw Error(Error::Kind::Damaged, path + ": table header is truncated");
    } else {
        file->readAt(b, 4, 4);
    }
    return le32(b);
}

// In shared mode the header's record count tells what other processes
// appended. The header page is mapped, so watching it costs no system call;
// a count seen to move is read again whole from the file. Nothing in the
// header says that a record changed: records are read from the file at
// every positioning (see readRaw).
void Table::Impl::refreshCount() {
    if (!shared)
        return;
    if (const volatile unsigned char* page = file->headerPage()) {
        unsigned char b[4];
        for (int i = 0; i < 4; ++i)
            b[i] = page[4 + i];
        if (le32(b) == seenCount && count == seenCount)
            return;
    }
    seenCount = readHeaderCount();
    const std::uint32_t c = clampedCount(seenCount); // a count beyond the records written is an append cut off
    if (c != count) {
        count = c;
        invalidateBuffer();
    }
}

void Table::Impl::writeHeader() {
    unsigned char h[8];
    h[0] = version;
    writeHeaderDate(h + 1);
    put32(h + 4, count);
    if (shared)
        file->writeWhole(h, 8, 0);
    else
        file->writeAt(h, 8, 0);
    headerDirty = false;
}

void Table::Impl::writeEof() {
    file->writeAt(&kEndOfFile, 1, headerLength + std::uint64_t(count) * recordLength);
}

void Table::Impl::flushWrites() {
    if (writesCount == 0)
        return;
    file->writeAt(writes.data(), writes.size(), recordOffset(writesFirst));
    writes.clear();
    writesCount = 0;
}

void Table::Impl::readRaw(std::uint32_t r, std::string& out, bool scan) {
    if (writesCount > 0 && r >= writesFirst)
        flushWrites();
    out.resize(recordLength);
    // A record this table holds locked is written by nobody else: read as it
    // comes, and its image is the committed one.
    const bool mine = shared && (fileLocked || (!lockedRecords.empty() && lockedRecords.count(r)));
    if (mine)
        committedRecno = r;
    if (scan || !shared) {
        // A record locked after its block was read is read again.
        if (r >= bufferFirst && r < bufferFirst + bufferCount && (lockedRecords.empty() || !lockedRecords.count(r))) {
            std::memcpy(out.data(), buffer.data() + std::size_t(r - bufferFirst) * recordLength, recordLength);
            lastRead = r;
            return;
        }
        if (scan && r == lastRead + 1 && r < count) {
            // Reading on in record order: take a block at once.
            const std::uint32_t n = std::min<std::uint32_t>(count - r + 1, std::max<std::uint32_t>(1, 65536 / recordLength));
            buffer.resize(std::size_t(n) * recordLength);
            const std::size_t got =
                file->readRecords(buffer.data(), buffer.size(), recordOffset(r), shared && !fileLocked);
            bufferFirst = r;
            bufferCount = static_cast<std::uint32_t>(got / recordLength);
            if (bufferCount > 0) {
                std::memcpy(out.data(), buffer.data(), recordLength);
                lastRead = r;
                return;
            }
        }
    }
    if (shared)
        invalidateBuffer();
    const std::size_t got = file->readRecords(out.data(), recordLength, recordOffset(r), shared && !mine);
    if (got != recordLength)
        throw Error(Error::Kind::Damaged, path + ": record " + std::to_string(r) + " lies beyond the end of the file");
    lastRead = r;
}

void Table::Impl::readCommitted(std::uint32_t r, std::string& out) {
    out.resize(recordLength);
    if (file->readRecords(out.data(), recordLength, recordOffset(r), false) != recordLength)
        throw Error(Error::Kind::Damaged, path + ": record " + std::to_string(r) + " lies beyond the end of the file");
}

std::uint32_t Table::Impl::memoBlock(const char* raw, int index) const {
    const FieldDef& f = fields[index];
    const char* p = raw + offsets[index];
    if (f.length == 4)
        return le32(reinterpret_cast<const unsigned char*>(p));
    std::uint32_t block = 0;
    for (int i = 0; i < f.length; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9')
            block = block * 10 + static_cast<std::uint32_t>(c - '0');
        else if (c != ' ' && c != '\0')
            throw Error(Error::Kind::Damaged, path + ": memo pointer of field " + f.name + " is not a number");
    }
    return block;
}

void Table::Impl::setMemoBlock(char* raw, int index, std::uint32_t block) const {
    const FieldDef& f = fields[index];
    char* p = raw + offsets[index];
    if (f.length == 4) {
        put32(reinterpret_cast<unsigned char*>(p), block);
    } else if (block == 0) {
        std::memset(p, ' ', f.length);
    } else {
        const std::string s = std::to_string(block);
        std::memset(p, ' ', f.length);
        std::memcpy(p + f.length - s.size(), s.data(), s.size());
    }
}

std::string Table::Impl::memoText(const char* raw, int index) const {
    if (raw == record.data()) {
        auto it = pendingMemos.find(index);
        if (it != pendingMemos.end())
            return it->second;
    }
    const std::uint32_t block = memoBlock(raw, index);
    if (block == 0)
        return {};
    if (!memo)
        throw Error(Error::Kind::Damaged, path + ": memo pointer without a memo file");
    return memo->read(block);
}

Datum Table::Impl::datumOf(const char* raw, int index) const {
    const FieldDef& f = fields[index];
    const char* p = raw + offsets[index];
    switch (f.type) {
    case 'C': return Datum::ofText(std::string(p, f.length));
    case 'N': {
        const char* b = p;
        const char* e = p + f.length;
        while (b < e && (*b == ' ' || *b == '\0'))
            ++b;
        while (e > b && (e[-1] == ' ' || e[-1] == '\0'))
            --e;
        double v = 0;
        if (b < e && *b == '+')
            ++b;
        if (b < e)
            std::from_chars(b, e, v);
        return Datum::ofNumber(v, f.length, f.decimals);
    }
    case 'D': {
        std::string s(p, 8);
        if (s.find_first_not_of(" \0", 0, 2) == std::string::npos)
            s.clear();
        return Datum::ofDate(s);
    }
    case 'L': return Datum::ofLogical(*p == 'T' || *p == 't' || *p == 'Y' || *p == 'y');
    case 'M': return Datum::ofText(memoText(raw, index));
    }
    return Datum();
}

Value Table::Impl::valueOf(int index) {
    ensureRecord();
    const FieldDef& f = fields[index];
    const Datum d = datumOf(record.data(), index);
    switch (f.type) {
    case 'C': return Value::text(codepage::cp1252ToUtf8(d.text));
    case 'N': return Value::number(d.number, f.length, f.decimals);
    case 'D': {
        bool digits = d.text.size() == 8;
        for (char c : d.text)
            digits = digits && c >= '0' && c <= '9';
        return Value::date(digits ? d.text : std::string());
    }
    case 'L': return Value::logical(d.logical);
    case 'M': return Value::memo(codepage::cp1252ToUtf8(d.text));
    }
    return Value();
}

// ---------------------------------------------------------------------------
// Navigation

bool Table::Impl::visible(const char* raw, std::uint32_t r) const {
    if (raw[0] == '*' && !showDeletedNow())
        return false;
    if (filterExpr.isValid()) {
        RecordView v(*this, raw, r);
        return filterExpr.test(v);
    }
    return true;
}

void Table::Impl::positionAt(std::uint32_t r, const std::string& raw) {
    positionLazily(r);
    record = raw;
    recordPending = false;
}

void Table::Impl::positionLazily(std::uint32_t r) {
    recno = r;
    recordPending = true;
    dirty = false;
    keysPending = false;
    pendingMemos.clear();
    bofFlag = eofFlag = false;
    entryValid = false;
}

void Table::Impl::goEof() {
    recno = count + 1;
    recordPending = false;
    record = blank;
    original = blank;
    dirty = false;
    keysPending = false;
    pendingMemos.clear();
    eofFlag = true;
    bofFlag = false;
    entryValid = false;
}

void Table::Impl::afterMove() {
    if (!relations.empty())
        ensureRecord();
    for (Relation& rel : relations) {
        Impl& child = *rel.child->d;
        if (eofFlag) {
            child.flushRecord();
            child.refreshCount();
            child.goEof();
            child.foundFlag = false;
            child.afterMove();
            continue;
        }
        RecordView v(*this, record.data(), recno);
        const Datum d = rel.expression.evaluate(v);
        if (child.current == 0) {
            if (d.kind != Datum::Kind::Number)
                throw Error(Error::Kind::Argument, child.path + ": relation without an order needs a record number");
            child.goTo(static_cast<std::uint32_t>(std::max(0.0, d.number)));
            child.foundFlag = !child.eofFlag;
        } else {
            child.seekKey(child.keyFromDatum(child.controlling(), d, false), SeekMode::Prefix);
        }
    }
}

bool Table::Impl::loadVisible(const IndexEntry& e, std::string& raw) {
    if (e.recno == 0)
        return false;
    if (e.recno > count)
        refreshCount();
    if (e.recno > count)
        return false; // the index runs ahead of what this table can read
    readRaw(e.recno, raw, false);
    return visible(raw.data(), e.recno);
}

// The relations follow (afterMove) once the indexes are let go, so that no
// session on this table's indexes is held while the child takes its own.
void Table::Impl::goTop() {
    flushRecord();
    refreshCount();
    foundFlag = false;
    std::string raw;
    bool positioned = false;
    if (current == 0) {
        if (shared)
            invalidateBuffer(); // a new pass reads afresh
        lastRead = 0;
        for (std::uint32_t r = 1; r <= count && !positioned; ++r) {
            readRaw(r, raw, true);
            if (visible(raw.data(), r)) {
                positionAt(r, raw);
                positioned = true;
            }
        }
    } else {
        ReadSession session(*this);
        Order& o = controlling();
        IndexEntry e;
        bool got = o.top ? o.index().lowerBound(*o.top, 0, e) : o.index().first(e);
        while (got && !belowBottom(o, e.key)) {
            if (loadVisible(e, raw)) {
                positionAt(e.recno, raw);
                entry = e;
                entryValid = true;
                positioned = true;
                break;
            }
            got = o.index().next(e);
        }
    }
    if (!positioned) {
        goEof();
        bofFlag = true;
    }
    afterMove();
}

void Table::Impl::goBottom() {
    flushRecord();
    refreshCount();
    foundFlag = false;
    std::string raw;
    bool positioned = false;
    if (current == 0) {
        for (std::uint32_t r = count; r >= 1 && !positioned; --r) {
            readRaw(r, raw, false);
            if (visible(raw.data(), r)) {
                positionAt(r, raw);
                positioned = true;
            }
        }
    } else {
        ReadSession session(*this);
        Order& o = controlling();
        IndexEntry e;
        bool got;
        if (o.bottom) {
            std::string high = *o.bottom;
            high.resize(std::max<std::size_t>(high.size(), std::size_t(o.def.keyLength)), '\xFF');
            got = o.index().lowerBound(high, 0xFFFFFFFFu, e) ? o.index().prev(e) : o.index().last(e);
        } else {
            got = o.index().last(e);
        }
        while (got && !aboveTop(o, e.key)) {
            if (!belowBottom(o, e.key) && loadVisible(e, raw)) {
                positionAt(e.recno, raw);
                entry = e;
                entryValid = true;
                positioned = true;
                break;
            }
            got = o.index().prev(e);
        }
    }
    if (!positioned) {
        goEof();
        bofFlag = true;
    }
    afterMove();
}

IndexEntry Table::Impl::currentEntry() {
    if (!entryValid) {
        ensureRecord();
        const Order& o = controlling();
        RecordView v(*this, record.data(), recno);
        entry.key = keyFromDatum(o, o.key.evaluate(v), true);
        entry.recno = recno;
        entryValid = true;
    }
    return entry;
}

bool Table::Impl::stepNatural(bool forward) {
    std::string& raw = scratch;
    if (forward) {
        for (std::uint32_t r = recno + 1; r <= count; ++r) {
            readRaw(r, raw, true);
            if (visible(raw.data(), r)) {
                positionAt(r, raw);
                return true;
            }
        }
        return false;
    }
    if (recno <= 1)
        return false;
    for (std::uint32_t r = std::min(recno, count + 1) - 1; r >= 1; --r) {
        readRaw(r, raw, false);
        if (visible(raw.data(), r)) {
            positionAt(r, raw);
            return true;
        }
    }
    return false;
}

bool Table::Impl::stepOrdered(bool forward) {
    ReadSession session(*this);
    Order& o = controlling();
    IndexEntry e = currentEntry();
    std::string& raw = scratch;
    bool got;
    if (forward)
        got = aboveTop(o, e.key) ? o.index().lowerBound(*o.top, 0, e) : o.index().next(e);
    else
        got = o.index().prev(e);
    while (got) {
        if (forward ? belowBottom(o, e.key) : aboveTop(o, e.key))
            return false;
        if (!(forward ? aboveTop(o, e.key) : belowBottom(o, e.key)) && loadVisible(e, raw)) {
            positionAt(e.recno, raw);
            entry = e;
            entryValid = true;
            return true;
        }
        got = forward ? o.index().next(e) : o.index().prev(e);
    }
    return false;
}

void Table::Impl::skip(long n) {
    flushRecord();
    refreshCount();
    foundFlag = false;
    if (n == 0) {
        if (!eofFlag) {
            std::string raw;
            readRaw(recno, raw, false);
            positionAt(recno, raw);
        }
        afterMove();
        return;
    }
    if (eofFlag) {
        if (n > 0) {
            afterMove();
            return;
        }
        goBottom();
        if (eofFlag)
            return;
        ++n;
    }
    const bool forward = n > 0;
    for (long i = 0; i < (forward ? n : -n); ++i) {
        const bool moved = current == 0 ? stepNatural(forward) : stepOrdered(forward);
        if (!moved) {
            if (forward) {
                goEof();
            } else {
                goTop();
                bofFlag = true;
                return;
            }
            break;
        }
    }
    afterMove();
}

void Table::Impl::goTo(std::uint32_t r) {
    flushRecord();
    foundFlag = false;
    refreshCount();
    if (r < 1 || r > count) {
        goEof();
    } else if (shared) {
        positionLazily(r); // typically a lock comes next, which reads it
    } else {
        std::string raw;
        readRaw(r, raw, false);
        positionAt(r, raw);
    }
    afterMove();
}

bool Table::Impl::seekKey(std::string search, SeekMode mode) {
    flushRecord();
    refreshCount();
    Order& o = controlling();
    const std::size_t keyLength = std::size_t(o.def.keyLength);
    std::size_t compareLength = keyLength;
    if (o.def.keyType == 'C' && mode != SeekMode::Exact) {
        if (search.size() > keyLength)
            search.resize(keyLength);
        compareLength = search.size();
    } else {
        search.resize(keyLength, o.def.keyType == 'C' ? ' ' : '\0');
    }
    auto matches = [&](const IndexEntry& e) { return e.key.compare(0, compareLength, search, 0, compareLength) == 0; };
    bool found = false;
    bool positioned = false;
    {
        ReadSession session(*this);
        IndexEntry e;
        std::string raw;
        bool got = o.index().lowerBound(search, 0, e);
        if (got && aboveTop(o, e.key))
            got = o.index().lowerBound(*o.top, 0, e);
        while (got && !belowBottom(o, e.key)) {
            if (loadVisible(e, raw)) {
                found = matches(e);
                if (found || mode == SeekMode::Soft) {
                    positionAt(e.recno, raw);
                    entry = e;
                    entryValid = true;
                    positioned = true;
                }
                break;
            }
            got = o.index().next(e);
        }
    }
    if (!positioned)
        goEof();
    foundFlag = found;
    afterMove();
    return found;
}

// ---------------------------------------------------------------------------
// Keys and orders

Expression Table::Impl::compile(std::string_view source) const {
    return Expression::compile(codepage::utf8ToCp1252(source), [this](std::string_view name) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == name)
                return static_cast<int>(i);
        return -1;
    });
}

char Table::Impl::keyTypeOf(const std::string& expression) const {
    const Expression e = Expression::compile(expression, [this](std::string_view name) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name == name)
                return static_cast<int>(i);
        return -1;
    });
    const std::string empty(recordLength, ' ');
    RecordView v(*this, empty.data(), 0);
    switch (e.evaluate(v).kind) {
    case Datum::Kind::Number: return 'N';
    case Datum::Kind::Date: return 'D';
    case Datum::Kind::Logical: return 'L';
    default: return 'C';
    }
}

OrderDefinition Table::Impl::defineOrder(const std::string& name, const std::string& expression,
                                         const std::string& condition, bool ntx) const {
    OrderDefinition def;
    def.name = upper(name);
    if (def.name.empty() || def.name.size() > 10)
        throw Error(Error::Kind::Argument, path + ": invalid order name \"" + name + "\"");
    def.expression = codepage::utf8ToCp1252(expression);
    def.condition = codepage::utf8ToCp1252(condition);
    const Expression key = compile(expression);
    if (!condition.empty())
        compile(condition);
    const std::string empty(recordLength, ' ');
    RecordView v(*this, empty.data(), 0);
    const Datum d = key.evaluate(v);
    switch (d.kind) {
    case Datum::Kind::Text:
        def.keyType = 'C';
        def.keyLength = static_cast<int>(d.text.size());
        if (def.keyLength < 1 || def.keyLength > 240)
            throw Error(Error::Kind::Argument, path + ": key \"" + expression + "\" is " +
                                                   std::to_string(def.keyLength) + " bytes long (1 to 240 allowed)");
        break;
    case Datum::Kind::Number:
        def.keyType = 'N';
        def.keyLength = ntx ? (d.width > 0 ? d.width : 10) : 8;
        def.keyDecimals = ntx ? d.decimals : 0;
        break;
    case Datum::Kind::Date: def.keyType = 'D'; def.keyLength = 8; break;
    case Datum::Kind::Logical: def.keyType = 'L'; def.keyLength = 1; break;
    }
    return def;
}

std::string Table::Impl::keyFromDatum(const Order& o, const Datum& d, bool pad) const {
    const std::size_t kl = std::size_t(o.def.keyLength);
    auto mismatch = [&]() -> std::string {
        throw Error(Error::Kind::Argument, path + ": value does not fit the key type of order " + o.def.name);
    };
    switch (o.def.keyType) {
    case 'C': {
        if (d.kind == Datum::Kind::Number || d.kind == Datum::Kind::Logical)
            return mismatch();
        std::string k = d.kind == Datum::Kind::Date && d.text.empty() ? std::string(8, ' ') : d.text;
        if (k.size() > kl || pad)
            k.resize(kl, ' ');
        return k;
    }
    case 'N': {
        if (d.kind != Datum::Kind::Number)
            return mismatch();
        if (!o.ntx)
            return encodeNumberKey(d.number);
        // Clipper's key text: zero-padded; the digits of a negative number
        // complemented (0x5C - digit), so negatives sort first, larger ones first.
        std::string s = formatNumber(std::fabs(d.number), static_cast<int>(kl), o.def.keyDecimals);
        for (char& c : s)
            if (c == ' ')
                c = '0';
        if (d.number < 0)
            for (char& c : s)
                if (c >= '0' && c <= '9')
                    c = static_cast<char>(0x5C - c);
        return s;
    }
    case 'D': {
        if (d.kind != Datum::Kind::Date)
            return mismatch();
        if (o.ntx)
            return d.text.empty() ? std::string(8, ' ') : d.text;
        return encodeNumberKey(static_cast<double>(julianDay(d.text)));
    }
    case 'L':
        if (d.kind != Datum::Kind::Logical)
            return mismatch();
        return d.logical ? "T" : "F";
    }
    return mismatch();
}

std::optional<std::string> Table::Impl::keyFor(const Order& o, const char* raw, std::uint32_t r) const {
    RecordView v(*this, raw, r);
    if (o.condition.isValid() && !o.condition.test(v))
        return std::nullopt;
    return keyFromDatum(o, o.key.evaluate(v), true);
}

Datum Table::Impl::datumFromValue(const Value& v) const {
    switch (v.type()) {
    case ValueType::Number: return Datum::ofNumber(v.asNumber(), v.width(), v.decimals());
    case ValueType::Date: return Datum::ofDate(v.asText());
    case ValueType::Logical: return Datum::ofLogical(v.asLogical());
    case ValueType::Nil: return Datum::ofText("");
    default: return Datum::ofText(codepage::utf8ToCp1252(v.asText()));
    }
}

Table::Impl::Order& Table::Impl::controlling() {
    if (current == 0)
        throw Error(Error::Kind::Argument, path + ": no controlling order");
    return orders[current - 1];
}

const Table::Impl::Order& Table::Impl::controlling() const {
    if (current == 0)
        throw Error(Error::Kind::Argument, path + ": no controlling order");
    return orders[current - 1];
}

void Table::Impl::rebuildOrderList() {
    const std::string currentName = current > 0 && current <= int(orders.size()) ? orders[current - 1].def.name : "";
    std::map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> scopes;
    for (const Order& o : orders)
        scopes[o.def.name] = {o.top, o.bottom};
    orders.clear();
    for (auto& bag : bags) {
        const bool ntx = dynamic_cast<NtxBag*>(bag.get()) != nullptr;
        for (std::size_t t = 0; t < bag->orderCount(); ++t) {
            Order o;
            o.def = bag->order(t).definition();
            o.bag = bag.get();
            o.tag = t;
            o.ntx = ntx;
            try {
                o.key = compile(codepage::cp1252ToUtf8(o.def.expression));
                if (!o.def.condition.empty())
                    o.condition = compile(codepage::cp1252ToUtf8(o.def.condition));
            } catch (const Error& e) {
                throw Error(Error::Kind::Damaged, bag->path() + ": order " + o.def.name + ": " + e.what());
            }
            auto it = scopes.find(o.def.name);
            if (it != scopes.end()) {
                o.top = it->second.first;
                o.bottom = it->second.second;
            }
            orders.push_back(std::move(o));
        }
    }
    current = 0;
    for (std::size_t i = 0; i < orders.size(); ++i)
        if (orders[i].def.name == currentName)
            current = static_cast<int>(i + 1);
}

std::vector<Table::Impl::Order> Table::Impl::compileOrders(const IndexBag& bag,
                                                           const std::vector<OrderDefinition>& defs) const {
    std::vector<Order> temp;
    for (const OrderDefinition& def : defs) {
        Order o;
        o.def = def;
        o.ntx = dynamic_cast<const NtxBag*>(&bag) != nullptr;
        o.key = compile(codepage::cp1252ToUtf8(def.expression));
        if (!def.condition.empty())
            o.condition = compile(codepage::cp1252ToUtf8(def.condition));
        temp.push_back(std::move(o));
    }
    return temp;
}

// The orders of a bag as this table knows them (as read when it was opened):
// they are what a rebuild writes, whatever a half-written file now says.
std::vector<OrderDefinition> Table::Impl::definitionsOf(IndexBag& bag) const {
    std::vector<OrderDefinition> defs;
    for (const Order& o : orders)
        if (o.bag == &bag)
            defs.push_back(o.def);
    if (defs.empty())
        for (std::size_t t = 0; t < bag.orderCount(); ++t)
            defs.push_back(bag.order(t).definition());
    return defs;
}

// Orders are built from the records in one pass: each key straight from
// the field's bytes when the key expression is a text or number field or
// UPPER() of a text field (nothing built on the way), any other key through
// the expression; then each order's keys are sorted at once and written.
void Table::Impl::rebuildBag(IndexBag& bag, const std::vector<OrderDefinition>& defs) {
    static const std::string upperBytes = [] {
        std::string all(256, '\0');
        for (int c = 0; c < 256; ++c)
            all[std::size_t(c)] = static_cast<char>(c);
        return upperCp1252(all);
    }();
    struct Build {
        Order order;
        int field = -1; // the key is this field's bytes (-1: evaluate the expression)
        bool upper = false;
    };
    const bool ntx = dynamic_cast<NtxBag*>(&bag) != nullptr;
    std::vector<Build> builds;
    std::vector<KeyList> keys;
    for (const OrderDefinition& def : defs) {
        Build b;
        b.order.def = def;
        b.order.ntx = ntx;
        b.order.key = compile(codepage::cp1252ToUtf8(def.expression));
        if (!def.condition.empty())
            b.order.condition = compile(codepage::cp1252ToUtf8(def.condition));
        std::string e;
        for (char c : def.expression)
            if (c != ' ' && c != '\t')
                e += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (e.size() > 7 && e.compare(0, 6, "UPPER(") == 0 && e.back() == ')') {
            b.upper = true;
            e = e.substr(6, e.size() - 7);
        }
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const char type = fields[f].type;
            if (upper(fields[f].name) == e &&
                ((type == 'C' && def.keyType == 'C') || (type == 'N' && def.keyType == 'N' && !ntx && !b.upper)))
                b.field = static_cast<int>(f);
        }
        builds.push_back(std::move(b));
        keys.emplace_back(def.keyLength);
        keys.back().reserve(count);
    }
    std::string raw;
    invalidateBuffer(); // records read ahead earlier may have changed since
    lastRead = 0;
    for (std::uint32_t r = 1; r <= count; ++r) {
        readRaw(r, raw, true);
        for (std::size_t i = 0; i < builds.size(); ++i) {
            const Build& b = builds[i];
            if (b.field < 0) {
                if (auto k = keyFor(b.order, raw.data(), r))
                    keys[i].append(*k, r);
                continue;
            }
            if (b.order.condition.isValid() && !b.order.condition.test(RecordView(*this, raw.data(), r)))
                continue;
            const FieldDef& f = fields[std::size_t(b.field)];
            if (f.type == 'N') {
                keys[i].append(encodeNumberKey(datumOf(raw.data(), b.field).number), r);
                continue;
            }
            const std::size_t kl = std::size_t(b.order.def.keyLength);
            const std::size_t n = std::min(kl, std::size_t(f.length));
            char* k = keys[i].append(r);
            std::memcpy(k, raw.data() + offsets[std::size_t(b.field)], n);
            std::memset(k + n, ' ', kl - n);
            if (b.upper)
                for (std::size_t c = 0; c < n; ++c)
                    k[c] = upperBytes[static_cast<unsigned char>(k[c])];
        }
    }
    if (auto* cdx = dynamic_cast<CdxBag*>(&bag)) {
        cdx->build(defs, keys);
        return;
    }
    std::vector<std::vector<IndexEntry>> entries(defs.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i].sort();
        entries[i].reserve(keys[i].size());
        for (std::size_t e = 0; e < keys[i].size(); ++e)
            entries[i].push_back({std::string(keys[i].key(e), std::size_t(keys[i].keyLength())), keys[i].recno(e)});
    }
    bag.rebuild(defs, entries);
}

// Whether an order misses the key of the last record, which it qualifies
// for: a program that does not keep the index appended to the table. (An
// order that keeps one record per key may rightly miss it.)
bool Table::Impl::missesLastRecord(IndexBag& bag) {
    if (count == 0)
        return false;
    std::vector<OrderDefinition> defs;
    for (std::size_t t = 0; t < bag.orderCount(); ++t)
        defs.push_back(bag.order(t).definition());
    const std::vector<Order> temp = compileOrders(bag, defs);
    std::string raw;
    readRaw(count, raw, false);
    for (std::size_t t = 0; t < temp.size(); ++t) {
        if (temp[t].def.unique)
            continue;
        std::optional<std::string> key = keyFor(temp[t], raw.data(), count);
        if (!key)
            continue;
        key->resize(std::size_t(temp[t].def.keyLength), temp[t].def.keyType == 'C' ? ' ' : '\0');
        IndexEntry e;
        try {
            if (!bag.order(t).lowerBound(*key, count, e) || e.recno != count || e.key != *key)
                return true;
        } catch (const Error& error) {
            if (error.kind() != Error::Kind::Damaged)
                throw;
            return false; // a damaged page is reported where it is read
        }
    }
    return false;
}

// At open: an index left half-changed by a writer that stopped (its mark
// is set), or one that misses the key of the last record, is built again
// from the records. Nothing else makes an index stale: other programs write
// records and keys without telling us in any header, and rightly so. A
// read-only table looks first and builds it again only when it must (and
// can: see canRepair).
void Table::Impl::checkBag(IndexBag& bag) {
    for (bool forWriting = !readOnly;; forWriting = true) {
        WaitLock header;
        if (shared && forWriting)
            header = WaitLock(file.get(), kLockBase, true);
        if (shared)
            count = clampedCount(readHeaderCount());
        bool needed = bag.beginRepair(forWriting);
        try {
            if (!needed)
                needed = missesLastRecord(bag);
            if (needed && !forWriting && !canRepair(bag))
                throw Error(Error::Kind::Damaged,
                            bag.path() + ": the index does not match the table, and it cannot be built again here "
                                         "(the files are read-only)");
            if (needed && forWriting)
                rebuildBag(bag, definitionsOf(bag));
        } catch (...) {
            bag.endWrite(true);
            throw;
        }
        bag.endWrite();
        if (!needed || forWriting)
            return;
    }
}

// Building an index again is repair, not a change of data: a table opened
// read-only does it too, when it may write the files.
bool Table::Impl::canRepair(const IndexBag& bag) const {
    return !readOnly || (file->writable() && bag.writable());
}

// A session found an index left half-changed. A live writer holds the
// index's lock from marking it to clearing the mark, so its writer stopped
// in the middle: the index is built again from the records, under the
// table's header lock (no append runs meanwhile) and each index's write lock,
// taken in the one order: table header, then the indexes in their order.
// Other processes keep the table open and wait meanwhile. A read-only table
// that cannot write the files says so once and then reads the index as it
// stands, until a writable session builds it again.
void Table::Impl::repairIndexes(IndexBag& refused, int attempt) {
    if (!canRepair(refused)) {
        refused.readMarkedAsFound();
        throw Error(Error::Kind::Damaged, refused.path() + ": the index was left half-changed by a program that "
                                                           "stopped, and it cannot be built again here (the files are "
                                                           "read-only); until a writable session builds it again, "
                                                           "it is read as it stands");
    }
    if (!shared) // what this table kept back of the failed update is lost with it
        throw Error(Error::Kind::Damaged,
                    refused.path() + ": an earlier update of the index failed; it must be built again (REINDEX)");
    if (attempt > 100)
        throw Error(Error::Kind::Damaged, refused.path() + ": the index is marked as being changed again and again");
    WaitLock header(file.get(), kLockBase, true);
    count = clampedCount(readHeaderCount());
    for (auto& bag : bags) {
        const bool needed = bag->beginRepair();
        try {
            if (needed)
                rebuildBag(*bag, definitionsOf(*bag));
        } catch (...) {
            bag->endWrite(true);
            throw;
        }
        bag->endWrite();
    }
}

// Every order against the records: each record that meets an order's
// condition is in it exactly once, under its own key, and it holds nothing
// else; in a unique order, a record whose key another record holds there
// may be missing. One pass over the records notes the key each one should
// have (hashed); one walk of each order compares.
void Table::Impl::verifyOrders() {
    const std::uint32_t n = count;
    auto hashOf = [](const Order& o, std::string key) -> std::uint64_t {
        key.resize(std::size_t(o.def.keyLength), o.def.keyType == 'C' ? ' ' : '\0');
        const std::uint64_t h = std::hash<std::string>()(key);
        return h == 0 ? 1 : h; // 0: not in the order
    };
    std::vector<std::vector<std::uint64_t>> expected(orders.size(), std::vector<std::uint64_t>(std::size_t(n) + 1, 0));
    std::string raw;
    invalidateBuffer();
    lastRead = 0;
    for (std::uint32_t r = 1; r <= n; ++r) {
        readRaw(r, raw, true);
        for (std::size_t i = 0; i < orders.size(); ++i)
            if (auto k = keyFor(orders[i], raw.data(), r))
                expected[i][r] = hashOf(orders[i], std::move(*k));
    }
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const Order& o = orders[i];
        const std::string where = o.bag->path() + ": ";
        std::vector<std::uint8_t> seen(std::size_t(n) + 1, 0);
        std::unordered_set<std::uint64_t> keysHeld; // unique orders
        IndexEntry e;
        for (bool got = o.index().first(e); got; got = o.index().next(e)) {
            const std::string rec = "record " + std::to_string(e.recno);
            if (e.recno == 0 || e.recno > n)
                throw Error(Error::Kind::Damaged, where + "order " + o.def.name + " holds " + rec + ", beyond the " +
                                                      std::to_string(n) + " records of the table");
            if (expected[i][e.recno] == 0)
                throw Error(Error::Kind::Damaged,
                            where + "order " + o.def.name + " holds " + rec + ", which does not meet its condition");
            if (expected[i][e.recno] != hashOf(o, e.key))
                throw Error(Error::Kind::Damaged,
                            where + "order " + o.def.name + " holds " + rec + " under a key that is not its own");
            if (seen[e.recno] < 255)
                ++seen[e.recno];
            if (o.def.unique)
                keysHeld.insert(expected[i][e.recno]);
        }
        for (std::uint32_t r = 1; r <= n; ++r) {
            if (expected[i][r] == 0 || seen[r] == 1 || (seen[r] == 0 && keysHeld.count(expected[i][r])))
                continue;
            const std::string rec = "record " + std::to_string(r);
            if (seen[r] == 0)
                throw Error(Error::Kind::Damaged, where + rec + " is missing from order " + o.def.name);
            throw Error(Error::Kind::Damaged,
                        where + rec + " is in order " + o.def.name + " " + std::to_string(seen[r]) + " times");
        }
    }
}

// ---------------------------------------------------------------------------
// Writing

void Table::Impl::requireOpen() const {
    if (!file)
        throw Error(Error::Kind::Argument, path + ": table is closed");
}

void Table::Impl::requireWritable() const {
    requireOpen();
    if (readOnly)
        throw Error(Error::Kind::Argument, path + ": table is open read-only");
}

void Table::Impl::requireExclusive(const char* what) const {
    requireWritable();
    if (shared)
        throw Error(Error::Kind::Locked, path + ": " + what + " needs the table opened exclusively");
}

void Table::Impl::requireRecordForWrite() {
    requireWritable();
    if (eofFlag)
        throw Error(Error::Kind::Argument, path + ": no current record (end of file)");
    if (shared && !fileLocked && !lockedRecords.count(recno))
        throw Error(Error::Kind::Locked, path + ": record " + std::to_string(recno) + " is not locked");
}

void Table::Impl::putRaw(int index, const Value& v) {
    beginChange();
    const FieldDef& f = fields[index];
    char* p = record.data() + offsets[index];
    auto mismatch = [&]() {
        throw Error(Error::Kind::Argument, path + ": field " + f.name + " (" + std::string(1, f.type) +
                                               ") cannot take this kind of value");
    };
    // a letter the code page lacks is refused, never written as "?"
    auto encoded = [&]() {
        if (const std::string lacking = codepage::outside1252(v.asText()); !lacking.empty())
            throw Error(Error::Kind::Argument,
                        path + ": field " + f.name + " cannot hold " + lacking + " (not in Windows-1252)");
        return codepage::utf8ToCp1252(v.asText());
    };
    switch (f.type) {
    case 'C': {
        if (!v.isNil() && !v.isText())
            mismatch();
        std::string s = encoded();
        s.resize(f.length, ' ');
        std::memcpy(p, s.data(), f.length);
        break;
    }
    case 'N': {
        if (v.isNil()) {
            std::memset(p, ' ', f.length);
            break;
        }
        if (v.type() != ValueType::Number)
            mismatch();
        if (!std::isfinite(v.asNumber()))
            throw Error(Error::Kind::Argument, path + ": field " + f.name + " cannot hold a value that is not finite");
        const std::string s = formatNumber(v.asNumber(), f.length, f.decimals);
        if (s[0] == '*')
            throw Error(Error::Kind::Argument, path + ": value " + std::to_string(v.asNumber()) + " does not fit field " +
                                                   f.name + " (N " + std::to_string(f.length) + "," +
                                                   std::to_string(f.decimals) + ")");
        std::memcpy(p, s.data(), f.length);
        break;
    }
    case 'D': {
        std::string s;
        if (v.type() == ValueType::Date)
            s = v.asText();
        else if (v.type() == ValueType::Text)
            s = Value::date(v.asText()).asText();
        else if (!v.isNil())
            mismatch();
        s.resize(8, ' ');
        std::memcpy(p, s.data(), 8);
        break;
    }
    case 'L':
        if (v.isNil())
            *p = ' ';
        else if (v.type() == ValueType::Logical)
            *p = v.asLogical() ? 'T' : 'F';
        else
            mismatch();
        break;
    case 'M':
        if (!v.isNil() && !v.isText())
            mismatch();
        if (!memo)
            throw Error(path + ": memo field " + f.name + " without a memo file");
        pendingMemos[index] = encoded();
        break;
    }
    dirty = true;
}

// The order of a write: the memo texts to fresh blocks, then (with the
// indexes marked as being updated when a key changes) the record in one
// write, then its keys. A process stopped anywhere leaves the committed
// record and its memo as they were or the new ones, and marked indexes to
// be built again. A change that fails before its record is written (its key
// cannot be built, the memo file cannot grow, the record cannot be
// written) is dropped: the error is thrown once and the record stays as
// committed. Once the record is written the change is committed; an index
// that then fails stays marked and is built again from the records by the
// next session.
void Table::Impl::flushRecord() {
    if (!dirty || eofFlag)
        return;
    try {
        writeRecord();
    } catch (...) {
        if (dirty)
            dropChange();
        throw;
    }
}

void Table::Impl::dropChange() {
    pendingMemos.clear();
    record = original;
    entryValid = false;
    if (keysPending) {
        // Appended in exclusive mode and counted: written blank, so that
        // the table holds every record it counts.
        try {
            dirty = true;
            writeRecord();
            return;
        } catch (...) {
        }
    }
    dirty = false;
    keysPending = false;
    if (shared)
        recordPending = true; // read again at its next use
}

void Table::Impl::writeRecord() {
    // The keys the indexes hold for this record are those of its committed
    // image. A change starts from an image read while the record was locked
    // (a lock reads the current record again, a positioning reads from the
    // file); should it not, the committed image is read here.
    std::string committed;
    const std::string* stored = &original;
    if (shared && !keysPending && committedRecno != recno) {
        readCommitted(recno, committed);
        stored = &committed;
    }
    // The keys first: a record whose key cannot be built is not written.
    struct Change {
        Order* order;
        std::optional<std::string> oldKey;
        std::optional<std::string> newKey;
    };
    std::vector<Change> changes;
    for (Order& o : orders) {
        Change c{&o, std::nullopt, keyFor(o, record.data(), recno)};
        if (!keysPending)
            c.oldKey = keyFor(o, stored->data(), recno);
        if (c.oldKey != c.newKey)
            changes.push_back(std::move(c));
    }
    // Memo texts go to fresh blocks of the memo file, their block into the record.
    for (auto& [index, text] : pendingMemos)
        setMemoBlock(record.data(), index, memo->write(text));
    // The indexes are locked only when a key changes.
    WriteSession session(*this, !changes.empty());
    if (!shared && keysPending && writesCount > 0 && recno == writesFirst + writesCount) {
        writes.append(record);
        ++writesCount;
    } else if (!shared && keysPending) {
        flushWrites();
        writes = record;
        writesFirst = recno;
        writesCount = 1;
    } else if (shared) {
        file->writeRecords(record.data(), recordLength, recordOffset(recno), true);
        committedRecno = recno;
    } else {
        flushWrites();
        file->writeRecords(record.data(), recordLength, recordOffset(recno), false);
    }
    // Committed: what fails from here on is the indexes', which stay marked.
    pendingMemos.clear();
    original = record;
    dirty = false;
    keysPending = false;
    entryValid = false;
    wrote = true;
    if (writes.size() >= 256 * 1024)
        flushWrites();
    if (recno >= bufferFirst && recno < bufferFirst + bufferCount)
        std::memcpy(buffer.data() + std::size_t(recno - bufferFirst) * recordLength, record.data(), recordLength);
    for (Change& c : changes) {
        if (c.oldKey)
            c.order->index().remove(*c.oldKey, recno);
        if (c.newKey)
            c.order->index().insert(*c.newKey, recno);
    }
}

void Table::Impl::append() {
    requireWritable();
    flushRecord();
    foundFlag = false;
    if (shared) {
        // Under the table header lock: the indexes marked, the record
        // written with the end-of-file byte for its deletion flag (no
        // record yet, for anyone), its keys written, the count, and then
        // the flag, which makes it a record; the marks cleared last. A
        // process stopped anywhere before the flag leaves the table as it
        // was (the indexes marked, to be built again); one that fails
        // anywhere takes the record back itself.
        WaitLock header(file.get(), kLockBase, true);
        count = clampedCount(readHeaderCount());
        if (count >= kMaxRecords)
            throw Error(path + ": table is full");
        const std::uint32_t r = count + 1;
        // Locked before anyone can see it. A record that cannot be locked
        // (another user holds the file lock) is not appended: nobody could
        // fill it.
        const bool lockedHere = !fileLocked;
        if (lockedHere) {
            if (!file->tryLock(kLockBase - r, 1, true, this))
                throw Error(Error::Kind::Locked, path + ": the table is locked by another user; no record was appended");
            lockedRecords.insert(r);
        }
        bool written = false, counted = false, flagged = false;
        try {
            WriteSession session(*this);
            std::string image = blank;
            image[0] = kEndOfFile;
            image.push_back(kEndOfFile);
            written = true;
            file->writeWhole(image.data(), image.size(), recordOffset(r));
            const std::uint64_t expected = recordOffset(r) + recordLength + 1;
            if (file->size() > expected)
                file->truncate(expected); // the rest of an append cut off by a crash
            for (Order& o : orders)
                if (auto k = keyFor(o, blank.data(), r))
                    o.index().insert(*k, r);
            for (auto& bag : bags)
                bag->writePages();
            counted = true;
            count = r;
            writeHeader();
            flagged = true;
            file->writeWhole(blank.data(), 1, recordOffset(r));
        } catch (...) {
            // Nothing is appended, and the number is free for the next
            // append, of whichever user; the indexes hold no key of it.
            takeBackAppend(r, written, counted, flagged);
            if (lockedHere) {
                lockedRecords.erase(r);
                file->unlock(kLockBase - r, 1, this);
            }
            throw;
        }
        seenCount = count;
        committedRecno = r;
        positionAt(r, blank);
    } else {
        if (count >= kMaxRecords)
            throw Error(path + ": table is full");
        ++count;
        headerDirty = true;
        positionAt(count, blank);
        original = blank;
        dirty = true;
        keysPending = true;
    }
    wrote = true;
    afterMove();
}

// PACK keeps the records not deleted and the memos they point to, in a
// table file and a memo file built beside the table's own ("<name>~"),
// which then take their places: the table file first, then the memo file.
// The indexes are marked before the table file changes and built again
// after. A process stopped before the table file is in place leaves the
// table as it was (what was built beside is removed at the next open); one
// stopped after leaves the memo file to be put in place by the next open
// (completePack) and the indexes to be built again. The new table file is
// locked for exclusive use before it takes the old one's place, so that
// nobody opens it before this table lets go.
void Table::Impl::pack() {
    const std::string built = builtBeside(path);
    std::shared_ptr<SharedFile> target;
    std::unique_ptr<MemoFile> packedMemo;
    std::uint32_t kept = 0;
    try {
        // The table file first: while it is there, what is beside is not whole.
        target = SharedFile::open(built, true);
        target->truncate(0);
        if (memo)
            packedMemo = MemoFile::createLike(builtBeside(memo->path()), *memo);
        kept = writePacked(*target, packedMemo.get());
        if (!target->tryLock(kLockBase + 1, 1, true, this))
            throw Error(Error::Kind::Locked, built + ": the packed table is in use");
        for (auto& bag : bags)
            bag->markStale();
    } catch (...) {
        if (memo)
            ::unlink(builtBeside(memo->path()).c_str());
        ::unlink(built.c_str());
        throw;
    }
    // The memo file the new table file points into, and the marks that
    // have the indexes built again, go to the disk before the table file
    // takes its name (renameOver makes the syncs held back first).
    if (packedMemo)
        packedMemo->sync();
    for (auto& bag : bags)
        bag->sync();
    target->renameOver(path);
    file->unlockRange(0, kLockBase + 2, this);
    file = std::move(target);
    if (packedMemo) {
        packedMemo->renameOver(memo->path());
        memo = std::move(packedMemo);
    }
    invalidateBuffer();
    count = kept;
    seenCount = kept;
}

// The records not deleted, with their memos copied to `packedMemo`, into
// `target` (empty), header first; returns how many.
std::uint32_t Table::Impl::writePacked(SharedFile& target, MemoFile* packedMemo) {
    std::string header(headerLength, '\0');
    file->readAt(header.data(), header.size(), 0);
    std::string out;
    std::uint32_t kept = 0;
    std::uint64_t at = headerLength;
    std::string raw;
    lastRead = 0;
    invalidateBuffer();
    for (std::uint32_t r = 1; r <= count; ++r) {
        readRaw(r, raw, true);
        if (raw[0] == '*')
            continue;
        ++kept;
        for (std::size_t i = 0; i < fields.size() && packedMemo; ++i) {
            if (fields[i].type != 'M')
                continue;
            const std::uint32_t block = packedMemo->copy(*memo, memoBlock(raw.data(), static_cast<int>(i)));
            setMemoBlock(raw.data(), static_cast<int>(i), block);
        }
        out += raw;
        if (out.size() >= 1 << 20) {
            target.writeAt(out.data(), out.size(), at);
            at += out.size();
            out.clear();
        }
    }
    out.push_back(0x1A);
    target.writeAt(out.data(), out.size(), at);
    writeHeaderDate(reinterpret_cast<unsigned char*>(header.data()) + 1);
    put32(reinterpret_cast<unsigned char*>(header.data()) + 4, kept);
    target.writeAt(header.data(), header.size(), 0);
    return kept;
}

// Exclusive mode: the records, then the header's count, then the indexes,
// which stay marked until their pages are written: a process stopped in
// between leaves no key of a record the header does not count.
void Table::Impl::commit() {
    requireOpen();
    flushRecord();
    flushWrites();
    if (readOnly)
        return;
    if (headerDirty || (!shared && wrote)) {
        writeEof();
        writeHeader();
        wrote = false;
    }
    for (auto& b : bags)
        b->flush();
}

// ---------------------------------------------------------------------------
// Table

Table::Table(const std::string& path, const OpenOptions& options) : d(std::make_unique<Impl>(this, path, options)) {}

Table::~Table() {
    try {
        close();
    } catch (...) {
    }
}

void Table::close() {
    if (!d || !d->file)
        return;
    std::exception_ptr failure;
    try {
        d->commit();
        if (d->shared && d->wrote && !d->readOnly) {
            WaitLock header(d->file.get(), kLockBase, true);
            d->count = d->readHeaderCount();
            d->writeHeader(); // the date of the last change
        }
    } catch (...) {
        failure = std::current_exception();
    }
    d->relations.clear();
    d->bags.clear();
    d->orders.clear();
    d->memo.reset();
    d->file->unlockRange(0, kLockBase + 2, d.get());
    d->lockedRecords.clear();
    d->fileLocked = false;
    d->file.reset();
    if (failure)
        std::rethrow_exception(failure);
}

bool Table::isOpen() const { return d->file != nullptr; }
const std::string& Table::path() const { return d->path; }
bool Table::isShared() const { return d->shared; }
bool Table::isReadOnly() const { return d->readOnly; }
const std::string& Table::driver() const { return d->driver; }
const std::vector<FieldDef>& Table::fields() const { return d->fields; }
int Table::fieldCount() const { return static_cast<int>(d->fields.size()); }

int Table::fieldIndex(std::string_view name) const {
    std::string n = upper(name);
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    while (!n.empty() && n.front() == ' ')
        n.erase(0, 1);
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].name == n)
            return static_cast<int>(i);
    return -1;
}

void Table::goTop() { d->requireOpen(); d->goTop(); }
void Table::goBottom() { d->requireOpen(); d->goBottom(); }
void Table::skip(long count) { d->requireOpen(); d->skip(count); }
void Table::goTo(std::uint32_t recno) { d->requireOpen(); d->goTo(recno); }
std::uint32_t Table::recNo() const { return d->recno; }

std::uint32_t Table::recCount() {
    d->requireOpen();
    d->refreshCount();
    return d->count;
}

bool Table::bof() const { return d->bofFlag; }
bool Table::eof() const { return d->eofFlag; }
bool Table::found() const { return d->foundFlag; }
bool Table::deleted() const {
    if (d->eofFlag)
        return false;
    d->ensureRecord();
    return d->record[0] == '*';
}

Value Table::get(int index) const {
    d->requireOpen();
    if (index < 0 || index >= fieldCount())
        throw Error(Error::Kind::Argument, d->path + ": no field at position " + std::to_string(index));
    return d->valueOf(index);
}

Value Table::get(std::string_view name) const {
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(Error::Kind::NotFound, d->path + ": no field " + std::string(name));
    return get(i);
}

void Table::put(int index, const Value& value) {
    if (index < 0 || index >= fieldCount())
        throw Error(Error::Kind::Argument, d->path + ": no field at position " + std::to_string(index));
    d->requireRecordForWrite();
    d->putRaw(index, value);
}

void Table::put(std::string_view name, const Value& value) {
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(Error::Kind::NotFound, d->path + ": no field " + std::string(name));
    put(i, value);
}

void Table::append() { d->append(); }
void Table::commit() { d->commit(); }

void Table::commitToDisk() {
    d->commit();
    if (d->readOnly)
        return;
    d->file->sync();
    if (d->memo)
        d->memo->sync();
    for (auto& bag : d->bags)
        bag->sync();
}

void Table::revert() {
    d->requireOpen();
    if (d->dirty)
        d->dropChange();
}

void Table::deleteRecord() {
    d->requireRecordForWrite();
    d->beginChange();
    d->record[0] = '*';
    d->dirty = true;
}

void Table::recall() {
    d->requireRecordForWrite();
    d->beginChange();
    d->record[0] = ' ';
    d->dirty = true;
}

void Table::blankRecord() {
    d->requireRecordForWrite();
    d->beginChange();
    const char flag = d->record[0];
    d->record = d->blank;
    d->record[0] = flag;
    for (std::size_t i = 0; i < d->fields.size(); ++i)
        if (d->fields[i].type == 'M')
            d->pendingMemos[static_cast<int>(i)].clear();
    d->dirty = true;
}

void Table::pack() {
    d->requireExclusive("PACK");
    d->commit();
    d->pack();
    reindex();
}

// ZAP: the indexes marked (and the marks on the disk), the header's count 0, then the records and the
// memos cut off and the orders built again: a process stopped anywhere
// leaves a table that opens, empty or as it was, and marked indexes are
// built again.
void Table::zap() {
    d->requireExclusive("ZAP");
    d->flushRecord();
    d->flushWrites();
    d->invalidateBuffer();
    for (auto& bag : d->bags)
        bag->markStale();
    {
        // the marks are on the disk before a record goes, also after a power cut
        const disk::AtOnce now;
        for (auto& bag : d->bags)
            bag->sync();
    }
    d->count = 0;
    d->writeHeader();
    d->file->truncate(d->headerLength);
    d->writeEof();
    if (d->memo)
        d->memo->clear();
    reindex();
}

std::uint32_t Table::replaceAll(std::string_view field, const Value& value, std::string_view condition) {
    d->requireWritable();
    const int index = fieldIndex(field);
    if (index < 0)
        throw Error(Error::Kind::NotFound, d->path + ": no field " + std::string(field));
    const Expression cond = condition.empty() ? Expression() : d->compile(condition);
    d->flushRecord();
    const bool tookLock = d->shared && !d->fileLocked;
    if (tookLock && !lockFile())
        throw Error(Error::Kind::Locked, d->path + ": the table could not be locked; nothing was replaced");
    const std::uint32_t saved = d->recno;
    std::uint32_t replaced = 0;
    std::exception_ptr failure;
    try {
        d->refreshCount();
        std::string raw;
        for (std::uint32_t r = 1; r <= d->count; ++r) {
            d->readRaw(r, raw, true); // read after the file lock: current
            if (!d->visible(raw.data(), r))
                continue;
            if (cond.isValid()) {
                Impl::RecordView v(*d, raw.data(), r);
                if (!cond.test(v))
                    continue;
            }
            d->positionAt(r, raw);
            d->putRaw(index, value);
            d->flushRecord();
            ++replaced;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (tookLock)
        unlock();
    d->goTo(saved);
    if (failure)
        std::rethrow_exception(failure);
    return replaced;
}

std::size_t Table::orderCount() const { return d->orders.size(); }
int Table::order() const { return d->current; }

void Table::setOrder(int number) {
    d->requireOpen();
    if (number < 0 || number > static_cast<int>(d->orders.size()))
        throw Error(Error::Kind::NotFound, d->path + ": no order number " + std::to_string(number));
    d->flushRecord();
    d->current = number;
    d->entryValid = false;
}

void Table::setOrder(std::string_view name) {
    std::string n = upper(name);
    while (!n.empty() && n.back() == ' ')
        n.pop_back();
    if (n.empty()) {
        setOrder(0);
        return;
    }
    for (std::size_t i = 0; i < d->orders.size(); ++i)
        if (d->orders[i].def.name == n) {
            setOrder(static_cast<int>(i + 1));
            return;
        }
    throw Error(Error::Kind::NotFound, d->path + ": no order " + n);
}

std::string Table::orderName(int number) const {
    if (number < 0)
        number = d->current;
    if (number == 0 || number > static_cast<int>(d->orders.size()))
        return {};
    return d->orders[number - 1].def.name;
}

std::string Table::orderKey(int number) const {
    if (number < 0)
        number = d->current;
    if (number == 0 || number > static_cast<int>(d->orders.size()))
        return {};
    return codepage::cp1252ToUtf8(d->orders[number - 1].def.expression);
}

void Table::createOrder(std::string_view name, std::string_view keyExpression, const std::string& bag,
                        std::string_view condition) {
    d->requireExclusive("creating an order");
    d->commit();
    const bool ntx = d->driver == "DBFNTX" || (bag.size() > 4 && upper(bag.substr(bag.size() - 4)) == ".NTX");
    if (ntx && !condition.empty())
        throw Error(Error::Kind::Argument, d->path + ": an NTX order cannot have a condition");
    OrderDefinition def = d->defineOrder(std::string(name), std::string(keyExpression), std::string(condition), ntx);
    std::string bagPath;
    if (bag.empty()) {
        bagPath = ntx ? folderOf(d->path) + def.name + ".NTX" : siblingPath(d->path, "CDX");
    } else {
        bagPath = bag.find('/') == std::string::npos ? folderOf(d->path) + bag : bag;
        const std::size_t slash = bagPath.find_last_of('/');
        const std::size_t dot = bagPath.find_last_of('.');
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            bagPath += ntx ? ".NTX" : ".CDX";
    }
    IndexBag* target = nullptr;
    for (auto& b : d->bags) {
        struct stat a {}, c {};
        if (::stat(b->path().c_str(), &a) == 0 && ::stat(bagPath.c_str(), &c) == 0 && a.st_ino == c.st_ino &&
            a.st_dev == c.st_dev)
            target = b.get();
    }
    // A new file is built beside and takes its name once it holds its
    // order (create): a process stopped before leaves the name as it was.
    // One that fails goes with what it built.
    if (ntx) {
        auto created = NtxBag::create(bagPath, d->shared, def);
        d->rebuildBag(*created, {def});
        if (target) {
            d->bags.erase(std::find_if(d->bags.begin(), d->bags.end(),
                                       [&](const auto& b) { return b.get() == target; }));
        }
        d->bags.push_back(std::move(created));
    } else {
        const auto keyType = [this](const std::string& e) { return d->keyTypeOf(e); };
        if (!target && fileExists(bagPath)) {
            try {
                d->bags.push_back(CdxBag::open(bagPath, d->shared, keyType));
                target = d->bags.back().get();
            } catch (const Error&) {
                target = nullptr; // a damaged file is replaced
            }
        }
        if (target) {
            std::vector<OrderDefinition> defs;
            bool replaced = false;
            for (std::size_t t = 0; t < target->orderCount(); ++t) {
                OrderDefinition existing = target->order(t).definition();
                if (existing.name == def.name) {
                    existing = def;
                    replaced = true;
                }
                defs.push_back(existing);
            }
            if (!replaced)
                defs.push_back(def);
            d->rebuildBag(*target, defs);
        } else {
            auto created = CdxBag::create(bagPath, d->shared, keyType);
            d->rebuildBag(*created, {def});
            d->bags.push_back(std::move(created));
        }
        // dBase IV reads the bit as "a production MDX exists": its versions
        // with memo (and dBase III's, which it opens too) are left alone.
        const bool dbaseMemo = d->version == 0x83 || d->version == 0x8B;
        if (siblingPath(d->path, "CDX") == bagPath && !dbaseMemo && !(d->tableFlags & 0x01)) {
            d->tableFlags |= 0x01; // the table has a production index
            const unsigned char flag = d->tableFlags;
            d->file->writeAt(&flag, 1, 28);
        }
    }
    d->rebuildOrderList();
    for (std::size_t i = 0; i < d->orders.size(); ++i)
        if (d->orders[i].def.name == def.name && d->orders[i].bag->path() == d->bags.back()->path())
            d->current = static_cast<int>(i + 1);
    if (d->current == 0 || d->orders[d->current - 1].def.name != def.name)
        for (std::size_t i = 0; i < d->orders.size(); ++i)
            if (d->orders[i].def.name == def.name)
                d->current = static_cast<int>(i + 1);
    d->goTop();
}

void Table::addIndex(const std::string& bagPath) {
    d->requireOpen();
    d->flushRecord();
    struct stat wanted {};
    if (::stat(bagPath.c_str(), &wanted) != 0)
        throw Error(Error::Kind::NotFound, bagPath + ": index file not found");
    for (auto& b : d->bags) {
        struct stat open {};
        if (::stat(b->path().c_str(), &open) == 0 && open.st_ino == wanted.st_ino && open.st_dev == wanted.st_dev)
            return; // already open
    }
    const std::string ext = bagPath.size() > 4 ? upper(bagPath.substr(bagPath.size() - 4)) : std::string();
    auto keyType = [this](const std::string& e) { return d->keyTypeOf(e); };
    if (ext == ".NTX")
        d->bags.push_back(NtxBag::open(bagPath, d->shared, keyType));
    else
        d->bags.push_back(CdxBag::open(bagPath, d->shared, keyType));
    try {
        d->checkBag(*d->bags.back());
        d->rebuildOrderList();
    } catch (...) {
        d->bags.pop_back();
        d->rebuildOrderList();
        throw;
    }
    if (d->current == 0 && !d->orders.empty())
        d->current = static_cast<int>(d->orders.size() - d->bags.back()->orderCount() + 1);
    d->goTop();
}

void Table::reindex() {
    d->requireExclusive("REINDEX");
    d->commit();
    for (auto& bag : d->bags) {
        std::vector<OrderDefinition> defs;
        for (std::size_t t = 0; t < bag->orderCount(); ++t)
            defs.push_back(bag->order(t).definition());
        d->rebuildBag(*bag, defs);
    }
    d->rebuildOrderList();
    d->goTop();
}

bool Table::seek(const Value& key, SeekMode mode) {
    d->requireOpen();
    const std::size_t lacking = key.isText() ? codepage::firstOutside1252(key.asText()) : std::string::npos;
    if (lacking == std::string::npos)
        return d->seekKey(keyBytes(key), mode);
    // No key holds a letter the code page lacks (as "?" it would meet other
    // keys): nothing is found. A soft seek stops where the keys that begin
    // with the part before it are.
    if (mode == SeekMode::Soft) {
        d->seekKey(keyBytes(Value::text(key.asText().substr(0, lacking))), SeekMode::Soft);
    } else {
        d->controlling();
        d->flushRecord();
        d->refreshCount();
        d->goEof();
        d->afterMove();
    }
    d->foundFlag = false;
    return false;
}

bool Table::seekRaw(std::string_view keyBytes, SeekMode mode) {
    d->requireOpen();
    d->controlling();
    return d->seekKey(std::string(keyBytes), mode);
}

std::string Table::keyBytes(const Value& value) const {
    const Impl::Order& o = d->controlling();
    return d->keyFromDatum(o, d->datumFromValue(value), false);
}

std::string Table::currentKey() const {
    const Impl::Order& o = d->controlling();
    if (d->eofFlag)
        return {};
    d->ensureRecord();
    return d->keyFor(o, d->record.data(), d->recno).value_or(std::string());
}

std::optional<std::string> Table::setScope(ScopeEnd end, std::optional<std::string> rawKey) {
    Impl::Order& o = d->controlling();
    std::optional<std::string>& slot = end == ScopeEnd::Top ? o.top : o.bottom;
    std::optional<std::string> old = std::move(slot);
    slot = std::move(rawKey);
    d->entryValid = false;
    return old;
}

std::optional<std::string> Table::setScope(ScopeEnd end, const Value& value) {
    if (value.isNil())
        return setScope(end, std::optional<std::string>());
    return setScope(end, std::optional<std::string>(keyBytes(value)));
}

std::optional<std::string> Table::scope(ScopeEnd end) const {
    const Impl::Order& o = d->controlling();
    return end == ScopeEnd::Top ? o.top : o.bottom;
}

void Table::clearScope() {
    if (d->current == 0)
        return;
    Impl::Order& o = d->controlling();
    o.top.reset();
    o.bottom.reset();
}

void Table::setFilter(std::string_view condition) {
    d->requireOpen();
    if (condition.find_first_not_of(' ') == std::string_view::npos) {
        d->filterExpr = Expression();
        return;
    }
    Expression e = d->compile(condition);
    Impl::RecordView v(*d, d->blank.data(), 0);
    if (e.evaluate(v).kind != Datum::Kind::Logical)
        throw Error(Error::Kind::Argument, d->path + ": filter \"" + std::string(condition) + "\" is not a condition");
    d->filterExpr = std::move(e);
}

std::string Table::filter() const {
    return d->filterExpr.isValid() ? codepage::cp1252ToUtf8(d->filterExpr.source()) : std::string();
}

void Table::setShowDeleted(std::optional<bool> show) { d->showDeleted = show; }
bool Table::showDeleted() const { return d->showDeletedNow(); }
void Table::setDefaultShowDeleted(bool show) { g_showDeleted = show; }
bool Table::defaultShowDeleted() { return g_showDeleted; }

void Table::setRelation(Table& child, std::string_view expression) {
    d->requireOpen();
    if (&child == this)
        throw Error(Error::Kind::Argument, d->path + ": a table cannot be related to itself");
    d->relations.push_back({&child, d->compile(expression)});
    d->afterMove();
}

void Table::clearRelations() { d->relations.clear(); }

Value Table::evaluate(std::string_view expression) const {
    d->requireOpen();
    const Expression e = d->compile(expression);
    d->ensureRecord();
    Impl::RecordView v(*d, d->record.data(), d->recno);
    const Datum r = e.evaluate(v);
    switch (r.kind) {
    case Datum::Kind::Number: return Value::number(r.number, r.width, r.decimals);
    case Datum::Kind::Date: return Value::date(r.text);
    case Datum::Kind::Logical: return Value::logical(r.logical);
    default: return Value::text(codepage::cp1252ToUtf8(r.text));
    }
}

bool Table::lockRecord(std::uint32_t recno) {
    d->requireOpen();
    if (recno == 0)
        recno = d->recno;
    if (!d->shared)
        return true;
    d->refreshCount();
    if (recno < 1 || recno > d->count)
        return false;
    if (d->fileLocked || d->lockedRecords.count(recno))
        return true;
    if (!d->file->tryLock(kLockBase - recno, 1, true, d.get()))
        return false;
    d->lockedRecords.insert(recno);
    if (recno == d->recno && !d->dirty && !d->eofFlag) {
        std::string raw; // the latest committed state
        d->readRaw(recno, raw, false);
        d->positionAt(recno, raw);
    }
    return true;
}

bool Table::lockFile() {
    d->requireOpen();
    if (!d->shared || d->fileLocked)
        return true;
    if (!d->file->tryLock(kLockBase - kMaxRecords, kMaxRecords, true, d.get()))
        return false;
    d->fileLocked = true;
    d->refreshCount();
    d->invalidateBuffer(); // what was read ahead before the lock may have changed since
    if (!d->eofFlag && !d->dirty) {
        std::string raw;
        d->readRaw(d->recno, raw, false);
        d->positionAt(d->recno, raw);
    }
    return true;
}

// The locks go also when the pending change fails (its error is thrown
// after): a change that failed is dropped or committed (see flushRecord),
// so nothing is left that needs them.
void Table::unlockRecord(std::uint32_t recno) {
    d->requireOpen();
    std::exception_ptr failure;
    if (recno == d->recno) {
        try {
            d->flushRecord();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (d->lockedRecords.erase(recno))
        d->file->unlock(kLockBase - recno, 1, d.get());
    if (recno == d->committedRecno && !d->fileLocked)
        d->committedRecno = 0;
    if (failure)
        std::rethrow_exception(failure);
}

void Table::unlock() {
    d->requireOpen();
    std::exception_ptr failure;
    try {
        d->flushRecord();
    } catch (...) {
        failure = std::current_exception();
    }
    if (d->shared) {
        for (std::uint32_t r : d->lockedRecords)
            d->file->unlock(kLockBase - r, 1, d.get());
        d->lockedRecords.clear();
        if (d->fileLocked)
            d->file->unlock(kLockBase - kMaxRecords, kMaxRecords, d.get());
        d->fileLocked = false;
        d->committedRecno = 0;
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool Table::isLocked(std::uint32_t recno) const {
    if (recno == 0)
        recno = d->recno;
    return !d->shared || d->fileLocked || d->lockedRecords.count(recno) > 0;
}

bool Table::isFileLocked() const { return !d->shared || d->fileLocked; }

// ---------------------------------------------------------------------------
// Bulk operations

TableHold::TableHold(const std::string& path) {
    try {
        m_file = SharedFile::open(path);
        m_held = m_file->tryLock(kLockBase + 1, 1, true, this);
    } catch (const Error&) {
        m_held = false;
    }
}

TableHold::TableHold(const Table& exclusive) {
    if (!exclusive.isOpen() || exclusive.isShared())
        return;
    m_file = exclusive.d->file;
    m_held = m_file->shareLock(kLockBase + 1, 1, exclusive.d.get(), this);
}

void TableHold::overwrite(const std::string& source) {
    if (!m_held)
        throw Error(Error::Kind::Locked, (m_file ? m_file->path() : std::string("table")) + ": the table is not held");
    // Records a writer left half written are mended first, so that no mark
    // of the journal is laid over the new bytes afterwards.
    m_file->attachJournal();
    auto in = SharedFile::open(source);
    std::vector<char> buffer(1 << 20);
    std::uint64_t at = 0;
    while (const std::size_t n = in->readSome(buffer.data(), buffer.size(), at)) {
        m_file->writeAt(buffer.data(), n, at);
        at += n;
    }
    m_file->truncate(at);
}

TableHold::~TableHold() {
    if (m_held)
        m_file->unlock(kLockBase + 1, 1, this);
}

void Table::erase(const std::string& path) {
    if (!fileExists(path))
        throw Error::cannotOpen(Error::Kind::NotFound, path, path + ": file not found");
    const TableHold hold(path);
    if (!hold.held())
        throw Error(Error::Kind::Locked, path + ": the table is in use and cannot be erased");
    if (::unlink(path.c_str()) != 0)
        throw Error(path + ": cannot erase the table");
    ::unlink(RecordJournal::pathFor(path).c_str());
    for (const char* ext : {"FPT", "DBT", "CDX"}) {
        const std::string sibling = siblingPath(path, ext);
        if (fileExists(sibling))
            ::unlink(sibling.c_str());
    }
    removeBuiltBeside(path);
}

void Table::copyStructure(const std::string& path, const std::string& driver) const {
    d->requireOpen();
    create(path, d->fields, driver.empty() ? d->driver : driver);
}

namespace {

std::string failedCall(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

// The memo file of the table file at `path`, by the files there: its .FPT or
// its .DBT; empty when it has neither.
std::string memoFileOf(const std::string& path) {
    for (const char* ext : {"FPT", "DBT"})
        if (const std::string memo = siblingPath(path, ext); fileExists(memo))
            return memo;
    return {};
}

std::string extensionOf(const std::string& path) {
    return upper(path.substr(path.find_last_of('.') + 1));
}

// Copies the bytes of `source` into the new, empty `target`.
void copyBytes(const std::string& source, SharedFile& target) {
    auto in = SharedFile::open(source);
    std::vector<char> buffer(1 << 20);
    std::uint64_t at = 0;
    while (const std::size_t n = in->readSome(buffer.data(), buffer.size(), at)) {
        target.writeAt(buffer.data(), n, at);
        at += n;
    }
}

// A folder of its own beside `path` for a table built to take its place
// ("<folder>/.<name>.<13 letters and digits>.d", beside the temporary file
// of that name that its maker holds locked: disk::makeTemporary), removed
// with what it holds. What builds that killed makers left for the same name
// go first (disk::removeLeftovers); those of a maker at work stay.
class BuildFolder {
public:
    explicit BuildFolder(const std::string& path) {
        disk::removeLeftovers(path);
        m_fd = disk::makeTemporary(path, &m_temporary);
        if (m_fd < 0)
            throw Error(failedCall(path, "cannot make a file beside it to build the table"));
        m_folder = disk::folderFor(m_temporary);
        if (::mkdir(m_folder.c_str(), 0777) != 0) {
            const std::string why = failedCall(m_folder, "cannot make a folder to build the table in");
            disk::removeTemporary(m_temporary, m_fd);
            throw Error(why);
        }
    }
    ~BuildFolder() { disk::removeTemporary(m_temporary, m_fd); }
    BuildFolder(const BuildFolder&) = delete;
    BuildFolder& operator=(const BuildFolder&) = delete;
    std::string file(const std::string& path) const {
        const std::size_t slash = path.find_last_of('/');
        return m_folder + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
    }

private:
    std::string m_temporary;
    std::string m_folder;
    int m_fd = -1;
};

// Writes a new, empty table (and its memo file) at `path`, where nothing
// is yet: in the folder a table is built in before it takes its name.
void writeNewTable(const std::string& path, const std::vector<FieldDef>& fieldsIn, const std::string& driverIn) {
    const std::string driver = normaliseDriver(driverIn);
    validateFields(path, fieldsIn);
    const std::vector<FieldDef> fields = normalisedFields(fieldsIn);
    bool hasMemo = false;
    int recordLength = 1;
    for (const FieldDef& f : fields) {
        hasMemo = hasMemo || f.type == 'M';
        recordLength += f.length;
    }
    const unsigned char version = hasMemo ? (driver == "DBFCDX" ? 0xF5 : 0x83) : 0x03;
    const std::size_t headerLength = 32 + 32 * fields.size() + 1;
    std::vector<unsigned char> h(headerLength + 1, 0);
    h[0] = version;
    writeHeaderDate(h.data() + 1);
    put32(h.data() + 4, 0);
    put16(h.data() + 8, static_cast<std::uint32_t>(headerLength));
    put16(h.data() + 10, static_cast<std::uint32_t>(recordLength));
    h[29] = 0x03; // code page Windows-1252
    int offset = 1;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        unsigned char* f = h.data() + 32 + 32 * i;
        std::memcpy(f, fields[i].name.data(), fields[i].name.size());
        f[11] = static_cast<unsigned char>(fields[i].type);
        put32(f + 12, static_cast<std::uint32_t>(offset));
        f[16] = static_cast<unsigned char>(fields[i].length);
        f[17] = static_cast<unsigned char>(fields[i].decimals);
        offset += fields[i].length;
    }
    h[headerLength - 1] = 0x0D;
    h[headerLength] = 0x1A;
    auto file = SharedFile::open(path, true);
    file->truncate(0);
    file->writeAt(h.data(), h.size(), 0);
    if (hasMemo)
        MemoFile::create(siblingPath(path, driver == "DBFCDX" ? "FPT" : "DBT"),
                         driver == "DBFCDX" ? MemoFile::Kind::Fpt : MemoFile::Kind::Dbt);
}

} // namespace

void Table::putInPlace(const std::string& source, const std::string& path, bool move) {
    const std::string sourceMemo = memoFileOf(source);
    const std::string memoPath = sourceMemo.empty() ? std::string() : siblingPath(path, extensionOf(sourceMemo));
    const std::string built = builtBeside(path);
    const std::string builtMemo = memoPath.empty() ? std::string() : builtBeside(memoPath);
    // The table file beside first: while it is there, what is beside is not
    // whole, and an open drops it (completePack).
    std::shared_ptr<SharedFile> table = SharedFile::open(built, true);
    std::shared_ptr<SharedFile> memo;
    const int owner = 0;
    bool locked = false;
    try {
        table->truncate(0);
        if (!sourceMemo.empty()) {
            if (move) {
                memo = SharedFile::open(sourceMemo);
                memo->renameOver(builtMemo);
            } else {
                memo = SharedFile::open(builtMemo, true);
                memo->truncate(0);
                copyBytes(sourceMemo, *memo);
                memo->sync(); // on the disk before the table file takes its name
            }
        }
        if (move) {
            auto moved = SharedFile::open(source);
            moved->renameOver(built);
            table = std::move(moved);
        } else {
            copyBytes(source, *table);
        }
        // Nobody opens the new table before its memo file is in place too.
        locked = table->tryLock(kLockBase + 1, 1, true, &owner);
        if (!locked)
            throw Error(Error::Kind::Locked, built + ": the new table is in use");
        // The index of the table in place knows other records.
        if (const std::string cdx = siblingPath(path, "CDX"); fileExists(cdx)) {
            if (::unlink(cdx.c_str()) != 0)
                throw Error(failedCall(cdx, "cannot erase the index of the table it replaces"));
            try {
                disk::syncFolder(disk::folderOf(cdx));
            } catch (const disk::Error& e) {
                throw Error(e.what());
            }
        }
    } catch (...) {
        if (locked)
            table->unlock(kLockBase + 1, 1, &owner);
        if (!builtMemo.empty())
            ::unlink(builtMemo.c_str());
        ::unlink(built.c_str());
        throw;
    }
    try {
        table->renameOver(path);
        if (memo)
            memo->renameOver(memoPath);
    } catch (...) {
        table->unlock(kLockBase + 1, 1, &owner);
        throw;
    }
    table->unlock(kLockBase + 1, 1, &owner);
}

// A new table is built in a folder of its own beside its name and put in
// place whole, as a copy is: a process stopped on the way leaves the name
// as it was (no table, or the earlier one), never an empty or half-written
// table file or a table without its memo file.
void Table::create(const std::string& path, const std::vector<FieldDef>& fields, const std::string& driver) {
    validateFields(path, fields);
    normaliseDriver(driver);
    const TableHold hold(path);
    if (fileExists(path) && !hold.held())
        throw Error(Error::Kind::Locked, path + ": the table is in use and cannot be created anew");
    const BuildFolder folder(path);
    const std::string built = folder.file(path);
    writeNewTable(built, fields, driver);
    putInPlace(built, path, true);
    removeBuiltBeside(path); // what a PACK of an earlier table of this name left
}

std::uint32_t Table::copyTo(const std::string& path, std::string_view condition, const std::string& driver) {
    d->requireOpen();
    const Expression cond = condition.empty() ? Expression() : d->compile(condition);
    d->flushRecord();
    // A table of that name that is open elsewhere is not replaced.
    const TableHold hold(path);
    if (fileExists(path) && !hold.held())
        throw Error(Error::Kind::Locked, path + ": the table is in use and cannot be created anew");
    // The copy is built in a folder of its own and put in place whole.
    const BuildFolder folder(path);
    const std::string copy = folder.file(path);
    writeNewTable(copy, d->fields, driver.empty() ? d->driver : driver);
    Table target(copy, {false, false, driver.empty() ? d->driver : driver});
    const std::uint32_t saved = d->recno;
    const bool savedEof = d->eofFlag;
    std::uint32_t copied = 0;
    const auto relations = std::move(d->relations);
    d->relations.clear();
    std::exception_ptr failure;
    try {
        for (goTop(); !eof(); skip(1)) {
            if (cond.isValid()) {
                Impl::RecordView v(*d, d->record.data(), d->recno);
                if (!cond.test(v))
                    continue;
            }
            target.append();
            Impl& t = *target.d;
            t.beginChange();
            std::memcpy(t.record.data() + 1, d->record.data() + 1, d->recordLength - 1);
            for (std::size_t i = 0; i < d->fields.size(); ++i) {
                if (d->fields[i].type != 'M')
                    continue;
                std::memset(t.record.data() + t.offsets[i], ' ', t.fields[i].length);
                std::string text = d->memoText(d->record.data(), static_cast<int>(i));
                if (!text.empty())
                    t.pendingMemos[static_cast<int>(i)] = std::move(text);
            }
            t.dirty = true;
            ++copied;
        }
        target.close();
        putInPlace(copy, path, true);
    } catch (...) {
        failure = std::current_exception();
    }
    d->relations = relations;
    if (savedEof)
        d->goEof();
    else
        d->goTo(saved);
    if (failure)
        std::rethrow_exception(failure);
    return copied;
}

namespace {

// A value of one field type made fit for another (append from a table
// whose field of the same name has another type).
Value convertValue(const Value& v, const FieldDef& target) {
    switch (target.type) {
    case 'C':
    case 'M':
        switch (v.type()) {
        case ValueType::Number: return Value::text(formatNumber(v.asNumber(), v.width() > 0 ? v.width() : 10, v.decimals()));
        case ValueType::Logical: return Value::text(v.asLogical() ? "T" : "F");
        case ValueType::Date: return Value::text(v.asText());
        default: return v;
        }
    case 'N':
        if (v.type() == ValueType::Number)
            return v;
        if (v.isText())
            return Value::number(std::strtod(v.asText().c_str(), nullptr));
        return Value();
    case 'D':
        if (v.type() == ValueType::Date)
            return v;
        if (v.isText()) {
            try {
                return Value::date(v.trimmed());
            } catch (const Error&) {
                return Value();
            }
        }
        return Value();
    case 'L':
        if (v.type() == ValueType::Logical)
            return v;
        if (v.isText()) {
            const char c = v.asText().empty() ? ' ' : v.asText()[0];
            return Value::logical(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
        return Value();
    }
    return Value();
}

// Why `v`, made fit for `to` by convertValue, would not be stored whole:
// a text longer than the field (blanks at its end aside), a number wider
// than it. Empty when it fits.
std::string lostPart(const Value& v, const FieldDef& to) {
    if (to.type == 'C' && v.isText()) {
        std::string s = codepage::utf8ToCp1252(v.asText());
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        if (s.size() > static_cast<std::size_t>(to.length))
            return "the text of field " + to.name + " has " + std::to_string(s.size()) + " characters, the field takes " +
                   std::to_string(to.length);
    } else if (to.type == 'N' && v.type() == ValueType::Number && std::isfinite(v.asNumber())) {
        if (formatNumber(v.asNumber(), to.length, to.decimals)[0] == '*') {
            std::string number = formatNumber(v.asNumber(), 32, std::max(v.decimals(), 0));
            number.erase(0, number.find_first_not_of(' '));
            return "the number " + number + " does not fit field " + to.name + " (N " + std::to_string(to.length) + "," +
                   std::to_string(to.decimals) + ")";
        }
    }
    return {};
}

} // namespace

std::uint32_t Table::appendFrom(Table& source, std::string_view condition) {
    d->requireWritable();
    if (&source == this || source.d->file == d->file)
        throw Error(Error::Kind::Argument, d->path + ": a table cannot be appended to itself");
    const Expression cond = condition.empty() ? Expression() : source.d->compile(condition);
    std::vector<std::pair<int, int>> map; // (ours, theirs)
    for (std::size_t i = 0; i < d->fields.size(); ++i) {
        const int j = source.fieldIndex(d->fields[i].name);
        if (j >= 0)
            map.emplace_back(static_cast<int>(i), j);
    }
    source.d->flushRecord();
    const std::uint32_t saved = source.d->recno;
    const bool savedEof = source.d->eofFlag;
    const auto relations = std::move(source.d->relations);
    source.d->relations.clear();
    std::uint32_t added = 0;
    std::exception_ptr failure;
    const auto copiedByBytes = [&](int ours, int theirs) {
        const FieldDef& to = d->fields[ours];
        const FieldDef& from = source.d->fields[theirs];
        return to.type == from.type && to.length == from.length && to.type != 'M';
    };
    const auto meetsCondition = [&] {
        if (!cond.isValid())
            return true;
        Impl::RecordView v(*source.d, source.d->record.data(), source.d->recno);
        return cond.test(v);
    };
    try {
        // Every value is stored whole or the append does not start: a text
        // or number the field cannot hold is found before the first record
        // is appended, never cut to the field's width.
        if (!std::all_of(map.begin(), map.end(), [&](const auto& m) { return copiedByBytes(m.first, m.second); })) {
            for (source.goTop(); !source.eof(); source.skip(1)) {
                if (!meetsCondition())
                    continue;
                for (const auto& [ours, theirs] : map) {
                    if (copiedByBytes(ours, theirs))
                        continue;
                    const std::string lost = lostPart(convertValue(source.get(theirs), d->fields[ours]), d->fields[ours]);
                    if (!lost.empty())
                        throw Error(Error::Kind::Argument, d->path + ": record " + std::to_string(source.d->recno) +
                                                               " of " + source.d->path + ": " + lost +
                                                               "; nothing was appended");
                }
            }
        }
        for (source.goTop(); !source.eof(); source.skip(1)) {
            if (!meetsCondition())
                continue;
            append();
            d->beginChange();
            for (const auto& [ours, theirs] : map) {
                if (copiedByBytes(ours, theirs))
                    std::memcpy(d->record.data() + d->offsets[ours], source.d->record.data() + source.d->offsets[theirs],
                                d->fields[ours].length);
                else
                    d->putRaw(ours, convertValue(source.get(theirs), d->fields[ours]));
            }
            d->dirty = true;
            const std::uint32_t r = d->recno;
            d->flushRecord();
            if (d->shared && !d->fileLocked)
                unlockRecord(r);
            ++added;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    source.d->relations = relations;
    if (savedEof)
        source.d->goEof();
    else
        source.d->goTo(saved);
    if (failure)
        std::rethrow_exception(failure);
    return added;
}

std::uint32_t Table::appendFrom(const std::string& path, std::string_view condition, const std::string& driver) {
    Table source(path, {true, true, driver, false}); // read in record order, its index is not needed
    return appendFrom(source, condition);
}

void Table::verifyIndexes() {
    d->requireOpen();
    d->flushRecord();
    Impl::ReadSession session(*d);
    d->refreshCount(); // under the indexes' locks: no append completes meanwhile
    for (auto& b : d->bags)
        if (auto* cdx = dynamic_cast<CdxBag*>(b.get()))
            cdx->verify();
    d->verifyOrders();
}

} // namespace xbase
