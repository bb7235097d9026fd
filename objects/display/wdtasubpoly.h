#pragma once
// Two sub-windows of the page "linear" (WDTAOBJVERWDARSTELLUNGLIN): the
// double polyline of the colour version ("MARKI2", "MARKI9": offset
// RSFP1ABR, width RSFP1BREIT, side RSFP1VSZ) and the triple polyline of the
// neutral version ("MARKI9": RSFP3ABR, RSFP3BREIT, RSFP3VSZ). Every control
// is bound to the field of its name: the offsets take up to three digits
// and two decimals, the side buttons write 1 ("rechts") or -1 ("links") as
// numbers. A stored side of neither value presses no button.
#include "lib/kv_class/mydatawindow.h"

class sleStandard;
namespace Ui {
class WDTASUBDOPPOLY_VO;
class WDTASUBDREIPOLY_VO;
} // namespace Ui

// The offset edits' number template "999.99": three digits, the decimal
// comma or point and two decimals, no sign; what does not fit is refused
// with the box.
void setOffsetPicture(sleStandard* edit);

class WDTASUBDOPPOLY : public MySubDataWindow {
  Q_OBJECT
public:
  // `owner` the page; `id` its placeholder, whose place the sub-window takes.
  explicit WDTASUBDOPPOLY(QWidget* owner, int id = 128);
  ~WDTASUBDOPPOLY() override;
  Ui::WDTASUBDOPPOLY_VO* ui() const { return m_ui; }

private:
  Ui::WDTASUBDOPPOLY_VO* m_ui;
};

class WDTASUBDREIPOLY : public MySubDataWindow {
  Q_OBJECT
public:
  explicit WDTASUBDREIPOLY(QWidget* owner, int id = 129);
  ~WDTASUBDREIPOLY() override;
  Ui::WDTASUBDREIPOLY_VO* ui() const { return m_ui; }

private:
  Ui::WDTASUBDREIPOLY_VO* m_ui;
};
