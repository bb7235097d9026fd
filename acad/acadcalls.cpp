#include "acad/acadcalls.h"

#include "acad/acadglobals.h"
#include "acad/acadguard.h"
#include "lib/kv_class/strarr.h"

using automation::Object;

namespace {

bool is(const QString& selector, const char* symbol) {
  return selector.compare(QLatin1String(symbol), Qt::CaseInsensitive) == 0;
}

// The first argument; a missing one fails the attempt, as indexing an empty
// array does.
QVariant firstArgument(const QVariantList& args) {
  if (args.isEmpty()) acadFail(QStringLiteral("Das Argument fehlt."));
  return args.first();
}

Object activeDocument() { return acadObject(goAcad.get(QStringLiteral("ACTIVEDOCUMENT"))); }

// Where the preferences keep a setting: release 14 has it on PREFERENCES,
// releases 15 and 16 below PREFERENCES.FILES or PREFERENCES.PROFILES.
Object preferencesFor(const QString& group, bool release14) {
  const Object preferences = acadObject(goAcad.get(QStringLiteral("PREFERENCES")));
  return release14 ? preferences : acadObject(preferences.get(group));
}

// OPEN on releases 15 and 16: an open drawing of that file name is
// activated instead of being opened again.
void openOrActivate(const QString& path) {
  const QString fileName = StrArr(path, QStringLiteral("\\")).ASTRINGS().last().toUpper();
  const Object documents = acadObject(goAcad.get(QStringLiteral("DOCUMENTS")));
  const int count = acadValue(documents.get(QStringLiteral("COUNT"))).toInt();
  for (int i = 1; i <= count; ++i) {
    const Object item = acadObject(documents.invoke(QStringLiteral("ITEM"), {i - 1}));
    if (acadValue(item.get(QStringLiteral("NAME"))).toString().toUpper() == fileName) {
      acadValue(item.invoke(QStringLiteral("ACTIVATE")));
      return;
    }
  }
  acadValue(documents.invoke(QStringLiteral("OPEN"), {path}));
}

} // namespace

QVariant ACADCOMMAND(const QString& selector, const QVariantList& args) {
  return AcadGuard().run(QVariant(), [&]() -> QVariant {
    if (is(selector, "LOADARX")) return acadValue(goAcad.invoke(QStringLiteral("LOADARX"), {firstArgument(args)}));
    if (is(selector, "QUIT")) return acadValue(goAcad.invoke(QStringLiteral("QUIT")));
    if (is(selector, "ZOOMEXTENTS")) {
      const Object viewport = acadObject(activeDocument().get(QStringLiteral("ACTIVEVIEWPORT")));
      return acadValue(viewport.invoke(QStringLiteral("ZOOMEXTENTS")));
    }
    if (is(selector, "SAVEAS")) return acadValue(activeDocument().invoke(QStringLiteral("SAVEAS"), {firstArgument(args)}));
    if (is(selector, "OPEN")) {
      const QVariant path = firstArgument(args);
      if (acadRelease("15") || acadRelease("16"))
        openOrActivate(path.toString());
      else
        acadValue(activeDocument().invoke(QStringLiteral("OPEN"), {path}));
      return QVariant();
    }
    if (is(selector, "LISTARX")) return acadValue(goAcad.invoke(QStringLiteral("LISTARX")));
    if (is(selector, "UNLOADARX")) return acadValue(goAcad.invoke(QStringLiteral("UNLOADARX"), {firstArgument(args)}));
    return QVariant();
  });
}

void ACADUNLOADARX(const QStringList& names) {
  QStringList loaded;
  const QVariant list = ACADCOMMAND(QStringLiteral("LISTARX"));
  for (const QVariant& entry : list.toList()) loaded << entry.toString().toUpper();
  for (const QString& name : names) {
    QString arx = name.toUpper();
    if (!arx.contains(QLatin1String(".ARX"))) arx += QStringLiteral(".ARX");
    if (loaded.contains(arx)) ACADCOMMAND(QStringLiteral("UNLOADARX"), {arx});
  }
}

QVariant ACADGETPROP(const QString& selector) {
  const bool r14 = acadRelease("14");
  const bool r15or16 = acadRelease("15") || acadRelease("16");
  return AcadGuard().run(QVariant(), [&]() -> QVariant {
    if (is(selector, "SUPPORTPATH")) {
      if (!r14 && !r15or16) return QVariant();
      return acadValue(preferencesFor(QStringLiteral("FILES"), r14).get(QStringLiteral("SUPPORTPATH")));
    }
    if (is(selector, "PRINTERSTYLESHEETPATH")) {
      if (r14) return QString();
      if (!r15or16) return QVariant();
      return acadValue(preferencesFor(QStringLiteral("FILES"), false).get(QStringLiteral("PRINTERSTYLESHEETPATH")));
    }
    if (is(selector, "ACTIVEPROFILE")) {
      if (!r14 && !r15or16) return QVariant();
      return acadValue(preferencesFor(QStringLiteral("PROFILES"), r14).get(QStringLiteral("ACTIVEPROFILE")));
    }
    if (is(selector, "CAPTION")) return acadValue(goAcad.get(QStringLiteral("CAPTION")));
    if (is(selector, "VISIBLE")) {
      const QVariant visible = acadValue(goAcad.get(QStringLiteral("VISIBLE")));
      const bool number = visible.typeId() == QMetaType::Int || visible.typeId() == QMetaType::LongLong ||
                          visible.typeId() == QMetaType::Double;
      return number && visible.toDouble() == -1.0;
    }
    if (is(selector, "ACTIVEDOCUMENT")) return acadValue(goAcad.get(QStringLiteral("ACTIVEDOCUMENT")));
    return QVariant();
  });
}

void ACADSETPROP(const QString& selector, const QVariant& value) {
  const bool r14 = acadRelease("14");
  const bool r15or16 = !r14 && (acadRelease("15") || acadRelease("16"));
  AcadGuard().runVoid([&] {
    if (is(selector, "VISIBLE")) {
      acadValue(goAcad.put(QStringLiteral("VISIBLE"), value));
    } else if (is(selector, "SUPPORTPATH")) {
      if (r14 || r15or16) acadValue(preferencesFor(QStringLiteral("FILES"), r14).put(QStringLiteral("SUPPORTPATH"), value));
    } else if (is(selector, "PRINTERSTYLESHEETPATH")) {
      if (r15or16)
        acadValue(preferencesFor(QStringLiteral("FILES"), false).put(QStringLiteral("PRINTERSTYLESHEETPATH"), value));
    } else if (is(selector, "ACTIVEPROFILE")) {
      if (r14 || r15or16) acadValue(preferencesFor(QStringLiteral("PROFILES"), r14).put(QStringLiteral("ACTIVEPROFILE"), value));
    }
  });
}

QVariant ACADGETVARIABLE(const QString& selector) {
  return AcadGuard().run(QVariant(false), [&] {
    return acadValue(activeDocument().invoke(QStringLiteral("GETVARIABLE"), {selector.toUpper()}));
  });
}
