#pragma once
// The angle combo box of the hatch and symbol pages: an editable drop-down
// list of angles in degrees, each written right-aligned in three characters
// ("  0", " 30" … "330"). It only fills its list; the window that holds it
// decides what is stored (its binding by name, or its own handlers). A text
// the user types stays in the edit though the list does not hold it.
#include <QComboBox>

class WINKELCOMBO : public QComboBox {
  Q_OBJECT
public:
  // Filled in steps of 30 degrees, the first entry selected.
  explicit WINKELCOMBO(QWidget* owner = nullptr);

  // Replaces the entries by the angles 0, step, 2 × step … below 360;
  // selects none.
  Q_INVOKABLE void FILLWINKEL(int step = 30);
};
