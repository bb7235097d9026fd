#pragma once
// The display code MODE of an area object: characters 1-2 the code of the
// black/white version, character 3 "_", characters 4-5 the code of the
// colour version ("HA_FL": black/white hatched, colour filled). Each code
// sets the object-management window's display flags of its version: the
// flag `LSW` or `LFARB` followed by one of the names below.
#include <QString>
#include <QStringList>
#include <iterator>

namespace displaycodes {

// The eleven area codes in their order (the number of a code is its
// position, from 1): FL HA HF RS PO BS US UM PS RA KO.
const QStringList& areaCodes();
// The number of `code` (exact comparison), 0 for any other text.
int areaCodeNumber(const QString& code);
// The picture of each code (a BMP file of the work folder); "" for KO.
const QStringList& areaPictures();

// The display flags of a version, in the window's order.
inline constexpr const char* kFlagNames[] = {"SCHRAFF", "RS", "PO", "BS", "PS", "US", "KO", "UM", "RA"};
inline constexpr int kFlagCount = int(std::size(kFlagNames));
// Whether flag `flag` (an index into kFlagNames) is true for `code`.
bool areaFlag(int flag, const QString& code);

// The two codes of a display code, read at their positions whatever the
// length of the text (a missing part reads as "").
inline QString blackWhiteCode(const QString& mode) { return mode.mid(0, 2); }
inline QString colourCode(const QString& mode) { return mode.mid(3, 2); }

} // namespace displaycodes
