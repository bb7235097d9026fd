/*
 * Has the system's Python run short dbfread scripts on a table and returns what they print, so
 * tests compare tables as a reader outside the program sees them.
 */
#include "tests/topobase/dbfread.h"

#include "tests/support/program.h"

namespace topobasetest {

namespace {

QStringList python(const QString& script, const QStringList& args) {
  // After -c, Python numbers the extra arguments from sys.argv[1]: the table's path first, then
  // any field names.
  return testsupport::programOutput(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

} // namespace

QStringList dbfFields(const QString& path) {
  return python(QStringLiteral("import sys, dbfread\n"
                               "for f in dbfread.DBF(sys.argv[1], encoding='cp1252').fields:\n"
                               "    print(f.name, f.type, f.length, f.decimal_count)\n"),
                {path});
}

QStringList dbfRecords(const QString& path, const QStringList& fields) {
  return python(QStringLiteral("import sys, dbfread\n"
                               "for r in dbfread.DBF(sys.argv[1], encoding='cp1252'):\n"
                               "    print('|'.join(str(r[n]) for n in sys.argv[2:]))\n"),
                QStringList{path} + fields);
}

} // namespace topobasetest
