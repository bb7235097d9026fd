#pragma once
// An INI file as Windows' profile functions see it: sections and keys
// without regard to case, values trimmed (a value in double quotes loses
// them), the first of duplicate sections or keys wins.
//
// The file is read as UTF-8 when it is valid UTF-8, else as Windows-1252,
// and written back in the encoding it was read in (a new file is UTF-8).
// A write changes only the line of its key (or adds one), so comments, blank
// lines and order survive. The file name is a Windows-style or native path,
// resolved without regard to case. Reads pick up changes other programs made
// to the file.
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
  bool WriteString(const QString& section, const QString& key, const QString& value);
  bool WriteInt(const QString& section, const QString& key, int value);

  // The native path of the file (which may not exist).
  QString fileName() const;
  bool exists() const;

private:
  struct State;
  std::unique_ptr<State> m_state;
};
