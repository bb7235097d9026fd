#pragma once
// AutoCAD Map's version and the product family's tree control docked inside
// AutoCAD.
#include <QString>

#include "platform/automation/object.h"

// The Map version: borrows AutoCAD's system variable USERS1, lets Map store
// its version there and writes the previous text back. "?" when the query
// gave up (guarded), and when the previous text could not be written back
// (lispString refuses it): then nothing is sent and a warning says why.
QString GETMAPVERSION();
// Adds the tree control "CV_Tree.OCX.1" as a dockable container captioned
// "Civitect". Nothing when the containers object can be neither bound nor
// created.
void ACADLOADTREE();
// Hands `server` to every container captioned "Civitect" (without case).
void ACADSETCVSERVER(const automation::Object& server);
