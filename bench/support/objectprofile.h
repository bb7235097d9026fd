#pragma once
// The ground of the object benchmarks: a temporary CIVITECT_HOME and work
// folder (the current folder) holding the tables the dictionary describes,
// the suite's globals built on it, and the table of the current profile
// ("Standard", empty). Needs CIVITECT_DICTIONARY, the dictionary's source.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbobjprof.h"
#include "lib/cv_server/dbobjverw.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/winpath/winpath.h"

namespace benchsupport {

struct ObjectProfile {
  QTemporaryDir home, work;
  QString base; // the profile's table; empty when it could not be made

  explicit ObjectProfile(const char* program) {
    qputenv("CIVITECT_HOME", home.path().toUtf8());
    QFile source(QStringLiteral(CIVITECT_DICTIONARY));
    QList<DictionaryTable> tables;
    QString error;
    if (!source.open(QIODevice::ReadOnly) || !parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error) ||
        !writeDictionary(tables, work.path(), error)) {
      std::fprintf(stderr, "%s: dictionary: %s\n", program, qPrintable(error));
      return;
    }
    QDir::setCurrent(work.path());
    INITGLOBALS(winpath::toWindows(work.path()));
    base = GetCurrentProfile();
  }
  ~ObjectProfile() { DESTROYGLOBALS(); }
};

// Appends an area object with the table's defaults: its key number,
// parent and name. False when it could not be stored.
inline bool addObject(dbObjVerw& t, const QString& code, const QString& parent, const QString& name) {
  if (!t.APPEND()) return false;
  t.putNewRecordDefaults();
  t.FIELDPUT(QStringLiteral("CODE_NR"), code);
  t.FIELDPUT(QStringLiteral("PARENT_ID"), parent);
  t.FIELDPUT(QStringLiteral("TYPUS"), name);
  t.FIELDPUT(QStringLiteral("FLAECHE"), 1);
  return t.COMMIT();
}

} // namespace benchsupport
