#pragma once
// The table engine: xBase tables (.DBF) with memo files (.FPT, .DBT) and
// index files (.CDX compound, .NTX single order), shared between processes
// and workstations.
//
// API in short
//   Table::create(path, fields, driver)     new table ("DBFCDX": FoxPro 2.x,
//                                           FPT memo; "DBFNTX": dBase III, DBT memo;
//                                           dBase IV tables and DBT memos are read
//                                           and written too)
//   Table t(path, {shared, readOnly, driver})  opens; the production index
//                                           (same name, .CDX) opens with it and
//                                           its first order controls
//   navigation   goTop goBottom skip goTo recNo recCount bof eof found deleted
//   fields       get/put by position (0-based) or name (any case), as Value;
//                text is UTF-8 in the API and Windows-1252 on disk
//   writing      append (blank record becomes current) commit commitToDisk
//                deleteRecord recall blankRecord pack zap replaceAll; a
//                changed record is written by commit(), by moving away, by
//                unlock() and close(); revert() drops the change instead;
//                commitToDisk() waits until the files are on the disk
//   orders       setOrder orderName orderKey createOrder addIndex reindex
//                seek (Exact / Prefix / Soft) seekRaw setScope filter relations
//   locks        lockRecord lockFile unlock unlockRecord
//   bulk         copyTo appendFrom copyStructure
// Every failure throws xbase::Error (error.h) naming the file and the fault.
// Deleted records are hidden from navigation, seek and copy unless
// setShowDeleted(true) (per table) or setDefaultShowDeleted(true) (session).
//
// Sharing and locks
//   All locks are fcntl() byte-range locks on the files, taken as Linux
//   open-file-description locks: they meet the classic POSIX locks of other
//   processes and programs and, on NFS and SMB mounts, of other
//   workstations, and no other descriptor of the file opened and closed in
//   this process lets go of them (see sharedfile.h). They lie in a high
//   byte range of the table file:
//     record n      one byte at 0x7FFFFFFE - n
//     file lock     the 1,000,000,000 bytes below 0x7FFFFFFE (all record bytes)
//     header        the byte 0x7FFFFFFE (held while appending)
//     open mode     the byte 0x7FFFFFFF: read lock while open shared, write
//                   lock while open exclusively, so an exclusive open fails
//                   while anyone has the table open and a shared open fails
//                   while someone holds it exclusively
//   Index and memo files are locked at their byte 0x7FFFFFFE while they are
//   changed (readers of an index take a read lock there). In shared mode
//   every read and write of records and of the header's record count locks
//   the bytes it touches 4 GiB further out, for the system call only, so a
//   read returns a record as one writer left it (a record the table holds
//   locked is read without: nobody else writes it). Locks that are waited for
//   are taken in one order: table header, the indexes in their order, the
//   memo file, the bytes of one read or write.
//   In shared mode a write needs the record (or file) locked; append locks
//   the new record, and appends nothing (Error::Kind::Locked) while another
//   user holds the file lock. Nothing read is trusted from memory: goTo (at the
//   record's first use after it), every positioning through an order (seek,
//   goTop, goBottom, skip), skip(0) and a lock read the record from the
//   file, so a write starts from what is committed, whoever committed it.
//   Only forward skips in record order are served from a block read ahead,
//   which every other positioning and every lock drops. The header's record count is watched through a shared
//   mapping of the header page; the engine writes no field of its own into
//   any header. An index is re-read when its change counter moved; on a
//   local file system the counter and the index's update mark are read and
//   written through a shared mapping of the index file's first page.
//   Table objects of one process on one file share the file's descriptor
//   and locks through a per-process registry, and refuse each other's locks
//   as another process would.
//
// Crash safety: a change goes memo text (always to fresh blocks, never over
// a committed text), then the record in one write, then its keys; an append
// writes the record with the end-of-file byte for its deletion flag, its
// keys, the header's count and then the flag, so that it is no record for
// anyone (this engine, other readers stopping at that byte) until the flag
// is written, and a failed one is taken back whole; an exclusive commit writes
// the records, then the header's count, then the index pages. An index is
// marked on disk while it is being changed, by a writer that holds its lock
// throughout (see cdxindex.h, ntxindex.h), and new index pages are written
// before anything names them. REINDEX (exclusive) builds a CDX beside the
// old one and puts it in its place; PACK builds the packed table and memo
// file beside the table's and puts them in place, the table file first (an
// open completes a PACK stopped between the two); ZAP marks the indexes and
// counts nothing before it cuts the files. So a process stopped at any
// moment, in exclusive work too, leaves every committed record and memo as
// committed, and a table that opens with its orders; whoever next takes a
// marked index's lock builds it again from the records, also while other
// processes keep the table open. At open, an index is stale only when it is
// so marked or misses the key of the last record (a program that does not
// keep it appended); it is then built again, by a read-only table too when
// it may write the files (repair, not a change of data). A read-only table
// that cannot write them refuses to open over a stale index, and reports an
// index found half-changed later once (Damaged), then reads it as it stands.
//
// Failures: a change that fails before its record is written (a key that
// cannot be built, a memo or record that cannot be written) is reported
// once and dropped, the record as committed; one that fails after (an index
// page) is committed, reported, and its index built again by the next
// session. unlock() lets go of the locks also when the pending change fails.
// A failed append appends nothing and keeps no lock: the count, the
// end-of-file byte and the indexes are as before.
//
// Limits: a Table object is used by one thread at a time; separate objects
// may run on separate threads. Orders are ascending; the unique and
// descending flags of a foreign CDX are kept but not applied (verifyIndexes
// accepts the records a unique order leaves out). Index pages given up by
// changes are reused only after REINDEX / PACK, memo blocks only after PACK
// (which compacts the memo file, as FoxPro's does) and ZAP. An NTX order is
// held in memory and its file written whole after a change (meant for small
// tables). The header page of the table file and of an index file stays
// mapped while it is open; a program that truncated such a file to nothing
// underneath would crash the reader.
#include "platform/xbase/error.h"
#include "platform/xbase/value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

struct FieldDef {
    std::string name; // up to 10 characters
    char type = 'C';  // C, N, D, L, M
    int length = 0;
    int decimals = 0;
};

struct OpenOptions {
    bool shared = true;
    bool readOnly = false;
    std::string driver = "DBFCDX"; // or "DBFNTX"
    bool productionIndex = true;   // open the .CDX of the same name with the table
};

enum class SeekMode {
    Exact,  // the whole key must match (trailing blanks aside)
    Prefix, // an index key that begins with the value matches (xBase SEEK)
    Soft    // as Prefix; when nothing matches, stop at the next greater key
};

enum class ScopeEnd { Top, Bottom };

class Table {
public:
    // A new, empty table (with its memo file) in place of whatever table the
    // name holds, whose index goes: built in a folder of its own beside and
    // put in place whole (putInPlace), so that a process stopped on the way
    // leaves the name as it was. A table open elsewhere is not replaced
    // (Locked).
    static void create(const std::string& path, const std::vector<FieldDef>& fields,
                       const std::string& driver = "DBFCDX");
    // Removes the table with its memo file and production index.
    static void erase(const std::string& path);
    // Session-wide visibility of deleted records (default: hidden).
    static void setDefaultShowDeleted(bool show);
    static bool defaultShowDeleted();

    explicit Table(const std::string& path, const OpenOptions& options = {});
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void close();
    bool isOpen() const;
    const std::string& path() const;
    bool isShared() const;
    bool isReadOnly() const;
    const std::string& driver() const;

    // Structure
    const std::vector<FieldDef>& fields() const;
    int fieldCount() const;
    int fieldIndex(std::string_view name) const; // 0-based, -1 when absent

    // Navigation
    void goTop();
    void goBottom();
    void skip(long count = 1);
    void goTo(std::uint32_t recno);
    std::uint32_t recNo() const;
    std::uint32_t recCount(); // all records, deleted ones included
    bool bof() const;
    bool eof() const;
    bool found() const;
    bool deleted() const;

    // Fields
    Value get(int index) const;
    Value get(std::string_view name) const;
    void put(int index, const Value& value);
    void put(std::string_view name, const Value& value);

    // Writing
    void append();
    // Writes the pending change of the current record and what is kept back
    // (exclusive mode: appended records, the header, index pages); as fast
    // as a write, without waiting for the disk.
    void commit();
    // commit(), then waits until the table, memo and index files are on the
    // disk (fdatasync of each file written since), as xBase drivers do for
    // DBCOMMIT with hard commit on. Throws Error when the system reports
    // that a file could not be written.
    void commitToDisk();
    // Drops the pending change of the current record (puts, deletion mark,
    // memo texts): the record stays as committed and nothing is written.
    void revert();
    void deleteRecord();
    void recall();
    void blankRecord();
    void pack(); // exclusive
    void zap();  // exclusive
    // Puts `value` into `field` of every record that meets `condition`
    // (all when empty), under a file lock in shared mode; returns how many.
    std::uint32_t replaceAll(std::string_view field, const Value& value, std::string_view condition = {});

    // Orders (numbered from 1; 0 is the natural record order)
    std::size_t orderCount() const;
    int order() const;
    void setOrder(int number);
    void setOrder(std::string_view name);
    std::string orderName(int number = -1) const; // -1: the controlling order
    std::string orderKey(int number = -1) const;
    // Creates (or replaces) an order; needs the table exclusively. `bag`
    // names the index file: empty for the production .CDX (DBFCDX) or
    // <name>.NTX beside the table (DBFNTX). The new order controls.
    void createOrder(std::string_view name, std::string_view keyExpression, const std::string& bag = {},
                     std::string_view condition = {});
    // Opens a further index file (.NTX or .CDX) with its orders.
    void addIndex(const std::string& bagPath);
    void reindex(); // exclusive

    bool seek(const Value& key, SeekMode mode = SeekMode::Prefix);
    bool seekRaw(std::string_view keyBytes, SeekMode mode = SeekMode::Prefix);
    // The key bytes of `value` in the controlling order (for scopes and seeks).
    std::string keyBytes(const Value& value) const;
    // The key bytes of the current record in the controlling order.
    std::string currentKey() const;

    // Scopes of the controlling order, as raw key bytes (a byte 0xFF is the
    // highest byte). Compared over the scope's length. Each setter returns
    // the scope it replaces.
    std::optional<std::string> setScope(ScopeEnd end, std::optional<std::string> rawKey);
    std::optional<std::string> setScope(ScopeEnd end, const Value& value);
    std::optional<std::string> scope(ScopeEnd end) const;
    void clearScope();

    // Condition that hides the records not meeting it ("" clears).
    void setFilter(std::string_view condition);
    std::string filter() const;
    void setShowDeleted(std::optional<bool> show);
    bool showDeleted() const;

    // The child follows this table: after every move it is positioned on
    // its controlling order by the value of `expression` on this record
    // (without an order: on that record number). The child must stay open
    // while the relation is set.
    void setRelation(Table& child, std::string_view expression);
    void clearRelations();

    Value evaluate(std::string_view expression) const;

    // Locks (shared mode; always granted in exclusive mode)
    bool lockRecord(std::uint32_t recno = 0); // 0: the current record
    bool lockFile();
    void unlockRecord(std::uint32_t recno);
    void unlock(); // writes a pending change, then releases every lock
    bool isLocked(std::uint32_t recno = 0) const;
    bool isFileLocked() const;

    // Bulk operations (deleted and filtered records are not copied).
    // copyTo builds the copy in a folder of its own beside `path` and puts
    // it in place whole (putInPlace), so a process stopped on the way leaves
    // no half copy under the name; a table of that name that is open
    // elsewhere is not replaced (Locked).
    // appendFrom takes the fields of the same name; a value that another
    // type or width of field cannot hold whole (a longer text, a wider
    // number) is refused before the first record is appended: Error
    // (Argument) naming the record and the field, and nothing appended.
    std::uint32_t copyTo(const std::string& path, std::string_view condition = {},
                         const std::string& driver = {}) ;
    std::uint32_t appendFrom(Table& source, std::string_view condition = {});
    std::uint32_t appendFrom(const std::string& path, std::string_view condition = {},
                             const std::string& driver = "DBFCDX");
    void copyStructure(const std::string& path, const std::string& driver = {}) const;
    // Puts the table at `source` (its table file and its memo file) in place
    // of the table at `path` as one set, the way PACK puts its files in
    // place: both are copied (`move`: renamed) beside the table's own files
    // ("<name>~"), the table file beside first; the index of the table in
    // place, which knows other records, is erased; then the table file
    // takes its name, and the memo file after it, each on the disk whole
    // before (disk::place). A process stopped before the table file took its
    // name leaves the table as it was (the next open drops what is beside),
    // one stopped after leaves the memo file for the next open to put in
    // place. The caller holds the table at `path` (TableHold), so that
    // nobody has it open meanwhile; the new table is held until both files
    // are in place. A copy is synced before it takes its name. Throws Error.
    static void putInPlace(const std::string& source, const std::string& path, bool move = false);

    // Verifies every open index (a full check): its pages, and each order
    // against the records: every record that meets the order's condition
    // is in it once, under its own key, and it holds nothing else. Throws
    // Error (Damaged) naming the index, the order and the record. A pending
    // change of the current record is written first.
    void verifyIndexes();

    class Impl;

private:
    friend class TableHold;
    std::unique_ptr<Impl> d;
};

// Holds a table's open-mode lock exclusively, the lock every open of the
// table holds: while a TableHold is held, no other process has the table
// open and none can open it, so its files can be replaced, renamed or
// deleted without anybody writing on in a file nobody else sees. A table
// that is open elsewhere, or whose file cannot be opened, is not held.
class TableHold {
public:
    explicit TableHold(const std::string& path);
    // Holds the table `exclusive` has open exclusively, from this moment on:
    // the hold outlives the table's close, so that nobody else gets the
    // table between the close and what the holder does next. A table not
    // open exclusively is not held.
    explicit TableHold(const Table& exclusive);
    ~TableHold();
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

    bool held() const { return m_held; }
    // Replaces the bytes of the held table file by those of the file at
    // `source`, through the hold's own descriptor of the file. (Where the
    // system has no open-file-description locks, closing any other
    // descriptor of the table file in this process would let go of the
    // hold.) Throws Error.
    void overwrite(const std::string& source);

private:
    std::shared_ptr<class SharedFile> m_file;
    bool m_held = false;
};

} // namespace xbase
