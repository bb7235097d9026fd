#pragma once
// The Topobase display model of the object table (the button "Topobase").
// The dialog lives in the Topobase exchange library, loaded by name from the
// work folder (frame/globals/optionallibrary.h), which registers its window
// classes; wdlgTBDA is built by class name.
#include <QString>
#include <QVariantList>

class QWidget;

// Builds a window class of the Topobase exchange library with `arguments`
// after the owner. A missing library or class gets the warning of text
// 60801 naming it; the result is then null.
QWidget* createTopobaseDialog(const QString& className, QWidget* owner, const QVariantList& arguments);

// WRITETOTB: asks the Topobase password; when the answer, trimmed, is not
// empty, opens the display-model dialog wdlgTBDA with the full path of the
// object table's file and the password as typed. Returns the dialog shown.
QWidget* WRITETOTB(QWidget* owner, const QString& objectTableFile);
