/*
 * Gives tests their folders and whole-file reads and writes; folders made here lie under the home
 * that the CIVITECT_HOME environment variable names, asked anew on each call.
 */
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>

namespace testsupport {

QString homeDir() { return qEnvironmentVariable("CIVITECT_HOME"); }

QString makeTempDir(const QString& hint) {
  // Eight hex digits of a random UUID keep folders of the same hint apart, as in tmp/dir-1a2b3c4d.
  const QString path = homeDir() + QStringLiteral("/tmp/") + hint + QLatin1Char('-') +
                       QUuid::createUuid().toString(QUuid::Id128).left(8);
  EXPECT_TRUE(QDir().mkpath(path));
  return path;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

QString sourceDir() { return QStringLiteral(CIVITECT_TESTS_SOURCE_DIR); }

} // namespace testsupport
