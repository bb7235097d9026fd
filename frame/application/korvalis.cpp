// The main program korvalis: the application object KRV2000 and its event loop.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "frame/application/errorhandler.h"
#include "frame/application/krv2000.h"
#include "platform/automation/server.h"
#include "platform/ui/messagebox.h"

namespace {

// With CIVITECT_MESSAGEBOX_LOG set, message boxes are not shown: each is
// appended to that file as one JSON line (caption, text, icon, buttons) and
// answered with its default button. Tests that start the program use it.
void logMessageBoxesTo(const QString& path) {
  ui::setMessageBoxResponder([path](const ui::MessageBoxRequest& r) {
    QFile log(path);
    if (log.open(QIODevice::Append)) {
      const QJsonObject box{{QStringLiteral("caption"), r.caption},
                            {QStringLiteral("text"), r.text},
                            {QStringLiteral("icon"), int(r.icon)},
                            {QStringLiteral("buttons"), int(r.buttons)},
                            {QStringLiteral("owner"), r.owner != nullptr}};
      log.write(QJsonDocument(box).toJson(QJsonDocument::Compact) + '\n');
    }
    if (r.defaultButton != 0) return r.defaultButton;
    switch (r.buttons) {
    case ui::BoxButtons::YesNo:
    case ui::BoxButtons::YesNoCancel: return int(ui::IDYES);
    case ui::BoxButtons::RetryCancel: return int(ui::IDRETRY);
    case ui::BoxButtons::AbortRetryIgnore: return int(ui::IDABORT);
    default: return int(ui::IDOK);
    }
  });
}

} // namespace

// The program's start function: creates the application object and, unless
// a registration switch ended the program, runs the start-up and the event
// loop; then shuts the automation component down.
int START() {
  KRV2000 app;
  if (app.REGISTRATIONEXIT()) return app.exitCode();
  int code = 0;
  try {
    app.START();
  } catch (...) {
    // An error of the start-up itself (outside every event): the handler
    // in force shows it, and the start it broke off ends the program.
    handleError(std::current_exception());
    code = 1;
  }
  app.component()->shutDown();
  return code ? code : app.exitCode();
}

int main(int argc, char** argv) {
  KorvalisApplication application(argc, argv);
  const QString boxLog = qEnvironmentVariable("CIVITECT_MESSAGEBOX_LOG");
  if (!boxLog.isEmpty()) logMessageBoxesTo(boxLog);
  return START();
}
