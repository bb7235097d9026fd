#pragma once
// A work folder <tmp>/Civitect/DBK with the suite's table dictionary
// (written from samples/workdir/DBK/DICTIONARY.TXT) and an optional INI, the
// process standing in it and the globals built on it (counter P_NR seeded
// with 1000). The test program defines CIVITECT_DICTIONARY.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"

inline void makeDictionaryWorkFolder(QString& dbk, const QByteArray& ini = {}) {
  dbk = testsupport::makeTempDir(QStringLiteral("Civitect")) + QStringLiteral("/DBK");
  QDir().mkpath(dbk);
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QList<DictionaryTable> tables;
  QString error;
  ASSERT_TRUE(parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error)) << error.toStdString();
  ASSERT_TRUE(writeDictionary(tables, dbk, error)) << error.toStdString();
  if (!ini.isEmpty()) testsupport::writeFile(dbk + QStringLiteral("/Civitect.INI"), ini);
  ASSERT_TRUE(QDir::setCurrent(dbk));
  INITGLOBALS(winpath::toWindows(dbk));
}
