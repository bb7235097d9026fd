#include "platform/disk/disk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <utility>
#include <unistd.h>
#include <vector>

namespace disk {

namespace {

struct State {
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
    if (t_state.depth == 1) {
        try {
            drain();
        } catch (...) {
            // the caller did not finish(): an exception is on its way
        }
    }
    --t_state.depth;
}

void Operation::finish() {
    if (t_state.depth == 1)
        drain();
}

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
    const int errnum = errno;
    ::close(fd);
    g_syncs.fetch_add(1, std::memory_order_relaxed);
    if (r != 0 && !cannotSync(errnum) && errnum != EBADF)
        throw Error(failure(folder, "cannot write the folder to the disk", errnum), errnum);
}

void place(const std::string& from, const std::string& to, int fd) {
    syncHeldBack();
    if (fd >= 0) {
        syncDescriptor(fd, from);
    } else {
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
    const std::string folder = folderOf(to);
    syncFolder(folder);
    if (folderOf(from) != folder)
        syncFolder(folderOf(from));
}

std::uint64_t syncCount() { return g_syncs.load(std::memory_order_relaxed); }

} // namespace disk
