#include "platform/ui/dialogstyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <qdrawutil.h>

#include "platform/ui/qttranslation.h"

namespace ui {

namespace {

// A group box this style draws: one with a title that is neither flat nor
// checkable (those keep the desktop's look).
const QStyleOptionGroupBox* windowsGroup(QStyle::ComplexControl control, const QStyleOptionComplex* option) {
  if (control != QStyle::CC_GroupBox) return nullptr;
  const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
  if (!box || box->text.isEmpty() || (box->features & QStyleOptionFrame::Flat) ||
      (box->subControls & QStyle::SC_GroupBoxCheckBox))
    return nullptr;
  return box;
}

// The title: one character in from the left, with a blank's room on
// either side of the text, on the frame's top line.
QRect titleRect(const QStyleOptionGroupBox* box) {
  const QFontMetrics& metrics = box->fontMetrics;
  const int indent = metrics.averageCharWidth();
  const int pad = metrics.horizontalAdvance(QLatin1Char(' ')) / 2;
  const int width = metrics.size(Qt::TextShowMnemonic, box->text).width() + 2 * pad;
  const QRect& r = box->rect;
  return {r.left() + indent, r.top(), qMin(width, qMax(0, r.width() - 2 * indent)), metrics.height()};
}

QRect frameRect(const QStyleOptionGroupBox* box) {
  return box->rect.adjusted(0, box->fontMetrics.height() / 2, 0, 0);
}

} // namespace

DialogStyle::DialogStyle(const QString& base) : QProxyStyle(base) {}

QRect DialogStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                  const QWidget* widget) const {
  if (const QStyleOptionGroupBox* box = windowsGroup(control, option)) {
    switch (sub) {
    case SC_GroupBoxFrame:
      return frameRect(box);
    case SC_GroupBoxLabel:
      return titleRect(box);
    case SC_GroupBoxContents: {
      const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, box, widget);
      return box->rect.adjusted(frame, box->fontMetrics.height(), -frame, -frame);
    }
    default:
      break;
    }
  }
  return QProxyStyle::subControlRect(control, option, sub, widget);
}

void DialogStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                     const QWidget* widget) const {
  const QStyleOptionGroupBox* box = windowsGroup(control, option);
  if (!box) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const QRect title = titleRect(box);
  painter->save();
  // The frame, an etched line as the dialog manager drew it (the desktop
  // style's own frame keeps room for a title above it), with the title's
  // place left open.
  if (box->subControls & SC_GroupBoxFrame) {
    painter->setClipRegion(QRegion(box->rect).subtracted(title));
    qDrawShadeRect(painter, frameRect(box), box->palette, true, 1, 0);
    painter->setClipping(false);
  }
  if (box->subControls & SC_GroupBoxLabel) {
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, box, widget)) flags |= Qt::TextHideMnemonic;
    proxy()->drawItemText(painter, title, flags, box->palette, box->state & State_Enabled, box->text,
                          QPalette::WindowText);
    if (box->state & State_HasFocus) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(*box);
      focus.rect = title;
      proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
  }
  painter->restore();
}

void prepareProgram() {
  installGermanQtTexts();
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    application->setStyle(new DialogStyle(QApplication::style()->name()));
}

bool windowSystemReachable() {
  const QString chosen = qEnvironmentVariable("QT_QPA_PLATFORM");
  const QStringList platforms = chosen.trimmed().isEmpty() ? QStringList{QStringLiteral("wayland"), QStringLiteral("xcb")}
                                                           : chosen.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString& platform : platforms) {
    // "name:option=value,..."
    const QString name = platform.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb")) {
      if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
    } else if (name.startsWith(QLatin1String("wayland"))) {
      if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return true;
    } else if (!name.isEmpty()) {
      return true;
    }
  }
  return false;
}

} // namespace ui
