#pragma once
// The text of an INI file as Windows' profile functions see it: sections and
// keys without regard to case, values trimmed (a value in double quotes
// loses them), the first of duplicate sections or keys wins.
//
// It is read as UTF-8 when it is valid UTF-8, else as Windows-1252 (UTF-16
// little endian when it begins with that byte order mark), and written back
// in the encoding it was read in. A text in UTF-16 big endian, UTF-16 without
// its mark, or with bytes no text holds (a zero byte) cannot be read. A
// change touches only the line of its key (or adds one), so comments, blank
// lines, order and a last line without its line end survive.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <variant>

class IniText {
public:
  // An empty text (a new file: UTF-8, CR LF).
  IniText() = default;
  // The text of the file `bytes`, or why it cannot be read.
  static std::variant<IniText, QString> decode(const QByteArray& bytes);

  // "" when absent.
  QString value(const QString& section, const QString& key) const;
  void setValue(const QString& section, const QString& key, const QString& value);
  // The file in the encoding it was read in, or why that encoding cannot
  // hold the text (a character Windows-1252 does not know).
  std::variant<QByteArray, QString> encode() const;

private:
  enum class Encoding { Utf8, Utf8Bom, Cp1252, Utf16Le };

  std::optional<std::pair<qsizetype, qsizetype>> section(const QString& name) const;
  qsizetype keyLine(const QString& section, const QString& key) const;

  QStringList m_lines;
  Encoding m_encoding = Encoding::Utf8;
  QString m_eol = QStringLiteral("\r\n");
};
