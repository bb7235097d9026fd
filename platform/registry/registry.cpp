/*
 * Answers registry calls by handing small functions to the HiveFile that holds the key tree. A key
 * path is first split into names, with HKCR paths placed below the machine hive's classes key;
 * reads copy their answer out of the tree, while writes become functions that alter it and tell
 * whether they did. Writes pass through change(), which runs them at once or, while a Batch is
 * open, appends them to a list kept per thread. The outermost Batch hands that list on, hive by
 * hive.
 */
#include "platform/registry/registry.h"

#include <QDir>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/home/civitecthome.h"
#include "platform/registry/hivefile.h"

namespace registry {
namespace {

const QString kClasses = QStringLiteral("Software\\Classes");

QString fileRootName(Root root) {
  return root == Root::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                   : QStringLiteral("HKEY_LOCAL_MACHINE");
}

HiveFile& hive(Root root) {
  static std::mutex mutex;
  static std::map<QString, std::unique_ptr<HiveFile>> hives;
  const QString name = fileRootName(root);
  const QString path = home::configDir() + QStringLiteral("/registry/") + name + QStringLiteral(".reg");
  std::lock_guard guard(mutex);
  // Keyed by the full path, so another configuration folder gets its own HiveFile. Entries are not
  // erased and the object sits behind a unique_ptr, so the returned reference stays valid after
  // the lock is released and while a batch holds a pointer to it.
  auto& slot = hives[path];
  if (!slot) slot = std::make_unique<HiveFile>(path, name);
  return *slot;
}

// The writes a Batch of this thread collects: per change its hive and what it
// does to the tree (true: changed).
using Change = std::function<bool(Key& root)>;
// Kept per thread, so no lock guards it. depth counts the nested batches; above 0 a write is
// queued instead of made.
struct Collected {
  int depth = 0;
  std::vector<std::pair<HiveFile*, Change>> changes;
};
thread_local Collected t_batch;

// Makes the change now, or collects it in the batch open on this thread.
Status change(Root root, Change what) {
  HiveFile& file = hive(root);
  if (t_batch.depth > 0) {
    t_batch.changes.emplace_back(&file, std::move(what));
    return {};
  }
  return file.modify(what);
}

// Writes what the batch collected: each hive once, its changes in order.
Status writeCollected() {
  // The list is emptied before anything is written, so after a commit() the destructor finds
  // nothing to repeat, even where a hive refused.
  std::vector<std::pair<HiveFile*, Change>> changes = std::exchange(t_batch.changes, {});
  std::vector<HiveFile*> files;
  for (const auto& c : changes)
    if (std::find(files.begin(), files.end(), c.first) == files.end()) files.push_back(c.first);
  Status first;
  for (HiveFile* file : files) {
    const Status s = file->modify([&](Key& root) {
      bool changed = false;
      // Each change of this hive must run even when an earlier one has already set the flag, so
      // apply() may not be skipped once changed is true; later changes see the tree the earlier
      // ones left.
      for (const auto& [of, apply] : changes)
        if (of == file && apply(root)) changed = true;
      return changed;
    });
    if (!s && first) first = s;
  }
  return first;
}

// The key names below the hive's root; HKCR lies below HKLM\Software\Classes.
QStringList names(Root root, const QString& keyPath) {
  QStringList n = splitKeyPath(keyPath);
  // ".dwg\\shell" under HKCR becomes Software, Classes, .dwg, shell; the checks of a write then
  // run on this full path.
  if (root == Root::ClassesRoot) n = splitKeyPath(kClasses) + n;
  return n;
}

const Key* find(const Key& rootKey, const QStringList& path) {
  const Key* k = &rootKey;
  for (const QString& n : path)
    if (!(k = k->child(n))) return nullptr;
  return k;
}

// Why a key of that path cannot be stored, as the refusal of a write.
std::optional<Status> refusedPath(Root root, const QStringList& path) {
  const QString problem = keyPathProblem(path);
  if (problem.isEmpty()) return std::nullopt;
  return Status::failure(QStringLiteral("Der Schlüssel kann in %1 nicht angelegt werden: %2.").arg(rootName(root), problem));
}

Status writeValue(Root root, const QString& keyPath, const QString& valueName, const QVariant& data) {
  const QStringList path = names(root, keyPath);
  if (auto refused = refusedPath(root, path)) return *refused;
  if (const QString problem = valueNameProblem(valueName); !problem.isEmpty())
    return Status::failure(QStringLiteral("Der Wert kann in %1 nicht gespeichert werden: %2.").arg(rootName(root), problem));
  // Names and data are captured by value because in a batch the function runs after the caller has
  // returned.
  return change(root, [path, valueName, data](Key& rootKey) {
    Key* k = &rootKey;
    for (const QString& n : path) k = &k->ensureChild(n);
    // Storing what is already there reports no change. The raw flag counts too: a raw "hex:01" of
    // another type and the text "hex:01" are equal as strings but not the same value.
    if (const Key::Value* v = k->value(valueName))
      if (!v->raw && v->data == data && v->data.typeId() == data.typeId()) return false;
    k->setValue({valueName, data, false});
    return true;
  });
}

} // namespace

QString rootName(Root root) {
  return root == Root::ClassesRoot ? QStringLiteral("HKEY_CLASSES_ROOT") : fileRootName(root);
}

std::optional<QVariant> readValue(Root root, const QString& keyPath, const QString& valueName) {
  std::optional<QVariant> result;
  const QStringList path = names(root, keyPath);
  hive(root).read([&](const Key& rootKey) {
    if (const Key* k = find(rootKey, path))
      if (const Key::Value* v = k->value(valueName)) result = v->data;
  });
  return result;
}

bool keyExists(Root root, const QString& keyPath) {
  bool exists = false;
  const QStringList path = names(root, keyPath);
  hive(root).read([&](const Key& rootKey) { exists = find(rootKey, path) != nullptr; });
  return exists;
}

QStringList subKeyNames(Root root, const QString& keyPath) {
  QStringList result;
  const QStringList path = names(root, keyPath);
  hive(root).read([&](const Key& rootKey) {
    if (const Key* k = find(rootKey, path))
      for (const auto& c : k->children()) result << c->name();
  });
  return result;
}

QStringList valueNames(Root root, const QString& keyPath) {
  QStringList result;
  const QStringList path = names(root, keyPath);
  hive(root).read([&](const Key& rootKey) {
    if (const Key* k = find(rootKey, path))
      for (const auto& v : k->values()) result << v.name;
  });
  return result;
}

Status createKey(Root root, const QString& keyPath) {
  const QStringList path = names(root, keyPath);
  if (auto refused = refusedPath(root, path)) return *refused;
  return change(root, [path](Key& rootKey) {
    // Looked up first because ensureChild() returns the key without telling whether it had to add
    // it.
    if (find(rootKey, path)) return false;
    Key* k = &rootKey;
    for (const QString& n : path) k = &k->ensureChild(n);
    return true;
  });
}

Status writeString(Root root, const QString& keyPath, const QString& valueName, const QString& text) {
  return writeValue(root, keyPath, valueName, text);
}

Status writeDword(Root root, const QString& keyPath, const QString& valueName, quint32 value) {
  return writeValue(root, keyPath, valueName, QVariant::fromValue(value));
}

Status deleteValue(Root root, const QString& keyPath, const QString& valueName) {
  const QStringList path = names(root, keyPath);
  return change(root, [path, valueName](Key& rootKey) {
    // find() takes the tree as const, but rootKey is not const here, so the cast is allowed. A
    // missing key gives null and counts as no change.
    Key* k = const_cast<Key*>(find(rootKey, path));
    return k && k->removeValue(valueName);
  });
}

Status deleteKey(Root root, const QString& keyPath) {
  QStringList path = names(root, keyPath);
  if (path.isEmpty()) return Status::failure(QStringLiteral("Ein Wurzelschlüssel kann nicht gelöscht werden."));
  const QString last = path.takeLast();
  return change(root, [path, last](Key& rootKey) {
    Key* parent = const_cast<Key*>(find(rootKey, path));
    return parent && parent->removeChild(last);
  });
}

Batch::Batch() { ++t_batch.depth; }

Batch::~Batch() {
  // Tested before the count goes down: 1 means this is the outermost batch. An inner one leaves
  // its changes in the list for it.
  if (t_batch.depth == 1 && !t_batch.changes.empty()) writeCollected();
  --t_batch.depth;
}

Status Batch::commit() {
  if (t_batch.depth != 1) return {};
  return writeCollected();
}

int removeLeftovers() {
  int removed = 0;
  // HKCR is left out because it shares the machine hive's HiveFile, which would otherwise be swept
  // twice.
  for (Root root : {Root::CurrentUser, Root::LocalMachine}) removed += hive(root).removeLeftovers();
  return removed;
}

QString hiveFile(Root root) { return hive(root).path(); }

bool isReadOnly(Root root) { return hive(root).isReadOnly(); }

} // namespace registry
