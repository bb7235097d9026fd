#pragma once
// The tables of the product's table library live in the work folder; a
// table the dictionary describes is created from it when its file is
// missing, and its orders are built when its index file is missing.
#include <QString>

// Native path of `table` (bare name) in the work folder, after making sure
// the table and its index exist.
QString prepareDictionaryTable(const QString& table);
