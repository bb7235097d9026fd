#pragma once
// The page "Randsignaturen": an edge signature made of blocks, once for the
// black/white version (left half) and once for the colour version (right
// half): the block repeated along the edge (RS_BLK, RS_BLK_F), the ideal and
// the minimum distance between two blocks (RS_EINH, RS_MIN and twins), the
// distance from the edge (RS_VSZ, RS_VSZ_F; positive inwards on this page),
// how the signature meets a corner, and the corner element with its block
// (RS_EBLK_SW, RS_EBLK_F) and its rotation into the corner's bisector
// (RSECKDREH, RSECKDREHF: "T" or a blank).
//
// The three corner pictures of a half write two fields:
//   "geschlossen"      RS_ABST0 "T", RSNB1ECKE 0   (the minimum distance applies)
//   "mit Eckelement"   RS_ABST0 "F", RSNB1ECKE 1   (the corner controls apply)
//   "ohne Eckelement"  RS_ABST0 "F", RSNB1ECKE 0
// and the colour twins RS_ABST0_F, RSNB1ECKEF. A stored pair of other values
// leaves the pictures as they were.
//
// A half is editable for an area whose version has the code "RS", "US" or
// "BS", and the black/white half for a line drawn as "MARKI6" too.
#include "objects/display/objverwpage.h"

namespace Ui {
class WDTAOBJVERWRS_VO;
}

class WDTAOBJVERWRS : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWRS(QWidget* owner, int id = 0);
  ~WDTAOBJVERWRS() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  // The halves from the window's kind and flags, then the corner rule.
  void CHKCONTROLS() override;
  // The corner pictures and the minimum distances from the record.
  Q_INVOKABLE void CHKRADIO();
  // The corner controls of a half apply to an active half "mit Eckelement".
  Q_INVOKABLE void CHKECKCONTROLS();
  Q_INVOKABLE void PBSUCHEDWGSW();
  Q_INVOKABLE void PBSUCHEDWGF();
  Q_INVOKABLE void PBSUCHEEBLKSW();
  Q_INVOKABLE void PBSUCHEEBLKF();
  // The edge block of a version copied into its corner block.
  Q_INVOKABLE void PBNEHMEEBLKSW();
  Q_INVOKABLE void PBNEHMEEBLKF();

  bool blackWhiteActive() const { return m_swActive; }
  bool colourActive() const { return m_fActive; }
  Ui::WDTAOBJVERWRS_VO* ui() const { return m_ui; }

protected:
  // A corner picture or a rotation box clicked by the user.
  void BUTTONCLICK(QAbstractButton* button) override;
  // The focus goes into the black/white edge block.
  void showEvent(QShowEvent* event) override;

private:
  struct Half;
  Half half(bool sw) const;
  void setHalf(const Half& h, bool active);
  void readCorner(const Half& h);
  void copyEdgeBlock(const Half& h);

  Ui::WDTAOBJVERWRS_VO* m_ui;
  bool m_swActive = false, m_fActive = false;
};
