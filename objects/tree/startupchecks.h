#pragma once
// The start-up checks of the object profiles.

// Opens the designations table server with its defaults (building a
// missing index) and closes it; the result of the close.
bool CHKDBFESTSETZ();

// The object-profile version check: without UPDATE.INI in the work folder
// it answers true at once. The upgrade of the profile tables is not part of
// this program yet: an UPDATE.INI is left in place (with a log line) and the
// start goes on.
bool CHKUPDATEOBJEKTDBS();
