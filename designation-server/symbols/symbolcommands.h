#pragma once
// The command lines the symbol dialogs send to the CAD-side add-on, and the
// rule for block names that become files of the user folder.
// An object drawn by its own AutoLISP function is inserted with the line
// objectDrawLine (lib/cv_server/drawline.h) builds for it.
#include <QString>
#include <optional>

namespace symbols {

// The texts go in as AutoLISP strings (lispString): a text that cannot be
// one gives no line, and `refusal` says why.
// Inserting a symbol: "(c:6_cv-punkt2 \"<key>\" <scale> <1|0>) ".
std::optional<QString> insertCommand(const QString& key, const QString& scaleText, bool repeatedly,
                                     QString* refusal = nullptr);
// Creating a user symbol: "(F:CV_UserSymbol \"<key>\" \"<block>\") ".
std::optional<QString> userSymbolCommand(const QString& key, const QString& blockName, QString* refusal = nullptr);
// The scale text of an insert: size / divisor with two decimals and a
// decimal point; a divisor of 0 counts as 1.
QString scaleText(double size, double divisor);

// Whether `name` can be a block name and the name of a drawing file in one
// folder: not blank, one plain name of the folder (winpath::isPlainName: no
// drive or folder, no control character, not "." or ".."; dots within it
// are part of it) and none of the other characters that AutoCAD's block
// names or Windows' file names refuse (< > " ; ? * | , = `).
bool isPlainBlockName(const QString& name);

} // namespace symbols
