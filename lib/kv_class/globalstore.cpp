#include "lib/kv_class/globalstore.h"

#include <QHash>

namespace {
QHash<QString, QVariant>& store() {
  static QHash<QString, QVariant> s;
  return s;
}
} // namespace

void SetGlobal(const QString& key, const QVariant& value) { store().insert(key.toUpper(), value); }

QVariant GetGlobal(const QString& key) { return store().value(key.toUpper()); }

void AxitGlobal() {
  // Swap first: an entry's destructor may look at the store.
  QHash<QString, QVariant> released;
  released.swap(store());
}
