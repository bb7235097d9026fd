#pragma once
// The balance windows' tests: a work folder with the stand-in AutoCAD at
// hand (tests/acad), the table dictionary (the test program defines
// CIVITECT_DICTIONARY), the balance reports of the demo work folder, and an
// attribute-data folder in which a test writes balance tables as the CAD
// side fills them.
#include <QString>
#include <vector>

#include "tests/acad/acadfixture.h"

// One record of a balance table, as the CAD side writes it.
struct BalanceRow {
  const char* code;
  const char* designation;
  double value;
  const char* handle = "";
  int number = 0;
  int values[3] = {0, 0, 0};
  const char* type = "";
  double count = 0;
};

class BalanceFixture : public StandinFixture {
protected:
  void SetUp() override;

  // Writes `kind` ("FL_", "LI_", "ME_") + `name` + ".DBF" into the folder
  // with FLAECHE of `decimals` decimals, the records in the order given.
  void writeTable(const QString& kind, const QString& name, const std::vector<BalanceRow>& rows,
                  int decimals = 2) const;
  // The area table's path of a balance, as the openers pass it.
  QString areaPath(const QString& name) const { return folder + QStringLiteral("FL_") + name + QStringLiteral(".DBF"); }

  QString folder;       // Windows form, with its closing backslash
  QString nativeFolder; // the same, native
};
