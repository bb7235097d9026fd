#pragma once
// The start-up checks of the object profiles.

// Opens the designations table server with its defaults (building a
// missing index) and closes it; the result of the close.
bool CHKDBFESTSETZ();

// The object-profile version check CHKUPDATEOBJEKTDBS is the profile
// upgrade's: objects/profiles/profileupgrade.h.
