/*
 * Turns resource names into icons and puts together the explorer's two image lists, loading every
 * entry anew on each call.
 */
#include "project/icons/projecticons.h"

#include "resources/resourceimages.h"

QIcon projectIcon(const char* name) { return ResourceIcon(QString::fromLatin1(name)); }

QList<QIcon> projectTreeImages() {
  // Position is meaning: image number 3 is index 2, ICOZEICHNUNGENOFFEN, so an icon inserted
  // earlier shifts all later numbers.
  return {ICOPROJEKTOPEN(),   ICOPROJEKTCLOSED(),     ICOZEICHNUNGENOFFEN(), ICOZEICHNUNGENGESCHLOSSEN(),
          ICORASTEROFFEN(),   ICORASTERGESCHLOSSEN(), ICOTEXTEOFFEN(),       ICOTEXTEGESCHLOSSEN(),
          ICOTABELLENOFFEN(), ICOTABELLENGESCHLOSSEN(), ICOSACHDATOFFEN(),   ICOSACHDATGESCHLOSSEN(),
          ICOMMOFFEN(),       ICOMMGESCHLOSSEN()};
}

QList<QIcon> projectListImages() {
  // Same category order as the tree's pairs; the project comes last, as number 7.
  return {ICOZEICHNUNG(), ICORASTER(), ICOTEXTE(), ICOTABELLEN(), ICOSACHDAT(), ICOMM(), ICOPROJEKTCLOSED()};
}
