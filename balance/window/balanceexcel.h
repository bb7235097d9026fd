#pragma once
// The Excel output of a balance: whether a spreadsheet program is there and
// what it is called, the one application the pages of an export share, and
// the sheet of a table page.
//
// Sheets by place in the workbook: 1 "Flächenbilanz" (area page), 2
// "Längenbilanz" (length page), 3 "Mengenbilanz" (quantity page), 4
// "Flächenbilanzschema" (schema view); the length and quantity pages make
// their sheet the active one.
#include <QString>
#include <functional>
#include <memory>

#include "balance/window/balancerecords.h"

class BalancePageOwner;
class QWidget;
namespace spreadsheet {
class Application;
class Worksheet;
} // namespace spreadsheet

// True when an Excel automation server is registered whose program file
// exists: HKCR "Excel.Application.<n>\CLSID" for n from 99 down to 8, its
// "CLSID\<id>\LocalServer32", the text before its last "/" (all of it
// without one), trailing blanks removed, as the program's path.
bool ISEXCELINSTALLED();
// The name of the current version (HKCR "Excel.Application\CurVer"):
// "Excel 97", "Excel 2000", "Excel XP" for 8, 9 and 10, else empty.
QString GETEXCELVERSION();
// The caption of the balance window's Excel button: "&" and the version's
// name, "&Excel..." for a version without one.
QString excelButtonCaption();

// The spreadsheet application of the export running in `owner`: the one it
// holds, else a new one it then holds. Made visible, with a workbook. Null
// when none can be created (nothing is written then, and no box shown).
std::shared_ptr<spreadsheet::Application> exportApplication(BalancePageOwner& owner);

// Runs `write`, the writing of one page into the sheet `sheetName`. When the
// spreadsheet refuses a sheet, its name or a cell, a box owned by `page`
// names the sheet and the reason; the workbook is handed over without it, or
// with what of it was written, and the export goes on with the next page.
void writeSheetOrTell(QWidget* page, const QString& sheetName, const std::function<void()>& write);

// Writes the rows of a page of that kind into `sheet`: the title with the
// balance's name (`fileName` without "FL_" and ".DBF"), the detail rows and
// the cumulative rows.
void writeBalanceSheet(spreadsheet::Worksheet& sheet, const BalanceRecords& balance, BalanceKind kind,
                       const QString& fileName);
