#include "acad/acadsendcommand.h"

#include "acad/acadcalls.h"
#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "platform/automation/ddechannel.h"

namespace {
const QString kDdeService = QStringLiteral("autocad.r14.dde");
const QString kDdeTopic = QStringLiteral("SYSTEM");
}

void ACADSENDCOMMAND(const QString& line) {
  AcadGuard guard;
  const QVariant caption = ACADGETPROP(QStringLiteral("CAPTION"));
  gcAcadCaption = caption.typeId() == QMetaType::QString ? std::optional<QString>(caption.toString()) : std::nullopt;
  guard.runVoid([&] {
    if (acadRelease("16") || acadRelease("15")) {
      const automation::Object document = acadObject(goAcad.get(QStringLiteral("ACTIVEDOCUMENT")));
      acadValue(document.invoke(QStringLiteral("SENDCOMMAND"), {line}));
    } else if (acadRelease("14")) {
      QString error;
      if (!automation::ddeExecute(kDdeService, kDdeTopic, line, &error))
        ACADERROR(automation::Error::make(automation::ErrorKind::Transport, error));
    }
  });
}

