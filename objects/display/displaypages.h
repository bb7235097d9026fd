#pragma once
// The six display pages of object management, in their tab positions: the
// area display kinds (2), the line display kinds (3), the edge blocks (6),
// the wide and narrow display (8), the edge signature with polyline
// sections (9) and the legend and balance values (11). Each follows the page
// protocol of OBJVERWTABPAGE and is its form (a .ui file of resources/forms)
// and its class in a file of its own.
#include "objects/display/objverwpage.h"
#include "objects/display/wdtaobjverwdarstellung.h"
#include "objects/display/wdtaobjverwdarstellungbs.h"
#include "objects/display/wdtaobjverwdarstellunglin.h"
#include "objects/display/wdtaobjverwdarstrspoly.h"
#include "objects/display/wdtaobjverwinfo.h"
#include "objects/display/wdtaobjverwrs.h"
