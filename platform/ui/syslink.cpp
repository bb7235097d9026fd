#include "platform/ui/syslink.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QUrl>

#include "platform/ui/dispatch.h"

namespace ui {
namespace {

UrlOpener& opener() {
  static UrlOpener o = [](const QString& address) {
    QUrl url = QUrl::fromUserInput(address);
    return QDesktopServices::openUrl(url);
  };
  return o;
}

QString attribute(const QString& tag, const QString& name) {
  const QRegularExpression re(name + QStringLiteral("\\s*=\\s*(\"([^\"]*)\"|'([^']*)'|([^\\s>]*))"),
                              QRegularExpression::CaseInsensitiveOption);
  const auto m = re.match(tag);
  if (!m.hasMatch()) return {};
  for (int i = 2; i <= 4; ++i)
    if (m.capturedStart(i) >= 0) return m.captured(i);
  return {};
}

} // namespace

_SYSLINK_::_SYSLINK_(QWidget* owner, const QString& text) : QLabel(owner) {
  setTextFormat(Qt::RichText);
  setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  setOpenExternalLinks(false);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QLabel::linkActivated, this,
          [this](const QString& link) { emit linkClicked(eventFor(m_markup, link)); });
  setLinkText(text);
}

void _SYSLINK_::setLinkText(const QString& text) {
  m_markup = text;
  // Qt's rich text only follows href; an id-only link gets its id as target.
  QString shown = text;
  shown.replace(QRegularExpression(QStringLiteral("<a\\s+id\\s*=\\s*(\"[^\"]*\"|\\S+?)\\s*>"),
                                   QRegularExpression::CaseInsensitiveOption),
                QStringLiteral("<a href=\\1>"));
  setText(shown);
}

LINKCLICKEVENT _SYSLINK_::eventFor(const QString& markup, const QString& link) {
  static const QRegularExpression tagRe(QStringLiteral("<a\\s[^>]*>"),
                                        QRegularExpression::CaseInsensitiveOption);
  auto it = tagRe.globalMatch(markup);
  LINKCLICKEVENT first;
  bool haveFirst = false;
  while (it.hasNext()) {
    const QString tag = it.next().captured(0);
    LINKCLICKEVENT e{attribute(tag, QStringLiteral("id")), attribute(tag, QStringLiteral("href"))};
    e.ID.truncate(255);
    e.HYPERLINK.truncate(255);
    if (!haveFirst) { first = e; haveFirst = true; }
    if (e.HYPERLINK == link || (e.HYPERLINK.isEmpty() && e.ID == link)) return e;
  }
  return first;
}

void _SYSLINK_::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_markup.isEmpty()) {
    emit linkClicked(eventFor(m_markup, {}));
    return;
  }
  QLabel::keyPressEvent(event);
}

QString _SYSLINK_::STRIPLINK(const QString& text) {
  int tag = text.indexOf(QStringLiteral("<a href="), 0, Qt::CaseInsensitive);
  if (tag < 0) tag = text.indexOf(QStringLiteral("<a id="), 0, Qt::CaseInsensitive);
  if (tag < 0) return text;
  QString result = text.left(tag);
  int rest = tag + 8;
  const int close = text.indexOf(QLatin1Char('>'), rest);
  if (close >= 0) rest = close + 1;
  const int end = text.indexOf(QStringLiteral("</a>"), rest, Qt::CaseInsensitive);
  if (end < 0) return result;
  return result + text.mid(rest, end - rest) + text.mid(end + 4);
}

bool LINKCLICK(QWidget*, const LINKCLICKEVENT& event) {
  if (event.HYPERLINK.isEmpty()) return false;
  return opener()(event.HYPERLINK);
}

void connectLinks(QWidget* form, QObject* window) {
  for (_SYSLINK_* link : form->findChildren<_SYSLINK_*>()) {
    if (link->property("civitectLinkConnected").toBool()) continue;
    link->setProperty("civitectLinkConnected", true);
    QObject::connect(link, &_SYSLINK_::linkClicked, window, [window, link](const LINKCLICKEVENT& e) {
      if (!invokeMethod(window, QStringLiteral("LINKCLICK"), {QVariant::fromValue(e)}))
        LINKCLICK(link->window(), e);
    });
  }
}

UrlOpener setUrlOpener(UrlOpener o) {
  return std::exchange(opener(), std::move(o));
}

} // namespace ui
