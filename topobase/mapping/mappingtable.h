#pragma once
// The opening steps the three local mapping tables share (TBFEATURE,
// TBDM, TBATT in the work folder, each with its own compound index): the
// table file is created when missing, its orders when the index lacks
// them, and then it is opened shared with its first order current.
#include <QList>
#include <QString>
#include <vector>

#include "lib/kv_server/tableorders.h"

class MyServer;
#include "platform/xbase/table.h"

struct MappingTable {
  QString baseName; // TBFEATURE, TBDM, TBATT
  std::vector<xbase::FieldDef> fields;
  QList<TableOrder> orders; // the first is current after opening

  // The table file in the work folder (native, resolved without case).
  QString path() const;
  // Creates the empty table file when it is missing. An index file of the
  // same name left beside it indexes records that are gone, so it goes
  // first and is built anew.
  bool createDBF() const;
  // Builds the orders the index lacks (all of them when it is missing);
  // needs the table exclusively.
  bool createIndex() const;
  // Both steps as needed (waiting briefly while another workstation builds
  // a missing index); answers path() for the table server to open.
  QString prepare() const;
  // Whether `order` is the current order of `table`: look-ups without it
  // would miss what is recorded and record it twice.
  static bool hasOrder(const MyServer& table, const QString& order);
};

// Every "-" and blank an "_", umlauts and "ß" spelt out, the case of every
// letter kept: the logical class name of a layer.
QString transliterated(const QString& name);
