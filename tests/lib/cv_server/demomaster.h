#pragma once
// The demo's master object table CIVITECT (written by the build from
// samples/objects/PLANZEICHEN.TXT) copied into a work folder, so that the
// profile "Standard" opened there is the demo profile. The test program
// defines CIVITECT_MASTER_DIR.
#include <QFile>
#include <gtest/gtest.h>

inline void installDemoMaster(const QString& dbk) {
  for (const char* ext : {".DBF", ".FPT", ".CDX"}) {
    const QString from = QStringLiteral(CIVITECT_MASTER_DIR "/CIVITECT") + QLatin1String(ext);
    const QString to = dbk + QStringLiteral("/CIVITECT") + QLatin1String(ext);
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
    QFile(to).setPermissions(QFile(to).permissions() | QFileDevice::WriteOwner);
  }
}
