#pragma once
// The page "Randsign. mit Polylinie": the edge signature made of polyline
// sections (display code "PS"), once for the black/white version (left) and
// once for the colour version (right): its distance from the object's edge
// (RS_VSZ, RS_VSZ_F), the ideal length of a section (RS_EINH, RS_EINH_F) and
// the width of the polyline (RS_PW_2 black/white, RS_PW_1 colour). The edits
// are bound to their fields; a half is editable only for an area whose
// version has the code "PS". The side and line-type controls of the form
// stay hidden and unused.
#include "objects/display/objverwpage.h"

namespace Ui {
class WDTAOBJVERWDARSTRSPOLY_VO;
}

class WDTAOBJVERWDARSTRSPOLY : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWDARSTRSPOLY(QWidget* owner, int id = 0);
  ~WDTAOBJVERWDARSTRSPOLY() override;

  void CHKCONTROLS() override;
  Ui::WDTAOBJVERWDARSTRSPOLY_VO* ui() const { return m_ui; }

protected:
  // The focus goes into the black/white distance.
  void showEvent(QShowEvent* event) override;

private:
  Ui::WDTAOBJVERWDARSTRSPOLY_VO* m_ui;
};
