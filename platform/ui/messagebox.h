#pragma once
// Every message box of the suite goes through messageBox(). It answers with
// the Windows answer codes the program compares with (Yes = 6).
//
// A box shows what fits on a screen, whatever it is handed (a client of the
// automation bus may hand it megabytes): a text of more than kBoxTextLines
// lines or kBoxTextCharacters characters (not counting the white space -
// line breaks, blanks, tabs - that closes it) is cut there (after a whole
// line when one ends in the second half of the characters) and ends with
// the line kBoxTextCutMark; a text that is not cut is shown as it is (with
// one of its closing line breaks at most, and its closing white space only
// where the box has room for it), without the mark; a caption is cut
// after kBoxCaptionCharacters characters and ends with "…". Responders, the
// log and standard error see the box as it is shown.
//
// Tests install a responder (MessageBoxRecorder) that answers boxes and
// records them. Without one, a box where nobody can see it (no window system,
// or Qt's offscreen platform: a server started without a display) is written
// to standard error and takes its default answer. The test environment sets
// the switch kAbortSwitch: there a box without a responder ends the process
// with the box's caption and text, so a test that opens an unexpected box
// fails loudly instead of answering it unseen or hanging.
//
// A box waits for the user in an event loop of its own. Shown within a
// planner's operation that waits for the disk once at its end (a
// disk::Operation: an import, a conversion), it waits outside that
// operation: what runs meanwhile (a request of the CAD side, a timer) is no
// part of it, and a save made then waits for the disk at once, as ever.
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

enum class BoxIcon { None, Information, Warning, Error, Question };
enum class BoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

// Windows answer codes.
enum BoxAnswer : int {
  IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7
};

struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString caption;
  QString text;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  int defaultButton = 0; // an answer code; 0: the first button
  bool topMost = false;  // in front of other programs' windows, and brought to the foreground
};

inline constexpr int kBoxTextLines = 40;
inline constexpr int kBoxTextCharacters = 4000;
inline constexpr int kBoxCaptionCharacters = 200;
inline const QString kBoxTextCutMark = QStringLiteral("[…] (Text gekürzt)");

// The environment variable that, set to 1, makes a box without a responder
// end the process (qFatal).
inline constexpr char kAbortSwitch[] = "CIVITECT_ABORT_ON_UNANSWERED_BOX";

int messageBox(const MessageBoxRequest& request);

// Shorthands for the boxes of the window library.
void warningBox(QWidget* owner, const QString& caption, const QString& text);
void errorBox(QWidget* owner, const QString& caption, const QString& text);
void infoBox(QWidget* owner, const QString& caption, const QString& text);
// A question with Yes and No; returns IDYES or IDNO.
int yesNoBox(QWidget* owner, const QString& caption, const QString& text,
             BoxIcon icon = BoxIcon::Question, int defaultButton = IDYES);

// The first `shown` of `items` joined by `separator`, and " und N weitere"
// (after the separator's line break, if it has one) for the rest: a list of
// what a box names, short enough to read. An item longer than
// kListedItemCharacters is cut there and ends with "…", so that ten of
// them leave the count within what a box shows.
inline constexpr int kListedItemCharacters = 300;
QString listedForBox(const QStringList& items, const QString& separator, int shown = 10);

using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
// Installs `responder` for every following box; returns the previous one.
MessageBoxResponder setMessageBoxResponder(MessageBoxResponder responder);

// The environment variable with which tests that start a program of the suite
// collect its boxes: each is appended to that file as one JSON line (caption,
// text, icon, buttons, owner, topMost) and answered with its default button.
inline constexpr char kBoxLogVariable[] = "CIVITECT_MESSAGEBOX_LOG";
// With the log, the variable naming a file that holds the boxes open: while
// that file exists, a logged box waits for its answer in an event loop, as a
// box on the screen waits for its user (the program serves what comes
// meanwhile), and takes its answer once the test removes the file.
inline constexpr char kBoxHoldVariable[] = "CIVITECT_MESSAGEBOX_HOLD";
// Installs that responder when the variable is set (a program's main calls it).
void logMessageBoxesFromEnvironment();

// Shows every text of wholefile::reportUnreadable() (a settings file that
// cannot be read, and what became of it) in a warning box "Einstellungen",
// those said before the call at once. A program's main calls it once its
// boxes can be shown (after logMessageBoxesFromEnvironment).
void showUnreadableFilesInBoxes();

// For tests: answers boxes from a queue (then with the default button) and
// records every box; restores the previous responder when destroyed.
class MessageBoxRecorder {
public:
  explicit MessageBoxRecorder(QList<int> answers = {});
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  void answer(int code) { m_answers.append(code); }
  const QList<MessageBoxRequest>& boxes() const { return m_boxes; }
  QStringList texts() const;
  QStringList captions() const;

private:
  QList<int> m_answers;
  QList<MessageBoxRequest> m_boxes;
  MessageBoxResponder m_previous;
};

} // namespace ui
