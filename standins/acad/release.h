#pragma once
// The AutoCAD release the stand-in plays, the names that follow from it, and
// the program's command line.
#include <QString>
#include <QStringList>

struct AcadRelease {
  int number = 16; // 14, 15 or 16
  QString productName;

  // A release with its default product name when `productName` is empty.
  static AcadRelease make(int number, const QString& productName = QString());
  static QString defaultProductName(int number);

  // "R16.0": the key below Software\Autodesk\AutoCAD.
  QString releaseKey() const;
  // "ACAD-201:407": the product key below the release key.
  QString productKey() const;
  // What VERSION and the system variable ACADVER answer.
  QString versionText() const;
  // "AutoCAD.Application.16".
  QString versionedProgId() const;
  // The text AutoCAD Map's (map_version) gives.
  QString mapVersion() const;
  // The first six bytes of a drawing file of this release ("AC1018").
  QByteArray drawingSignature() const;
};

// The program's switches: [/RELEASE:14|15|16] [/PRODUCT:<name>] [/FAILSTART]
// [/REGSERVER|/UNREGSERVER] [/Automation], with "/" or "-", in any case.
struct StandinOptions {
  int release = 16;
  bool releaseGiven = false;
  QString product; // empty: the release's own
  bool failStart = false;
  bool regServer = false;
  bool unregServer = false;
  bool automation = false;
  QString error; // a switch that could not be read

  AcadRelease acadRelease() const { return AcadRelease::make(release, product); }
};

// Reads the switches of `arguments` (the program path first). A product name
// with blanks may come quoted in one argument or spread over the following
// arguments that are no switches.
StandinOptions parseOptions(const QStringList& arguments);
