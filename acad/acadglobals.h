#pragma once
// The AutoCAD connection's globals and its small services.
//
// The program reaches AutoCAD through one application object, goAcad, and
// one release text, gcAcadVersion (AutoCAD's VERSION as read right after
// binding). Release choices test that text for "14", "15" and "16"; each
// operation states the order of its tests. ACADSTART fills both.
#include <QString>
#include <optional>

#include "platform/automation/object.h"

// The AutoCAD application object; null until the first AutoCAD start.
extern automation::Object goAcad;
// The release text; empty until the first AutoCAD start.
extern QString gcAcadVersion;
// AutoCAD's caption as the command channel last read it; no value until the
// first command line, and none after a read that gave up.
extern std::optional<QString> gcAcadCaption;

// The installed AutoCAD product and release for display, read from the
// registry only: product name + ", Release " + release.
QString GETACADVERSION();
// True when a running AutoCAD can be bound (INI [System] "ACADVERSION" picks
// the ProgID); goAcad is not touched.
bool CHKOLEOPEN();
// The window handle of AutoCAD's main window, found by AutoCAD's caption
// (the guarded read, else the caption the command channel last saw); 0 when
// there is none.
quint64 ACADHANDLE();
// Brings AutoCAD's main window to the front: maximised when the user setting
// "MaximizeACADonStartup" is "1", in its normal state otherwise.
void ACADSHOW();

// Release tests on gcAcadVersion.
inline bool acadRelease(const char* release) { return gcAcadVersion.contains(QLatin1String(release)); }
