#pragma once
// What a text field can store, and text edits that take only that.
//
// The tables, their index keys and the CAD side's files are Windows-1252: a
// letter that code page lacks ("ř", "Ł", "ő", "≥", Cyrillic) cannot be
// stored and is refused wherever a text goes to a table, never written as
// "?" ("€", "ß" and the umlauts are Windows-1252 and stored as they are). A
// character field also holds no more characters than its width.
#include <QString>
#include <QVariant>

class QWidget;

// The characters of `text` that the tables' code page cannot hold, each
// once, in the order they first appear; empty when it holds them all.
QString lettersOutsideCodePage(const QString& text);
// Letters as a sentence names them: "das Zeichen ř", "die Zeichen Ł und ź"
// (an invisible or combining one by its code, "U+200B").
QString namedLetters(const QString& letters);

// Why a text field named `field`, `width` characters wide (0: no width, a
// memo), cannot store `text`, naming field and value: a letter the code
// page lacks ("Der Wert Dvořák passt nicht in das Feld NAME: das Zeichen ř
// gibt es in seinem Zeichensatz Windows-1252 nicht, Daten nicht
// gespeichert!") or more characters than the width, trailing blanks aside
// ("Der Wert … passt nicht in das Feld …, Daten nicht gespeichert!"). Empty
// when it can.
QString textRefusal(const QString& field, int width, const QString& text);

// A text edit of a dialog (a line edit, an editable combo box, a multi-line
// edit) whose text goes to the field `field` (`width` characters; 0: a memo
// or a text whose width the dialog checks itself) takes only what that
// field can store, as a bound edit of a data window does: a key typed
// beyond the width is not taken (a beep); a text pasted or dropped that
// does not fit, and a letter the code page lacks, typed or pasted, are
// refused with the box that names field and value, and the edit keeps what
// it had. Called again, it takes the new field and width.
void limitToField(QWidget* edit, const QString& field, int width);

// Text controls (line edits, editable combo boxes, multi-line edits) that
// take back a change: the data window's bound controls and limitToField.
namespace textcontrol {

// The text a text control shows.
QString shownText(QWidget* control);
// The control keeps the text it showed before its latest change, for a
// change to be taken back. Connect it after the control's own handler of
// the change: a line edit tells a change as edited before it tells it as
// changed, a multi-line edit tells its handlers in the order of connection.
void trackShownText(QWidget* control);
// What a tracked control showed before its latest change; invalid when it
// is not tracked.
QVariant shownBefore(QWidget* control);
// The control that shows `text` shows `shown` again, its cursor where the
// change was made.
void showAgain(QWidget* control, const QString& text, const QString& shown);
// Whether a refused change of a text control is told with the box (else a
// beep): a choice, a text pasted or dropped, a letter the code page lacks;
// one key typed beyond a field's width is only not taken.
bool refusalTold(const QString& text, const QVariant& before, bool typed);

} // namespace textcontrol
