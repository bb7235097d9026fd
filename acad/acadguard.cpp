#include "acad/acadguard.h"

#include "frame/globals/globals.h"
#include "lib/kv_std/inifilespec.h"
#include "platform/ui/messagebox.h"

void ACADERROR(const automation::Error& error) { throw AcadError{error}; }

void acadFail(const QString& description) {
  ACADERROR(automation::Error::make(automation::ErrorKind::TypeMismatch, description));
}

int ACADTIMEOUT() {
  const int seconds = goIni ? goIni->GETINT(QStringLiteral("ACAD"), QStringLiteral("Timeout")) : 0;
  return seconds == 0 ? 60 : seconds;
}

bool AcadGuard::expired() const {
  return static_cast<double>(m_clock.nsecsElapsed()) / 1e9 > static_cast<double>(ACADTIMEOUT());
}

QVariant acadValue(const automation::Result& result) {
  if (!result.ok()) ACADERROR(*result.error);
  return result.value;
}

automation::Object acadObject(const automation::Result& result) {
  const automation::Object object = automation::Object::from(acadValue(result));
  if (object.isNull()) acadFail(QStringLiteral("Der Wert ist kein Objekt."));
  return object;
}

QString acadText(const automation::Result& result) {
  const QVariant value = acadValue(result);
  if (value.typeId() != QMetaType::QString) acadFail(QStringLiteral("Der Wert ist kein Text."));
  return value.toString();
}

void reportUnguardedError(const automation::Error& error) {
  if (error.subSystem == QLatin1String("AutoCAD")) ui::warningBox(nullptr, QStringLiteral("Systemmeldung"), error.description);
}
