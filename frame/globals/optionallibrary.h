#pragma once
// The program's libraries that are loaded by name when first needed, from
// the work folder: libCV_TB26.so, the Topobase exchange. Loading a library
// runs its registrations, so its window classes are then built by name
// (ui::createWindowClass, e.g. "wdlgTBExport"); its functions are found by
// their exported (C) names, e.g. CreateTBDWT:
//
//   extern "C" void CreateTBDWT(const char* prototypeFolder); // UTF-8, Windows form
//
// A library stays loaded once loaded.
#include <QString>

// The Topobase exchange library's file name.
inline const QString kTopobaseLibrary = QStringLiteral("libCV_TB26.so");

// Loads `fileName` from the work folder (once); null when it is missing or
// does not load, after a warning box with `caption` and text 60801 ("… ist
// nicht vorhanden! Bitte installieren Sie Civitect neu!") naming it.
void* LOADOPTIONALLIBRARY(const QString& fileName, const QString& caption);
// The function `name` that `library` exports; null when it has none.
void* OPTIONALLIBRARYFUNCTION(void* library, const char* name);
