#pragma once
// One hive: the key tree of one regedit export file, kept in step with the
// file across processes.
//
// A file that cannot be read as an export (damaged, cut short, in another
// encoding, keys beyond Windows' bounds) is never overwritten: the first
// access sets it aside, unchanged, under a name of its own in its folder
// ("HKEY_CURRENT_USER.reg.unlesbar", then "-2" ...), says so through
// wholefile::reportUnreadable() naming both files, and the hive starts
// empty. When it cannot be set aside (or has no write permission), the hive
// reads as empty and refuses every write, saying why.
//
// The temporary files that writes of killed programs left beside the file
// are removed by the first access of a process and by every write.
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

#include "platform/registry/hivetext.h"
#include "platform/registry/registry.h"
#include "platform/wholefile/wholefile.h"

namespace registry {

class HiveFile {
public:
  // `rootName` is the section prefix inside the file ("HKEY_CURRENT_USER").
  HiveFile(QString path, QString rootName);

  // Runs `read` on the current tree (re-read first when the file changed).
  void read(const std::function<void(const Key& root)>& read);
  // Runs `change` under the inter-process lock on the newest tree; when it
  // returns true the file is replaced with the changed tree.
  Status modify(const std::function<bool(Key& root)>& change);

  bool isReadOnly() const;
  const QString& path() const { return m_path; }
  // Removes what killed writers left beside the file; the number removed.
  int removeLeftovers();

private:
  using Lock = wholefile::Lock;
  Status reloadIfChanged(Lock* held);
  Status load(Lock* held);
  Status save();
  void tellNotices();

  QString m_path;
  QString m_rootName;
  Key m_root;
  HiveFormat m_format = HiveFormat::Version5;
  wholefile::Identity m_identity;
  bool m_loaded = false;
  bool m_swept = false;    // the leftovers of killed writers looked for
  QString m_refusal;       // why writes are refused (a file that cannot be read nor set aside)
  QStringList m_notices;   // to say once the hive's mutex is released
  std::recursive_mutex m_mutex;
};

} // namespace registry
