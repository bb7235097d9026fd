#pragma once
// Reading a table the Topobase exchange wrote with python3-dbfread, as
// another program would: its fields, and its records (deleted ones left
// out, character fields without trailing blanks, as dbfread gives them).
#include <QString>
#include <QStringList>

namespace topobasetest {

// "NAME TYPE LENGTH DECIMALS" per field.
QStringList dbfFields(const QString& path);
// The values of `fields` per record, joined by "|".
QStringList dbfRecords(const QString& path, const QStringList& fields);

} // namespace topobasetest
