#pragma once
// Texts by number from the language libraries CV_DEUTSCH, CV_ENGLISH,
// CV_ITALIANO and CV_FRANCAIS (string tables in resources/strings/). Every
// lookup carries its German default, used when no library is loaded or the
// library lacks the number.
#include <QString>

// Loads the library by its file name ("CV_ENGLISH.DLL", without regard to
// case); false when there is no such library (the texts then fall back to
// their defaults).
bool LoadLanguageLibrary(const QString& libraryName);
void FreeLanguageLibrary();
// The name of the loaded library, empty when none is loaded.
QString LoadedLanguageLibrary();

QString GetResString(const QString& defaultText, int number);
