#pragma once
// What an AutoCAD installation keeps in the registry, as the stand-in writes
// and reads it. The registry is the stand-in's store for everything that
// outlives a run: the profiles with their settings and the active profile.
//
//   HKLM, HKCU  Software\Autodesk\AutoCAD                 CurVer = "R16.0"
//               Software\Autodesk\AutoCAD\R16.0           CurVer = "ACAD-201:407"
//               Software\Autodesk\AutoCAD\R16.0\ACAD-201:407
//                                                         ProductName, Release, AcadLocation
//   HKCU        ...\ACAD-201:407\Profiles                 (default) = the active profile
//               ...\Profiles\<profile>\General            ACAD (support path),
//                                                         PrinterStyleSheetDir, SDI
#include <QString>
#include <QStringList>
#include <optional>

#include "standins/acad/release.h"

class AcadRegistry {
public:
  static inline const QString kUnnamedProfile = QStringLiteral("<<Unnamed Profile>>");
  static inline const QString kSupportPath = QStringLiteral("ACAD");
  static inline const QString kPlotStylePath = QStringLiteral("PrinterStyleSheetDir");
  static inline const QString kSdi = QStringLiteral("SDI");

  // `programFolder`: the native folder of the stand-in (AcadLocation and the
  // default support folders lie there).
  AcadRegistry(AcadRelease release, QString programFolder);

  // Writes the installation's keys in both hives and the profile
  // "<<Unnamed Profile>>" with its default settings; values a user already
  // has (profiles, the active profile, paths) are kept. False with the reason
  // when a write fails.
  bool writeInstallation(QString* error = nullptr) const;
  // Removes the product key of this release in both hives, the release's
  // CurVer, and the CurVer of Software\Autodesk\AutoCAD when it names it.
  void removeInstallation() const;

  QString productKeyPath() const;  // Software\Autodesk\AutoCAD\R16.0\ACAD-201:407
  QString profilesKeyPath() const; // ...\Profiles

  // The profile names as stored.
  QStringList profiles() const;
  // The stored name of the profile `name` (compared without case).
  std::optional<QString> findProfile(const QString& name) const;
  // The profile named by the default value of Profiles; "<<Unnamed Profile>>"
  // (created when missing) when that names no profile.
  QString activeProfile() const;
  // Makes the existing profile `name` the active one; answers its stored name,
  // nothing when there is no such profile.
  std::optional<QString> setActiveProfile(const QString& name) const;
  // Copies profile `from` with all its settings as `to`. False with the
  // reason when `from` does not exist or `to` does.
  bool copyProfile(const QString& from, const QString& to, QString* error) const;

  // A General setting of the active profile (empty text when absent).
  QString setting(const QString& name) const;
  bool setSetting(const QString& name, const QString& value) const;

  // The support path a new profile starts with.
  QString defaultSupportPath() const;
  QString defaultPlotStylePath() const;

private:
  QString profileKey(const QString& profile) const;
  void ensureProfile(const QString& profile) const;

  AcadRelease m_release;
  QString m_programFolder;
};
