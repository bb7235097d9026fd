#pragma once
// The folder choice of the program: the desktop's folder dialog with
// `title`, without owner, starting where the field it is for points
// (`current`; folderChoiceStart). The chosen folder in Windows form (as the
// program stores folders), empty when the user cancelled.
#include <QString>

QString CHOOSEFOLDER(const QString& title, const QString& current = QString());
