#pragma once
// The symbol dialogs' fixture: a work folder whose object profile is the
// demo's master table (its layer "16" of point objects: trees, lamps,
// benches, a play area ...), the layer's drawings in SYS\SUPPORT (the lamp
// also in USR), the stand-in AutoCAD with an open drawing and those two
// folders as its support path, and an owner that plays the server object.
#include <memory>

#include "designation-server/symbols/symboldialogowner.h"
#include "lib/kv_server/myserver.h"
#include "tests/acad/acadfixture.h"

class TestOwner : public SymbolDialogOwner {
public:
  MyServer* profileTable() override { return table.get(); }
  void openProfileTable() override;
  QString tableFolder() const override { return folder; }
  void refreshObjectList() override { ++refreshes; }

  QString path; // native path of the profile table
  QString folder;
  std::unique_ptr<MyServer> table;
  int opens = 0;
  int refreshes = 0;
};

class SymbolFixture : public StandinFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Copies the demo's drawing `name` (its preview included) into `folder`
  // below root, under that name.
  void writeDrawing(const QString& folder, const QString& name);
  // The records of the profile table as python3-dbfread reads them: one
  // "CODE_NR|TYPUS|FLAECHE|SYMB|PARENT_ID|L_N_NAM|deleted" line per record.
  QStringList dbfreadRecords() const;

  TestOwner owner;
};
