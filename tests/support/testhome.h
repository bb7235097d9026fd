#pragma once
// Test helpers shared by the test programs.
#include <QString>
#include <functional>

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
// Waits until `done` answers true, serving events meanwhile; false when `ms`
// passed first.
bool waitFor(const std::function<bool()>& done, int ms = 15000);

} // namespace testsupport
