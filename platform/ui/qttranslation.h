#pragma once
// Qt's own texts in German. What Qt draws itself (the file and folder
// choosers, the context menu of every text field, the key names of menu
// accelerators, the buttons of its standard dialogs) reads as the German
// Windows did for the program: each program loads Qt's German translation
// (Debian's qt6-translations-l10n) once, right after its application object
// exists, before its first window (ui::prepareProgram, dialogstyle.h).
namespace ui {

// Installs Qt's German translation in the running application. Returns
// whether it was found; without it Qt's texts stay English and nothing
// else changes.
bool installGermanQtTexts();

} // namespace ui
