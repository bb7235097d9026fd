#pragma once
// The program's libraries that are loaded by name when first needed, from
// the work folder: libCV_TB26.so, the Topobase exchange. Its functions are
// found by their exported (C) names:
//
//   extern "C" QWidget* CV_TB26_CreateDialog(const char* className, QWidget* owner,
//                                            const QVariantList* arguments);
//   extern "C" void CreateTBDWT(const char* prototypeFolder); // UTF-8, Windows form
//
// A library stays loaded once loaded.
#include <QString>

// The Topobase exchange library's file name.
inline constexpr char kTopobaseLibraryFile[] = "libCV_TB26.so";

// Loads `fileName` from the work folder (once); null when it is missing or
// does not load, after a warning box with `caption` and text 60801 ("… ist
// nicht vorhanden! Bitte installieren Sie Civitect neu!") naming it.
void* LOADOPTIONALLIBRARY(const QString& fileName, const QString& caption);
// The function `name` that `library` exports; null when it has none.
void* OPTIONALLIBRARYFUNCTION(void* library, const char* name);
