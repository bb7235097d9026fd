#pragma once
// The tables of the product's table library live in the work folder; a
// table the dictionary describes is created from it when its file is
// missing, and the orders it lacks are built.
#include <QString>

// Native path of `table` (bare name) in the work folder, after making sure
// the table and its index exist.
QString prepareDictionaryTable(const QString& table);
