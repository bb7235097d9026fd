#pragma once
// Moving the object-management window to another object without a click in
// the tree: searching by key number or by name, and stepping to the next or
// previous object in key-number order (the table's order, not the tree's).
// Each asks the save question first; a refused one changes nothing.
#include <QString>

class ObjectWindowHost;

// PBSUCHEN (columns CODE_NR, TYPUS) and PBSUCHENAME (TYPUS, CODE_NR with the
// language name): the choice dialog "Suche Civitect Objekt" over the table
// with its notifications suspended. A chosen record becomes current, else the
// one current before; its tree item is selected when its key number is not
// empty.
void searchObject(ObjectWindowHost& host);
void searchObjectByName(ObjectWindowHost& host, const QString& language);

// PBVOR (`forward`) and PBZURUECK: one record on, wrapping from the last
// object to the first and from the first to the last.
void stepObject(ObjectWindowHost& host, bool forward);
