#pragma once
// What a page of the balance window asks of the window it stands in.
#include <QString>
#include <memory>

namespace spreadsheet {
class Application;
}

class BalancePageOwner {
public:
  virtual ~BalancePageOwner() = default;
  // The window was opened on top of AutoCAD (by the CAD side's request).
  virtual bool ONTOP() const = 0;
  // The window's AutoZoom box is ticked.
  virtual bool QUICKZOOM() const = 0;
  // The spreadsheet application the pages of one export share; null
  // between exports.
  virtual std::shared_ptr<spreadsheet::Application> EXCEL() const = 0;
  virtual void setEXCEL(std::shared_ptr<spreadsheet::Application> excel) = 0;
  // The area table's path the window was opened on (Windows form, "FL_"
  // and ".DBF" in it).
  virtual QString DATEINAME() const = 0;
};
