#pragma once
// The start-up checks of the object profiles.

#include <QStringList>

// Mends what an interrupted operation left in the object profiles: the
// profile list (a profile being made, an entry without a name or a table, a
// table without an entry: mendProfileList, lib/cv_server/newprofile.h) and,
// in every listed table, a key-number change whose process was killed
// (keychange::finishStopped). One German line per mend, for the box the
// start-up shows.
QStringList MENDOBJEKTPROFILE();

// Opens the designations table server with its defaults (building a
// missing index) and closes it; the result of the close.
bool CHKDBFESTSETZ();

// Brings the object table of every profile of the profile list up to the
// dictionary's structure of object tables (CVNT): a table that lacks
// fields of it gains them, its records and their values kept, and its index
// is built anew. A table holding a field the dictionary does not know is
// left as it is (rebuilding would drop that field), and so is one another
// workstation has open (its user is told); a profile whose DATEI names no
// table of the work folder (profileTableName) has none to check. Every
// table then gets the orders its index lacks (after a data reorganisation:
// all of them). Returns the number of tables upgraded.
int CHKOBJEKTDBSTRUCTURE();

// The object-profile version check CHKUPDATEOBJEKTDBS is the profile
// upgrade's: objects/profiles/profileupgrade.h.
