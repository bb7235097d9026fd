/*
 * Decides when written files are forced to the disk, and makes, locks, places and cleans up the
 * temporary files that replace others. sync() and atEnd() either act at once or queue in the
 * thread's t_state, depending on its depth; the outermost Operation empties both queues through
 * drain(). place() first flushes the queued files, then renames. Temporary files follow a protocol
 * of name and lock: makeTemporary() creates and locks, removeTemporary() deletes before it lets
 * the lock go, and removeLeftovers() deletes only what it could lock itself.
 */
#include "platform/disk/disk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>
#include <vector>

namespace disk {

namespace {

// Nested operations on a thread share one State, so an inner one adds to the queues that the
// outermost one empties.
struct State {
    // Open operations on this thread; 0 means that syncs and end work are done at once.
    int depth = 0;
    std::vector<std::shared_ptr<Syncable>> files; // in the order first asked for
    std::vector<std::function<void()>> atEnd;
};

thread_local State t_state;

std::atomic<std::uint64_t> g_syncs{0};

// A file system that keeps no sync of its own (a pipe, some network or
// virtual file systems) answers EINVAL or ENOTSUP: it holds what it holds.
bool cannotSync(int errnum) { return errnum == EINVAL || errnum == ENOTSUP || errnum == EROFS; }

std::string failure(const std::string& path, const char* what, int errnum) {
    return path + ": " + what + ": " + std::strerror(errnum);
}

// Syncs what the operation held back; keeps going after a failure and
// throws the first.
void syncFiles(std::exception_ptr& first) {
    while (!t_state.files.empty()) {
        // The list is taken out before the loop, so a syncNow() that calls sync() adds to a fresh
        // list instead of the one being walked; the outer loop then picks that up.
        std::vector<std::shared_ptr<Syncable>> files = std::exchange(t_state.files, {});
        for (const auto& file : files) {
            try {
                file->syncNow();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
    }
}

// The end of the outermost operation: files, then the work left for the
// end (which may write and ask for syncs again), until nothing is left.
void drain() {
    std::exception_ptr first;
    while (!t_state.files.empty() || !t_state.atEnd.empty()) {
        syncFiles(first);
        // Taken out for the same reason: work may call atEnd() again, and what it adds runs in the
        // next round, after another syncFiles().
        std::vector<std::function<void()>> work = std::exchange(t_state.atEnd, {});
        for (auto& w : work) {
            try {
                w();
            } catch (...) {
                if (!first)
                    first = std::current_exception();
            }
        }
    }
    if (first)
        std::rethrow_exception(first);
}

} // namespace

Operation::Operation() { ++t_state.depth; }

Operation::~Operation() {
    // The depth is still 1 while drain() runs, so syncs asked for by the end work are queued and
    // picked up by its loop. After a finish() the queues are empty unless something was added
    // since.
    if (t_state.depth == 1) {
        try {
            drain();
        } catch (...) {
            // the caller did not finish(): an exception is on its way
        }
    }
    --t_state.depth;
}

// In a nested operation this does nothing; its files wait for the outermost one. The operation
// stays open afterwards.
void Operation::finish() {
    if (t_state.depth == 1)
        drain();
}

// Hides the open operations by setting the depth to 0, so underOperation() is false in this scope.
// Files already queued stay queued.
AtOnce::AtOnce() : m_depth(std::exchange(t_state.depth, 0)) {}

AtOnce::~AtOnce() { t_state.depth = m_depth; }

bool underOperation() { return t_state.depth > 0; }

void sync(const std::shared_ptr<Syncable>& file) {
    if (!file)
        return;
    if (t_state.depth == 0) {
        file->syncNow();
        return;
    }
    auto& files = t_state.files;
    // Compares pointers, so a file counts as the same only through the same object. A repeated
    // request keeps its first place in the order.
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
}

void atEnd(std::function<void()> work) {
    if (t_state.depth == 0) {
        work();
        return;
    }
    t_state.atEnd.push_back(std::move(work));
}

// Leaves the end work queued; only drain() runs it.
void syncHeldBack() {
    std::exception_ptr first;
    syncFiles(first);
    if (first)
        std::rethrow_exception(first);
}

void syncDescriptor(int fd, const std::string& path, bool all) {
    int r;
    do
        r = all ? ::fsync(fd) : ::fdatasync(fd);
    while (r != 0 && errno == EINTR);
    // Counts calls that failed too, but a call repeated after EINTR counts once.
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    if (r != 0 && !cannotSync(errno))
        throw Error(failure(path, "cannot write to the disk", errno), errno);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Error(failure(folder, "cannot open the folder to write it to the disk", errno), errno);
    int r;
    do
        r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    // Kept before close(), which may overwrite errno.
    const int errnum = errno;
    ::close(fd);
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    // EBADF is passed over for folders as well; the descriptor was opened just above, so it does
    // not mean a closed one here.
    if (r != 0 && !cannotSync(errnum) && errnum != EBADF)
        throw Error(failure(folder, "cannot write the folder to the disk", errnum), errnum);
}

void place(const std::string& from, const std::string& to, int fd) {
    // Must come before the rename: the new file may refer to data in files whose syncs are still
    // queued.
    syncHeldBack();
    if (fd >= 0) {
        syncDescriptor(fd, from);
    } else {
        // O_NOFOLLOW refuses a symbolic link as the last part of the name, and O_NONBLOCK keeps
        // the open from waiting on a pipe.
        const int own = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (own < 0)
            throw Error(failure(from, "cannot open", errno), errno);
        try {
            syncDescriptor(own, from);
        } catch (...) {
            ::close(own);
            throw;
        }
        ::close(own);
    }
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw Error(failure(from, ("cannot rename to " + to).c_str(), errno), errno);
    // The rename itself is on the disk only once the folder entries are; a move between folders
    // changes two of them.
    const std::string folder = folderOf(to);
    syncFolder(folder);
    if (folderOf(from) != folder)
        syncFolder(folderOf(from));
}

std::uint64_t syncCount() { return g_syncs.load(std::memory_order_relaxed); }

namespace {

// The name of `path` and its folder with its slash ("" for a bare name).
std::pair<std::string, std::string> splitName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// 36^13 exceeds 2^64 while 36^12 does not, so 13 base-36 digits are the fewest that hold any
// 64-bit number.
constexpr std::size_t kRandomLength = 13;

bool isRandomPart(const std::string& s) {
    return s.size() == kRandomLength &&
           std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes the folder `folder` and the files in it.
void removeFolder(const std::string& folder) {
    // Goes one level deep: a subfolder is not unlinked, and rmdir() then leaves the folder
    // standing. Failures are ignored, so a missing folder does no harm.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlink((folder + "/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

} // namespace

bool lockWhole(int fd) {
    // Zeroed start and length mean from the first byte to the end, however far the file grows;
    // open-file-description locks also require l_pid to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int rc;
    while ((rc = ::fcntl(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    // EINVAL is how a system without open-file-description locks answers; the process lock is
    // tried instead.
    if (rc != 0 && errno == EINVAL)
        while ((rc = ::fcntl(fd, F_SETLK, &lock)) != 0 && errno == EINTR) {
        }
    return rc == 0;
}

bool stillNamed(int fd, const std::string& path) {
    // lstat() does not follow a symbolic link, so a link put at `path` does not pass for the open
    // file.
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

int makeTemporary(const std::string& target, std::string* name) {
    const auto [folder, file] = splitName(target);
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // 13 characters whatever the number: told apart from another file's
        // ending (".bak", ".lock") by removeLeftovers()
        std::string candidate = folder + "." + file + ".";
        // Writes the lowest digit first and pads with zeros: 37 would give "11" followed by eleven
        // zeros.
        for (std::uint64_t v = random(), i = 0; i < kRandomLength; ++i, v /= 36)
            candidate += digits[v % 36];
        // 0666: the umask decides, as for any new file of the program
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            lockWhole(fd);
            *name = candidate;
            return fd;
        }
        // Only a name already taken is worth another draw; any other error would come back each
        // time and is left in errno for the caller.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

std::string folderFor(const std::string& temporary) { return temporary + ".d"; }

bool removeTemporary(const std::string& temporary, int fd) {
    // The folder goes while the file is still there and locked, and closing `fd` comes last
    // because it gives up the lock.
    removeFolder(folderFor(temporary));
    const bool removed = ::unlink(temporary.c_str()) == 0;
    if (fd >= 0)
        ::close(fd);
    return removed;
}

int removeLeftovers(const std::string& target) {
    const auto [folder, file] = splitName(target);
    const std::string stem = "." + file + ".";
    std::vector<std::string> temporaries, folders;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // For the target "a.dbf" the stem is ".a.dbf."; ".a.dbf.bak" passes this test but
            // leaves "bak", which isRandomPart() refuses for its length.
            if (name.compare(0, stem.size(), stem) != 0)
                continue;
            const std::string rest = name.substr(stem.size());
            if (isRandomPart(rest))
                temporaries.push_back(folder + name);
            else if (rest.size() == kRandomLength + 2 && rest.compare(kRandomLength, 2, ".d") == 0 &&
                     isRandomPart(rest.substr(0, kRandomLength)))
                folders.push_back(folder + name);
        }
        ::closedir(dir);
    }
    int removed = 0;
    // The names were collected first, so nothing is deleted while the folder is being read.
    for (const std::string& leftover : temporaries) {
        const int fd = ::open(leftover.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A maker at work holds its lock; the files go under ours.
        if (lockWhole(fd) && stillNamed(fd, leftover))
            removed += removeTemporary(leftover, fd) ? 1 : 0;
        else
            ::close(fd);
    }
    // A folder whose file is gone: its maker, or whoever removed its file,
    // stopped between the two (the folder is made after the file).
    for (const std::string& left : folders) {
        // Only ENOENT proves that the file is gone; after any other error the folder is kept.
        // Folders removed with their file above fail the second lstat().
        struct stat st {};
        const std::string temporary = left.substr(0, left.size() - 2);
        if (::lstat(temporary.c_str(), &st) != 0 && errno == ENOENT && ::lstat(left.c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            removeFolder(left);
    }
    return removed;
}

} // namespace disk
