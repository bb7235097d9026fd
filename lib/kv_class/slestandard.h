#pragma once
// The single-line edit of the data windows. It takes the edit-field font of
// the global store (EDITFONT) when one is set, selects its whole text on
// entry when GLEDITSELECTALL is true, and may carry an input template
// ("9.99"): 9 a digit or blank, # a digit, sign or blank, A a letter, N a
// letter or digit, X any character, ! any character made upper case; every
// other character of the template stands as it is. The template limits the
// length and what may be typed at each place.
#include <QLineEdit>

class sleStandard : public QLineEdit {
  Q_OBJECT
public:
  explicit sleStandard(QWidget* owner = nullptr, const QString& picture = {});

  QString CURRENTTEXT() const { return text(); }
  void setCURRENTTEXT(const QString& t) { setText(t); }
  void setPicture(const QString& picture);
  QString picture() const { return m_picture; }
  // Whether `text` fits the template (every text fits without one).
  static bool fitsPicture(const QString& picture, const QString& text);

protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  QString m_picture;
};
