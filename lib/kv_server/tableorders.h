#pragma once
// A table's orders are built when it opens without them: a data
// reorganisation throws the index files away, and a table copied in from
// elsewhere may come without its index.
#include <QList>
#include <QString>

struct TableOrder {
  QString name;
  QString key;           // the key expression
  QString bag;           // the index file; empty: the table's own (.CDX, or name.NTX)
  QString requiredField; // when set, the order is wanted only in a table with this field
};

// Builds the orders of `orders` that the table at `path` lacks. Building
// needs the table exclusively: while another process has it open (or it
// cannot be read) nothing is built, and the open that follows finds the
// order missing. True when every wanted order is there afterwards.
bool ensureOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders);
