#pragma once
// Reading a workbook the program wrote with openpyxl (read_workbook.py).
#include <QJsonObject>
#include <QString>
#include <QVariant>

namespace testsupport {

struct Workbook {
  QJsonObject json; // {"sheets": [{"name", "cells", "widths"}], "active": n}
  QString error;    // why it could not be read

  int sheetCount() const;
  QString sheetName(int sheet) const; // from 1
  // The value of a cell (from 1), invalid when empty; `type` names its
  // Python type ("str", "int", "float", "bool").
  QVariant cell(int sheet, int row, int column, QString* type = nullptr) const;
  // The number of filled cells of a sheet.
  int cellCount(int sheet) const;
  double columnWidth(int sheet, int column) const; // 0 when none was set
  int activeSheet() const;
};

Workbook readWorkbook(const QString& path);

} // namespace testsupport
