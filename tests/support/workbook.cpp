/*
 * Has a Python script turn a workbook into JSON and answers questions about it from that JSON.
 * readWorkbook() runs the script and stores its output; the accessors then look values up anew on
 * each call. A sheet, cell or key that is not there gives an empty value or 0, as Qt's JSON
 * lookups do, so check error first.
 */
#include "tests/support/workbook.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace testsupport {

namespace {
// Sheets count from 1 and the array from 0: sheet 1 is at(0). A number out of range gives an empty
// object.
QJsonObject sheetOf(const QJsonObject& json, int sheet) {
  return json.value(QStringLiteral("sheets")).toArray().at(sheet - 1).toObject();
}
} // namespace

int Workbook::sheetCount() const { return int(json.value(QStringLiteral("sheets")).toArray().size()); }

QString Workbook::sheetName(int sheet) const { return sheetOf(json, sheet).value(QStringLiteral("name")).toString(); }

QVariant Workbook::cell(int sheet, int row, int column, QString* type) const {
  // Cells are keyed by row, then column: row 3, column 2 is "3,2".
  const QJsonObject c = sheetOf(json, sheet)
                            .value(QStringLiteral("cells"))
                            .toObject()
                            .value(QStringLiteral("%1,%2").arg(row).arg(column))
                            .toObject();
  if (type) *type = c.value(QStringLiteral("type")).toString();
  return c.value(QStringLiteral("value")).toVariant();
}

int Workbook::cellCount(int sheet) const { return int(sheetOf(json, sheet).value(QStringLiteral("cells")).toObject().size()); }

double Workbook::columnWidth(int sheet, int column) const {
  return sheetOf(json, sheet).value(QStringLiteral("widths")).toObject().value(QString::number(column)).toDouble();
}

int Workbook::activeSheet() const { return json.value(QStringLiteral("active")).toInt(); }

Workbook readWorkbook(const QString& path) {
  Workbook out;
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {sourceDir() + QStringLiteral("/support/read_workbook.py"), path});
  if (!waitForEnd(python, QStringLiteral("openpyxl reading ") + path) || python.exitCode() != 0) {
    out.error = QString::fromUtf8(python.readAllStandardError());
    return out;
  }
  QJsonParseError parse;
  // QProcess gathered the output while waitForEnd() served events, so it can be read whole after
  // the end.
  out.json = QJsonDocument::fromJson(python.readAllStandardOutput(), &parse).object();
  if (parse.error != QJsonParseError::NoError) out.error = parse.errorString();
  return out;
}

} // namespace testsupport
