#pragma once
// Texts in SQL statements, as the Topobase statements are built: by plain
// concatenation, texts between apostrophes.
#include <QString>

namespace topobase {

// The databases a Topobase service names (topobaseservice.h).
enum class Dialect { SQLite, PostgreSQL };

// `text` as a literal that `dialect` reads as typed: between apostrophes,
// every apostrophe in it doubled. PostgreSQL reads a backslash in such a
// literal as an escape while the server's standard_conforming_strings is
// off, so there a text holding one becomes an escape literal (E'…', every
// backslash doubled too), which reads the same under either setting.
QString sqlQuoted(const QString& text, Dialect dialect);
// `name` between double quotes (a doubled quote inside): an identifier
// spelt exactly, for the names the administration creates.
QString sqlIdentifier(const QString& name);
// Upper case one character at a time (simple case mapping: "ß" stays), as
// the databases' upper() makes it, so a text upper-cased here compares
// equal with upper(column) in a statement.
QString sqlUpper(const QString& text);
QString sqlLower(const QString& text);

} // namespace topobase
