#pragma once
// The page "Symbol": the block the CAD side inserts for a point object, or
// for an area object that carries an additional symbol (MITSYMB "1"): its
// name SYMB with a thumbnail of its drawing found along the support path,
// the insert options (MITDLG "0" inserts without a query, MITTBOX "1"
// allows an additional text), the insertion angle S_WIN (degrees, or
// "pause": determined on screen) and the scaling M_SCAL ("0" numeric with
// the factors S_X_FACT and S_Y_FACT, "1" scale-dependent, "2" on screen).
//
// Loading a record writes nothing; typing a name writes SYMB at once but
// leaves the thumbnail until the next record or block choice. A point may
// use everything but the insert options; an area only with its symbol; a
// line or a group nothing.
#include "objects/display/objverwpage.h"

class QAbstractButton;
namespace cadwidgets {
class DwgThumbnail;
}
namespace Ui {
class WDTAOBJVERWSYMBOLE_VO;
}

class WDTAOBJVERWSYMBOLE : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWSYMBOLE(QWidget* owner, int id = 0);
  ~WDTAOBJVERWSYMBOLE() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  // The enable rules (the page's TOGGLECONTROLS).
  void CHKCONTROLS() override;
  // The thumbnail of the block named in the name field.
  Q_INVOKABLE void SHOWVORANSICHT();
  // The block chooser.
  Q_INVOKABLE void PBSUCHEDWG();

  Ui::WDTAOBJVERWSYMBOLE_VO* ui() const { return m_ui; }
  // The thumbnail control; null when it could not be created.
  cadwidgets::DwgThumbnail* preview() const { return m_preview; }

protected:
  void BUTTONCLICK(QAbstractButton* button) override;

private:
  void load();
  void showAngle(const QString& angle);
  void setFactorsEnabled(bool on);

  Ui::WDTAOBJVERWSYMBOLE_VO* m_ui;
  cadwidgets::DwgThumbnail* m_preview = nullptr;
  bool m_loading = false; // while a notification is handled
};
