#pragma once
// The page "linear": the display kind of a line object, one of six, for the
// black/white and the colour version alike, stored as the code MODE:
//
//   code     button                                   kind  sub-windows
//   MARKI    "Polylinie"                              1     none
//   MARKI2   "Doppelte Polylinie"                     2     double polyline
//   MARKI3   "Polylinie mit Anfangs- und Endblock"    3     start and end block
//   MARKI6   "Polylinie mit Randsignatur"             4     none (the page "Randsignaturen")
//   MARKI9   "Dreifache Polyline"                     5     double above triple polyline
//   MARK10   "Polylinie mit Stellplätzen"             6     parking spaces
//
// Beside the buttons a picture of the kind (a BMP file of the work folder;
// that of "MARKI2" shows the side of the double polyline), to the right the
// sub-windows of the kind. The page keeps the window's line kind number
// LINIENTYP (read by the layer page) and its flag LSWRS (a line with edge
// blocks: the page "Randsignaturen" applies) up to date: from the stored
// code on every notification, from the kind the user picks on a click.
//
// A stored code that is none of the six presses no button and shows no
// sub-window; its picture is that of "Polylinie" unless the code holds
// "MARK". Nothing is written until the user picks a kind.
#include "objects/display/objverwpage.h"

class MYFIXEDBITMAP;
class WDTASUBSTELLPLATZ;
class WDTASUBAEBLOCK;
class WDTASUBDOPPOLY;
class WDTASUBDREIPOLY;
namespace Ui {
class WDTAOBJVERWDARSTELLUNGLIN_VO;
}

class WDTAOBJVERWDARSTELLUNGLIN : public OBJVERWTABPAGE {
  Q_OBJECT
  Q_PROPERTY(QString CBMP READ CBMP)
public:
  explicit WDTAOBJVERWDARSTELLUNGLIN(QWidget* owner, int id = 0);
  ~WDTAOBJVERWDARSTELLUNGLIN() override;

  // The six codes in the order of their kind numbers.
  static const QStringList& lineCodes();
  // The kind number of a code: the position (from 1) of the first code that
  // begins with it, 0 when none does.
  static int lineKindNumber(const QString& code);

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  // Shows the sub-windows of the kind the buttons stand on, hides the others.
  Q_INVOKABLE void CHKSUBSTELLPLATZ();
  // The picture of `code` (compared exactly) for version "SW", `side` the
  // double polyline's RSFP1VSZ; any other version changes nothing.
  Q_INVOKABLE void SHOWBMP(const QString& version, const QString& code, const QVariant& side = {});
  // The picture shown, a file name without folder ("" for none).
  QString CBMP() const { return m_cbmp; }

  // The block buttons and the preview of the sub-windows.
  using OBJVERWTABPAGE::chooseBlock;
  using OBJVERWTABPAGE::showBlockPreview;

  MYFIXEDBITMAP* pictureBox() const;
  WDTASUBSTELLPLATZ* parkingSpaces() const { return m_stellplatz; }
  WDTASUBAEBLOCK* endBlocks() const { return m_aeBlock; }
  WDTASUBDOPPOLY* doublePolyline() const { return m_dopPoly; }
  WDTASUBDREIPOLY* triplePolyline() const { return m_dreiPoly; }
  Ui::WDTAOBJVERWDARSTELLUNGLIN_VO* ui() const { return m_ui; }

protected:
  // A kind button clicked by the user.
  void BUTTONCLICK(QAbstractButton* button) override;
  // The page painted anew: the picture of the current code and side.
  void showEvent(QShowEvent* event) override;

private:
  QVariant side() const;
  void showCurrentPicture();

  Ui::WDTAOBJVERWDARSTELLUNGLIN_VO* m_ui;
  WDTASUBSTELLPLATZ* m_stellplatz = nullptr;
  WDTASUBAEBLOCK* m_aeBlock = nullptr;
  WDTASUBDOPPOLY* m_dopPoly = nullptr;
  WDTASUBDREIPOLY* m_dreiPoly = nullptr;
  QString m_code; // the current code
  QString m_cbmp;
};
