#pragma once
// A registry hive that refuses every write while a HiveBlock lives, as one
// on a full disk or a read-only share does: a folder stands where the
// hive's lock file goes, so no write can take the lock (for root too).
// Reads go on as before.
#include <QDir>
#include <QFile>

#include "platform/registry/registry.h"

namespace testsupport {

class HiveBlock {
public:
  explicit HiveBlock(registry::Root root = registry::Root::CurrentUser)
      : m_lock(registry::hiveFile(root) + QStringLiteral(".lock")) {
    QFile::remove(m_lock);
    QDir().mkpath(m_lock);
  }
  ~HiveBlock() { QDir().rmdir(m_lock); }
  HiveBlock(const HiveBlock&) = delete;
  HiveBlock& operator=(const HiveBlock&) = delete;

private:
  QString m_lock;
};

} // namespace testsupport
