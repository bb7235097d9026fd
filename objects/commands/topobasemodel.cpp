/*
 * Shows dialogs of an optional library that are known only by class name, so the library must be
 * loaded before a window class is looked up. The write command asks for the password first, and an
 * empty answer ends it before anything is loaded.
 */
#include "objects/commands/topobasemodel.h"

#include <QWidget>

#include "frame/globals/optionallibrary.h"
#include "frame/globals/services.h"
#include "platform/ui/dispatch.h"

namespace {
const QString kCaption = QStringLiteral("Topobase");
}

QWidget* createTopobaseDialog(const QString& className, QWidget* owner, const QVariantList& arguments) {
  if (!LOADOPTIONALLIBRARY(kTopobaseLibrary, kCaption)) return nullptr;
  QWidget* dialog = ui::createWindowClass(className, owner, arguments);
  if (!dialog) MISSINGFILEWARNING(kCaption, kTopobaseLibrary + QStringLiteral(": ") + className);
  return dialog;
}

QWidget* WRITETOTB(QWidget* owner, const QString& objectTableFile) {
  const QString password = GETTBPASSWORT();
  if (password.trimmed().isEmpty()) return nullptr;
  QWidget* dialog = createTopobaseDialog(QStringLiteral("wdlgTBDA"), owner, {objectTableFile, password});
  // SHOW is called by name; only when that call fails does the plain show() bring the dialog up.
  if (dialog && !ui::invokeMethod(dialog, QStringLiteral("SHOW"))) dialog->show();
  return dialog;
}
