#pragma once
// How often SQLite waits for the disk in this process, for tests that an
// operation's waits do not grow with its data. While a SqliteSyncs lives,
// the databases opened in the process go through a file layer (VFS) of
// its own in front of SQLite's default one: it passes every call on and
// counts each xSync, the one call through which SQLite waits until a file
// is on the disk (the first sync of a new journal syncs its folder in the
// same call), and each removal of a file that syncs its folder. Databases
// opened before it was made, or in other processes, are not counted; one
// lives at a time, and the connections it counted are closed before it goes.
#include <cstdint>

namespace topobasetest {

class SqliteSyncs {
public:
  SqliteSyncs();
  ~SqliteSyncs();
  SqliteSyncs(const SqliteSyncs&) = delete;
  SqliteSyncs& operator=(const SqliteSyncs&) = delete;

  // The waits counted since it was made.
  std::uint64_t count() const;
};

} // namespace topobasetest
