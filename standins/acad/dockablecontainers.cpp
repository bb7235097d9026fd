#include "standins/acad/dockablecontainers.h"

#include "platform/automation/object.h"
#include "standins/acad/acadapplication.h"
#include "standins/acad/standinwindow.h"

namespace {
constexpr qint64 kNoInterface = -2147467262; // E_NOINTERFACE
constexpr qint64 kInvalidArg = -2147024809;  // E_INVALIDARG
constexpr qint64 kBadIndex = -2147352565;    // DISP_E_BADINDEX
} // namespace

AcadDockableContainer::AcadDockableContainer(AcadApplication* app, QString progId, QObject* parent)
    : QObject(parent), m_app(app), m_progId(std::move(progId)) {}

QString AcadDockableContainer::CAPTION() { return m_app->gate().admit() ? m_caption : QString(); }

void AcadDockableContainer::setCAPTION(const QString& caption) {
  const bool admitted = m_app->gate().admit();
  m_app->gate().passNextRead();
  if (admitted) m_caption = caption;
}

QString AcadDockableContainer::PROGID() { return m_app->gate().admit() ? m_progId : QString(); }
QVariant AcadDockableContainer::SERVER() { return m_app->gate().admit() ? m_server : QVariant(); }
int AcadDockableContainer::PROPPAGESSHOWN() { return m_app->gate().admit() ? m_propPagesShown : 0; }

qint64 AcadDockableContainer::QUERYINTERFACE(const QString& progId, const QVariant&) {
  if (!m_app->gate().admit()) return kNoInterface;
  return progId.compare(m_progId, Qt::CaseInsensitive) == 0 ? 0 : kNoInterface;
}

void AcadDockableContainer::SHOWPROPPAGES() {
  if (!m_app->gate().admit()) return;
  ++m_propPagesShown;
}

void AcadDockableContainer::NEWSERVER(const QVariant& server) {
  if (!m_app->gate().admit()) return;
  if (automation::Object::from(server).isNull() && !automation::objectOf(server))
    return AcadApplication::raise(QStringLiteral("NEWSERVER erwartet ein Objekt."), kInvalidArg);
  m_server = server;
  m_app->window()->showStatus(QStringLiteral("Server an \"%1\" übergeben").arg(m_caption));
}

AcadDockableContainers::AcadDockableContainers(AcadApplication* app, QObject* parent) : QObject(parent), m_app(app) {}

int AcadDockableContainers::COUNT() { return m_app->gate().admit() ? int(m_containers.size()) : 0; }

QObject* AcadDockableContainers::ITEM(const QVariant& index) {
  if (!m_app->gate().admit()) return nullptr;
  bool ok = false;
  const int i = index.typeId() == QMetaType::QString ? -1 : index.toInt(&ok);
  if (ok && i >= 0 && i < m_containers.size()) return m_containers[i];
  AcadApplication::raise(QStringLiteral("Der Index %1 liegt außerhalb des Bereichs.").arg(index.toString()), kBadIndex);
  return nullptr;
}

QObject* AcadDockableContainers::ADD(const QString& progId) {
  if (!m_app->gate().admit()) return nullptr;
  if (progId.trimmed().isEmpty()) {
    AcadApplication::raise(QStringLiteral("ADD erwartet die ProgID eines Steuerelements."), kInvalidArg);
    return nullptr;
  }
  auto* c = new AcadDockableContainer(m_app, progId.trimmed(), this);
  m_containers.append(c);
  return c;
}
