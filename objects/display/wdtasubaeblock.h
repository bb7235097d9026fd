#pragma once
// The sub-window "Anfangs- und Endblock" of the page "linear": the blocks
// drawn at the start ("MARKI3": SYMB, the field in which areas and points
// keep their symbol block) and at the end (SYMB2) of a line, each with its
// block button, and an arrow button that copies the start block into the
// end block, an empty one included.
//
// The start-block edit is no bound control: it shows SYMB only while the
// current object is a line (FLAECHE 2), empty otherwise, and writes SYMB
// only with what the user types or chooses, so a point's or an area's
// symbol block is never touched by loading a record.
#include "lib/kv_class/mydatawindow.h"

namespace Ui {
class WDTASUBAEBLOCK_VO;
}

class WDTASUBAEBLOCK : public MySubDataWindow {
  Q_OBJECT
public:
  explicit WDTASUBAEBLOCK(QWidget* owner, int id = 127);
  ~WDTASUBAEBLOCK() override;

  // A record became current (moved to, appended, the table re-read): the
  // start block is shown anew, then the bound controls.
  void NOTIFY(int code, const QVariant& description = {}) override;
  Q_INVOKABLE void PBSWABLOCK();
  Q_INVOKABLE void PBSWEBLOCK();
  Q_INVOKABLE void PBNEHMEABLOCK();
  Ui::WDTASUBAEBLOCK_VO* ui() const { return m_ui; }

private:
  Ui::WDTASUBAEBLOCK_VO* m_ui;
};
