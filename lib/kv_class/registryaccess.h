#pragma once
// Registry access of the class library: the free functions and the classes
// Class_HKCU, Class_HKLM and Class_HKCR.
//
// A missing value reads "" or 0. An integer value read as text renders as its
// decimal digits; a text read as integer yields the number its leading digits
// spell (the settings dialogs write some numbers as text). Writes create the
// key when missing and return false when the hive refused (see
// RegistryLastError()).
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/registry/registry.h"

using HKEY = registry::Root;
inline constexpr HKEY HKEY_CLASSES_ROOT = registry::Root::ClassesRoot;
inline constexpr HKEY HKEY_CURRENT_USER = registry::Root::CurrentUser;
inline constexpr HKEY HKEY_LOCAL_MACHINE = registry::Root::LocalMachine;

QString RegistryReadString(HKEY root, const QString& keyPath, const QString& valueName);
int RegistryReadInt(HKEY root, const QString& keyPath, const QString& valueName);
// Writes a text or, for an integer QVariant (int, uint, bool), a DWORD.
bool RegistryWrite(HKEY root, const QString& keyPath, const QString& valueName, const QVariant& value);
// Why the last failed write of this thread failed.
QString RegistryLastError();

// The writes of this thread from its construction to commit() go to the
// store as one: one replacement of each hive, all or none of them
// (registry::Batch). Until then each write answers true unless its names
// are refused; commit() answers false when the store refused them all,
// RegistryLastError() telling why.
class RegistryBatch {
public:
  bool commit();

private:
  registry::Batch m_batch;
};

class RegistryClass {
public:
  explicit RegistryClass(HKEY root) : m_root(root) {}
  // An empty value name is the key's default value.
  QString GETSTRING(const QString& subKey, const QString& valueName) const;
  int GETINT(const QString& subKey, const QString& valueName) const;
  bool WRITESTRING(const QString& subKey, const QString& valueName, const QString& text) const;
  bool WRITEINT(const QString& subKey, const QString& valueName, int value) const;
  // The names of the sub-keys of `subKey`; none for a missing key.
  QStringList GET_SUBKEY_VALUENAMES(const QString& subKey) const;
  bool DELETEKEY(const QString& subKey) const;
  bool DELETEVALUE(const QString& subKey, const QString& valueName) const;

private:
  HKEY m_root;
};

class Class_HKCU : public RegistryClass {
public:
  Class_HKCU() : RegistryClass(HKEY_CURRENT_USER) {}
};
class Class_HKLM : public RegistryClass {
public:
  Class_HKLM() : RegistryClass(HKEY_LOCAL_MACHINE) {}
};
class Class_HKCR : public RegistryClass {
public:
  Class_HKCR() : RegistryClass(HKEY_CLASSES_ROOT) {}
};
