/*
 * Runs a modal folder dialog and returns the first folder selected in Windows form; a cancelled
 * dialog and an empty selection both give an empty string.
 */
#include "project/wizard/choosefolder.h"

#include <QFileDialog>

#include "frame/globals/paths.h"
#include "platform/winpath/winpath.h"

QString CHOOSEFOLDER(const QString& title, const QString& current) {
  QFileDialog dialog(nullptr, title, folderChoiceStart(current));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return winpath::toWindows(dialog.selectedFiles().first());
}
