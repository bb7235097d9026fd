#pragma once
// Small global services other subsystems call.
#include <QString>
#include <QStringList>
#include <functional>
#include <source_location>

class QWidget;

// A file mask ("*.dwg") for every file extension registered under
// HKLM\Software\Classes, in the order listed, then one for each further
// extension of the desktop's MIME database ("*.ODT"), in name order.
QStringList GETFILETYPES();

// The warning that a file of the installation is missing (text 60801,
// "… ist nicht vorhanden! Bitte installieren Sie Civitect neu!"), naming it.
void MISSINGFILEWARNING(const QString& caption, const QString& fileName);

// Our controls are built in, so nothing needs registering: true when the
// control's file exists; otherwise the "not present" warning and false.
bool REGISTEROCX(const QString& fileName);

// The DWG thumbnail control created in `container`. When it cannot be
// created, REGISTEROCX of the work folder's "dwgthumbnail.ocx" and a second
// try; when that fails too, the warning "DWG-Voransicht - Systemfehler"
// over `owner` and null.
namespace cadwidgets {
class DwgThumbnail;
}
cadwidgets::DwgThumbnail* CREATEDWGTHUMBNAIL(QWidget* container, QWidget* owner);

// Asks for the Topobase password; returns what was entered.
QString GETTBPASSWORT();

// The top-level window of this program whose title is exactly `caption`.
QWidget* GETWINDOWHANDLE(const QString& caption);
// Shows that window maximised and in front; nothing when there is none.
void SETWINDOWTOTOP(const QString& caption);

// A debugging aid: checks the heap, hands free memory back, checks again;
// a failed check shows a box naming the calling routine and line.
void MEMCHECKPOINT(std::source_location caller = std::source_location::current());
// The heap check MEMCHECKPOINT runs: returns an error text, empty when the
// heap is sound. Replaceable (tests, diagnostics builds); returns the old one.
using HeapCheck = std::function<QString()>;
HeapCheck setHeapCheck(HeapCheck check);
