#pragma once
// The hatch sub-page of the hatch page: pattern name with island code
// (HPNAME, HPNAME_F), angle (HPANG, HPANG_F), scale factor (HPSCALE,
// HPSCALE_F) and colour (HPCOLOR, HPCOLOR_F) of a hatched area.
//
// The island code follows the name after a comma: ",_I" ignorieren, ",_O"
// äußerer, ",_N" normal; the older codes ",I", ",A", ",N" are read alike.
// A style button writes its code behind the pattern part of the shown
// version's name. The style buttons follow the shown version's name on a
// record change and a version switch.
//
// A picked pattern goes into the shown version's name: while this sub-page
// is the one shown, with the island code of the pressed style button
// ("äußerer" when none is), as its edit shows it; while it is hidden, bare
// (what the edge-hatch sub-page shows). An empty colour of either version
// becomes "255" then. A colour chosen in the colour dialog (by-layer
// allowed, by-block refused) is stored right-aligned in three characters.
#include "objects/layers/hatchsubpage.h"

class QAbstractButton;
namespace Ui {
class WDTAOBJVERWSCHRAFF_SW_VO;
}

class WDTAOBJVERWSCHRAFF_SW : public HATCHSUBPAGE {
  Q_OBJECT
public:
  WDTAOBJVERWSCHRAFF_SW(MyDataWindow* owner, int placeholderId);
  ~WDTAOBJVERWSCHRAFF_SW() override;

  void SETSCHRAFFURNAME(const QString& name) override;
  Q_INVOKABLE void PBCOLOR();
  Q_INVOKABLE void PBCOLOR_F();

  // The style of a stored name: 0 ignorieren, 1 äußerer, 2 normal, -1 none.
  static int islandStyle(const QString& value);
  // The code each style writes.
  static QString islandCode(int style);

  Ui::WDTAOBJVERWSCHRAFF_SW_VO* ui() const { return m_ui; }

protected:
  void BUTTONCLICK(QAbstractButton* button) override;
  void versionShown() override;

private:
  QAbstractButton* styleButton(int style) const;
  int pressedStyle() const;
  void chooseColour(bool colour);

  Ui::WDTAOBJVERWSCHRAFF_SW_VO* m_ui;
};
