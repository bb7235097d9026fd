// Preloaded into a program that a test kills at a chosen call (see
// killharness.h): counts every call that changes a file below one folder
// (writes, truncations, creations, renames, removals, new folders), kills
// the process with SIGKILL before the N-th, and writes each call, and each
// sync of a file or folder there, as one line to a log:
//
//   W <path>          a write into the file (write, pwrite, writev, ftruncate ...)
//   C <path>          the file created or cut to nothing by open()
//   R <from>\t<to>    a rename
//   U <path>          a file or folder removed
//   M <path>          a folder made
//   S <path>          fsync or fdatasync of the file or folder
//
// Set by the environment, which the library clears at once, so that the
// programs the process starts count nothing:
//   CIVITECT_KILL_DIR   the folder watched
//   CIVITECT_KILL_AT    the call to kill before (1 is the first; 0: never)
//   CIVITECT_KILL_LOG   the log file (appended to)
// Writes through a shared mapping are not calls and are not seen.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Stands in front of the C library's file calls: a wrapper finds the real function, reports the
// call and then passes it on with its arguments unchanged. Reports of changes are turned into
// absolute paths and meet in change(), which filters, counts, kills and logs; syncs take a shorter
// way that only logs. The settings here are written once by start() before g_active is set, and
// afterwards only the atomic g_calls moves. The library's own file work goes through syscall(), so
// it never enters its own wrappers and is not counted.
static char g_dir[PATH_MAX];
static size_t g_dirLength;
static long g_killAt;
static atomic_long g_calls;
static int g_log = -1;
static int g_active;

// RTLD_NEXT finds the definition that comes after this library in the search order, which is the
// one the program would have called. The pointer is static inside the wrapper, so the lookup is
// done once per function.
#define REAL(name) \
    static __typeof__(name)* real_##name; \
    if (!real_##name) real_##name = (__typeof__(name)*)dlsym(RTLD_NEXT, #name)

__attribute__((constructor)) static void start(void) {
    const char* dir = getenv("CIVITECT_KILL_DIR");
    // Resolved through symbolic links because the paths read from /proc/self/fd are resolved too;
    // the prefix comparison in watched() needs both in the same form. If this fails, g_active
    // stays 0 and the wrappers only pass calls on.
    if (!dir || !realpath(dir, g_dir))
        return;
    g_dirLength = strlen(g_dir);
    const char* at = getenv("CIVITECT_KILL_AT");
    g_killAt = at ? atol(at) : 0;
    const char* log = getenv("CIVITECT_KILL_LOG");
    if (log)
        g_log = (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    unsetenv("CIVITECT_KILL_DIR");
    unsetenv("CIVITECT_KILL_AT");
    unsetenv("CIVITECT_KILL_LOG");
    // Last, so that no call is judged against a half-filled configuration.
    g_active = 1;
}

// The absolute form of `path` as given (relative to `dirfd` or the current
// folder); false when it cannot be made.
static int absolute(int dirfd, const char* path, char* out) {
    // A null path is only left out of the count; the real function still receives it and gives its
    // own error.
    if (!path)
        return 0;
    if (path[0] == '/') {
        snprintf(out, PATH_MAX, "%s", path);
        return 1;
    }
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        // The link in /proc names the folder behind the descriptor, which the relative path is
        // then joined to.
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, base, sizeof base - 1);
        if (n <= 0)
            return 0;
        // readlink() does not terminate what it writes; the size passed above leaves one byte for
        // this.
        base[n] = '\0';
    }
    // Joined as text only: with /w as the current folder, "a" becomes "/w/a", while "." and ".."
    // parts stay as they are.
    snprintf(out, PATH_MAX, "%s/%s", base, path);
    return 1;
}

// Asks the kernel for the current name, so a file renamed while open is reported under its new
// name. Pipes and sockets give names that do not begin with a slash, which watched() then turns
// down.
static int pathOfFd(int fd, char* out) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, PATH_MAX - 1);
    if (n <= 0)
        return 0;
    out[n] = '\0';
    return 1;
}

// The character after the prefix decides: with /w watched, "/w" and "/w/a" match, but "/wx/a" does
// not.
static int watched(const char* path) {
    return g_active && strncmp(path, g_dir, g_dirLength) == 0 && (path[g_dirLength] == '/' || path[g_dirLength] == '\0');
}

static void note(char kind, const char* path, const char* second) {
    if (g_log < 0)
        return;
    // Two paths of at most PATH_MAX - 1 characters, the kind, the separators and the end fit in
    // here.
    char line[2 * PATH_MAX + 8];
    const int n = second ? snprintf(line, sizeof line, "%c %s\t%s\n", kind, path, second)
                         : snprintf(line, sizeof line, "%c %s\n", kind, path);
    // One write per line on a descriptor opened with O_APPEND, so lines of different threads are
    // not mixed.
    if (n > 0)
        syscall(SYS_write, g_log, line, (size_t)(n < (int)sizeof line ? n : (int)sizeof line - 1));
}

// A change of a watched file: counted, noted, and the process killed
// before the chosen one.
static void change(char kind, const char* path, const char* second) {
    // A rename counts when either end lies below the folder, so moves into it and out of it are
    // both seen, as one call.
    if (!watched(path) && !(second && watched(second)))
        return;
    // atomic_fetch_add() gives the old value, so the first change is number 1, and two threads
    // never get the same number.
    const long call = atomic_fetch_add(&g_calls, 1) + 1;
    // With g_killAt at 3, calls 1 and 2 have been passed on and logged, while the third is neither
    // logged nor carried out. SIGKILL cannot be caught, so no exit handler flushes buffers or
    // tidies up.
    if (g_killAt > 0 && call == g_killAt)
        syscall(SYS_kill, getpid(), SIGKILL);
    // Written before the real call runs, so a call that then fails has its number and its line as
    // well.
    note(kind, path, second);
}

// Writes to the terminal or to files elsewhere come through here too; change() drops them by their
// path.
static void changeOfFd(int fd) {
    char path[PATH_MAX];
    if (g_active && pathOfFd(fd, path))
        change('W', path, NULL);
}

// Logged but not counted, so a sync does not shift the numbers of the changes. A killed process
// leaves the kernel's cache intact, so a forgotten sync would not show in the folder after a kill;
// it shows only in the order of these lines.
static void syncOfFd(int fd) {
    char path[PATH_MAX];
    if (g_active && pathOfFd(fd, path) && watched(path))
        note('S', path, NULL);
}

// Has to run before the real open, because it judges by the state the open is about to change.
// Opening an existing file with O_CREAT alone changes nothing and is not counted, nor is cutting a
// file that is already empty; cutting one of 52 bytes is.
static void opening(int dirfd, const char* file, int flags) {
    if (!g_active || !(flags & (O_CREAT | O_TRUNC)))
        return;
    char path[PATH_MAX];
    if (!absolute(dirfd, file, path) || !watched(path))
        return;
    struct stat st;
    // Flags 0 follow a symbolic link, so the size and type looked at are those of the file it
    // leads to.
    const int exists = syscall(SYS_newfstatat, AT_FDCWD, path, &st, 0) == 0;
    if (!exists || ((flags & O_TRUNC) && S_ISREG(st.st_mode) && st.st_size > 0 && (flags & O_ACCMODE) != O_RDONLY))
        change('C', path, NULL);
}

static void atPath(char kind, int dirfd, const char* file) {
    char path[PATH_MAX];
    if (g_active && absolute(dirfd, file, path))
        change(kind, path, NULL);
}

// Both ends go to change() together, so a rename takes one number and one log line.
static void renaming(int fromfd, const char* from, int tofd, const char* to) {
    char a[PATH_MAX], b[PATH_MAX];
    if (g_active && absolute(fromfd, from, a) && absolute(tofd, to, b))
        change('R', a, b);
}

// The mode may be read only when the caller passed one, which these flags tell. __O_TMPFILE is the
// bare bit: O_TMPFILE also contains O_DIRECTORY, so testing with it would match a plain opening of
// a folder.
#define MODE_ARG(flags, mode)                      \
    mode_t mode = 0;                               \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {       \
        va_list ap;                                \
        va_start(ap, flags);                       \
        mode = va_arg(ap, mode_t);                 \
        va_end(ap);                                \
    }

int open(const char* file, int flags, ...) {
    REAL(open);
    MODE_ARG(flags, mode);
    opening(AT_FDCWD, file, flags);
    return real_open(file, flags, mode);
}

// Programs built for large files call the names ending in 64, so those need wrappers of their own
// here and below.
int open64(const char* file, int flags, ...) {
    REAL(open64);
    MODE_ARG(flags, mode);
    opening(AT_FDCWD, file, flags);
    return real_open64(file, flags, mode);
}

int openat(int dirfd, const char* file, int flags, ...) {
    REAL(openat);
    MODE_ARG(flags, mode);
    opening(dirfd, file, flags);
    return real_openat(dirfd, file, flags, mode);
}

int openat64(int dirfd, const char* file, int flags, ...) {
    REAL(openat64);
    MODE_ARG(flags, mode);
    opening(dirfd, file, flags);
    return real_openat64(dirfd, file, flags, mode);
}

// The C library's fortified headers turn an open() without a mode into this call, so there is no
// mode to pick up.
int __open_2(const char* file, int flags) {
    REAL(__open_2);
    opening(AT_FDCWD, file, flags);
    return real___open_2(file, flags);
}

int __open64_2(const char* file, int flags) {
    REAL(__open64_2);
    opening(AT_FDCWD, file, flags);
    return real___open64_2(file, flags);
}

// creat() is open() with these three flags, so it is judged by the same rules.
int creat(const char* file, mode_t mode) {
    REAL(creat);
    opening(AT_FDCWD, file, O_CREAT | O_TRUNC | O_WRONLY);
    return real_creat(file, mode);
}

int creat64(const char* file, mode_t mode) {
    REAL(creat64);
    opening(AT_FDCWD, file, O_CREAT | O_TRUNC | O_WRONLY);
    return real_creat64(file, mode);
}

ssize_t write(int fd, const void* buffer, size_t n) {
    REAL(write);
    changeOfFd(fd);
    return real_write(fd, buffer, n);
}

ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) {
    REAL(pwrite);
    changeOfFd(fd);
    return real_pwrite(fd, buffer, n, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t n, off64_t offset) {
    REAL(pwrite64);
    changeOfFd(fd);
    return real_pwrite64(fd, buffer, n, offset);
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
    REAL(writev);
    changeOfFd(fd);
    return real_writev(fd, iov, count);
}

ssize_t pwritev(int fd, const struct iovec* iov, int count, off_t offset) {
    REAL(pwritev);
    changeOfFd(fd);
    return real_pwritev(fd, iov, count, offset);
}

ssize_t pwritev64(int fd, const struct iovec* iov, int count, off64_t offset) {
    REAL(pwritev64);
    changeOfFd(fd);
    return real_pwritev64(fd, iov, count, offset);
}

// Noted as a write, so that cutting a file after its sync calls for another sync before the
// rename.
int ftruncate(int fd, off_t length) {
    REAL(ftruncate);
    changeOfFd(fd);
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    REAL(ftruncate64);
    changeOfFd(fd);
    return real_ftruncate64(fd, length);
}

int truncate(const char* file, off_t length) {
    REAL(truncate);
    atPath('W', AT_FDCWD, file);
    return real_truncate(file, length);
}

int truncate64(const char* file, off64_t length) {
    REAL(truncate64);
    atPath('W', AT_FDCWD, file);
    return real_truncate64(file, length);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    REAL(fallocate);
    changeOfFd(fd);
    return real_fallocate(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    REAL(posix_fallocate);
    changeOfFd(fd);
    return real_posix_fallocate(fd, offset, length);
}

// Only the target changes, so only `out` is reported; reading from a watched file is not a change.
ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t n, unsigned flags) {
    REAL(copy_file_range);
    changeOfFd(out);
    return real_copy_file_range(in, inOffset, out, outOffset, n, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t n) {
    REAL(sendfile);
    changeOfFd(out);
    return real_sendfile(out, in, offset, n);
}

ssize_t sendfile64(int out, int in, off64_t* offset, size_t n) {
    REAL(sendfile64);
    changeOfFd(out);
    return real_sendfile64(out, in, offset, n);
}

int rename(const char* from, const char* to) {
    REAL(rename);
    renaming(AT_FDCWD, from, AT_FDCWD, to);
    return real_rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
    REAL(renameat);
    renaming(fromfd, from, tofd, to);
    return real_renameat(fromfd, from, tofd, to);
}

// The flags reach the real call but not the log, where the line looks like that of a plain rename.
int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
    REAL(renameat2);
    renaming(fromfd, from, tofd, to);
    return real_renameat2(fromfd, from, tofd, to, flags);
}

// The new name is what comes into being, so `to` is reported and the existing file is not.
int link(const char* from, const char* to) {
    REAL(link);
    atPath('C', AT_FDCWD, to);
    return real_link(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
    REAL(linkat);
    atPath('C', tofd, to);
    return real_linkat(fromfd, from, tofd, to, flags);
}

// `target` is merely the text stored in the link; the entry made in the folder is `at`.
int symlink(const char* target, const char* at) {
    REAL(symlink);
    atPath('C', AT_FDCWD, at);
    return real_symlink(target, at);
}

int unlink(const char* file) {
    REAL(unlink);
    atPath('U', AT_FDCWD, file);
    return real_unlink(file);
}

// With AT_REMOVEDIR this removes a folder; files and folders share the kind U.
int unlinkat(int dirfd, const char* file, int flags) {
    REAL(unlinkat);
    atPath('U', dirfd, file);
    return real_unlinkat(dirfd, file, flags);
}

int remove(const char* file) {
    REAL(remove);
    atPath('U', AT_FDCWD, file);
    return real_remove(file);
}

int rmdir(const char* folder) {
    REAL(rmdir);
    atPath('U', AT_FDCWD, folder);
    return real_rmdir(folder);
}

// Counted even when the folder already exists and the real call fails.
int mkdir(const char* folder, mode_t mode) {
    REAL(mkdir);
    atPath('M', AT_FDCWD, folder);
    return real_mkdir(folder, mode);
}

int mkdirat(int dirfd, const char* folder, mode_t mode) {
    REAL(mkdirat);
    atPath('M', dirfd, folder);
    return real_mkdirat(dirfd, folder, mode);
}

// Folders are synced through a descriptor as well, which gives lines such as "S /w" after a
// rename.
int fsync(int fd) {
    REAL(fsync);
    syncOfFd(fd);
    return real_fsync(fd);
}

// Gives the same S line as fsync(), so the log does not tell the two apart.
int fdatasync(int fd) {
    REAL(fdatasync);
    syncOfFd(fd);
    return real_fdatasync(fd);
}
