#pragma once
// An INI file as Windows' profile functions see it (see initext.h for the
// text: sections and keys without regard to case, the encoding the file was
// read in). A write replaces the file whole: a write that fails leaves it as
// it was and says why (lastError). A file that cannot be read (UTF-16 big
// endian or without its mark, bytes no text holds) reads as empty, is said
// once (wholefile::reportUnreadable) and is never written. The file name is
// a Windows-style or native path, resolved without regard to case. Reads
// pick up changes other programs made to the file.
#include <QString>
#include <QStringList>
#include <memory>

class IniFileSpec {
public:
  explicit IniFileSpec(const QString& fileName);
  ~IniFileSpec();

  QString GETSTRING(const QString& section, const QString& key) const;
  // The number the value's leading digits spell; 0 when absent.
  int GETINT(const QString& section, const QString& key) const;
  // False when the value was not stored; lastError() says why.
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInt(const QString& section, const QString& key, int value);
  // Why the last write failed, in German, naming the file; "" after one
  // that succeeded.
  QString lastError() const;

  // The native path of the file (which may not exist).
  QString fileName() const;
  bool exists() const;

private:
  struct State;
  std::unique_ptr<State> m_state;
};
