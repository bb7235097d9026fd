#include "standins/acad/acadregistry.h"

#include "platform/registry/registry.h"
#include "platform/winpath/winpath.h"

using registry::Root;

namespace {

const QString kAutodeskKey = QStringLiteral("Software\\Autodesk\\AutoCAD");
const QString kCurVer = QStringLiteral("CurVer");

QString text(Root root, const QString& key, const QString& value) {
  const auto v = registry::readValue(root, key, value);
  return v ? v->toString() : QString();
}

// Copies `from` with its values and sub-keys to `to`.
bool copyKey(Root root, const QString& from, const QString& to) {
  if (!registry::createKey(root, to)) return false;
  for (const QString& name : registry::valueNames(root, from)) {
    const auto v = registry::readValue(root, from, name);
    if (!v) continue;
    const registry::Status s = v->typeId() == QMetaType::UInt ? registry::writeDword(root, to, name, v->toUInt())
                                                                : registry::writeString(root, to, name, v->toString());
    if (!s) return false;
  }
  for (const QString& sub : registry::subKeyNames(root, from))
    if (!copyKey(root, from + QLatin1Char('\\') + sub, to + QLatin1Char('\\') + sub)) return false;
  return true;
}

} // namespace

AcadRegistry::AcadRegistry(AcadRelease release, QString programFolder)
    : m_release(std::move(release)), m_programFolder(std::move(programFolder)) {}

QString AcadRegistry::productKeyPath() const {
  return kAutodeskKey + QLatin1Char('\\') + m_release.releaseKey() + QLatin1Char('\\') + m_release.productKey();
}

QString AcadRegistry::profilesKeyPath() const { return productKeyPath() + QStringLiteral("\\Profiles"); }

QString AcadRegistry::profileKey(const QString& profile) const {
  return profilesKeyPath() + QLatin1Char('\\') + profile;
}

QString AcadRegistry::defaultSupportPath() const {
  const QString base = winpath::toWindows(m_programFolder);
  return base + QStringLiteral("\\Support;") + base + QStringLiteral("\\Fonts");
}

QString AcadRegistry::defaultPlotStylePath() const {
  return winpath::toWindows(m_programFolder) + QStringLiteral("\\Plot Styles");
}

bool AcadRegistry::writeInstallation(QString* error) const {
  const QString releaseKey = kAutodeskKey + QLatin1Char('\\') + m_release.releaseKey();
  for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
    const QList<std::tuple<QString, QString, QString>> values = {
        {kAutodeskKey, kCurVer, m_release.releaseKey()},
        {releaseKey, kCurVer, m_release.productKey()},
        {productKeyPath(), QStringLiteral("ProductName"), m_release.productName},
        {productKeyPath(), QStringLiteral("Release"), QStringLiteral("%1.0").arg(m_release.number)},
        {productKeyPath(), QStringLiteral("AcadLocation"), winpath::toWindows(m_programFolder)},
    };
    for (const auto& [key, name, value] : values) {
      const registry::Status s = registry::writeString(root, key, name, value);
      if (!s) {
        if (error) *error = QStringLiteral("%1\\%2: %3").arg(registry::rootName(root), key, s.error);
        return false;
      }
    }
  }
  ensureProfile(kUnnamedProfile);
  if (!registry::readValue(Root::CurrentUser, profilesKeyPath(), QString()))
    registry::writeString(Root::CurrentUser, profilesKeyPath(), QString(), kUnnamedProfile);
  return true;
}

void AcadRegistry::removeInstallation() const {
  const QString releaseKey = kAutodeskKey + QLatin1Char('\\') + m_release.releaseKey();
  for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
    registry::deleteKey(root, productKeyPath());
    registry::deleteValue(root, releaseKey, kCurVer);
    if (registry::subKeyNames(root, releaseKey).isEmpty() && registry::valueNames(root, releaseKey).isEmpty())
      registry::deleteKey(root, releaseKey);
    if (text(root, kAutodeskKey, kCurVer) == m_release.releaseKey()) registry::deleteValue(root, kAutodeskKey, kCurVer);
  }
}

void AcadRegistry::ensureProfile(const QString& profile) const {
  const QString general = profileKey(profile) + QStringLiteral("\\General");
  if (!registry::readValue(Root::CurrentUser, general, kSupportPath))
    registry::writeString(Root::CurrentUser, general, kSupportPath, defaultSupportPath());
  if (!registry::readValue(Root::CurrentUser, general, kPlotStylePath))
    registry::writeString(Root::CurrentUser, general, kPlotStylePath, defaultPlotStylePath());
}

QStringList AcadRegistry::profiles() const { return registry::subKeyNames(Root::CurrentUser, profilesKeyPath()); }

std::optional<QString> AcadRegistry::findProfile(const QString& name) const {
  for (const QString& p : profiles())
    if (p.compare(name, Qt::CaseInsensitive) == 0) return p;
  return std::nullopt;
}

QString AcadRegistry::activeProfile() const {
  if (const auto p = findProfile(text(Root::CurrentUser, profilesKeyPath(), QString()))) return *p;
  ensureProfile(kUnnamedProfile);
  const QString unnamed = findProfile(kUnnamedProfile).value_or(kUnnamedProfile);
  registry::writeString(Root::CurrentUser, profilesKeyPath(), QString(), unnamed);
  return unnamed;
}

std::optional<QString> AcadRegistry::setActiveProfile(const QString& name) const {
  const auto stored = findProfile(name);
  if (!stored) return std::nullopt;
  registry::writeString(Root::CurrentUser, profilesKeyPath(), QString(), *stored);
  return stored;
}

bool AcadRegistry::copyProfile(const QString& from, const QString& to, QString* error) const {
  const auto source = findProfile(from);
  if (!source) {
    *error = QStringLiteral("Das Profil \"%1\" gibt es nicht.").arg(from);
    return false;
  }
  if (to.trimmed().isEmpty() || to.contains(QLatin1Char('\\'))) {
    *error = QStringLiteral("\"%1\" ist kein gültiger Profilname.").arg(to);
    return false;
  }
  if (findProfile(to)) {
    *error = QStringLiteral("Das Profil \"%1\" gibt es schon.").arg(to);
    return false;
  }
  if (!copyKey(Root::CurrentUser, profileKey(*source), profileKey(to))) {
    *error = QStringLiteral("Das Profil \"%1\" konnte nicht geschrieben werden.").arg(to);
    return false;
  }
  return true;
}

QString AcadRegistry::setting(const QString& name) const {
  return text(Root::CurrentUser, profileKey(activeProfile()) + QStringLiteral("\\General"), name);
}

bool AcadRegistry::setSetting(const QString& name, const QString& value) const {
  return bool(registry::writeString(Root::CurrentUser, profileKey(activeProfile()) + QStringLiteral("\\General"), name, value));
}
