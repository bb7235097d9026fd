#pragma once
// The registry of this machine and user. Two hives are kept as text files in
// the regedit export format (UTF-8) under the home folder's config/registry:
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE. HKEY_CLASSES_ROOT is a view of
// HKEY_LOCAL_MACHINE\Software\Classes, as on Windows.
//
// Key and value names compare without regard to case, umlauts included.
// Values are texts or 32-bit integers (DWORD); an empty value name is the
// key's default value. Every write locks the hive file against the other
// processes, re-reads it when another process changed it, and replaces it
// atomically, so readers always see a whole file and no write is lost.
// Reads notice changes of other processes by the file's identity.
//
// A user action that stores several values (a dialog's "OK") stores them as
// one: inside a Batch the writes of this thread are collected and made at its
// end in one replacement of each hive they change, under the hive's lock on
// the newest tree, so a kill leaves all of them or none, and a change another
// program made meanwhile stays.
//
// The machine hive may be read-only (its file, or its folder while it has no
// file, carries no write permission): then every write to it fails and says
// why.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "platform/wholefile/wholefile.h"

namespace registry {

enum class Root { ClassesRoot, CurrentUser, LocalMachine };

// "HKEY_CURRENT_USER" and its kin.
QString rootName(Root root);

// The outcome of a write: `ok`, or why it failed (German, naming the hive's
// file). A write that fails leaves the hive's file exactly as it was.
using Status = wholefile::Result;

// A stored value: QString for text, quint32 for a DWORD; another type of the
// export format comes back as its raw text after the '='.
std::optional<QVariant> readValue(Root root, const QString& keyPath, const QString& valueName);
bool keyExists(Root root, const QString& keyPath);
// Names as stored (original case), in file order; empty for a missing key.
QStringList subKeyNames(Root root, const QString& keyPath);
QStringList valueNames(Root root, const QString& keyPath);

// Writes create missing keys along the path.
Status createKey(Root root, const QString& keyPath);
Status writeString(Root root, const QString& keyPath, const QString& valueName, const QString& text);
Status writeDword(Root root, const QString& keyPath, const QString& valueName, quint32 value);
// Deleting what does not exist succeeds.
Status deleteValue(Root root, const QString& keyPath, const QString& valueName);
// Deletes the key with all its sub-keys.
Status deleteKey(Root root, const QString& keyPath);

// The writes of this thread from its construction to commit() (or its end),
// made then, in their order, with one replacement of each hive file they
// change. Inside it a write only checks its key and value names (a refusal
// comes at once) and answers ok; the hive's own refusal (a file that cannot
// be written, read-only) comes from commit(), for all of them, and the hive
// stays as it was. Reads inside it see the hive as stored, not the writes
// collected. Batches nest: the outermost one writes.
class Batch {
public:
  Batch();
  // Writes what was collected when commit() was not called (an exception on
  // its way); its failure is dropped then.
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Writes what was collected so far (nothing inside an outer batch, whose
  // end writes it): ok, or the first hive's refusal after trying each.
  Status commit();
};

// Removes the temporary files that writes of killed programs left beside the
// hive files (the first access of a process does it too). The number removed.
int removeLeftovers();

// The file that holds a hive (HKCR answers the machine hive's file).
QString hiveFile(Root root);
bool isReadOnly(Root root);

} // namespace registry
