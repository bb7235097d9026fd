#pragma once
// The tables of a Topobase database that the suite writes: the display
// models with their definitions and drawing priorities, with the columns
// the statements name, and the catalogue of topics and feature classes
// (featureclasses.h). Ids, colours and priorities are whole numbers,
// sizes and spacings exact decimals, and every other column text (also
// DATE_OF_CREATION, which keeps the text it is given).
#include <QSqlDatabase>
#include <QString>

#include "platform/topobase/connection.h"

namespace topobase {

// Creates what is missing of them, in the user's schema; false with
// `error` when the database refused.
bool ensureTables(QSqlDatabase& db, Dialect dialect, QString* error);

} // namespace topobase
