#include "frame/about/getversion.h"

#include "frame/globals/globals.h"
#include "frame/splash/getver.h"
#include "platform/winpath/winpath.h"

QString GETVERSION() { return readVersionFile(winpath::toNative(gcSYSPath + QStringLiteral("VERSION.DAT"))); }
