#pragma once
// Conversions between the engine's values and QVariants.
#include <QDate>
#include <QVariant>
#include <string>

#include "lib/kv_class/datasource.h" // parseNumber, parseDate
#include "platform/xbase/table.h"

// Text and memo → QString, number → qlonglong (no decimals) or double,
// date → QDate (null for the empty date), logical → bool, NIL → invalid.
QVariant toVariant(const xbase::Value& value);
// A QVariant for a field of the given definition. Texts convert as the
// field needs: "12.5" for N, "31.12.2026" or "20261231" for D, "T"/"J"/"Y"
// or "1" for L. A memo's lines end in CR LF, as the other programs on the
// shared folder and the CAD side read them, also when they were typed with
// bare LF (multi-line edits on Linux).
xbase::Value toValue(const xbase::FieldDef& field, const QVariant& value);
// Why `field` cannot store `value` as given, naming field and value ("Der
// Wert … passt nicht in das Feld …, Daten nicht gespeichert!"); empty when
// it can. A text is taken as it stands: in a C or M field no letter the
// tables' code page lacks (textRefusal of lib/kv_class/fieldedit.h), in a C
// field no more characters than the field holds (trailing blanks are the
// field's padding), in an N
// field a number (the German decimal comma too) with no more decimals than
// the field has, in a D field a date (or the empty date). A number the
// program computed is rounded to the field's decimals as always; it is
// refused only when it is not finite or too wide for the field.
QString fieldRefusal(const xbase::FieldDef& field, const QVariant& value);
// `text` with every line end CR LF (a bare LF becomes CR LF).
QString withCrLf(const QString& text);
// A seek key: texts stay texts, numbers numbers, QDate dates.
xbase::Value toKeyValue(const QVariant& key);
// Scope values as raw key bytes (Windows-1252: "ÿ" is the highest byte 255).
std::string toRawKey(const QString& key);
QString fromRawKey(const std::string& bytes);
// Upper case as the tables' UPPER() makes it (Windows-1252 letter by letter:
// "ß" stays, "ÿ" becomes "Ÿ"), for seek keys of UPPER(...) orders; a letter
// the code page lacks stays that letter, in upper case (a seek with it finds
// nothing). Qt's
// QString::toUpper differs ("ß" becomes "SS"): never build a key with it.
QString dbUpper(const QString& text);
// The key of a name as an order on UPPER(field) compares it: trimmed (as
// QString::trimmed and FieldGetTrim trim), upper case as dbUpper makes it.
// Names are stored trimmed alike (a leading blank would stay in the index's
// key), so the key of what is typed, of what is read back and of the stored
// field are the same. Every key sought in an order, compared with a key of
// a table or used as a tree item's key is built with it; fixed-width keys
// of several fields pad the parts of dbKey.
QString dbKey(const QString& name);
