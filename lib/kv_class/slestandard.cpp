#include "lib/kv_class/slestandard.h"

#include <QBrush>
#include <QFont>
#include <QRegularExpression>
#include <QTimer>
#include <QValidator>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/numbertext.h"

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

// The places of a number template: digits before and after its point, and
// whether a sign may be written.
struct NumberPlaces {
  int whole = 0;
  int decimals = 0;
  bool sign = false;
};

NumberPlaces numberPlaces(const QString& picture) {
  NumberPlaces places;
  const qsizetype point = picture.indexOf(QLatin1Char('.'));
  places.whole = int(point < 0 ? picture.size() : point);
  places.decimals = int(point < 0 ? 0 : picture.size() - point - 1);
  places.sign = picture.contains(QLatin1Char('#'));
  return places;
}

} // namespace

sleStandard::sleStandard(QWidget* owner, const QString& picture) : QLineEdit(owner) {
  const QVariant font = GetGlobal(QStringLiteral("EDITFONT"));
  if (font.canConvert<QFont>()) setFont(font.value<QFont>());
  setPicture(picture);
}

void sleStandard::setPicture(const QString& picture) {
  m_picture = picture;
  if (picture.isEmpty() || isNumberPicture(picture)) {
    // a number template takes what comes, for the data window to refuse
    // what does not fit
    setValidator(nullptr);
    setMaxLength(32767);
  } else {
    setValidator(new PictureValidator(picture, this));
    setMaxLength(int(picture.size()));
  }
}

bool sleStandard::isNumberPicture(const QString& picture) {
  static const QRegularExpression number(QStringLiteral("^[9#]+(?:\\.[9#]*)?$"));
  return number.match(picture).hasMatch();
}

bool sleStandard::fitsPicture(const QString& picture, const QString& text) {
  if (picture.isEmpty()) return true;
  if (isNumberPicture(picture)) {
    const NumberPlaces places = numberPlaces(picture);
    const QString t = text.trimmed();
    if (t.isEmpty()) return true;
    // a template without a point takes whole numbers only
    if (!picture.contains(QLatin1Char('.')) && (t.contains(QLatin1Char('.')) || t.contains(QLatin1Char(','))))
      return false;
    if ((t.front() == QLatin1Char('-') || t.front() == QLatin1Char('+')) && !places.sign) return false;
    if (isNumberBeginning(t)) return true;
    NumberText n;
    return readNumber(t, &n) && n.wholeDigits <= places.whole && n.decimals <= places.decimals;
  }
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
