#pragma once
// The start-up checks of the object profiles.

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
