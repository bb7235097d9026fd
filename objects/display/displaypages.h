#pragma once
// The six display pages of object management, in their tab positions: the
// area display kinds (2), the line display kinds (3), the edge blocks (6),
// the wide and narrow display (8), the edge signature with polyline
// sections (9) and the legend and balance values (11). Each follows the page
// protocol of OBJVERWTABPAGE; a page with its own work is its form (a .ui
// file of resources/forms) and its class in a file of its own, the others
// are empty until their work comes.
#include "objects/display/objverwpage.h"
#include "objects/display/wdtaobjverwdarstellung.h"
#include "objects/display/wdtaobjverwdarstellungbs.h"
#include "objects/display/wdtaobjverwdarstrspoly.h"
#include "objects/display/wdtaobjverwinfo.h"

class WDTAOBJVERWDARSTELLUNGLIN : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
  // 9999 re-checks only while another page is the current one.
  void NOTIFY(int code, const QVariant& description = {}) override;
};

class WDTAOBJVERWRS : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
};

