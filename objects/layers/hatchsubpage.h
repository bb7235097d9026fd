#pragma once
// What the two sub-pages of the hatch page share: each is a data window over
// the hatch page's table server, placed over a placeholder of the page's
// form; it holds the black/white and the colour fields of its settings on
// the same spots and shows one set, by the version code `CMODE` ("SW" or
// "F"); its preview is the hatch-pattern control.
//
// The preview shows the pattern that the shown version names, from the
// file the hatch page gives for it (the file chosen there when it holds the
// pattern, else the first pattern file along the support path that does),
// else nothing: after a record change and after a version switch alike (a
// picked pattern shows at once). The pattern part of a name is the text
// before its first comma (the island code follows it), trailing blanks
// removed.
#include <QList>
#include <QPair>

#include "lib/kv_class/mydatawindow.h"

class WINKELCOMBO;
namespace cadwidgets {
class HatchPatternCtrl;
}

class HATCHSUBPAGE : public MySubDataWindow {
  Q_OBJECT
  Q_PROPERTY(QString CMODE READ CMODE WRITE setCMODE)
public:
  QString CMODE() const { return m_mode; }
  // Stores the version code and shows that version's controls; a switch
  // also sets preview and style anew.
  void setCMODE(const QString& mode);
  bool colourShown() const { return m_mode == QLatin1String("F"); }

  // A pattern picked in the hatch page's list.
  Q_INVOKABLE virtual void SETSCHRAFFURNAME(const QString& name) = 0;
  void NOTIFY(int code, const QVariant& description = {}) override;

  // The preview; null when its control could not be created.
  cadwidgets::HatchPatternCtrl* preview() const { return m_preview; }
  // The preview shows the pattern the shown version's name field names.
  void showNamedPattern();

  // The pattern part of a stored name.
  static QString patternPart(const QString& value);

protected:
  // `owner` is the hatch page; the sub-page takes the place of its control
  // `placeholderId`.
  HATCHSUBPAGE(MyDataWindow* owner, int placeholderId);
  // After the form is built: its layout, the place over the placeholder,
  // the preview in `container`, the black/white angle list `angles` in steps
  // of 15 degrees when the preview is there, the binding; then the pairs of
  // black/white and colour controls.
  void finishForm(QWidget* container, WINKELCOMBO* angles, QList<QPair<QWidget*, QWidget*>> pairs);
  // The field of the shown version: `field`, or `field` + "_F".
  QString versionField(const QString& field) const;
  // The pattern file the hatch page gives for pattern `name`.
  QString patternFile(const QString& name) const;
  // The preview shows pattern `name` of that file (nothing for "").
  void showPattern(const QString& name);
  // Called after a record change and a version switch.
  virtual void versionShown();

private:
  QString m_mode = QStringLiteral("SW");
  bool m_versionSet = false; // a version was shown since the form was built
  QList<QPair<QWidget*, QWidget*>> m_pairs;
  cadwidgets::HatchPatternCtrl* m_preview = nullptr;
  QWidget* m_placeholder = nullptr;
};
