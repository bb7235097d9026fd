/*
 * Loads a picture once, when its name is set, and draws it from memory at each paint, scaled to
 * the area inside the frame.
 */
#include "objects/display/myfixedbitmap.h"

#include <QFileInfo>
#include <QPainter>

#include "frame/globals/globals.h"
#include "platform/winpath/winpath.h"

MYFIXEDBITMAP::MYFIXEDBITMAP(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
}

void MYFIXEDBITMAP::setPicture(const QString& name) {
  m_name = name;
  // Cleared first, so a missing file leaves the box blank instead of showing the former picture.
  m_image = QImage();
  if (!name.isEmpty()) {
    const QString native = winpath::toNative(gcDBKPath + name);
    if (!native.isEmpty() && QFileInfo(native).isFile()) m_image.load(native);
  }
  update();
}

void MYFIXEDBITMAP::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (m_image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(contentsRect(), m_image);
}
