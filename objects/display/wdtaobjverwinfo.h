#pragma once
// The page "Legende/Bilanz": what the CAD side puts into the legend for an
// object, two lines of legend text (RECHT, RECHT2), the statute text
// LEGSATZUNG with its switch LEGPUTSATZ, the legend block LEGBLOCK with its
// switch LEGPUTBLK and a thumbnail of its drawing, and the object's three
// weights WERT1 to WERT3 for the balances. Areas, lines and points alike;
// only a group (or no record) disables the page.
//
// A switch turned off keeps its text or block. The block comes from the
// block chooser or is typed; a typed name is stored trimmed, the thumbnail
// follows at the next record or block choice.
#include "objects/display/objverwpage.h"

class QAbstractButton;
namespace cadwidgets {
class DwgThumbnail;
}
namespace Ui {
class WDTAOBJVERWINFO_VO;
}

class WDTAOBJVERWINFO : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWINFO(QWidget* owner, int id = 0);
  ~WDTAOBJVERWINFO() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  // The two switches from the record, and the controls that depend on them.
  Q_INVOKABLE void TOGGLECONTROLS();
  // The thumbnail of the block named in the block field.
  Q_INVOKABLE void SHOWVORANSICHT();
  // The block chooser.
  Q_INVOKABLE void PBBLOCK();

  Ui::WDTAOBJVERWINFO_VO* ui() const { return m_ui; }
  cadwidgets::DwgThumbnail* preview() const { return m_preview; }

protected:
  void BUTTONCLICK(QAbstractButton* button) override;
  void showEvent(QShowEvent* event) override;

private:
  void showBlockName();

  Ui::WDTAOBJVERWINFO_VO* m_ui;
  cadwidgets::DwgThumbnail* m_preview = nullptr;
  bool m_loading = false;
};
