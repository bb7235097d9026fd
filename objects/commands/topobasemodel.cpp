#include "objects/commands/topobasemodel.h"

#include <QFileInfo>
#include <QWidget>
#include <dlfcn.h>

#include "frame/globals/globals.h"
#include "frame/globals/services.h"
#include "lib/kv_std/resstrings.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

namespace {
void missingWarning(const QString& what) {
  QString text = GetResString(QStringLiteral("%text1% ist nicht vorhanden!\r\nBitte installieren Sie Civitect neu!"), 60801);
  text.replace(QStringLiteral("%text1%"), what);
  ui::warningBox(nullptr, QStringLiteral("Topobase"), text);
}
} // namespace

QWidget* createTopobaseDialog(const QString& className, QWidget* owner, const QVariantList& arguments) {
  const QString libraryWindows = gcDBKPath + QLatin1String(kTopobaseLibrary);
  const QString native = winpath::toNative(libraryWindows);
  using Create = QWidget* (*)(const char*, QWidget*, const QVariantList*);
  Create create = nullptr;
  if (QFileInfo(native).isFile()) {
    // The library stays loaded for the rest of the run, as it did beside
    // the program; its dialogs live on after this call.
    if (void* handle = dlopen(QFile::encodeName(native).constData(), RTLD_NOW | RTLD_LOCAL))
      create = reinterpret_cast<Create>(dlsym(handle, kTopobaseCreateSymbol));
  }
  if (!create) {
    missingWarning(libraryWindows);
    return nullptr;
  }
  QWidget* dialog = create(className.toLatin1().constData(), owner, &arguments);
  if (!dialog) missingWarning(className + QStringLiteral(" (") + libraryWindows + QLatin1Char(')'));
  return dialog;
}

QWidget* WRITETOTB(QWidget* owner, const QString& objectTableFile) {
  const QString password = GETTBPASSWORT();
  if (password.trimmed().isEmpty()) return nullptr;
  QWidget* dialog = createTopobaseDialog(QStringLiteral("wdlgTBDA"), owner, {objectTableFile, password});
  if (dialog) dialog->show();
  return dialog;
}
