#pragma once
// The six display pages of object management, in their tab positions: the
// area display kinds (2), the line display kinds (3), the edge blocks (6),
// the wide and narrow display (8), the edge signature with polyline
// sections (9) and the legend and balance values (11). Each follows the page
// protocol of OBJVERWTABPAGE; their forms come with the pages' own work.
#include "objects/display/objverwpage.h"

class WDTAOBJVERWDARSTELLUNG : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
};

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

class WDTAOBJVERWDARSTELLUNGBS : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
};

class WDTAOBJVERWDARSTRSPOLY : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
};

class WDTAOBJVERWINFO : public OBJVERWTABPAGE {
  Q_OBJECT
public:
  using OBJVERWTABPAGE::OBJVERWTABPAGE;
};
