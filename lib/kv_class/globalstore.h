#pragma once
// The global value store: values by key, keys without regard to case
// ("OINI", "CDBKPATH", "DBZAEHLER" …). Objects are kept as shared pointers
// (SetGlobalObject) and released by AxitGlobal.
#include <QString>
#include <QVariant>
#include <memory>

void SetGlobal(const QString& key, const QVariant& value);
// An invalid QVariant (NIL) when the key holds nothing.
QVariant GetGlobal(const QString& key);
// Releases every entry.
void AxitGlobal();

template <class T>
void SetGlobalObject(const QString& key, std::shared_ptr<T> object) {
  SetGlobal(key, QVariant::fromValue(std::move(object)));
}

// The object stored under `key`, or null when the key holds something else.
template <class T>
std::shared_ptr<T> GetGlobalObject(const QString& key) {
  const QVariant v = GetGlobal(key);
  return v.canConvert<std::shared_ptr<T>>() ? v.value<std::shared_ptr<T>>() : nullptr;
}
