#pragma once
// HelpDisplay: a window's help object. F1 anywhere in the owner window asks
// for help on the control that has the focus: the nearest help context found
// from that control up to the window (the dynamic property "helpContext",
// set in the forms) is looked up as a keyword of the help file, the file's
// index standing in when no topic carries it; where no control names a
// context, the file opens on its default topic. The help is HTML help.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
namespace help {
class HelpWindow;
}

class HelpDisplay : public QObject {
  Q_OBJECT
public:
  // `helpFile`: the help file's full path. The object is a child of `owner`.
  HelpDisplay(QWidget* owner, const QString& helpFile);

  QString helpFile() const { return m_file; }
  // The help context of `widget` or of the nearest of its parents up to
  // `top` that has one; empty when none has.
  static QString contextOf(const QWidget* widget, const QWidget* top = nullptr);

  // Help on `context`: a keyword look-up, falling back to the index; an
  // empty context shows the default topic. Answers the help window shown,
  // nullptr when the file could not be opened (the user is told so).
  help::HelpWindow* show(const QString& context);
  // Help on the owner's focus control, as F1 asks for it.
  help::HelpWindow* showForFocus();

private:
  QPointer<QWidget> m_owner;
  QString m_file;
};
