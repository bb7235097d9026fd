#pragma once
// The single-line edit of the data windows. It takes the edit-field font of
// the global store (EDITFONT) when one is set, selects its whole text on
// entry when GLEDITSELECTALL is true, and may carry an input template
// ("9.99"): 9 a digit or blank, # a digit, sign or blank, A a letter, N a
// letter or digit, X any character, ! any character made upper case; every
// other character of the template stands as it is. The template limits the
// length and what may be typed at each place.
//
// A template of digit places around at most one point ("9.99", "999.99")
// is a number template: what is typed is read as a number (numbertext.h),
// with the German decimal comma or the point, and a number fits when it
// has no more digits before and after the mark than the template, a sign
// only where the template has "#". Such an edit is not limited: it takes
// what is typed, pasted or dropped as it comes, and its data window
// refuses what does not fit with the box that names field and value, so
// that no key and no part of a paste is dropped without a word.
#include <QLineEdit>

class sleStandard : public QLineEdit {
  Q_OBJECT
public:
  explicit sleStandard(QWidget* owner = nullptr, const QString& picture = {});

  QString CURRENTTEXT() const { return text(); }
  void setCURRENTTEXT(const QString& t) { setText(t); }
  void setPicture(const QString& picture);
  QString picture() const { return m_picture; }
  // Whether `text` fits the template (every text fits without one). For a
  // number template: an empty text, the beginning of a number ("-", ","),
  // or a number within its places.
  static bool fitsPicture(const QString& picture, const QString& text);
  static bool isNumberPicture(const QString& picture);

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  QString m_picture;
};
