// demoacad <work folder>: sets the stand-in AutoCAD up for the demo as an
// installation of the suite sets up AutoCAD: the profile the suite starts
// AutoCAD with (the user setting "ACAD-Profil", else the INI's [ACAD]
// "Profil") is made from AutoCAD's active profile with the suite's support
// folders (the INI's [SupportPfad]) in front of its support path, and made
// the active one. So the demo's first start finds them there and asks
// nothing. A profile that exists already is left as it is: the user may have
// changed it. scripts/run calls it on every run, after the stand-in's
// registration (the stand-in lies in the work folder).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "acad/acadstart.h"
#include "acad/acadsupportpath.h"
#include "frame/globals/globals.h"
#include "platform/winpath/winpath.h"
#include "standins/acad/acadregistry.h"
#include "standins/acad/registration.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: demoacad <work folder>\n");
    return 2;
  }
  const int release = registeredRelease();
  if (release == 0) {
    std::fprintf(stderr, "demoacad: the stand-in AutoCAD is not registered\n");
    return 1;
  }
  // as korvalis names its folder: the canonical path
  const QString work = QFileInfo(QString::fromLocal8Bit(argv[1])).canonicalFilePath();
  if (work.isEmpty()) {
    std::fprintf(stderr, "demoacad: there is no folder %s\n", argv[1]);
    return 1;
  }
  QDir::setCurrent(work);
  INITGLOBALS(winpath::toWindows(work));
  const QString profile = acadStartProfile();
  const QStringList folders = suiteSupportFolders(gcSYSPath);
  DESTROYGLOBALS();

  const AcadRegistry acad(AcadRelease::make(release), work);
  if (acad.findProfile(profile)) return 0;
  QString error;
  if (!acad.copyProfile(acad.activeProfile(), profile, &error)) {
    std::fprintf(stderr, "demoacad: %s\n", qPrintable(error));
    return 1;
  }
  acad.setActiveProfile(profile);
  if (folders.isEmpty()) return 0;
  const QString path = acad.setting(AcadRegistry::kSupportPath);
  if (!acad.setSetting(AcadRegistry::kSupportPath, folders.join(QLatin1Char(';')) + QLatin1Char(';') + path)) {
    std::fprintf(stderr, "demoacad: the support path of the AutoCAD profile \"%s\" cannot be written\n",
                 qPrintable(profile));
    return 1;
  }
  return 0;
}
