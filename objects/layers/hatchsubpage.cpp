/*
 * Gives the sub-pages of the hatch page their common frame: the place on the page, the switch
 * between two sets of controls, and the pattern preview. The constructor finds the placeholder,
 * and finishForm, called once the derived form is built, does the rest and shows the first
 * version. Record changes and version switches both end in versionShown, which a derived class may
 * override.
 */
#include "objects/layers/hatchsubpage.h"

#include "objects/layers/wdtaobjverwschraff.h"
#include "objects/pickers/winkelcombo.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/hatchpatternctrl.h"
#include "platform/ui/dialogunits.h"

HATCHSUBPAGE::HATCHSUBPAGE(MyDataWindow* owner, int placeholderId) : MySubDataWindow(owner) {
  // the owner's own control, not one of a sub-page already placed on it
  const auto ownWindow = [owner](QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
      if (qobject_cast<MyDataWindow*>(p)) return p == owner;
    return false;
  };
  // The first match is kept. If none is found, m_placeholder stays null and finishForm sets no
  // geometry.
  for (QWidget* w : owner->form()->findChildren<QWidget*>())
    if (!m_placeholder && w->property("controlId").toInt() == placeholderId && ownWindow(w)) m_placeholder = w;
  // With the same parent, the placeholder's geometry can be taken over in finishForm without
  // conversion.
  if (m_placeholder) setParent(m_placeholder->parentWidget());
}

void HATCHSUBPAGE::finishForm(QWidget* container, WINKELCOMBO* angles, QList<QPair<QWidget*, QWidget*>> pairs) {
  ui::applyDialogUnits(form());
  form()->setMinimumSize(form()->size());
  if (m_placeholder) {
    m_placeholder->hide();
    setGeometry(m_placeholder->geometry());
  }
  m_preview = qobject_cast<cadwidgets::HatchPatternCtrl*>(
      cadwidgets::createControl(QStringLiteral("AutoCAD.HatchpatternCtrl.1"), container));
  if (m_preview) {
    m_preview->setMetric(true);
    m_preview->setZoomFactor(0.5);
    angles->FILLWINKEL(15);
  }
  bindControls();
  m_pairs = std::move(pairs);
  // The pairs must be in place before this call. As m_versionSet is still false, it counts as a
  // switch although the mode is unchanged, so versionShown runs once.
  setCMODE(m_mode);
}

void HATCHSUBPAGE::setCMODE(const QString& mode) {
  // the page assigns the version on every check; only a switch shows anew
  const bool switched = mode != m_mode || !m_versionSet;
  m_mode = mode;
  m_versionSet = true;
  for (const auto& [blackWhite, colour] : std::as_const(m_pairs)) {
    blackWhite->setVisible(!colourShown());
    colour->setVisible(colourShown());
  }
  if (switched) versionShown();
}

QString HATCHSUBPAGE::versionField(const QString& field) const {
  return colourShown() ? field + QStringLiteral("_F") : field;
}

QString HATCHSUBPAGE::patternFile(const QString& name) const {
  const auto* page = qobject_cast<const WDTAOBJVERWSCHRAFF*>(OWNER());
  return page ? page->patternFileOf(name) : QString();
}

QString HATCHSUBPAGE::patternPart(const QString& value) {
  // For example "ANSI31 ,N" is cut to "ANSI31 " and then to "ANSI31". Leading blanks stay, and a
  // value without a comma is used whole.
  QString part = value.section(QLatin1Char(','), 0, 0);
  while (part.endsWith(QLatin1Char(' '))) part.chop(1);
  return part;
}

void HATCHSUBPAGE::showPattern(const QString& name) {
  if (!m_preview) return;
  const QString file = name.trimmed().isEmpty() ? QString() : patternFile(name);
  // File and pattern go to the control as one string, such as "acad.pat(ANSI31)". A blank name, or
  // one for which no file is given, clears the pattern.
  m_preview->setPattern(file.isEmpty() ? QString() : file + QLatin1Char('(') + name + QLatin1Char(')'));
}

void HATCHSUBPAGE::showNamedPattern() {
  showPattern(SERVER() ? patternPart(SERVER()->FIELDGET(versionField(QStringLiteral("HPNAME"))).toString()) : QString());
}

void HATCHSUBPAGE::versionShown() { showNamedPattern(); }

void HATCHSUBPAGE::NOTIFY(int code, const QVariant& description) {
  MySubDataWindow::NOTIFY(code, description);
  if (code == DataSource::NOTIFYRECORDCHANGE && SERVER()) versionShown();
}
