/*
 * Keeps the area codes, their pictures and their flags in step by position: a code's number is its
 * place in the code list, and the same number picks its picture.
 */
#include "objects/display/displaycodes.h"

namespace displaycodes {

const QStringList& areaCodes() {
  static const QStringList codes{QStringLiteral("FL"), QStringLiteral("HA"), QStringLiteral("HF"), QStringLiteral("RS"),
                                 QStringLiteral("PO"), QStringLiteral("BS"), QStringLiteral("US"), QStringLiteral("UM"),
                                 QStringLiteral("PS"), QStringLiteral("RA"), QStringLiteral("KO")};
  return codes;
}

// A text not in the list gives index -1 and so number 0; "HF" at index 2 gives 3.
int areaCodeNumber(const QString& code) { return int(areaCodes().indexOf(code)) + 1; }

// Must keep the order and length of areaCodes(); the empty last entry holds the place of KO.
const QStringList& areaPictures() {
  static const QStringList pictures{
      QStringLiteral("OVDARSTFLFUELL.BMP"),  QStringLiteral("OVDARSTFLSCHRAFF.BMP"), QStringLiteral("OVDARSTFL_HF.BMP"),
      QStringLiteral("OVDARSTFLRSBLOCK.BMP"), QStringLiteral("OVDARSTFLVPOLY.BMP"),  QStringLiteral("OVDARSTFLBRSCHM.BMP"),
      QStringLiteral("OVDARSTFLUMSIG.BMP"),  QStringLiteral("OVDARSTFLUMGRENZ.BMP"), QStringLiteral("OVDARSTFLRSPOLY.BMP"),
      QStringLiteral("RASEN256.BMP"),        QString()};
  return pictures;
}

bool areaFlag(int flag, const QString& code) {
  // hatched are the hatch, fill and hatch, and edge hatch; every other flag
  // stands for the code of its name
  if (flag == 0) return code == QLatin1String("HA") || code == QLatin1String("HF") || code == QLatin1String("RA");
  // "RA" turns on flag 0 and also flag 8, its own name, while "FL" turns on no flag. An index
  // outside the name table gives false.
  return flag > 0 && flag < kFlagCount && code == QLatin1String(kFlagNames[flag]);
}

} // namespace displaycodes
