#pragma once
// One hive: the key tree of one regedit export file, kept in step with the
// file across processes.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/registry/registry.h"

namespace registry {

struct Key {
  struct Value {
    QString name;  // "" is the default value
    QVariant data; // QString, quint32, or raw text of another type
    bool raw = false;
  };
  QString name;
  std::vector<Value> values;
  std::vector<std::unique_ptr<Key>> children;

  Key* child(const QString& name) const;
  Key& ensureChild(const QString& name);
  Value* value(const QString& name);
  bool removeChild(const QString& name);
};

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

private:
  struct Stamp {
    quint64 dev = 0, ino = 0;
    qint64 size = -1, mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  Stamp currentStamp() const;
  Status reloadIfChanged();
  Status load();
  Status save();

  QString m_path;
  QString m_rootName;
  Key m_root;
  Stamp m_stamp;
  bool m_loaded = false;
  std::recursive_mutex m_mutex;
};

// Splits "Software\\Classes\\.dwg" into its names, dropping empty pieces.
QStringList splitKeyPath(const QString& keyPath);
// Case-blind name comparison of the registry.
bool sameName(const QString& a, const QString& b);

} // namespace registry
