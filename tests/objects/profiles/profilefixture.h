#pragma once
// Object-profile tables for the tests: made from a list of fields and
// records, read back as maps of trimmed values.
#include <QList>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "platform/xbase/table.h"

namespace profiletest {

// The fields of an object table as the tests use them; `withAltCode`,
// `withNew` (the master's two newer fields NEU1, NEU2) choose the extras.
std::vector<xbase::FieldDef> objectFields(bool withAltCode, bool withNew);

// Creates the table (DBFCDX) with the records; a record whose "_DELETED"
// is true is marked deleted.
void makeTable(const QString& path, const std::vector<xbase::FieldDef>& fields, const QList<QVariantMap>& records);
// The visible records in record order, texts trimmed, keyed by field name.
QList<QVariantMap> readTable(const QString& path);
// The record whose CODE_NR is `code` (empty map when none).
QVariantMap byCode(const QList<QVariantMap>& records, const QString& code);

// A profile list (NR, PNAME, INFO, DATEI) with one record per name/base pair.
void makeProfileList(const QString& path, const QList<std::pair<QString, QString>>& profiles);

} // namespace profiletest
