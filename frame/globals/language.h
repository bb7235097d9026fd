#pragma once
// The language of the numbered texts, chosen by the registry value
// "Language" (HKCU, product key\Extras).
#include <QString>

// The language name: the registry value upper-cased ("DEUTSCH", "ENGLISH" …).
extern QString gcLanguage;
// The language library's file name, also in the global store as GCLANGDLL.
extern QString gcLangDll;

// "DEUTSCH" → "CV_DEUTSCH.DLL", "ENGLISH" → "CV_ENGLISH.DLL",
// "ITALIANO" → "CV_ITALIANO.DLL", "FRANCAIS" → "CV_FRANCAIS.DLL"; any other
// value, the empty one included → "CV_DEUTSCH.DLL". Case does not matter.
QString LANGUAGELIBRARYNAME(const QString& language);

// Reads "Language", chooses and loads its library; false when the library
// could not be loaded (the texts then keep their German defaults).
bool LOADLANGUAGE();
// Frees the library and forgets the names.
void FREELANGUAGE();
