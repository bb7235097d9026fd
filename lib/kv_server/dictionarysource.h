#pragma once
// The readable source of the table dictionary and the writer of its three
// tables. The source lists one block per table:
//
//   table <number> <NAME>
//     <FIELD> <type> <length> <decimals> [default text to the line's end]
//     index <index file> <order> <key expression>
//
// '#' starts a comment line. The writer creates DATABASE.DBF, STRUCTURE.DBF
// and INDEX.DBF with their orders in a folder.
#include <QString>
#include <QStringList>

struct DictionaryTable {
  int number = 0;
  QString name;
  struct Field {
    QString name, type;
    int length = 0, decimals = 0;
    QString defaultText;
  };
  struct Order {
    QString file, name, key;
  };
  QList<Field> fields;
  QList<Order> orders;
};

// Parses the source; on a malformed line returns false with the line's
// number and the reason in `error`.
bool parseDictionarySource(const QString& text, QList<DictionaryTable>& tables, QString& error);
// Writes the dictionary tables into `folder` (native), replacing old ones.
bool writeDictionary(const QList<DictionaryTable>& tables, const QString& folder, QString& error);
