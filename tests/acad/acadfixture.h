#pragma once
// The fixture of the AutoCAD connection's tests: a work folder <tmp>/Civitect
// with DBK, SYS, USR and the other siblings, its Civitect.INI and the globals
// built for it, and - for the tests against the stand-in AutoCAD - the
// stand-in registered in this test's registry with the release the test
// chooses, bound or started through its LocalServer32.
#include <QElapsedTimer>
#include <QString>
#include <ostream>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

#include "platform/automation/object.h"
#include "tests/support/printto.h"

class AcadFixture : public ::testing::Test {
protected:
  void TearDown() override;

  // Builds the work folder with `ini` as Civitect.INI and runs INITGLOBALS.
  void makeWorkFolder(const QByteArray& ini);
  // Writes the INI anew (the globals pick the change up).
  void writeIni(const QByteArray& ini);
  QString root;      // native
  QString dbk;       // Windows form with closing backslash
  QString iniPath;   // native
};

class StandinFixture : public AcadFixture {
protected:
  void TearDown() override;

  // Registers the stand-in as "AutoCAD.Application" of `release`; `extra`
  // switches follow (/PRODUCT:..., /FAILSTART).
  void registerStandin(int release, const QStringList& extra = {});
  // Starts (or binds) the registered stand-in and makes it goAcad with its
  // release text, as the AutoCAD start leaves them.
  void bindStandin();
  // The running stand-in, bound by ProgID (null when none runs).
  automation::Object standin() const;
  bool standinRunning() const;
  // Ends the running stand-in and waits until it has left the bus.
  void quitStandin();
  // The command lines the running stand-in received, as received.
  QStringList journal() const;
  void clearJournal() const;
  // A property or a path of properties of the running stand-in.
  QVariant standinGet(const QStringList& path) const;
  QVariant standinInvoke(const QStringList& path, const QString& member, const QVariantList& args = {}) const;
};

// The same for a test of another fixture: the stand-in registered as
// "AutoCAD.Application" of `release`, started and bound as goAcad, its
// journal, and its end.
namespace standintest {
void registerStandin(int release, const QStringList& extra = {});
void bindStandin();
automation::Object standin();
QStringList journal();
void quitStandin();
} // namespace standintest

// The key of the stand-in's installation in HKCU for `release`.
QString standinProductKey(int release);

// The INI of a work folder with the time-out and further lines.
QByteArray iniWithTimeout(int seconds, const QByteArray& more = {});

