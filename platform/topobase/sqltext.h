#pragma once
// Texts in SQL statements, as the Topobase statements are built: by plain
// concatenation, texts between apostrophes.
#include <QString>
#include <optional>

namespace topobase {

// The databases a Topobase service names (topobaseservice.h).
enum class Dialect { SQLite, PostgreSQL };

// `text` as a literal that `dialect` reads as typed: between apostrophes,
// every apostrophe in it doubled. PostgreSQL reads a backslash in such a
// literal as an escape while the server's standard_conforming_strings is
// off, so there a text holding one becomes an escape literal (E'…', every
// backslash doubled too), which reads the same under either setting.
QString sqlQuoted(const QString& text, Dialect dialect);
// PostgreSQL keeps a name to this many bytes of UTF-8 and cuts a longer one
// without a word (a letter of two bytes in half, too).
constexpr int kMaxIdentifierBytes = 63;
// `name` between double quotes (a doubled quote inside): an identifier
// spelt exactly, for the names the administration creates. None for a
// name PostgreSQL would not keep as spelt: longer than kMaxIdentifierBytes
// or holding a NUL.
std::optional<QString> sqlIdentifier(const QString& name);
// Upper case one character at a time (simple case mapping: "ß" stays), as
// the databases' upper() makes it, so a text upper-cased here compares
// equal with upper(column) in a statement.
QString sqlUpper(const QString& text);
QString sqlLower(const QString& text);

} // namespace topobase
