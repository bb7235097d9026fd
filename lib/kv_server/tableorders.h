#pragma once
// A table's orders are built when it opens without them: a data
// reorganisation throws the index files away, a table copied in from
// elsewhere may come without its index, and a build that an earlier version
// of the suite left cut short (a 0-byte CDX) cannot be read at all.
#include <QList>
#include <QString>

struct TableOrder {
  QString name;
  QString key;           // the key expression
  QString bag;           // the index file; empty: the table's own (.CDX, or name.NTX)
  QString requiredField; // when set, the order is wanted only in a table with this field
};

// Whether the table at `path` opens with an index that can be read and
// holds every order of `orders` that it wants.
bool hasOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders);

// Builds the orders of `orders` that the table at `path` lacks; a table
// index that cannot be read is built anew (it is made from the records, and
// the table does not open over it). Building needs the table exclusively:
// while another process has it open (or it cannot be read) nothing is
// built, and the open that follows finds the order missing. True when every
// wanted order is there afterwards.
bool ensureOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders);
