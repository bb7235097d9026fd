#pragma once
// Test helpers shared by the test programs.
#include <QString>

namespace testsupport {

// The temporary CIVITECT_HOME of this test process.
QString homeDir();
// A fresh empty folder below the test home.
QString makeTempDir(const QString& hint = QStringLiteral("dir"));
// Writes `bytes` to `path`, creating folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
// Folder of the test programs' helper files (tests/ in the source tree).
QString sourceDir();

} // namespace testsupport
