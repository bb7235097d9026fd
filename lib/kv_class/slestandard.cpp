#include "lib/kv_class/slestandard.h"

#include <QBrush>
#include <QFont>
#include <QTimer>
#include <QValidator>

#include "lib/kv_class/globalstore.h"

namespace {

bool fitsAt(QChar p, QChar c) {
  switch (p.unicode()) {
  case '9': return c.isDigit() || c == QLatin1Char(' ');
  case '#': return c.isDigit() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('+');
  case 'A': return c.isLetter();
  case 'N': return c.isLetterOrNumber();
  case 'X':
  case '!': return true;
  default: return c == p;
  }
}

class PictureValidator : public QValidator {
public:
  PictureValidator(const QString& picture, QObject* parent) : QValidator(parent), m_picture(picture) {}
  State validate(QString& input, int&) const override {
    if (input.size() > m_picture.size()) return Invalid;
    for (int i = 0; i < input.size(); ++i) {
      if (m_picture[i] == QLatin1Char('!')) input[i] = input[i].toUpper();
      if (!fitsAt(m_picture[i], input[i])) return Invalid;
    }
    return input.size() == m_picture.size() ? Acceptable : Intermediate;
  }

private:
  QString m_picture;
};

} // namespace

sleStandard::sleStandard(QWidget* owner, const QString& picture) : QLineEdit(owner) {
  const QVariant font = GetGlobal(QStringLiteral("EDITFONT"));
  if (font.canConvert<QFont>()) setFont(font.value<QFont>());
  setPicture(picture);
}

void sleStandard::setPicture(const QString& picture) {
  m_picture = picture;
  if (picture.isEmpty()) {
    setValidator(nullptr);
    setMaxLength(32767);
  } else {
    setValidator(new PictureValidator(picture, this));
    setMaxLength(int(picture.size()));
  }
}

bool sleStandard::fitsPicture(const QString& picture, const QString& text) {
  if (picture.isEmpty()) return true;
  if (text.size() > picture.size()) return false;
  for (int i = 0; i < text.size(); ++i)
    if (!fitsAt(picture[i], picture[i] == QLatin1Char('!') ? text[i].toUpper() : text[i])) return false;
  return true;
}

void sleStandard::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  const QVariant brush = GetGlobal(QStringLiteral("GOBRUSHFOCUS"));
  if (brush.canConvert<QBrush>()) {
    QPalette p = palette();
    p.setBrush(QPalette::Base, brush.value<QBrush>());
    setPalette(p);
  }
  if (GetGlobal(QStringLiteral("GLEDITSELECTALL")).toBool())
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void sleStandard::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const QVariant brush = GetGlobal(QStringLiteral("GOBRUSHNOTFOCUS"));
  if (brush.canConvert<QBrush>()) {
    QPalette p = palette();
    p.setBrush(QPalette::Base, brush.value<QBrush>());
    setPalette(p);
  }
}
