#include "lib/cv_acad/cv_acad.h"

#include "platform/automation/ddechannel.h"

using automation::Object;

namespace {

// Release 14 keeps its preferences on PREFERENCES itself and takes command
// lines by DDE; releases 15 and 16 (and any later one) group them.
bool isRelease14(const Object& acad) {
  const automation::Result version = acad.get(QStringLiteral("VERSION"));
  const QString text = version.ok() ? version.value.toString() : QString();
  return text.contains(QLatin1String("14")) && !text.contains(QLatin1String("15")) && !text.contains(QLatin1String("16"));
}

QVariant valueOf(const automation::Result& result) { return result.ok() ? result.value : QVariant(); }

} // namespace

Object GetAcadApp() {
  const automation::Result bound = automation::getActiveObject(QStringLiteral("AutoCAD.Application"));
  return bound.ok() ? Object::from(bound.value) : Object();
}

bool AcadCMD(const QString& command) {
  const Object acad = GetAcadApp();
  if (acad.isNull()) return false;
  if (isRelease14(acad))
    return automation::ddeExecute(QStringLiteral("autocad.r14.dde"), QStringLiteral("SYSTEM"), command);
  const Object document = Object::from(valueOf(acad.get(QStringLiteral("ACTIVEDOCUMENT"))));
  return !document.isNull() && document.invoke(QStringLiteral("SENDCOMMAND"), {command}).ok();
}

QVariant AcadGetProperty(const QString& selector) {
  const Object acad = GetAcadApp();
  if (acad.isNull()) return QVariant();
  const QString name = selector.toUpper();
  if (name == QLatin1String("CAPTION") || name == QLatin1String("VERSION")) return valueOf(acad.get(name));
  const bool release14 = isRelease14(acad);
  QStringList path{QStringLiteral("PREFERENCES")};
  if (name == QLatin1String("SUPPORTPATH") || name == QLatin1String("PRINTERSTYLESHEETPATH")) {
    if (release14 && name == QLatin1String("PRINTERSTYLESHEETPATH")) return QString();
    if (!release14) path << QStringLiteral("FILES");
  } else if (name == QLatin1String("ACTIVEPROFILE")) {
    if (!release14) path << QStringLiteral("PROFILES");
  } else {
    return QVariant();
  }
  return valueOf(acad.getPath(path << name));
}

std::optional<QString> lispString(const QString& text, QString* refusal) {
  QString quoted;
  quoted.reserve(text.size() + 2);
  quoted += QLatin1Char('"');
  for (const QChar c : text) {
    switch (c.unicode()) {
    case '\\': quoted += QLatin1String("\\\\"); break;
    case '"': quoted += QLatin1String("\\\""); break;
    case '\n': quoted += QLatin1String("\\n"); break;
    case '\r': quoted += QLatin1String("\\r"); break;
    case '\t': quoted += QLatin1String("\\t"); break;
    default:
      if (c.category() == QChar::Other_Control) {
        if (refusal)
          *refusal = QStringLiteral("Der Text „%1“ enthält %2, das AutoCAD in keinem LISP-Text annimmt.")
                         .arg(visibleText(text), controlCharacterPhrase(c));
        return std::nullopt;
      }
      quoted += c;
    }
  }
  quoted += QLatin1Char('"');
  return quoted;
}

std::optional<QStringList> lispStrings(const QStringList& texts, QString* refusal) {
  QStringList quoted;
  quoted.reserve(texts.size());
  for (const QString& text : texts) {
    std::optional<QString> one = lispString(text, refusal);
    if (!one) return std::nullopt;
    quoted << *std::move(one);
  }
  return quoted;
}
