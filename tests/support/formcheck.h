#pragma once
// Looking at a form as a planner reads it, at the font it really has:
//
// - rawMnemonics(): labels that show their "&" instead of underlining the
//   letter after it. A label underlines its mnemonic only when it has a
//   buddy, the control Alt+letter moves to; without one Qt draws the text
//   as it stands, "&Name:".
// - cutTexts(): labels, push buttons, check boxes, radio buttons and group
//   box titles whose text does not fit the box the control draws it in:
//   a label's text (wrapped where the label wraps) beyond its contents in
//   width or height, a button's beyond the room its frame leaves.
// - controlsOnFrames(): controls of a group box that its frame runs through.
//
// Each finding names the control, its text and what it needs against what
// it has, so that a failing test says what to mend.
#include <QStringList>

class QWidget;

namespace testsupport {

QStringList rawMnemonics(const QWidget* form);
QStringList cutTexts(const QWidget* form);
// Controls that lie on the frame of the titled group box they stand in
// (above the line below its title, or across its sides).
QStringList controlsOnFrames(const QWidget* form);

} // namespace testsupport
