/*
 * Offers padded angles in an editable list, built from a step.
 */
#include "objects/pickers/winkelcombo.h"

WINKELCOMBO::WINKELCOMBO(QWidget* owner) : QComboBox(owner) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  FILLWINKEL();
  setCurrentIndex(0);
}

void WINKELCOMBO::FILLWINKEL(int step) {
  clear();
  // Zero would divide by zero below; such steps leave the list empty.
  if (step <= 0) return;
  const int count = 360 / step;
  QStringList angles;
  for (int i = 0; i < count; ++i) angles << QStringLiteral("%1").arg(i * step, 3);
  addItems(angles);
  setCurrentIndex(-1);
}
