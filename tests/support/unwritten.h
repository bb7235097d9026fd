#pragma once
// The pages of a file that the system holds in its page cache and has not
// yet written to the disk, for tests of writes that are to reach the disk (a
// hard commit). Needs no Qt.
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// -1 where the system cannot tell (the cachestat call, Linux 6.5 on).
inline long long unwrittenPages(const std::string& path) {
#ifndef SYS_cachestat
  constexpr long SYS_cachestat = 451; // the same number on every architecture
#endif
  struct {
    unsigned long long offset = 0, length = 0; // 0: to the end of the file
  } range;
  struct {
    unsigned long long cached, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const long r = ::syscall(SYS_cachestat, fd, &range, &stat, 0);
  ::close(fd);
  return r == 0 ? static_cast<long long>(stat.dirty + stat.writeback) : -1;
}

// Why a test cannot see what reaches the disk of files in `folder` (to
// skip it), or "" when it can.
inline std::string whyUnwrittenPagesUnknown(const std::string& folder) {
  struct statfs fs {};
  if (::statfs(folder.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC)
    return "the folder lies in memory (tmpfs): no disk to wait for";
  if (unwrittenPages(folder) < 0) return "the system cannot tell which pages are written (cachestat)";
  return {};
}

} // namespace testsupport
