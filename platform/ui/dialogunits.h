#pragma once
// Dialog units: the geometry of the program's forms is given in the units of
// the Windows dialog manager, a quarter of the average character width and an
// eighth of the character height of the dialog's font. They are turned into
// pixels through the metrics of the font the form really uses, so forms keep
// their proportions whatever font the desktop gives them.
//
// A form (a Qt Designer file) carries the dialog-unit rectangle of each
// control, and of the form itself as its size, in the dynamic property "dlu"
// (a QRect: x, y, width, height); applyDialogUnits() places them. As in a
// Windows dialog, every control is placed through the form's font, also a
// control that draws its text in a font of its own.
#include <QRect>
#include <QSizeF>

class QFont;
class QWidget;

namespace ui {

// Pixels per 4 horizontal and per 8 vertical dialog units for `font`: its
// average character width (over A-Z and a-z) and its height, as exact as
// the font gives them. The dialog manager rounded the width down to whole
// pixels, which made every control narrower than the text it was made for
// by up to half a pixel per character; here the text keeps its room.
QSizeF dialogBaseUnits(const QFont& font);
// A rectangle in dialog units in pixels; neighbours that meet in dialog
// units meet in pixels.
QRect dialogUnitsToPixels(const QRect& dlu, const QFont& font);

// Places every child of `form` that has a "dlu" property at its rectangle
// (through the form's font) and sizes the form from its own "dlu" property
// (its width and height).
void applyDialogUnits(QWidget* form);

} // namespace ui
