#pragma once
// The two commands of object management whose buttons ("Hilfe..." and
// "IP Bauleit") the window hides: nothing in the program reaches them but
// the buttons, which stay hidden.
class ObjectWindowHost;
class QWidget;

// PBHELP: the topic "3D_Auto.htm" of "korva5_kv.chm" in the SYS folder, in
// the window types "MainHTML" and "SmallWin".
void showHiddenHelp(QWidget* owner);

// CREATEIPDBF: writes the point table "c:\cvnt_pt.dbf" (DBFNTX) anew with
// SCHLUESSEL, BLOCKNAME, TYPUS and SYMB of every point object and of every
// area object with a symbol (MITSYMB "1", SYMB not empty), in key-number
// order (BLOCKNAME stays empty), and returns to the record it started on.
// Returns the number of rows written, -1 when the table cannot be made or
// a row of it cannot be written.
int createPointTable(ObjectWindowHost& host);
