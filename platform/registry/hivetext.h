#pragma once
// The key tree of one hive and its text in the regedit export format:
// "Windows Registry Editor Version 5.00" (UTF-8, or UTF-16 little endian
// with its byte order mark, as regedit writes it) or "REGEDIT4" (the ANSI
// export, Windows-1252, written back as such).
//
// Reading takes time and memory in proportion to the text and refuses, with
// the reason in German, what is no complete export: another encoding, bytes
// that are no text, a last line without its line end, a line that is neither
// a key nor a value, a key deeper than Windows allows or with a longer name.
// Sections of another root are left out; a type of value the suite does not
// use is kept as its text.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <list>
#include <memory>
#include <variant>

namespace registry {

// As Windows bounds them.
inline constexpr int kMaxKeyDepth = 512;
inline constexpr int kMaxKeyNameLength = 255;

class Key {
public:
  struct Value {
    QString name;  // "" is the default value
    QVariant data; // QString, quint32, or the raw text of another type
    bool raw = false;
  };

  explicit Key(QString name = QString()) : m_name(std::move(name)) {}
  Key(Key&&) = default;
  Key& operator=(Key&&) = default;

  const QString& name() const { return m_name; }
  // In the order they were added.
  const std::list<std::unique_ptr<Key>>& children() const { return m_children; }
  const std::list<Value>& values() const { return m_values; }

  Key* child(const QString& name) const;
  Key& ensureChild(const QString& name);
  bool removeChild(const QString& name);
  const Value* value(const QString& name) const;
  // Replaces the value of that name (keeping its place) or adds it.
  void setValue(Value value);
  bool removeValue(const QString& name);

private:
  QString m_name;
  std::list<std::unique_ptr<Key>> m_children;
  std::list<Value> m_values;
  // by the names' case folding
  QHash<QString, std::list<std::unique_ptr<Key>>::iterator> m_childIndex;
  QHash<QString, std::list<Value>::iterator> m_valueIndex;
};

enum class HiveFormat { Version5, Regedit4 };

struct ParsedHive {
  Key root;
  HiveFormat format = HiveFormat::Version5;
};

// The tree of the sections below `rootName` ("HKEY_CURRENT_USER") in the
// export file `bytes`, or why it cannot be read.
std::variant<ParsedHive, QString> parseHive(const QByteArray& bytes, const QString& rootName);

// The export file of the tree, or why it cannot be written (a text that
// Windows-1252 cannot hold, in a REGEDIT4 file). Keys without values are
// written only where no key below them names them.
std::variant<QByteArray, QString> formatHive(const Key& root, const QString& rootName, HiveFormat format);

// Why a key path below a root cannot be stored (too deep, a name too long
// or holding a control character), or "" when it can.
QString keyPathProblem(const QStringList& names);
// Why a value name cannot be stored (a control character that the export
// format cannot carry), or "".
QString valueNameProblem(const QString& name);

// Splits "Software\\Classes\\.dwg" into its names, dropping empty pieces.
QStringList splitKeyPath(const QString& keyPath);
// Case-blind name comparison of the registry.
bool sameName(const QString& a, const QString& b);

} // namespace registry
