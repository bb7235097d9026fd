#pragma once
// The page "flächenhaft": how an area object is drawn, once for the
// black/white version (left half) and once for the colour version (right
// half): one of eleven display kinds each, stored together in the display
// code MODE, with a picture of each chosen kind, and the switch "Elemente auf
// neutralen Layer zeichnen" of each version (DARST_N_SW, DARST_N_F).
//
// Every choice sets the window's display flags of that version at once, so
// the other pages follow the new kind before the record is stored. The
// kind "keine" (KO) cannot be chosen here; a stored KO still selects its
// hidden button and survives later clicks. Each picture box shows the
// picture of its own version's code, none for an empty or unknown code.
#include "objects/display/objverwpage.h"

class QAbstractButton;
class MYFIXEDBITMAP;
namespace Ui {
class WDTAOBJVERWDARSTELLUNG_VO;
}

class WDTAOBJVERWDARSTELLUNG : public OBJVERWTABPAGE {
  Q_OBJECT
  Q_PROPERTY(QString CBMP READ CBMP)
public:
  explicit WDTAOBJVERWDARSTELLUNG(QWidget* owner, int id = 0);
  ~WDTAOBJVERWDARSTELLUNG() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  // Shows picture `number` (of the code list, 0 for none) of version
  // `version` ("SW" or "F") in that version's box.
  Q_INVOKABLE void SHOWBMP(const QString& version, int number);
  // The picture chosen last, a file name without folder.
  QString CBMP() const { return m_cbmp; }

  MYFIXEDBITMAP* pictureBox(const QString& version) const;
  Ui::WDTAOBJVERWDARSTELLUNG_VO* ui() const { return m_ui; }

protected:
  // A kind button or a neutral-layer box clicked by the user.
  void BUTTONCLICK(QAbstractButton* button) override;
  void showEvent(QShowEvent* event) override;

private:
  void readMode();
  void showPictures();

  Ui::WDTAOBJVERWDARSTELLUNG_VO* m_ui;
  QString m_mode, m_sw, m_f; // the display code as last read or built, and its two codes
  QString m_cbmp;
  bool m_built = false;
};
