#pragma once
#include <QString>

// This computer's network name: the host name up to its first dot,
// upper-cased as Windows reports computer names; with CIVITECT_COMPUTERNAME
// set, that name (a second workstation the tests run on this machine).
QString ComputerName();
// The login name of the user running the program.
QString GetWinUser();
