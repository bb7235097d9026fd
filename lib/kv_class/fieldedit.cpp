#include "lib/kv_class/fieldedit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextEdit>

#include "lib/kv_class/datasource.h"
#include "platform/codepage/cp1252.h"

namespace {

constexpr const char* kShownBefore = "civitectShownBefore";
constexpr const char* kField = "civitectField";
constexpr const char* kWidth = "civitectFieldWidth";
constexpr const char* kTakingBack = "civitectTakingBack";

QLineEdit* lineEditOf(QWidget* w) {
  if (auto* b = qobject_cast<QComboBox*>(w)) return b->lineEdit();
  return qobject_cast<QLineEdit*>(w);
}
// The control that holds the text: an editable combo box's line edit.
QWidget* textHolder(QWidget* w) {
  return qobject_cast<QComboBox*>(w) ? static_cast<QWidget*>(lineEditOf(w)) : w;
}

// A multi-line edit shows `shown` again, its cursor `grown` characters
// before where it stood.
template <class Edit>
void putBackLines(Edit* edit, int grown, const QString& shown) {
  const int cursor = edit->textCursor().position() - grown;
  edit->setPlainText(shown);
  QTextCursor c = edit->textCursor();
  c.setPosition(qBound(0, cursor, int(shown.size())));
  edit->setTextCursor(c);
}

// A letter as the box names it: an invisible or combining character by its
// code ("U+200B"), any other as it is.
QString shownLetter(char32_t letter) {
  switch (QChar::category(letter)) {
  case QChar::Mark_NonSpacing:
  case QChar::Mark_SpacingCombining:
  case QChar::Mark_Enclosing:
  case QChar::Separator_Space:
  case QChar::Separator_Line:
  case QChar::Separator_Paragraph:
  case QChar::Other_Control:
  case QChar::Other_Format:
  case QChar::Other_Surrogate:
  case QChar::Other_PrivateUse:
  case QChar::Other_NotAssigned:
    return QStringLiteral("U+%1").arg(uint(letter), 4, 16, QLatin1Char('0')).toUpper();
  default: return QString::fromUcs4(&letter, 1);
  }
}

// The part of the refusal that names the letters: ": das Zeichen ř gibt es
// in seinem Zeichensatz Windows-1252 nicht".
QString lettersClause(const QString& letters) {
  return QStringLiteral(": ") + namedLetters(letters) +
         QStringLiteral(" gibt es in seinem Zeichensatz Windows-1252 nicht");
}

} // namespace

QString namedLetters(const QString& letters) {
  QStringList shown;
  for (char32_t letter : letters.toUcs4()) shown << shownLetter(letter);
  if (shown.size() == 1) return QStringLiteral("das Zeichen ") + shown.first();
  const QString last = shown.takeLast();
  return QStringLiteral("die Zeichen ") + shown.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

QString lettersOutsideCodePage(const QString& text) {
  return QString::fromStdString(codepage::outside1252(text.toStdString()));
}

QString textRefusal(const QString& field, int width, const QString& text) {
  QString kept = text;
  while (kept.endsWith(QLatin1Char(' '))) kept.chop(1); // the field's padding
  const QString lacking = lettersOutsideCodePage(kept);
  const bool tooWide = width > 0 && codepage::utf8ToCp1252(kept.toStdString()).size() > size_t(width);
  if (lacking.isEmpty() && !tooWide) return {};
  return QStringLiteral("Der Wert ") + text.trimmed() + QStringLiteral(" passt nicht in das Feld ") + field.toUpper() +
         (lacking.isEmpty() ? QString() : lettersClause(lacking)) + QStringLiteral(", Daten nicht gespeichert!");
}

void limitToField(QWidget* edit, const QString& field, int width) {
  QWidget* control = textHolder(edit);
  if (!control) return;
  control->setProperty(kField, field);
  control->setProperty(kWidth, width);
  // the edit cuts nothing itself: what does not fit is refused whole
  if (auto* e = qobject_cast<QLineEdit*>(control)) e->setMaxLength(32767);
  if (control->property(kTakingBack).isValid()) return; // checked already
  control->setProperty(kTakingBack, false);
  const auto check = [control] {
    if (control->property(kTakingBack).toBool()) return;
    const QString text = textcontrol::shownText(control);
    const QString name = control->property(kField).toString();
    const int fieldWidth = control->property(kWidth).toInt();
    // blanks typed at the end count as characters: the edit takes no key
    // beyond the width
    QString counted = text;
    for (qsizetype i = counted.size() - 1; i >= 0 && counted[i] == QLatin1Char(' '); --i) counted[i] = QLatin1Char('_');
    QString refusal = textRefusal(name, fieldWidth, counted);
    if (refusal.isEmpty()) return;
    refusal.replace(counted.trimmed(), text.trimmed());
    const QVariant before = textcontrol::shownBefore(control);
    const bool told = textcontrol::refusalTold(text, before, true);
    if (before.isValid()) {
      control->setProperty(kTakingBack, true);
      textcontrol::showAgain(control, text, before.toString());
      control->setProperty(kTakingBack, false);
    }
    if (told) DataSource::warnValueRefused(refusal, control->window());
    else QApplication::beep();
  };
  if (auto* e = qobject_cast<QLineEdit*>(control)) QObject::connect(e, &QLineEdit::textEdited, e, check);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) QObject::connect(p, &QPlainTextEdit::textChanged, p, check);
  else if (auto* t = qobject_cast<QTextEdit*>(control)) QObject::connect(t, &QTextEdit::textChanged, t, check);
  textcontrol::trackShownText(control);
}

namespace textcontrol {

QString shownText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* b = qobject_cast<QComboBox*>(w)) return b->currentText();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* t = qobject_cast<QTextEdit*>(w)) return t->toPlainText();
  return {};
}

void trackShownText(QWidget* w) {
  QWidget* control = textHolder(w);
  if (!control || control->property(kShownBefore).isValid()) return;
  control->setProperty(kShownBefore, shownText(control));
  const auto keep = [control] { control->setProperty(kShownBefore, shownText(control)); };
  if (auto* e = qobject_cast<QLineEdit*>(control)) QObject::connect(e, &QLineEdit::textChanged, e, keep);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) QObject::connect(p, &QPlainTextEdit::textChanged, p, keep);
  else if (auto* t = qobject_cast<QTextEdit*>(control)) QObject::connect(t, &QTextEdit::textChanged, t, keep);
}

QVariant shownBefore(QWidget* w) {
  QWidget* control = textHolder(w);
  return control ? control->property(kShownBefore) : QVariant();
}

void showAgain(QWidget* control, const QString& text, const QString& shown) {
  if (QLineEdit* e = lineEditOf(control)) {
    const int cursor = e->cursorPosition() - int(text.size() - shown.size());
    e->setText(shown);
    e->setCursorPosition(qBound(0, cursor, int(shown.size())));
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
    putBackLines(p, int(text.size() - shown.size()), shown);
  } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
    putBackLines(t, int(text.size() - shown.size()), shown);
  }
}

bool refusalTold(const QString& text, const QVariant& before, bool typed) {
  return !typed || !before.isValid() || text.size() - before.toString().size() > 1 ||
         !lettersOutsideCodePage(text).isEmpty();
}

} // namespace textcontrol
