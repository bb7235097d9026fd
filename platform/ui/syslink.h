#pragma once
// The hyperlink label `_SYSLINK_`: a text with link markup ("<a href=...>"
// or "<a id=...>", the link text, "</a>") shown as a clickable link. A click
// or Return on it hands the window a LINKCLICKEVENT; LINKCLICK opens the
// link's address with the desktop's handler for it.
#include <QLabel>
#include <functional>

class QWidget;

namespace ui {

struct LINKCLICKEVENT {
  QString ID;        // the id attribute of the clicked link
  QString HYPERLINK; // its href attribute
};

class _SYSLINK_ : public QLabel {
  Q_OBJECT
public:
  explicit _SYSLINK_(QWidget* owner, const QString& text = {});

  // `text` with its first link unwrapped: the text before the tag, the link
  // text and the text after "</a>"; without "</a>" only the text before the
  // tag; a text without a link unchanged. Tags compare without case.
  static QString STRIPLINK(const QString& text);
  // The id and href of the first link of `markup` whose href or id is `link`.
  static LINKCLICKEVENT eventFor(const QString& markup, const QString& link);

  void setLinkText(const QString& text);
  QString linkText() const { return m_markup; }

signals:
  void linkClicked(const ui::LINKCLICKEVENT& event);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  QString m_markup;
};

// Opens the event's address with the desktop's handler; an empty address
// does nothing. Returns whether something was opened.
bool LINKCLICK(QWidget* window, const LINKCLICKEVENT& event);

// Connects every link label below `form`: a click or Return runs the
// window's LINKCLICK(LINKCLICKEVENT) when it has one, else LINKCLICK above.
void connectLinks(QWidget* form, QObject* window);

// The opener LINKCLICK uses (QDesktopServices by default); tests replace it.
using UrlOpener = std::function<bool(const QString& address)>;
UrlOpener setUrlOpener(UrlOpener opener);

} // namespace ui
Q_DECLARE_METATYPE(ui::LINKCLICKEVENT)
