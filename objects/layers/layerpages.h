#pragma once
// The four pages of object management for layers, hatches and symbols, in
// their tab positions: the symbol (4), the hatch (5), the offset polylines
// (7) and the layers (10). Each follows the page protocol of OBJVERWTABPAGE;
// a page with its own work is its form and its class in a file of its own.
#include "objects/display/objverwpage.h"
#include "objects/layers/wdtaobjverwlayer.h"
#include "objects/layers/wdtaobjverwschraff.h"
#include "objects/layers/wdtaobjverwsymbole.h"
#include "objects/layers/wdtaobjverwvp.h"
