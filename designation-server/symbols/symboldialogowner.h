#pragma once
// What the symbol library and the new-symbol dialog need of the server
// object that opens them: the open object-profile table, its folder, the
// table's re-opening and the popup's refresh. The server object implements
// it; the dialogs hold no other reference to it.
#include <QString>

class MyServer;

class SymbolDialogOwner {
public:
  virtual ~SymbolDialogOwner() = default;

  // The open object-profile table (controlling order "CODE_NR"), or null.
  virtual MyServer* profileTable() = 0;
  // Opens the current profile's table again (OPENSERVER).
  virtual void openProfileTable() = 0;
  // The folder of the tables, upper case, with a closing backslash (WORKDIR).
  virtual QString tableFolder() const = 0;
  // Lets the designation explorer rebuild its tree (REFRESHOBJLIST).
  virtual void refreshObjectList() = 0;
};
