// The Topobase exchange library as the main program meets it: object
// management's "Topobase" button loads libCV_TB26.so from the work folder,
// builds the display-model dialog by its class name and shows it; the
// planner starts the generation and ends the dialog with "Fertig".
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "frame/globals/optionallibrary.h"
#include "lib/kv_class/globalstore.h"
#include "lib/kv_class/registryaccess.h"
#include "lib/kv_class/wdlgeingabe.h"
#include "objects/commands/topobasemodel.h"
#include "platform/ui/dispatch.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "lib/kv_server/myserver.h"
#include "tests/platform/topobase/topobasefixture.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"

using topobasetest::kPassword;
using topobasetest::kUser;

TEST(TopobaseLibrary, ObjectManagementOpensTheDisplayModelDialogByNameAndItWritesTheModel) {
  topobasetest::TopobaseDatabase db(topobasetest::Backend::SQLite);
  TOPOBASE_SET_UP(db);
  const QString work = testsupport::makeTempDir(QStringLiteral("inst")) + QStringLiteral("/DBK");
  ASSERT_TRUE(QDir().mkpath(work));
  gcDBKPath = winpath::toWindows(work).toUpper() + QLatin1Char('\\');
  SetGlobal(QStringLiteral("CDBKPATH"), gcDBKPath);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-NAME"), kUser);
  RegistryWrite(HKEY_CURRENT_USER, kExtrasKey, QStringLiteral("TB-DIENST"), db.service());
  ASSERT_TRUE(QFile::copy(CV_TB26_LIBRARY, work + QStringLiteral("/libCV_TB26.so")));
  const QString table = work + QStringLiteral("/CVNT0001.DBF");
  xbase::Table::create(QFile::encodeName(table).toStdString(),
                       {{"CODE_NR", 'C', 10, 0}, {"FLAECHE", 'N', 2, 0}, {"L_N_NAM", 'C', 40, 0}, {"SYMB", 'C', 40, 0}});
  {
    MyServer objects(table, false);
    objects.APPEND();
    objects.FIELDPUT("CODE_NR", "0301000001");
    objects.FIELDPUT("FLAECHE", 3);
    objects.FIELDPUT("L_N_NAM", "baum");
    objects.FIELDPUT("SYMB", "sy-baum");
    objects.COMMIT();
  }

  ui::MessageBoxRecorder boxes;
  int dialogs = 0;
  testsupport::ModalAnswerer answerer([&](QWidget* dialog) {
    if (auto* password = dynamic_cast<wdlgEingabe*>(dialog)) {
      password->edit()->setText(kPassword);
      password->PB_OK();
      return true;
    }
    if (dialog->objectName() != QLatin1String("wdlgTBDA")) return false;
    ++dialogs;
    EXPECT_EQ(dialog->windowTitle(), "TB-Darstellungsmodell");
    dialog->findChild<QPushButton*>(QStringLiteral("PBSTART"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("PBCANCEL"))->click();
    return true;
  });
  WRITETOTB(nullptr, winpath::toWindows(table));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(boxes.texts(), QStringList());
  EXPECT_TRUE(ui::hasWindowClass(QStringLiteral("wdlgTBOptions")));
  EXPECT_EQ(db.rows("SELECT id, name FROM tb_display_model"), QStringList({"1|Civitect"}));
  EXPECT_EQ(db.rows("SELECT f_table_name, element_name FROM tb_display_model_definition ORDER BY id").mid(0, 2),
            QStringList({"CV_B_BAUM000|sy-baum", "CV_L_LEG_SYMBOLRAHMEN_SW000|continuous"}));
}

// The project window's requests reach the export dialog by its class name
// (built with the password and the work folder) and CreateTBDWT by its C
// name; GetWinkel and TB_test are exported beside it.
TEST(TopobaseLibrary, TheExportDialogAndTheFunctionsAreFoundByName) {
  const QString work = testsupport::makeTempDir(QStringLiteral("inst")) + QStringLiteral("/DBK");
  ASSERT_TRUE(QDir().mkpath(work));
  gcDBKPath = winpath::toWindows(work).toUpper() + QLatin1Char('\\');
  SetGlobal(QStringLiteral("CDBKPATH"), gcDBKPath);
  ASSERT_TRUE(QFile::copy(CV_TB26_LIBRARY, work + QStringLiteral("/libCV_TB26.so")));
  ui::MessageBoxRecorder boxes;
  void* library = LOADOPTIONALLIBRARY(kTopobaseLibrary, QStringLiteral("Topobase"));
  ASSERT_NE(library, nullptr);
  // no AutoCAD is registered here: the dialog says so and offers only "Fertig"
  std::unique_ptr<QWidget> dialog(ui::createWindowClass(QStringLiteral("wdlgTBExport"), nullptr, {kPassword, gcDBKPath}));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->windowTitle(), "Civitect - Topobase - Export");
  EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("PBSTART"))->isEnabled());
  EXPECT_EQ(boxes.captions(), QStringList({"Datenexport"}));
  using Winkel = double (*)(const double*, int);
  const auto winkel = reinterpret_cast<Winkel>(OPTIONALLIBRARYFUNCTION(library, "GetWinkel"));
  ASSERT_NE(winkel, nullptr);
  const double segment[] = {0, 0, -1, 1};
  EXPECT_DOUBLE_EQ(winkel(segment, 4), 135);
  EXPECT_NE(OPTIONALLIBRARYFUNCTION(library, "CreateTBDWT"), nullptr);
  EXPECT_NE(OPTIONALLIBRARYFUNCTION(library, "TB_test"), nullptr);
}
