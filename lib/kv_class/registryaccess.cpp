#include "lib/kv_class/registryaccess.h"

namespace {

thread_local QString lastError;

bool record(const registry::Status& status) {
  lastError = status.ok ? QString() : status.error;
  return status.ok;
}

// The number the leading digits of a text spell ("12abc" → 12, "" → 0).
int leadingInteger(const QString& text) {
  const QString t = text.trimmed();
  qsizetype end = 0;
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
  while (end < t.size() && t[end].isDigit()) ++end;
  return t.left(end).toInt();
}

} // namespace

QString RegistryReadString(HKEY root, const QString& keyPath, const QString& valueName) {
  const auto value = registry::readValue(root, keyPath, valueName);
  if (!value) return {};
  if (value->typeId() == QMetaType::UInt) return QString::number(static_cast<qint32>(value->toUInt()));
  return value->toString();
}

int RegistryReadInt(HKEY root, const QString& keyPath, const QString& valueName) {
  const auto value = registry::readValue(root, keyPath, valueName);
  if (!value) return 0;
  if (value->typeId() == QMetaType::UInt) return static_cast<qint32>(value->toUInt());
  return leadingInteger(value->toString());
}

bool RegistryWrite(HKEY root, const QString& keyPath, const QString& valueName, const QVariant& value) {
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Bool:
    return record(registry::writeDword(root, keyPath, valueName, static_cast<quint32>(value.toLongLong())));
  default:
    return record(registry::writeString(root, keyPath, valueName, value.toString()));
  }
}

QString RegistryLastError() { return lastError; }

bool RegistryBatch::commit() { return record(m_batch.commit()); }

QString RegistryClass::GETSTRING(const QString& subKey, const QString& valueName) const {
  return RegistryReadString(m_root, subKey, valueName);
}

int RegistryClass::GETINT(const QString& subKey, const QString& valueName) const {
  return RegistryReadInt(m_root, subKey, valueName);
}

bool RegistryClass::WRITESTRING(const QString& subKey, const QString& valueName, const QString& text) const {
  return record(registry::writeString(m_root, subKey, valueName, text));
}

bool RegistryClass::WRITEINT(const QString& subKey, const QString& valueName, int value) const {
  return record(registry::writeDword(m_root, subKey, valueName, static_cast<quint32>(value)));
}

QStringList RegistryClass::GET_SUBKEY_VALUENAMES(const QString& subKey) const {
  return registry::subKeyNames(m_root, subKey);
}

bool RegistryClass::DELETEKEY(const QString& subKey) const {
  return record(registry::deleteKey(m_root, subKey));
}

bool RegistryClass::DELETEVALUE(const QString& subKey, const QString& valueName) const {
  return record(registry::deleteValue(m_root, subKey, valueName));
}
