#pragma once
// The object-kind page, the first tab of object management: whether the
// object is an area, a line or a point, four switches the CAD side reads
// when it draws the object (additional symbol, islands, overlay area, own
// command) and the command of an object drawn by a command of its own. A
// change of kind sets the window's NTOPO and the record's display code MODE.
#include "objects/display/objverwpage.h"

class QAbstractButton;
class QCheckBox;
namespace Ui {
class WDTAOBJVERWART_VO;
}

class WDTAOBJVERWART : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  explicit WDTAOBJVERWART(QWidget* owner, int id = 0);
  ~WDTAOBJVERWART() override;

  void NOTIFY(int code, const QVariant& description = {}) override;
  void CHKCONTROLS() override;
  Q_INVOKABLE void CHKCMDCONTROLS();

  QCheckBox* checkBox(const QString& name) const;

private:
  void clicked(QAbstractButton* button);
  void changeKind(int kind, const QString& mode);
  // Writes "1" or "0" into `field` of the current record.
  void putSwitch(const char* field, bool on);
  int groupValue() const;

  Ui::WDTAOBJVERWART_VO* m_ui;
};
