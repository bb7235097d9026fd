#pragma once
// Giving the current object a new key number (the button "Ändern...").
class ObjectWindowHost;

// PBCHANGECODE: after the save question, asks for the new key number. An
// empty one, one no key number may be (keyNumberRefusal: a blank, a control
// character, ( ) " ;) or one another object holds (sought as a whole key,
// trimmed and upper-cased) is refused with a warning; the table then stands
// on that other object. Otherwise the key number is stored trimmed of blanks on both sides,
// the children's PARENT_ID is changed to it, the tree rebuilt and the object
// selected under it. The object's record and its children's are locked
// before anything is written; when one lock is refused nothing is written
// and the store's lock message says so. The records wait for the disk once,
// at the end; a mark beside the table (lib/cv_server/keychange.h) lets the
// next opening finish a change whose process was killed half-way, and the
// tree is rebuilt once the records are on the disk.
void changeKeyNumber(ObjectWindowHost& host);
