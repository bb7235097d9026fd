#pragma once
// Control characters as a planner reads them in a box or the log: a text
// from elsewhere (an imported table, a drawing's file name) may hold a line
// break or a tab that would break or hide the line that names it.
#include <QString>

// `text` as a message shows it: every control character written as its name
// in brackets ("Nord[Zeilenumbruch]Süd", "[Steuerzeichen 7]"), so that a box
// neither breaks its line nor hides it.
QString visibleText(const QString& text);
// A control character as a sentence names it: "ein Steuerzeichen
// (Tabulator)", "… (Zeilenumbruch)", "… (Wagenrücklauf)", else "das
// Steuerzeichen 7".
QString controlCharacterPhrase(QChar c);
// The control characters `text` holds, each kind once, as a box lists them:
// "einen Zeilenumbruch", "einen Tabulator und einen Zeilenumbruch", "ein
// Steuerzeichen (Code 27)". Empty when it holds none.
QString controlCharacters(const QString& text);
