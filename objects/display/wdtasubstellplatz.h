#pragma once
// The sub-window of the line display kind "MARK10", "Polylinie mit
// Stellplätzen": the block of one parking space (ST_BLK) with its preview,
// its minimum, maximum and ideal width (ST_MINBR, ST_MAXBR, ST_IDLBR), the
// variant (ST_ANPASS: "1" the size fitted between minimum and maximum, "0"
// the fixed ideal width) and the block of a tree pit (ST_BAUMBLK). The
// controls are bound to their fields; the variant decides which widths can
// be edited. A stored variant of neither value leaves them as they were.
//
// The preview follows the record and the block button; a name typed into
// the edit is stored but shown at the next record change.
#include "lib/kv_class/mydatawindow.h"

namespace cadwidgets {
class DwgThumbnail;
}
namespace Ui {
class WDTASUBSTELLPLATZ_VO;
}

class WDTASUBSTELLPLATZ : public MyDataWindow {
  Q_OBJECT
public:
  explicit WDTASUBSTELLPLATZ(QWidget* owner, int id = 126);
  ~WDTASUBSTELLPLATZ() override;

  // The bound controls, then, when a record became current, the preview and
  // the widths of the stored variant.
  void NOTIFY(int code, const QVariant& description = {}) override;
  Q_INVOKABLE void PBSUCHEDWG();
  Q_INVOKABLE void PBSUCHEDWGBAUM();
  // The parking-space block of the edit, found along the support path.
  Q_INVOKABLE void SHOWVORANSICHT();
  // The preview control; null when it is not available.
  cadwidgets::DwgThumbnail* preview() const { return m_preview; }
  Ui::WDTASUBSTELLPLATZ_VO* ui() const { return m_ui; }

protected:
  // The variant buttons.
  void BUTTONCLICK(QAbstractButton* button) override;

private:
  void enableWidths(bool fitted);

  Ui::WDTASUBSTELLPLATZ_VO* m_ui;
  cadwidgets::DwgThumbnail* m_preview = nullptr;
};
