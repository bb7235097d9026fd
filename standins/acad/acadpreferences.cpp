/*
 * Serves the application's preferences to automation clients. AcadSettings reads and writes the
 * support path, the plot style path and the active profile directly in the application or its
 * registry, and the preference objects around it are built on it. A write passes admitWrite, is
 * checked, stored and then announced by the application's changed signal; a rejected value raises
 * an error and emits nothing.
 */
#include "standins/acad/acadpreferences.h"

#include "platform/winpath/winpath.h"
#include "standins/acad/acadapplication.h"

namespace {
constexpr qint64 kInvalidArg = -2147024809; // E_INVALIDARG
}

// ---------------------------------------------------------------- settings

bool AcadSettings::admitWrite() const {
  // The answer is taken before passNextRead, which is called for refused writes as well.
  const bool admitted = m_app->gate().admit();
  m_app->gate().passNextRead();
  return admitted;
}

QString AcadSettings::supportPath() const {
  return m_app->gate().admit() ? m_app->supportPath() : QString();
}

void AcadSettings::setSupportPath(const QString& path) {
  if (!admitWrite()) return;
  // Each folder of the list is measured by itself and before anything is stored: in "A;B" a too
  // long B also keeps A from being set.
  for (const QString& folder : path.split(QLatin1Char(';')))
    if (const QString why = winpath::lengthRefusal(folder); !why.isEmpty())
      return AcadApplication::raise(why, kInvalidArg);
  m_app->setSupportPath(path);
  emit m_app->changed();
}

QString AcadSettings::plotStylePath() const {
  return m_app->gate().admit() ? m_app->acadRegistry().setting(AcadRegistry::kPlotStylePath) : QString();
}

void AcadSettings::setPlotStylePath(const QString& path) {
  if (!admitWrite()) return;
  // Measured as one path, without the split at semicolons that the support path gets.
  if (const QString why = winpath::lengthRefusal(path); !why.isEmpty()) return AcadApplication::raise(why, kInvalidArg);
  m_app->acadRegistry().setSetting(AcadRegistry::kPlotStylePath, path);
  emit m_app->changed();
}

QString AcadSettings::activeProfile() const {
  return m_app->gate().admit() ? m_app->acadRegistry().activeProfile() : QString();
}

void AcadSettings::setActiveProfile(const QString& name) {
  if (!admitWrite()) return;
  // The registry decides whether the profile exists; an unknown name raises the error and sends no
  // signal.
  if (!m_app->acadRegistry().setActiveProfile(name))
    return AcadApplication::raise(QStringLiteral("Das Profil \"%1\" gibt es nicht.").arg(name), kInvalidArg);
  emit m_app->changed();
}

// ---------------------------------------------------------------- objects

AcadPreferencesFiles::AcadPreferencesFiles(AcadApplication* app, QObject* parent) : QObject(parent), m_settings(app) {}

AcadPreferencesProfiles::AcadPreferencesProfiles(AcadApplication* app, QObject* parent)
    : QObject(parent), m_app(app), m_settings(app) {}

void AcadPreferencesProfiles::COPYPROFILE(const QString& from, const QString& to) {
  if (!m_app->gate().admit()) return;
  QString error;
  // The message the client sees is the one copyProfile writes into error.
  if (!m_app->acadRegistry().copyProfile(from, to, &error)) return AcadApplication::raise(error, kInvalidArg);
  emit m_app->changed();
}

QStringList AcadPreferencesProfiles::GETALLPROFILENAMES() {
  return m_app->gate().admit() ? m_app->acadRegistry().profiles() : QStringList();
}

AcadPreferences::AcadPreferences(AcadApplication* app, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_files(new AcadPreferencesFiles(app, this)),
      m_profiles(new AcadPreferencesProfiles(app, this)) {}

// The same child object is handed out on each admitted call; it lives as long as these
// preferences.
QObject* AcadPreferences::FILES() { return m_app->gate().admit() ? m_files : nullptr; }
QObject* AcadPreferences::PROFILES() { return m_app->gate().admit() ? m_profiles : nullptr; }

AcadPreferences14::AcadPreferences14(AcadApplication* app, QObject* parent) : QObject(parent), m_settings(app) {}
