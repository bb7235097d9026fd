#pragma once
// The release and profile checks of the AutoCAD start.
#include <QString>

// Makes sure AutoCAD's registry names a supported release family (R16.0, the
// "AutoCAD 2004" family, or R15.0, "AutoCAD 2000") as the current one, and
// tells the user when it had to change that or found none. False only when
// no supported release is installed.
bool CHKACADCURVER();
// Makes the AutoCAD profile `profile` the active one, creating it first as a
// copy of the active profile when AutoCAD lacks it. Profile names match as
// whole names without regard to case. True when AutoCAD reports `profile` as
// its active profile afterwards; false also when AutoCAD failed to answer.
bool CHKACADPROFILE(const QString& profile);
