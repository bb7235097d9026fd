#include "project/wizard/choosefolder.h"

#include <QFileDialog>

#include "platform/winpath/winpath.h"

QString CHOOSEFOLDER(const QString& title) {
  QFileDialog dialog(nullptr, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return winpath::toWindows(dialog.selectedFiles().first());
}
