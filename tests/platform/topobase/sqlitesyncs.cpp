/*
 * Puts a counting VFS in front of SQLite's default one and tells how often SQLite waited for the
 * disk. The constructor copies the default VFS, swaps in its own open and delete and registers the
 * copy as the new default, so a database opened afterwards arrives in onOpen, which gives the file
 * the method table kMethods. From then on SQLite's calls on that file run through the forwarding
 * functions to the default layer's file, and onSync raises the counter on the way. Counter, VFS
 * and the flag for a living instance are globals of the process, which is why a second instance
 * aborts.
 */
#include "tests/platform/topobase/sqlitesyncs.h"

#include <atomic>
#include <cstdlib>
#include <sqlite3.h>

namespace topobasetest {

namespace {

// Atomic, because connections in different threads may sync at the same time.
std::atomic<std::uint64_t> g_syncs{0};
sqlite3_vfs* g_default = nullptr; // the layer every call goes on to
sqlite3_vfs g_counting;
bool g_living = false;

// A file of the counting layer: the default layer's file follows it.
struct File {
  // Has to stay the first member: SQLite knows the file as a sqlite3_file*, and inner() casts that
  // pointer to File*.
  sqlite3_file base;
};

// One File past the start is where the default layer's file begins, in the same block that SQLite
// allocates by szOsFile.
sqlite3_file* inner(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<File*>(file) + 1); }
const sqlite3_io_methods& methods(sqlite3_file* file) { return *inner(file)->pMethods; }

int onClose(sqlite3_file* f) { return methods(f).xClose(inner(f)); }
int onRead(sqlite3_file* f, void* to, int amount, sqlite3_int64 offset) {
  return methods(f).xRead(inner(f), to, amount, offset);
}
int onWrite(sqlite3_file* f, const void* from, int amount, sqlite3_int64 offset) {
  return methods(f).xWrite(inner(f), from, amount, offset);
}
int onTruncate(sqlite3_file* f, sqlite3_int64 size) { return methods(f).xTruncate(inner(f), size); }
int onSync(sqlite3_file* f, int flags) {
  // Counted before the call goes on, so a sync that fails counts as well.
  g_syncs.fetch_add(1, std::memory_order_relaxed);
  return methods(f).xSync(inner(f), flags);
}
int onFileSize(sqlite3_file* f, sqlite3_int64* size) { return methods(f).xFileSize(inner(f), size); }
int onLock(sqlite3_file* f, int level) { return methods(f).xLock(inner(f), level); }
int onUnlock(sqlite3_file* f, int level) { return methods(f).xUnlock(inner(f), level); }
int onCheckReservedLock(sqlite3_file* f, int* out) { return methods(f).xCheckReservedLock(inner(f), out); }
int onFileControl(sqlite3_file* f, int op, void* arg) { return methods(f).xFileControl(inner(f), op, arg); }
int onSectorSize(sqlite3_file* f) { return methods(f).xSectorSize(inner(f)); }
int onDeviceCharacteristics(sqlite3_file* f) { return methods(f).xDeviceCharacteristics(inner(f)); }
// Shared memory (WAL) and memory mapping: passed on where the default
// layer's file has them.
int onShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  return methods(f).iVersion >= 2 ? methods(f).xShmMap(inner(f), region, size, extend, out) : SQLITE_IOERR_SHMMAP;
}
int onShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return methods(f).iVersion >= 2 ? methods(f).xShmLock(inner(f), offset, n, flags) : SQLITE_IOERR_SHMLOCK;
}
void onShmBarrier(sqlite3_file* f) {
  if (methods(f).iVersion >= 2) methods(f).xShmBarrier(inner(f));
}
int onShmUnmap(sqlite3_file* f, int remove) {
  return methods(f).iVersion >= 2 ? methods(f).xShmUnmap(inner(f), remove) : SQLITE_OK;
}
int onFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
  // Below version 3 the file has no xFetch; a null page with SQLITE_OK makes SQLite read through
  // xRead instead.
  if (methods(f).iVersion >= 3) return methods(f).xFetch(inner(f), offset, amount, out);
  *out = nullptr;
  return SQLITE_OK;
}
int onUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
  return methods(f).iVersion >= 3 ? methods(f).xUnfetch(inner(f), offset, page) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,           onClose,      onRead,         onWrite,     onTruncate, onSync,     onFileSize,
    onLock,      onUnlock,     onCheckReservedLock, onFileControl, onSectorSize, onDeviceCharacteristics,
    onShmMap,    onShmLock,    onShmBarrier,   onShmUnmap,  onFetch,    onUnfetch};

int onOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const int rc = g_default->xOpen(g_default, name, inner(file), flags, outFlags);
  // SQLite closes a file only when its methods are set, failed or not
  file->pMethods = inner(file)->pMethods ? &kMethods : nullptr;
  return rc;
}

int onRemove(sqlite3_vfs*, const char* name, int syncFolder) {
  // A removal without syncFolder does not wait for the disk and is not counted.
  if (syncFolder) g_syncs.fetch_add(1, std::memory_order_relaxed);
  return g_default->xDelete(g_default, name, syncFolder);
}

} // namespace

SqliteSyncs::SqliteSyncs() {
  if (g_living) std::abort(); // one at a time
  g_living = true;
  g_default = sqlite3_vfs_find(nullptr);
  // The default layer's other calls read nothing but the fields copied here.
  g_counting = *g_default;
  g_counting.pNext = nullptr;
  g_counting.zName = "civitect-counting";
  // Room for this layer's part and the default layer's file behind it; with less, the default
  // layer would write past the block.
  g_counting.szOsFile = static_cast<int>(sizeof(File)) + g_default->szOsFile;
  g_counting.xOpen = onOpen;
  g_counting.xDelete = onRemove;
  // The 1 makes it the default, so databases opened without naming a VFS use it.
  sqlite3_vfs_register(&g_counting, 1);
  g_syncs.store(0);
}

SqliteSyncs::~SqliteSyncs() {
  // Without this the next instance would find g_counting as the default layer and pass its calls
  // on to itself.
  sqlite3_vfs_unregister(&g_counting);
  g_living = false;
}

std::uint64_t SqliteSyncs::count() const { return g_syncs.load(); }

} // namespace topobasetest
