#pragma once
// The look of the program's forms on the desktop's Qt style. Group boxes
// are drawn as the Windows dialog manager drew them: the frame's top line
// runs through the middle of the title, which sits on it a little in from
// the left. The forms place the controls of a group in dialog units just
// below the title (9 units below the group's top, say); a style that draws
// the whole frame below the title would put them on its line.
#include <QProxyStyle>

namespace ui {

class DialogStyle : public QProxyStyle {
  Q_OBJECT
public:
  // On the style of that name (the desktop's when empty).
  explicit DialogStyle(const QString& base = QString());

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                       const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget = nullptr) const override;
};

// What every program of the suite sets up right after its application
// object exists, before its first window: Qt's own texts in German
// (qttranslation.h) and the look of the forms (DialogStyle).
void prepareProgram();

// Whether windows can be opened: a platform that QT_QPA_PLATFORM names (by
// default Wayland, then X11) finds its display server through WAYLAND_DISPLAY
// or DISPLAY, or needs none (offscreen, minimal, vnc ...). Qt aborts a
// program that creates its QApplication where none can be opened; a program
// with nothing to show then does with a QCoreApplication.
bool windowSystemReachable();

} // namespace ui
