#pragma once
// The work folder of a bench: <home>/Civitect/DBK below a temporary home
// (CIVITECT_HOME) with the suite's table dictionary, the process standing in
// it and the globals built on it (counter P_NR seeded with 1000). The bench
// program defines DICTIONARY_DIR, the built dictionary's folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frame/globals/globals.h"
#include "platform/winpath/winpath.h"

namespace benchsupport {

// The work folder below `home`.
inline QString dictionaryWorkFolder(const QTemporaryDir& home) {
  qputenv("CIVITECT_HOME", home.path().toUtf8());
  const QString dbk = home.path() + QStringLiteral("/Civitect/DBK");
  QDir().mkpath(dbk);
  for (const QString& f : QDir(QStringLiteral(DICTIONARY_DIR)).entryList(QDir::Files))
    QFile::copy(QStringLiteral(DICTIONARY_DIR "/") + f, dbk + QLatin1Char('/') + f);
  QDir::setCurrent(dbk);
  INITGLOBALS(winpath::toWindows(dbk));
  return dbk;
}

} // namespace benchsupport
