#pragma once
// The page "breite/schmale Darst.": the parameters of the area display kind
// "breite/schmale Darstellung" (BS), once for the black/white version (left
// half) and once for the colour version (right half): the block of the wide
// display (RS_BLK, RS_BLK_F, the same fields as the edge blocks page) with a
// thumbnail of its drawing, and the line type of the narrow display
// (BS_LIN_SW, BS_LIN_F). A half is usable only for an area whose display
// kind of that version is BS.
#include "objects/display/objverwpage.h"

namespace cadwidgets {
class DwgThumbnail;
}
namespace Ui {
class WDTAOBJVERWDARSTELLUNGBS_VO;
}

class WDTAOBJVERWDARSTELLUNGBS : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWDARSTELLUNGBS(QWidget* owner, int id = 0);
  ~WDTAOBJVERWDARSTELLUNGBS() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  // The thumbnail of the block of `version` ("SW" or "F"); the focus goes
  // to the black/white block afterwards.
  Q_INVOKABLE void SHOWVORANSICHT(const QString& version);
  // The block choosers and the line-type choices of the two versions.
  Q_INVOKABLE void PBSUCHESW();
  Q_INVOKABLE void PBSUCHEF();
  Q_INVOKABLE void PBSUCHELTP_SW();
  Q_INVOKABLE void PBSUCHELTP_F();

  Ui::WDTAOBJVERWDARSTELLUNGBS_VO* ui() const { return m_ui; }
  // The thumbnail of a version; null when the control could not be created.
  cadwidgets::DwgThumbnail* preview(const QString& version) const;

private:
  Ui::WDTAOBJVERWDARSTELLUNGBS_VO* m_ui;
  cadwidgets::DwgThumbnail* m_previewSw = nullptr;
  cadwidgets::DwgThumbnail* m_previewF = nullptr;
};
