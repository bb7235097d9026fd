#pragma once
// Windows metafiles (WMF), as the preview of a drawing may be kept: drawn
// through libwmf into a picture.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace cadwidgets {

// The metafile `wmf` (with or without its placeable header) drawn at its
// own size on white, at most 1024 pixels either way. A null image with the
// reason in *error for a damaged metafile: every record is checked to lie
// within the data, up to the closing record, and the header's sizes are
// taken from the records, before it is drawn.
QImage renderMetafile(const QByteArray& wmf, QString* error);

} // namespace cadwidgets
