#include "balance/createobjektdb.h"

#include <QFile>
#include <QStatusBar>
#include <algorithm>
#include <vector>

#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/numbertext.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"

namespace {

void showStatus(const QString& text) {
  if (auto* bar = qobject_cast<QStatusBar*>(GetGlobal(QStringLiteral("OSTATUSBAR")).value<QObject*>()))
    bar->showMessage(text);
}

void creationFailed(const QString& path) {
  ui::warningBox(nullptr, QStringLiteral("Fehler beim Erzeugen der Sachdatenbank!"),
                 QStringLiteral("Ich kann die Sachdatenbank nicht erzeugen.\r\n"
                                "Bitte überprüfen Sie, ob Sie gerade die Flächenbilanz\r\n"
                                "zur aktuellen Zeichnung geöffnet haben,\r\n"
                                "die Datei ") +
                     path +
                     QStringLiteral(" mit einem\r\n"
                                    "anderen Datenbankprogramm bearbeiten oder\r\n"
                                    "keine Schreibrechte auf der Festplatte besitzen\r\n"
                                    "und exportieren Sie dann die Daten erneut.\r\n"
                                    "Die Daten sind inkonsistent!"));
}

} // namespace

QString balanceTablePath(const QString& name, const QString& kind, const QString& folder) {
  return folder + kind.trimmed().toUpper() + QLatin1Char('_') + name.trimmed();
}

bool balanceNameLeavesFolder(const QString& name, const QString& kind) {
  // the table's file name as balanceTablePath joins it: "_" keeps it from
  // being "." or ".."
  return !winpath::isPlainName(kind.trimmed().toUpper() + QLatin1Char('_') + name.trimmed());
}

bool CREATEOBJEKTDB(const QString& name, const QString& decimals, const QString& kind, const QString& folder) {
  const QString path = balanceTablePath(name, kind, folder);
  showStatus(QStringLiteral("Ich erzeuge die Datenbank ") + path);

  // A name or kind with a folder in it would put the table, and the erasing
  // of an old one, outside the project's folder.
  if (balanceNameLeavesFolder(name, kind)) {
    creationFailed(path);
    return false;
  }
  // Clamped before it becomes an int: a huge text stays a width no field
  // holds, and the engine refuses it below.
  const int d = int(std::clamp(leadingNumber(decimals), -1.0, 99.0));
  const std::vector<xbase::FieldDef> fields = {
      {"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 220, 0}, {"Flaeche", 'N', d + 10, d},
      {"WERT1", 'N', 3, 0},    {"WERT2", 'N', 3, 0},      {"WERT3", 'N', 3, 0},
      {"OBJ_ID", 'C', 10, 0},  {"LFD_NUM", 'N', 4, 0},    {"LFD_NUM2", 'N', 4, 0},
      {"TYPUS", 'C', 30, 0},   {"ANZAHL", 'N', 10, 2}};
  try {
    // The engine checks the fields before it touches a file, and replaces
    // an existing table only while nobody has it open.
    xbase::Table::create(QFile::encodeName(dbGeneralDBServer::resolveTablePath(path + QStringLiteral(".DBF"))).toStdString(), fields,
                         "DBFCDX");
    return true;
  } catch (const std::exception&) {
    creationFailed(path);
    return false;
  }
}
