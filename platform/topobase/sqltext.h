#pragma once
// Texts in SQL statements, as the Topobase statements are built: by plain
// concatenation, texts between apostrophes.
#include <QString>

namespace topobase {

// `text` between apostrophes, every apostrophe in it doubled, so the
// database stores the text as typed.
QString sqlQuoted(const QString& text);
// `name` between double quotes (a doubled quote inside): an identifier
// spelt exactly, for the names the administration creates.
QString sqlIdentifier(const QString& name);
// Upper case one character at a time (simple case mapping: "ß" stays), as
// the databases' upper() makes it, so a text upper-cased here compares
// equal with upper(column) in a statement.
QString sqlUpper(const QString& text);
QString sqlLower(const QString& text);

} // namespace topobase
