#include "frame/globals/services.h"

#include <QApplication>
#include <QWidget>

#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "lib/kv_std/resstrings.h"
#include "frame/globals/globals.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/cadwidgets/controlfactory.h"
#include "platform/cadwidgets/dwgthumbnail.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

QStringList GETFILETYPES() {
  QStringList masks;
  QSet<QString> seen;
  for (const QString& name : Class_HKLM().GET_SUBKEY_VALUENAMES(QStringLiteral("\\Software\\Classes")))
    if (name.startsWith(QLatin1Char('.')) && !seen.contains(name.toUpper())) {
      masks << QLatin1Char('*') + name;
      seen.insert(name.toUpper());
    }
  // Then the kinds of file the desktop's MIME database knows, in upper
  // case as Windows spells its extensions.
  QStringList known;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes())
    for (const QString& suffix : type.suffixes())
      if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')) && !seen.contains(QLatin1Char('.') + suffix.toUpper())) {
        seen.insert(QLatin1Char('.') + suffix.toUpper());
        known << QStringLiteral("*.") + suffix.toUpper();
      }
  known.sort();
  return masks + known;
}

void MISSINGFILEWARNING(const QString& caption, const QString& fileName) {
  QString text = GetResString(QStringLiteral("%text1% ist nicht vorhanden!\r\nBitte installieren Sie Civitect neu!"), 60801);
  text.replace(QStringLiteral("%text1%"), fileName);
  ui::warningBox(nullptr, caption, text);
}

bool REGISTEROCX(const QString& fileName) {
  const QString native = winpath::toNative(fileName);
  if (!native.isEmpty() && QFileInfo(native).isFile()) return true;
  MISSINGFILEWARNING(QStringLiteral("ActiveX-Control"), fileName);
  return false;
}

cadwidgets::DwgThumbnail* CREATEDWGTHUMBNAIL(QWidget* container, QWidget* owner) {
  const QString progId = QStringLiteral("AutoCAD.DWGThumbnailCTRL.1");
  auto* control = qobject_cast<cadwidgets::DwgThumbnail*>(cadwidgets::createControl(progId, container));
  if (control) return control;
  REGISTEROCX(gcDBKPath + QStringLiteral("dwgthumbnail.ocx"));
  control = qobject_cast<cadwidgets::DwgThumbnail*>(cadwidgets::createControl(progId, container));
  if (!control)
    ui::warningBox(
        owner, QStringLiteral("DWG-Voransicht - Systemfehler"),
        QStringLiteral("Die Voransicht für Zeichnungen kann nicht angezeigt werden!\r\n"
                       "Das erforderliche OCX-Control ist nicht in der Windows-Registrierungsdatenbank eingetragen\r\n"
                       "Hinweis zur Fehlerbehebung:\r\n"
                       "Öffnen Sie eine MS-DOS-Eingabeaufforderung, wechseln Sie in das Verzeichnis ") +
            gcDBKPath +
            QStringLiteral(" und geben Sie folgenden Befehl ein:\r\n"
                           "'regsvr32 dwgthumbnail.ocx' und drücken Sie dann die Eingabe-Taste\r\n"
                           "Wenn Sie die Voransicht dennoch nicht anzeigen können, installieren Sie bitte Civitect neu"));
  return control;
}

QString GETTBPASSWORT() {
  wdlgEingabe dialog(nullptr, QStringLiteral("Bitte geben Sie das Passwort für die Topobase ein"), true);
  dialog.raise();
  dialog.activateWindow();
  dialog.SHOW();
  return dialog.EINGABE();
}

QWidget* GETWINDOWHANDLE(const QString& caption) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle() == caption && !w->isHidden()) return w;
  return nullptr;
}

void SETWINDOWTOTOP(const QString& caption) {
  if (QWidget* w = GETWINDOWHANDLE(caption)) {
    w->showMaximized();
    w->raise();
    w->activateWindow();
  }
}

namespace {
// glibc offers no check that reports instead of aborting; a sound heap is
// assumed unless a check is installed.
HeapCheck& heapCheck() {
  static HeapCheck check = [] { return QString(); };
  return check;
}

void reportHeap(const QString& caption, const QString& error, const std::source_location& caller) {
  if (error.isEmpty()) return;
  ui::messageBox({nullptr, caption,
                  error + QStringLiteral("\r\n Proc: ") + QString::fromUtf8(caller.function_name()) +
                      QStringLiteral("\r\n Line: ") + QString::number(caller.line()),
                  ui::BoxIcon::None, ui::BoxButtons::Ok, ui::IDOK});
}
} // namespace

HeapCheck setHeapCheck(HeapCheck check) { return std::exchange(heapCheck(), std::move(check)); }

void MEMCHECKPOINT(std::source_location caller) {
  reportHeap(QStringLiteral("MemCheckPoint #1"), heapCheck()(), caller);
  FreeMemory(0);
  reportHeap(QStringLiteral("MemCheckPoint #2"), heapCheck()(), caller);
}
