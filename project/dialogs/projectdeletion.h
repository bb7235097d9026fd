#pragma once
// Deleting a project: only its record in the project table goes (marked
// deleted); its folders, files and drawings stay. The delete dialog and the
// project explorer's delete command share it.
#include <QString>

class MyServer;
class QWidget;

// Deletes the project `name` (found by its whole name, without case) from
// `table` after asking "Wollen Sie das Projekt … wirklich löschen?", unless
// the caller has had the deletion confirmed already (`Confirmed`). An open
// project is refused ("Ein geöffnetes Projekt kann nicht gelöscht werden!"),
// a project another workstation deleted meanwhile is reported as not found,
// and a refused record lock deletes nothing and is reported. True when the
// record was deleted. Leaves `table` on the order PROJEKTE and, when it was
// found, on the project's record.
enum class DeletionQuestion { Ask, Confirmed };
bool deleteProject(QWidget* owner, MyServer& table, const QString& name,
                   DeletionQuestion question = DeletionQuestion::Ask);
