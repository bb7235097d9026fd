#pragma once
// When the suite waits for the disk, and how it puts a file in place.
//
// A write goes into the system's page cache, where every process of this
// machine reads it at once (and other workstations, through the file server,
// once the lock it was written under is let go); it reaches the disk later,
// in an order the system chooses. Only a crash of the machine loses what was
// not synced. This layer is the one place that waits for the disk:
//
// - Outside an operation a sync asked for is made at once: a planner's
//   single save is an operation of one record.
// - Inside a disk::Operation (what the planner started as one: an import,
//   an upgrade, a print's temporary table, a display model) the syncs asked
//   for are held back and made once, at its end: each file once, in the order
//   they were first asked for, before the operation reports done. Operations
//   nest; the outermost one waits.
// - A file takes its final name only whole (place()): what the operation has
//   held back goes to the disk first, then the file itself, then the rename,
//   then its folder. So no final name ever holds a file that a power cut
//   could still cut short, nor one that refers to data the cut could take
//   back.
//
// An operation belongs to the thread that opened it and lives within one
// call of that thread (it is not kept across the event loop).
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace disk {

// The system could not write a file to the disk (the text names the file).
class Error : public std::runtime_error {
public:
    Error(const std::string& message, int errnum) : std::runtime_error(message), m_errno(errnum) {}
    int errnum() const { return m_errno; }

private:
    int m_errno;
};

// A file whose writes can be waited for later (a table, memo or index file
// of the engine). syncNow() waits until what was written is on the disk and
// throws when the system says it could not be.
class Syncable {
public:
    virtual ~Syncable() = default;
    virtual void syncNow() = 0;
};

// One planner's operation (see above). finish() waits for the disk once for
// everything written under it and throws the first failure (after trying
// every file); call it before the operation reports done or puts its
// result in place. An operation left without finish() (an exception) waits
// all the same when it ends, and drops the failure.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    void finish();
};

// Within its scope the syncs asked for are made at once, also inside an
// operation: what must be on the disk before the operation goes on (a
// counter's number before it is handed out).
class AtOnce {
public:
    AtOnce();
    ~AtOnce();
    AtOnce(const AtOnce&) = delete;
    AtOnce& operator=(const AtOnce&) = delete;

private:
    int m_depth;
};

// Whether an operation is open on this thread.
bool underOperation();

// What `file` wrote goes to the disk: at once, or, inside an operation, at
// its end (the operation keeps the file until then).
void sync(const std::shared_ptr<Syncable>& file);

// Runs `work` when the operation open on this thread ends, after what it
// held back is on the disk (at once when none is open). What `work` writes
// and asks to sync is synced before the end returns. The counter table gives
// back the numbers it reserved for the operation this way.
void atEnd(std::function<void()> work);

// Makes the syncs the operation held back so far, without ending it.
void syncHeldBack();

// Waits until the data of the open file `fd` is on the disk (fdatasync;
// `all`: fsync, with its times). A file system that cannot sync (EINVAL)
// holds what it holds. Throws Error naming `path`.
void syncDescriptor(int fd, const std::string& path, bool all = false);
// Waits until the entries of `folder` (a rename, a new or removed file) are
// on the disk. Throws Error.
void syncFolder(const std::string& folder);
// The folder of `path` ("." for a bare name).
std::string folderOf(const std::string& path);

// Puts the file written at `from` in place of `to` (see above): what the
// operation held back, the file (`fd` when the caller holds it open, else it
// is opened to be synced), rename, the folder of `to` (and of `from` when
// that differs). Throws Error; on failure `from` stays where it was.
void place(const std::string& from, const std::string& to, int fd = -1);

// Files that are made beside a file to take its place later (a file saved
// whole, a table built beside its name) have a hidden name of their own:
// ".<name>.<13 letters and digits>", locked by their maker from their
// creation (an open-file-description lock on the whole file), so that what a
// killed maker left is told from what one still makes, on this machine and
// on other workstations alike.
//
// Makes such a file beside `target`, locked, and gives its descriptor and
// its name; -1 with errno when none can be made.
int makeTemporary(const std::string& target, std::string* name);
// Takes the write lock of the whole file `fd` without waiting; false when
// another holds it. (A system without open-file-description locks gets the
// process's lock.)
bool lockWhole(int fd);
// Whether the open file `fd` is still the one named `path`.
bool stillNamed(int fd, const std::string& path);
// The folder that work building several files for `target` builds them in
// ("<temporary>.d", beside the temporary file `temporary` it holds locked).
std::string folderFor(const std::string& temporary);
// Removes the temporary file `temporary` with its folder, the folder first,
// and closes `fd` (the descriptor that holds its lock; -1: none). False when
// the file could not be removed.
bool removeTemporary(const std::string& temporary, int fd);
// Removes what makers of temporary files beside `target` left when they
// were killed: each such file whose lock nobody holds, and the folder it
// had (its files with it); a maker at work keeps its own. The number of
// temporary files removed.
int removeLeftovers(const std::string& target);

// How often this process has waited for the disk (every file and folder
// sync made here): the tests count an operation's waits with it.
std::uint64_t syncCount();

} // namespace disk
