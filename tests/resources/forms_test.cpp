// Every form the suite ships, walked at the default font in the program's
// look: no label shows a raw "&", every text fits the box it is drawn in,
// and the controls of a group box stand inside its frame.
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "platform/ui/dialogstyle.h"
#include "tests/resources/forms.h"
#include "tests/support/formcheck.h"

namespace {

using Check = QStringList (*)(const QWidget*);

// The findings of `check` over every form, each under its form's name.
QStringList walk(Check check) {
  static const bool prepared = [] {
    ui::prepareProgram();
    return true;
  }();
  Q_UNUSED(prepared);
  QStringList findings;
  for (const ShippedForm& form : shippedForms()) {
    const std::unique_ptr<QWidget> built(form.build());
    for (const QString& finding : check(built.get())) findings << form.name + QStringLiteral(": ") + finding;
  }
  return findings;
}

} // namespace

TEST(Forms, AreAllWalked) {
  ASSERT_FALSE(shippedForms().empty());
  QStringList names;
  for (const ShippedForm& form : shippedForms()) names << form.name;
  for (const char* name : {"WDTAPROJEKTNEU_VO.ui", "TAB_INFO.ui", "CVFSServ/WDLGNEWSYMBOL_VO.ui"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
}

TEST(Forms, NoLabelShowsARawMnemonic) {
  const QStringList findings = walk(&testsupport::rawMnemonics);
  EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}

TEST(Forms, EveryTextFitsItsBox) {
  const QStringList findings = walk(&testsupport::cutTexts);
  EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}

TEST(Forms, ControlsOfAGroupStandInsideItsFrame) {
  const QStringList findings = walk(&testsupport::controlsOnFrames);
  EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}
