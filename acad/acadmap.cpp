#include "acad/acadmap.h"

#include "acad/acadcalls.h"
#include "acad/acadguard.h"
#include "acad/acadsendcommand.h"
#include "lib/kv_std/stdfunctions.h"
#include "platform/ui/messagebox.h"

using automation::Object;

namespace {

const QString kContainers = QStringLiteral("AutoCAD.AcadDockableContainers");
const QString kTreeControl = QStringLiteral("CV_Tree.OCX.1");

QString users1() {
  const QVariant value = ACADGETVARIABLE(QStringLiteral("USERS1"));
  if (value.typeId() != QMetaType::QString) acadFail(QStringLiteral("USERS1 ist kein Text."));
  return value.toString();
}

Object dockableContainers() {
  automation::Result bound = automation::getActiveObject(kContainers);
  if (!bound.ok()) bound = automation::createObject(kContainers);
  return bound.ok() ? Object::from(bound.value) : Object();
}

} // namespace

QString GETMAPVERSION() {
  QString refused;
  const QString version = AcadGuard().run(QStringLiteral("?"), [&] {
    const QString previous = users1();
    // a text that cannot be written back is not borrowed
    refused.clear();
    const std::optional<QString> restore = lispString(previous, &refused);
    if (!restore) return QStringLiteral("?");
    ACADSENDCOMMAND(QStringLiteral("(setvar \"users1\" (map_version)) "));
    const QString version = users1();
    ACADSENDCOMMAND(QStringLiteral("(setvar \"users1\" ") + *restore + QStringLiteral(") "));
    return version;
  });
  if (!refused.isEmpty())
    ui::warningBox(nullptr, QStringLiteral("AutoCAD Map"),
                   QStringLiteral("Ich kann die Version von AutoCAD Map nicht abfragen: die Systemvariable USERS1, "
                                  "über die ich frage, könnte ich danach nicht auf ihren Wert zurücksetzen.\r\n") +
                       refused);
  return version;
}

void ACADLOADTREE() {
  const Object containers = dockableContainers();
  if (containers.isNull()) return;
  unguarded([&] {
    const Object container = acadObject(containers.invoke(QStringLiteral("ADD"), {kTreeControl}));
    acadValue(container.put(QStringLiteral("CAPTION"), QStringLiteral("Civitect")));
    // The receiving argument stays empty: the interface is not used further.
    const QVariant status = acadValue(container.invoke(QStringLiteral("QUERYINTERFACE"), {kTreeControl, QVariant()}));
    if (static_cast<qint32>(status.toLongLong()) >= 0) debug(QStringLiteral("hui")); // an HRESULT: success is not negative
  });
}

void ACADSETCVSERVER(const Object& server) {
  const Object containers = dockableContainers();
  if (containers.isNull()) return;
  unguarded([&] {
    const int count = acadValue(containers.get(QStringLiteral("COUNT"))).toInt();
    for (int index = 0; index < count; ++index) {
      const Object item = acadObject(containers.invoke(QStringLiteral("ITEM"), {index}));
      if (acadValue(item.get(QStringLiteral("CAPTION"))).toString().toUpper() != QLatin1String("CIVITECT")) continue;
      acadValue(item.invoke(QStringLiteral("SHOWPROPPAGES")));
      acadValue(item.invoke(QStringLiteral("NEWSERVER"), {QVariant::fromValue(server)}));
    }
  });
}
