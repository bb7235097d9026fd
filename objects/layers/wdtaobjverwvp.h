#pragma once
// The page "versetzte Polylinien": the polyline that an area whose display
// kind is an offset polyline ("PO") or a boundary signature ("US") gets
// inside its edge, once for the black/white version (RS_VSZP2 distance,
// RS_PW_2 width) and once for the colour version (RS_VSZP1, RS_PW_1). The
// four edits are bound to their fields; each version's group is editable
// only for an area of such a kind.
#include "objects/display/objverwpage.h"

namespace Ui {
class WDTAOBJVERWVP_VO;
}

class WDTAOBJVERWVP : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWVP(QWidget* owner, int id = 0);
  ~WDTAOBJVERWVP() override;

  void CHKCONTROLS() override;
  Ui::WDTAOBJVERWVP_VO* ui() const { return m_ui; }

protected:
  // The focus goes into the black/white distance.
  void showEvent(QShowEvent* event) override;

private:
  Ui::WDTAOBJVERWVP_VO* m_ui;
};
