#include "project/wizard/wsdta_neuesprojektbild.h"

#include <QPainter>

#include "frame/globals/globals.h"
#include "platform/winpath/winpath.h"

WSDTA_NEUESPROJEKTBILD::WSDTA_NEUESPROJEKTBILD(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("wsdta_NeuesProjektBild"));
  reload();
}

void WSDTA_NEUESPROJEKTBILD::reload() {
  m_picture = QPixmap();
  if (!gcDBKPath.isEmpty()) {
    const QString file = winpath::toNative(gcDBKPath + QStringLiteral("ProjNeu.BMP"));
    if (!file.isEmpty()) m_picture.load(file);
  }
  update();
}

void WSDTA_NEUESPROJEKTBILD::paintEvent(QPaintEvent*) {
  if (m_picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), m_picture);
}
