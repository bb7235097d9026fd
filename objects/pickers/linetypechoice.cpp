/*
 * Runs a choice list and hands back the picked entry untrimmed; the trimming serves the length
 * test alone.
 */
#include "objects/pickers/linetypechoice.h"

#include "lib/kv_class/wdlgauswahl.h"

QString CHOOSELINETYPE(QWidget* owner, const QStringList& lineTypes) {
  wdlgAuswahl choice(owner, QString::fromUtf8("Linientyp wählen..."), lineTypes);
  choice.Show();
  const QString chosen = choice.Auswahl();
  return chosen.trimmed().size() > 1 ? chosen : QString();
}
