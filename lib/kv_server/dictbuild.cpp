// dictbuild <source> <folder>: writes the table dictionary of the work folder
// from its readable source.
#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#include "lib/kv_server/dictionarysource.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: dictbuild <source> <folder>\n");
    return 2;
  }
  QFile source(QString::fromLocal8Bit(argv[1]));
  if (!source.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "dictbuild: cannot read %s\n", argv[1]);
    return 1;
  }
  QList<DictionaryTable> tables;
  QString error;
  if (!parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error) ||
      !writeDictionary(tables, QString::fromLocal8Bit(argv[2]), error)) {
    std::fprintf(stderr, "dictbuild: %s: %s\n", argv[1], qUtf8Printable(error));
    return 1;
  }
  return 0;
}
