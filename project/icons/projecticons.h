#pragma once
// The icon classes of the projects: each loads the icon resource of its own
// name (resources/icons). The project explorer's tree and list, the load
// dialog and the project window (its window icon and its file tabs) use them.
#include <QIcon>
#include <QList>

// The icon resource `name` as an icon class of the projects builds it.
QIcon projectIcon(const char* name);

#define CIVITECT_PROJECT_ICON(NAME)                   \
  class NAME : public QIcon {                         \
  public:                                             \
    NAME() : QIcon(projectIcon(#NAME)) {}             \
  };

#define CIVITECT_PROJECT_ICONS(X)                                                                              \
  X(ICOPROJEKTOPEN) X(ICOPROJEKTCLOSED) X(ICOPROJEKTLADEN_VO) X(ICOPM_EXPLORER) X(ICOZEICHNUNGENOFFEN)       \
  X(ICOZEICHNUNGENGESCHLOSSEN) X(ICORASTEROFFEN) X(ICORASTERGESCHLOSSEN) X(ICOTEXTEOFFEN)                    \
  X(ICOTEXTEGESCHLOSSEN) X(ICOTABELLENOFFEN) X(ICOTABELLENGESCHLOSSEN) X(ICOSACHDATOFFEN)                    \
  X(ICOSACHDATGESCHLOSSEN) X(ICOMMOFFEN) X(ICOMMGESCHLOSSEN) X(ICOZEICHNUNG) X(ICORASTER) X(ICOTEXTE)        \
  X(ICOTABELLEN) X(ICOSACHDAT) X(ICOMM) X(ICOPM_TABELLEN) X(ICOPM_TEXTE) X(ICOPM_MULTIMEDIA)                 \
  X(ICOPM_SACHDATEN) X(ICOPM_RASTER) X(ICOACADMAP)
CIVITECT_PROJECT_ICONS(CIVITECT_PROJECT_ICON)

// The explorer's image lists: the tree's 14 icons (open and closed of the
// project and each category) and the list's 7 (one per category's files,
// then the project), in the order their image numbers count from 1.
QList<QIcon> projectTreeImages();
QList<QIcon> projectListImages();
