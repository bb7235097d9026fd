#pragma once
// The stand-in's registration as an automation server (HKEY_CLASSES_ROOT)
// together with the keys of the AutoCAD installation it plays.
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/automation/classregistry.h"
#include "standins/acad/release.h"

inline const QString CLSID_ACADAPPLICATION = QStringLiteral("{122C5A83-C956-41DD-B8B6-B732ADD46A52}");
inline const QString CLSID_ACADDOCKABLECONTAINERS = QStringLiteral("{93117BEA-4BC1-47C5-82AD-908B9E1B89EC}");
inline const QString kAcadProgId = QStringLiteral("AutoCAD.Application");
inline const QString kContainersProgId = QStringLiteral("AutoCAD.AcadDockableContainers");

// The command line registered as LocalServer32 for `program` (absolute):
// "<program> /Automation /RELEASE:16" and, when a product was given,
// " /PRODUCT:\"<name>\"". /Automation comes right after the program, where
// the automation layer looks for the end of a program path with blanks.
QString serverCommandLine(const QString& program, const StandinOptions& options);

// The keys below HKEY_CLASSES_ROOT, in the order they are written.
QList<automation::ClassKey> registrationKeys(const AcadRelease& release, const QString& commandLine);
// The keys an unregistration removes: those of every release.
QStringList unregistrationKeys();

// The release that HKCR AutoCAD.Application\CurVer names; 0 when none.
int registeredRelease();

// /REGSERVER: replaces an earlier registration of the stand-in and writes the
// class keys and the installation's keys. False with the reason on failure.
bool registerStandin(const StandinOptions& options, const QString& program, QString* error);
// /UNREGSERVER: removes the class keys and the installation keys of the
// release given, else of the registered one, else of 16.
void unregisterStandin(const StandinOptions& options, const QString& program);
