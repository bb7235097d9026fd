#pragma once
// The program's icon and bitmap resources by name (without case), drawn as
// SVG in resources/icons. Each icon and bitmap class of the program loads the
// resource of its own name through these functions.
#include <QIcon>
#include <QPixmap>
#include <QSize>

// The icon of that name; a null icon when there is none.
QIcon ResourceIcon(const QString& name);
// The picture of that name at `size` (its own size when not given).
QPixmap ResourceBitmap(const QString& name, QSize size = {});
// Picture `number` (from 1) of a strip of square pictures of `side` pixels.
QPixmap ResourceStripImage(const QString& strip, int number, int side);
bool HasResource(const QString& name);
