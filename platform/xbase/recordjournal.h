#pragma once
// The record journal of a table file: keeps a record whole when its writer
// is killed in the middle of writing it.
//
// The kernel copies a write into the file page by page and, when the
// process is killed, stops at a page edge: a record that crosses a 4 KiB
// page of the table file, written in one write, can be left half new and
// half old. So before such a record is written, its new image goes to the
// writer's slot in the journal and is marked there; once the record is
// written the mark is cleared. A mark that stays names a record whose
// writer died: whoever next writes, locks or reads that record finds the
// mark and takes the image from the journal (a writer writes it into the
// table file and clears the mark, a reader reads it in its place), and the
// record is as its writer meant it, never half of it. The indexes need
// nothing of this: a writer killed before its keys were written leaves its
// index marked, and the index is built again from the records.
//
// The journal lies beside the table, hidden: `.<table file name>.jrn`.
// Page 0 holds the magic ("CVXJ", version 1) and 127 marks of 32 bytes;
// slot i (1..127) keeps its image at offset i * 64 KiB (a record is at most
// 65,535 bytes). Each mark: state ("MARK" while set), length, offset in the
// table file, the table file's inode (a mark of a file that has since been
// replaced is not applied) and a check sum over them. A process takes a
// slot by locking one byte of the journal beyond its data and keeps it while
// the file is open: a set mark whose slot is not locked belongs to a dead
// writer. A live writer sets and clears its mark while it holds the whole
// write lock of its record (see SharedFile::writeWhole), so whoever holds
// a whole lock on a record and finds a mark on it knows that its writer
// died.
//
// On a file system of this machine (see SharedFile::readHeaderBytes) the
// marks and the writer's own slot are written through shared mappings, so
// a write costs no system call more than before; elsewhere they are read
// and written with pread and pwrite.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

class RecordJournal {
public:
    // The journal of the table file at `tablePath`, opened (and created
    // when `writable`), or nullptr when there is none and none can be made:
    // then records are written as before, unguarded.
    static std::unique_ptr<RecordJournal> open(const std::string& tablePath, std::uint64_t tableInode, bool writable,
                                               bool mapped, bool ofd);
    static std::string pathFor(const std::string& tablePath);
    ~RecordJournal();
    RecordJournal(const RecordJournal&) = delete;
    RecordJournal& operator=(const RecordJournal&) = delete;

    struct Mark {
        int slot;
        std::uint64_t offset;
        std::uint32_t length;
    };
    // The set marks of this table file that lie on [offset, offset + n).
    // Without a whole lock on that range a mark found may be a live
    // writer's.
    std::vector<Mark> marksOn(std::uint64_t offset, std::size_t n);
    // The set marks of this table file whose writer is gone. Those of a
    // file since replaced at this path are cleared on the way.
    std::vector<Mark> deadMarks();
    // The image a mark keeps (mark.length bytes into `out`); false when the
    // mark changed meanwhile.
    bool imageOf(const Mark& mark, void* out);
    // Clears the mark when it still is as found.
    void clear(const Mark& mark);

    // Keeps the image of a write of [offset, offset + n) of the table file
    // and marks it; false when no slot is free (the write goes unguarded).
    bool begin(const void* image, std::size_t n, std::uint64_t offset);
    // Clears the mark of the last begin().
    void end();

    // In a child process: the journal opened anew, no slot taken yet.
    void adoptAfterFork();

private:
    RecordJournal(std::string path, int fd, std::uint64_t inode, bool writable, bool mapped, bool ofd);
    struct Entry;
    bool readEntry(int slot, Entry& e);
    void writeEntry(int slot, const Entry& e);
    bool claimSlot();
    bool slotOwned(int slot);
    bool lockByte(std::uint64_t offset, short type, bool wait);
    void dropSlot();

    std::string m_path;
    int m_fd;
    std::uint64_t m_inode;
    bool m_writable;
    bool m_mapped;
    bool m_ofd;
    unsigned char* m_page = nullptr; // page 0, mapped
    unsigned char* m_body = nullptr; // this process's slot, mapped
    int m_slot = 0;                  // 0: none taken yet
    bool m_noSlot = false;           // every slot was taken when we asked
};

} // namespace xbase
