#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "platform/disk/disk.h"
#include "platform/wholefile/wholefile.h"

namespace ui {
namespace {

MessageBoxResponder& responder() {
  static MessageBoxResponder r;
  return r;
}

QList<int> answersOf(BoxButtons buttons) {
  switch (buttons) {
  case BoxButtons::Ok: return {IDOK};
  case BoxButtons::OkCancel: return {IDOK, IDCANCEL};
  case BoxButtons::YesNo: return {IDYES, IDNO};
  case BoxButtons::YesNoCancel: return {IDYES, IDNO, IDCANCEL};
  case BoxButtons::RetryCancel: return {IDRETRY, IDCANCEL};
  case BoxButtons::AbortRetryIgnore: return {IDABORT, IDRETRY, IDIGNORE};
  }
  return {IDOK};
}

int defaultAnswer(const MessageBoxRequest& r) {
  const QList<int> answers = answersOf(r.buttons);
  return answers.contains(r.defaultButton) ? r.defaultButton : answers.first();
}

QMessageBox::StandardButton standardButton(int answer) {
  switch (answer) {
  case IDOK: return QMessageBox::Ok;
  case IDCANCEL: return QMessageBox::Cancel;
  case IDABORT: return QMessageBox::Abort;
  case IDRETRY: return QMessageBox::Retry;
  case IDIGNORE: return QMessageBox::Ignore;
  case IDYES: return QMessageBox::Yes;
  case IDNO: return QMessageBox::No;
  }
  return QMessageBox::NoButton;
}

QMessageBox::Icon qtIcon(BoxIcon icon) {
  switch (icon) {
  case BoxIcon::None: return QMessageBox::NoIcon;
  case BoxIcon::Information: return QMessageBox::Information;
  case BoxIcon::Warning: return QMessageBox::Warning;
  case BoxIcon::Error: return QMessageBox::Critical;
  case BoxIcon::Question: return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

// German captions for the buttons, whatever language Qt was given.
QString buttonText(int answer) {
  switch (answer) {
  case IDOK: return QStringLiteral("OK");
  case IDCANCEL: return QStringLiteral("Abbrechen");
  case IDABORT: return QStringLiteral("Abbrechen");
  case IDRETRY: return QStringLiteral("&Wiederholen");
  case IDIGNORE: return QStringLiteral("&Ignorieren");
  case IDYES: return QStringLiteral("&Ja");
  case IDNO: return QStringLiteral("&Nein");
  }
  return {};
}

int showQtBox(const MessageBoxRequest& r) {
  QMessageBox box(qtIcon(r.icon), r.caption, r.text, QMessageBox::NoButton, r.owner);
  const QList<int> answers = answersOf(r.buttons);
  for (int answer : answers) {
    QPushButton* b = box.addButton(standardButton(answer));
    b->setText(buttonText(answer));
  }
  box.setDefaultButton(standardButton(defaultAnswer(r)));
  // Escape answers Cancel (or No, or the only button), as on Windows.
  const int escape = answers.contains(IDCANCEL) ? IDCANCEL
                     : answers.contains(IDNO)   ? IDNO
                                                : answers.first();
  box.setEscapeButton(standardButton(escape));
  if (r.topMost) {
    // In front of every other program's windows (MB_TOPMOST, MB_SETFOREGROUND).
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
  }
  box.exec();
  const auto clicked = box.standardButton(box.clickedButton());
  for (int answer : answers)
    if (standardButton(answer) == clicked) return answer;
  return escape;
}

// `text` cut to what a box shows (see messagebox.h). White space that ends
// the text (line breaks, blanks, tabs) starts no line of its own and counts
// for nothing: a text is marked only when something before it was cut. A
// whole text keeps its closing blanks and one of its closing line breaks
// where they fit in the box, and drops them where they do not. Looks at no
// more of it than the bound, apart from that closing white space.
QString boxText(const QString& text) {
  const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
  const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype content = text.size(); // without the closing line breaks
  while (content > 0 && isBreak(text[content - 1])) --content;
  qsizetype significant = content; // without any closing white space
  while (significant > 0 && (isBreak(text[significant - 1]) || isBlank(text[significant - 1]))) --significant;
  const qsizetype bound = qMin(significant, qsizetype(kBoxTextCharacters));
  qsizetype lineEnd = -1; // the last line break within the bound
  int lines = 1;
  for (qsizetype i = 0; i < bound; ++i) {
    if (text[i] != QLatin1Char('\n')) continue;
    lineEnd = i;
    if (++lines > kBoxTextLines) break;
  }
  qsizetype end = bound;
  if (lines > kBoxTextLines) end = lineEnd;
  else if (bound == significant) {
    // whole, with its closing blanks and one closing line break at most when
    // the box has room for them
    const auto closingLines = QStringView(text).mid(significant, content - significant).count(QLatin1Char('\n'));
    if (content > kBoxTextCharacters || lines + closingLines > kBoxTextLines) return text.left(significant);
    const qsizetype closing =
        QStringView(text).mid(content, 2) == QLatin1String("\r\n") ? 2 : qMin(text.size() - content, qsizetype(1));
    return text.left(content + closing);
  }
  else if (lineEnd >= bound / 2) end = lineEnd; // whole lines, when that keeps most of it
  QString shown = text.left(end);
  while (shown.endsWith(QLatin1Char('\r')) || shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  if (!shown.isEmpty() && shown.back().isHighSurrogate()) shown.chop(1);
  return shown + QStringLiteral("\r\n") + kBoxTextCutMark;
}

QString boxCaption(const QString& caption) {
  if (caption.size() <= kBoxCaptionCharacters) return caption;
  QString shown = caption.left(kBoxCaptionCharacters);
  if (shown.back().isHighSurrogate()) shown.chop(1);
  return shown + QStringLiteral("…");
}

// Waits in an event loop until `hold` no longer exists (see kBoxHoldVariable).
void waitWhileHeld(const QString& hold) {
  if (hold.isEmpty() || !QFile::exists(hold)) return;
  QEventLoop loop;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (!QFile::exists(hold)) loop.quit();
  });
  look.start(20);
  loop.exec();
}

} // namespace

int messageBox(const MessageBoxRequest& asked) {
  // what runs while the box waits is no part of an operation that showed it
  const disk::AtOnce waiting;
  MessageBoxRequest request = asked;
  request.caption = boxCaption(asked.caption);
  request.text = boxText(asked.text);
  if (responder()) return responder()(request);
  if (qEnvironmentVariableIntValue(kAbortSwitch) != 0)
    qFatal("Message box without a responder: caption \"%s\", text \"%s\"",
           qUtf8Printable(request.caption), qUtf8Printable(request.text));
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      QGuiApplication::platformName() == QLatin1String("offscreen")) {
    // Nobody to show it to (a console run, a server without a display): say
    // it on stderr and take the default answer.
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
    return defaultAnswer(request);
  }
  return showQtBox(request);
}

void warningBox(QWidget* owner, const QString& caption, const QString& text) {
  messageBox({owner, caption, text, BoxIcon::Warning, BoxButtons::Ok, IDOK});
}

void errorBox(QWidget* owner, const QString& caption, const QString& text) {
  messageBox({owner, caption, text, BoxIcon::Error, BoxButtons::Ok, IDOK});
}

void infoBox(QWidget* owner, const QString& caption, const QString& text) {
  messageBox({owner, caption, text, BoxIcon::Information, BoxButtons::Ok, IDOK});
}

int yesNoBox(QWidget* owner, const QString& caption, const QString& text, BoxIcon icon, int defaultButton) {
  return messageBox({owner, caption, text, icon, BoxButtons::YesNo, defaultButton});
}

QString listedForBox(const QStringList& items, const QString& separator, int shown) {
  QStringList listed = items.mid(0, shown);
  for (QString& item : listed) {
    if (item.size() <= kListedItemCharacters) continue;
    item.truncate(kListedItemCharacters);
    if (item.back().isHighSurrogate()) item.chop(1);
    item += QStringLiteral("…");
  }
  QString text = listed.join(separator);
  if (items.size() > shown)
    text += (separator.contains(QLatin1Char('\n')) ? QStringLiteral("\r\n") : QStringLiteral(" ")) +
            QStringLiteral("und %1 weitere").arg(items.size() - shown);
  return text;
}

MessageBoxResponder setMessageBoxResponder(MessageBoxResponder r) {
  return std::exchange(responder(), std::move(r));
}

MessageBoxRecorder::MessageBoxRecorder(QList<int> answers) : m_answers(std::move(answers)) {
  m_previous = setMessageBoxResponder([this](const MessageBoxRequest& r) {
    m_boxes.append(r);
    return m_answers.isEmpty() ? defaultAnswer(r) : m_answers.takeFirst();
  });
}

MessageBoxRecorder::~MessageBoxRecorder() { setMessageBoxResponder(std::move(m_previous)); }

QStringList MessageBoxRecorder::texts() const {
  QStringList out;
  for (const auto& b : m_boxes) out << b.text;
  return out;
}

QStringList MessageBoxRecorder::captions() const {
  QStringList out;
  for (const auto& b : m_boxes) out << b.caption;
  return out;
}

void logMessageBoxesFromEnvironment() {
  const QString path = qEnvironmentVariable(kBoxLogVariable);
  if (path.isEmpty()) return;
  const QString hold = qEnvironmentVariable(kBoxHoldVariable);
  setMessageBoxResponder([path, hold](const MessageBoxRequest& r) {
    QFile log(path);
    if (log.open(QIODevice::Append)) {
      const QJsonObject box{{QStringLiteral("caption"), r.caption},
                            {QStringLiteral("text"), r.text},
                            {QStringLiteral("icon"), int(r.icon)},
                            {QStringLiteral("buttons"), int(r.buttons)},
                            {QStringLiteral("owner"), r.owner != nullptr},
                            {QStringLiteral("topMost"), r.topMost}};
      log.write(QJsonDocument(box).toJson(QJsonDocument::Compact) + '\n');
      log.close(); // on the disk before the box waits
    }
    waitWhileHeld(hold);
    if (r.defaultButton != 0) return r.defaultButton;
    switch (r.buttons) {
    case BoxButtons::YesNo:
    case BoxButtons::YesNoCancel: return int(IDYES);
    case BoxButtons::RetryCancel: return int(IDRETRY);
    case BoxButtons::AbortRetryIgnore: return int(IDABORT);
    default: return int(IDOK);
    }
  });
}

void showUnreadableFilesInBoxes() {
  wholefile::setUnreadableHandler([](const QString& text) {
    const auto show = [text] { warningBox(nullptr, QStringLiteral("Einstellungen"), text); };
    QCoreApplication* application = QCoreApplication::instance();
    // A file may be found unreadable on another thread: its box comes on the window thread.
    if (application && QThread::currentThread() != application->thread())
      QMetaObject::invokeMethod(application, show, Qt::QueuedConnection);
    else
      show();
  });
}

} // namespace ui
