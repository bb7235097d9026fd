#pragma once
// AutoCAD's preferences as the suite reaches them. Releases 15 and 16:
// PREFERENCES.FILES.SUPPORTPATH / .PRINTERSTYLESHEETPATH and
// PREFERENCES.PROFILES.ACTIVEPROFILE / .COPYPROFILE; release 14 has the
// support path and the active profile on PREFERENCES itself. Every value is
// read from and written to the registry (see acadregistry.h), so a restarted
// stand-in sees it.
#include <QObject>
#include <QStringList>

class AcadApplication;

// The settings behind both forms.
class AcadSettings {
public:
  explicit AcadSettings(AcadApplication* app) : m_app(app) {}
  QString supportPath() const;
  void setSupportPath(const QString& path);
  QString plotStylePath() const;
  void setPlotStylePath(const QString& path);
  QString activeProfile() const;
  void setActiveProfile(const QString& name);

private:
  bool admitWrite() const;
  AcadApplication* m_app;
};

class AcadPreferencesFiles : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString SUPPORTPATH READ SUPPORTPATH WRITE setSUPPORTPATH)
  Q_PROPERTY(QString PRINTERSTYLESHEETPATH READ PRINTERSTYLESHEETPATH WRITE setPRINTERSTYLESHEETPATH)

public:
  AcadPreferencesFiles(AcadApplication* app, QObject* parent);
  QString SUPPORTPATH() const { return m_settings.supportPath(); }
  void setSUPPORTPATH(const QString& path) { m_settings.setSupportPath(path); }
  QString PRINTERSTYLESHEETPATH() const { return m_settings.plotStylePath(); }
  void setPRINTERSTYLESHEETPATH(const QString& path) { m_settings.setPlotStylePath(path); }

private:
  AcadSettings m_settings;
};

class AcadPreferencesProfiles : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString ACTIVEPROFILE READ ACTIVEPROFILE WRITE setACTIVEPROFILE)

public:
  AcadPreferencesProfiles(AcadApplication* app, QObject* parent);
  QString ACTIVEPROFILE() const { return m_settings.activeProfile(); }
  // Only an existing profile (any case) can be made active; AutoCAD then
  // reports it by its stored name.
  void setACTIVEPROFILE(const QString& name) { m_settings.setActiveProfile(name); }
  // A copy of `from` with all its settings under the new name `to`.
  Q_INVOKABLE void COPYPROFILE(const QString& from, const QString& to);
  // The names of all profiles (AutoCAD hands them out through an argument).
  Q_INVOKABLE QStringList GETALLPROFILENAMES();

private:
  AcadApplication* m_app;
  AcadSettings m_settings;
};

// PREFERENCES of releases 15 and 16.
class AcadPreferences : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* FILES READ FILES)
  Q_PROPERTY(QObject* PROFILES READ PROFILES)

public:
  AcadPreferences(AcadApplication* app, QObject* parent);
  QObject* FILES();
  QObject* PROFILES();

private:
  AcadApplication* m_app;
  AcadPreferencesFiles* m_files;
  AcadPreferencesProfiles* m_profiles;
};

// PREFERENCES of release 14.
class AcadPreferences14 : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString SUPPORTPATH READ SUPPORTPATH WRITE setSUPPORTPATH)
  Q_PROPERTY(QString ACTIVEPROFILE READ ACTIVEPROFILE WRITE setACTIVEPROFILE)

public:
  AcadPreferences14(AcadApplication* app, QObject* parent);
  QString SUPPORTPATH() const { return m_settings.supportPath(); }
  void setSUPPORTPATH(const QString& path) { m_settings.setSupportPath(path); }
  QString ACTIVEPROFILE() const { return m_settings.activeProfile(); }
  void setACTIVEPROFILE(const QString& name) { m_settings.setActiveProfile(name); }

private:
  AcadSettings m_settings;
};
