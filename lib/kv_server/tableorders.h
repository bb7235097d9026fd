#pragma once
// A table's orders are built when it opens without them: a data
// reorganisation throws the index files away, a table copied in from
// elsewhere may come without its index, and a build that an earlier version
// of the suite left cut short (a 0-byte CDX) cannot be read at all.
#include <QList>
#include <QString>

#include "lib/kv_server/lockretry.h"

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
// the table does not open over it). Building needs the table exclusively.
// Two workstations opening a table without its index at one moment meet
// here: with `waitMs`, while another process holds the table exclusively
// (building the orders) or has it open when they are to be built, this
// waits and tries again, up to `waitMs`, so that the open that follows
// finds the orders the other one built. Without it, nothing is waited for:
// the open that follows fails at once and says why, or finds an order
// missing. A table that cannot be read is not waited for. True when every
// wanted order is there afterwards. First it removes what builds of the
// table (a new table, a copy) left beside it when they were killed
// (disk::removeLeftovers); a build at work keeps its own.
bool ensureOrders(const QString& path, const QString& driver, const QList<TableOrder>& orders, int waitMs = 0);
