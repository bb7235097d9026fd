#pragma once
// The key form of project names: umlauts to ASCII, blanks to "_", upper case.
// The open project windows are kept under it, and the active project's key
// is stored in it, so names with blanks or umlauts are found.
#include <QString>

// "ä" → "ae", "ö" → "oe", "ü" → "ue", "Ä" → "Ae", "Ö" → "Oe", "Ü" → "Ue",
// "ß" → "ss", in this order; every other character stays.
QString UMLAUTSTOASCII(const QString& text);
// UMLAUTSTOASCII, blanks to "_", upper-cased.
QString PROJECTKEY(const QString& name);
