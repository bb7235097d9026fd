#pragma once
// Pieces of the start-up sequence that other parts of the program and the
// tests use.
#include <QString>

class MYSHELLWINDOW;

// The start-up's additions to the shell's menu: the maintenance item when
// the environment variable "Civitect" is "CVNT14", and the recent projects
// (HKCU …\Projekte "1" to "5") before "&Beenden", followed by a separator
// when there is at least one.
void PREPARESHELLMENU(MYSHELLWINDOW* shell);
