#pragma once
// The Topobase display model of the object table (the button "Topobase").
//
// The Topobase exchange library, libCV_TB26.so in the work folder, makes its
// dialogs by class name: it exports
//   extern "C" QWidget* CV_TB26_CreateDialog(const char* className, QWidget* owner,
//                                            const QVariantList* arguments);
// which answers the new dialog, or null for a class it does not have.
#include <QString>
#include <QVariantList>

class QWidget;

inline constexpr char kTopobaseLibrary[] = "libCV_TB26.so";
inline constexpr char kTopobaseCreateSymbol[] = "CV_TB26_CreateDialog";

// Makes a dialog of the Topobase exchange library by class name, with
// `arguments` after the owner. When the library or the class is missing,
// the warning of text 60801 names what is missing and the result is null.
QWidget* createTopobaseDialog(const QString& className, QWidget* owner, const QVariantList& arguments);

// WRITETOTB: asks the Topobase password; when the answer, trimmed, is not
// empty, opens the display-model dialog wdlgTBDA with the full path of the
// object table's file and the password as typed. Returns the dialog shown.
QWidget* WRITETOTB(QWidget* owner, const QString& objectTableFile);
