#pragma once
// The command lines the symbol dialogs send to the CAD-side add-on, and the
// rule for block names that become files of the user folder.
#include <QString>

namespace symbols {

// Inserting a symbol: "(c:6_cv-punkt2 \"<key>\" <scale> <1|0>) ".
QString insertCommand(const QString& key, const QString& scaleText, bool repeatedly);
// An object drawn by its own AutoLISP function: "(<function> \"<key>\") ".
QString ownFunctionCommand(const QString& function, const QString& key);
// Creating a user symbol: "(F:CV_UserSymbol \"<key>\" \"<block>\") ".
QString userSymbolCommand(const QString& key, const QString& blockName);
// The scale text of an insert: size / divisor with two decimals and a
// decimal point; a divisor of 0 counts as 1.
QString scaleText(double size, double divisor);

// Whether `name` can be a block name and the name of a drawing file in one
// folder: not empty, not ".", a name and no path (winpath::isPlainName: no
// "..", no drive or folder), none of the characters that AutoCAD's block
// names or Windows' file names refuse (< > / \ " : ; ? * | , = `) and no
// control character.
bool isPlainBlockName(const QString& name);

} // namespace symbols
