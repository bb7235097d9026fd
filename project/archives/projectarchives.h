#pragma once
// Project archives carry project records from one installation to another.
// An export (".PED") is either a ZIP archive holding the project table and
// its memo file (PROJEKTE.DBF, PROJEKTE.FPT) or a plain table of the project
// table's structure with its memo file beside it (X.PED and X.FPT). The
// import reads either, or an older project table (DBFNTX with a .DBT memo
// and the name in "NAME"), and appends its records with new numbers from the
// counter; a name that exists already is imported only when the user wants
// it, with today's date behind it (and " 2", " 3" … when that name is taken
// too). A record whose name or folders the new-project wizard would refuse
// (projectnames.h) is not imported: a box names the record and the value,
// and the other records come. Only records travel, never files. A plain
// export asks before it replaces either file of the pair.
//
// The three run the file dialogs and the copy-progress dialog with `owner`
// as owner and work on `table`, the project explorer's project table; they
// report to the user through message boxes only.
#include <QString>

class MyServer;
class QWidget;

namespace projectarchives {

void exportAllProjects(QWidget* owner, MyServer& table);
// Exports the record of the project `current` (its whole name); with no
// project marked nothing is written and the user is told so.
void exportCurrentProject(QWidget* owner, MyServer& table, const QString& current);
// Leaves `table` on the order PROJEKTE; the caller rebuilds its view.
void importProjects(QWidget* owner, MyServer& table);
// The import of the file `file` the user chose (an archive, a plain table or
// an older project table), as importProjects() goes on after its dialog.
void importProjectsFrom(QWidget* owner, MyServer& table, const QString& file);

} // namespace projectarchives
