#pragma once
// The AutoCAD colour dialog "AutoCAD-Farbauswahl": the user picks an AutoCAD
// colour index in AutoCAD's colour control. The caller says whether the two
// meta colours may be chosen, by-layer (256) and by-block (0); a meta colour
// it does not allow is refused with a warning and replaced by 7. A start
// colour the dialog could not hand back (one the caller does not allow, or
// no colour index at all) opens as 7, so "OK" never returns a refused colour.
#include "lib/kv_class/mydialogwindow.h"

namespace Ui {
class WDLGACADCLRWAHL_VO;
}
namespace cadwidgets {
class AcadColorCtrl;
}

class WDLGACADCLRWAHL : public MyDialogWindow {
  Q_OBJECT
public:
  WDLGACADCLRWAHL(QWidget* owner, int startColour = 0, bool byLayer = false, bool byBlock = false);
  ~WDLGACADCLRWAHL() override;

  // The colour chosen (what "OK" hands back).
  int FARBE() const { return m_colour; }
  // The colour control, null when it could not be created.
  cadwidgets::AcadColorCtrl* control() const { return m_control; }
  // Runs the dialog: 1 after "OK", 2 after "Abbrechen" or a failed start.
  int SHOW();

  Q_INVOKABLE void PBOK();
  Q_INVOKABLE void PBCANCEL();
  // The control's selection changed by the user.
  void OCXACADCOLORONSELCHANGE();
  // `index` when it may be chosen, else (after a warning) 7.
  int CHKCOLORINDEX(int index);

private:
  void showColour();

  Ui::WDLGACADCLRWAHL_VO* m_ui;
  cadwidgets::AcadColorCtrl* m_control = nullptr;
  int m_colour = 0;
  bool m_byLayer = false;
  bool m_byBlock = false;
  bool m_failed = false;
};

// Runs the colour dialog over `owner`: the colour chosen, or -1 when the
// user cancelled or the colour control is missing.
int GETACADCOLOR(int startColour, QWidget* owner, bool byLayer = false, bool byBlock = false);
// The colour index a colour field's text stands for: the whole number it
// begins with ("  7", "12 rot"), -1 when that is no colour index (0 to 256).
int colourOfText(const QString& text);
