// The spreadsheet application that stands for Excel: its object model, the
// workbook it writes when let go of (read back with openpyxl), where it puts
// it, and its registration.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/automation/classregistry.h"
#include "platform/home/civitecthome.h"
#include "platform/shell/shell.h"
#include "platform/spreadsheet/spreadsheet.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"
#include "tests/support/workbook.h"

using namespace spreadsheet;

namespace {

// Lets the desktop "open" files by noting them.
class OpenedFiles {
public:
  explicit OpenedFiles(bool opens = true) {
    m_previous = shell::setRunner([this, opens](const QString& what, const QStringList& args) {
      if (what == QLatin1String("open")) files << args.value(0);
      return opens;
    });
  }
  ~OpenedFiles() { shell::setRunner(m_previous); }
  QStringList files;

private:
  shell::Runner m_previous;
};

void registerApplication(const QString& program) {
  ASSERT_TRUE(automation::writeClassKeys(registrationKeys(program)).ok);
}

} // namespace

TEST(Spreadsheet, ANewWorkbookHasThreeSheetsAndRefusesWhatExcelRefuses) {
  Application excel;
  EXPECT_THROW(excel.worksheets(), Error) << "no workbook yet";
  excel.workbooks().add();
  Workbook& book = excel.worksheets();
  ASSERT_EQ(book.count(), 3);
  EXPECT_EQ(book.item(1).name(), "Tabelle1");
  EXPECT_EQ(book.item(3).name(), "Tabelle3");
  EXPECT_THROW(book.item(4), Error);
  EXPECT_THROW(book.item(0), Error);
  for (const char* bad : {"", "a/b", "x[1]", "wer?", "eins:zwei", "Tabelle2", "tabelle2",
                          "ein Name, der länger als einunddreißig ist"})
    EXPECT_THROW(book.item(1).setName(QString::fromUtf8(bad)), Error) << bad;
  book.item(1).setName(QStringLiteral("Flächenbilanz"));
  EXPECT_EQ(book.item(1).name(), "Flächenbilanz");
  EXPECT_EQ(book.activeIndex(), 1);
  Worksheet& added = book.add();
  EXPECT_EQ(added.name(), "Tabelle4");
  EXPECT_EQ(book.activeIndex(), 4);
  EXPECT_THROW(book.item(1).cells(0, 1), Error);
}

TEST(Spreadsheet, CellsKeepTextsNumbersAndLogicals) {
  Application excel;
  excel.workbooks().add();
  Worksheet& sheet = excel.worksheets().item(1);
  struct Case {
    QVariant written;
    QVariant read;
  } cases[] = {
      {QStringLiteral("0101000000"), QStringLiteral("0101000000")}, // a key number stays text
      {QStringLiteral("'1E5"), QStringLiteral("1E5")},              // the apostrophe marks a text
      {QStringLiteral("''x"), QStringLiteral("'x")},
      {qlonglong(42), 42.0},
      {2.5, 2.5},
      {true, true},
      {QString(), QVariant()},
      {QStringLiteral("'"), QVariant()},
  };
  int row = 1;
  for (const Case& c : cases) {
    sheet.cells(row, 1).setValue(c.written);
    EXPECT_EQ(sheet.cells(row, 1).value(), c.read) << c.written.toString().toStdString();
    ++row;
  }
}

TEST(Spreadsheet, LetGoOfItWritesEachWorkbookIntoTheDocumentsAndOpensIt) {
  OpenedFiles desktop;
  {
    auto excel = std::make_shared<Application>();
    excel->setVisible(true);
    Workbook& book = excel->workbooks().add();
    book.item(1).setName(QStringLiteral("Flächenbilanz"));
    Worksheet& lengths = book.item(2);
    lengths.setName(QStringLiteral("Längenbilanz"));
    lengths.activate();
    lengths.cells(1, 1).setValue(QStringLiteral("Längenbilanz für C:\\PLAN\\Nord"));
    lengths.cells(7, 2).setValue(QStringLiteral("Baugrenze"));
    lengths.cells(7, 3).setValue(2500.0);
    lengths.cells(7, 4).setValue(2.5);
    lengths.cells(7, 5).setValue(QStringLiteral("'1E5"));
    lengths.cells(7, 6).setValue(qlonglong(7));
    lengths.cells(8, 2).setValue(QStringLiteral("Straßenbegrenzungslinie"));
    // Excel's Columns are those of the active sheet.
    for (int c = 2; c <= 5; ++c) excel->columns(c).autoFit();
    excel->columns(9).autoFit(); // an empty column keeps its width
    excel->workbooks().add();    // a second workbook, empty
  }
  const QString documents = home::documentsDir();
  ASSERT_EQ(desktop.files, (QStringList{documents + "/Mappe1.xlsx", documents + "/Mappe2.xlsx"}));
  const testsupport::Workbook book = testsupport::readWorkbook(documents + "/Mappe1.xlsx");
  ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
  ASSERT_EQ(book.sheetCount(), 3);
  EXPECT_EQ(book.sheetName(1), "Flächenbilanz");
  EXPECT_EQ(book.sheetName(2), "Längenbilanz");
  EXPECT_EQ(book.sheetName(3), "Tabelle3");
  EXPECT_EQ(book.activeSheet(), 2);
  QString type;
  EXPECT_EQ(book.cell(2, 1, 1).toString(), "Längenbilanz für C:\\PLAN\\Nord");
  EXPECT_EQ(book.cell(2, 7, 3, &type).toDouble(), 2500.0);
  EXPECT_NE(type, "str");
  EXPECT_EQ(book.cell(2, 7, 5, &type).toString(), "1E5");
  EXPECT_EQ(type, "str") << "the object's handle arrives as a text";
  EXPECT_EQ(book.cell(2, 7, 6).toInt(), 7);
  // The fitted columns: as wide as their widest text, the longer the wider.
  EXPECT_GE(book.columnWidth(2, 2), double(QStringLiteral("Straßenbegrenzungslinie").size()));
  EXPECT_GT(book.columnWidth(2, 2), book.columnWidth(2, 3));
  EXPECT_GT(book.columnWidth(2, 3), 0);
  EXPECT_EQ(book.columnWidth(2, 9), 0);
  EXPECT_EQ(book.columnWidth(1, 2), 0) << "the fitting touched the active sheet only";
  EXPECT_EQ(testsupport::readWorkbook(documents + "/Mappe2.xlsx").sheetCount(), 3);
  // Nothing else is left in the folder (no temporary file).
  EXPECT_EQ(QDir(documents).entryList(QDir::Files | QDir::Hidden), (QStringList{"Mappe1.xlsx", "Mappe2.xlsx"}));
}

TEST(Spreadsheet, WithoutAProgramForWorkbooksABoxSaysWhereItLies) {
  OpenedFiles desktop(false);
  ui::MessageBoxRecorder boxes;
  testsupport::writeFile(home::documentsDir() + "/Mappe1.xlsx", "schon da");
  {
    Application excel;
    excel.setVisible(true);
    excel.workbooks().add();
  }
  const QString written = home::documentsDir() + "/Mappe2.xlsx";
  EXPECT_EQ(testsupport::readFile(home::documentsDir() + "/Mappe1.xlsx"), "schon da") << "never written over";
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Arbeitsmappe");
  EXPECT_TRUE(boxes.boxes()[0].text.endsWith(written)) << boxes.boxes()[0].text.toStdString();
  EXPECT_EQ(testsupport::readWorkbook(written).sheetCount(), 3);
}

// The workbook gets the mode the user's umask gives a new file (not that of
// the hidden file it was written through).
class WorkbookMode : public ::testing::TestWithParam<std::pair<mode_t, QFileDevice::Permissions>> {};

TEST_P(WorkbookMode, FollowsTheUmask) {
  OpenedFiles desktop;
  const mode_t previous = ::umask(GetParam().first);
  {
    Application excel;
    excel.setVisible(true);
    excel.workbooks().add();
  }
  ::umask(previous);
  ASSERT_EQ(desktop.files.size(), 1);
  const QFileDevice::Permissions all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFile::permissions(desktop.files[0]) & all, GetParam().second);
  EXPECT_EQ(testsupport::readWorkbook(desktop.files[0]).sheetCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Umasks, WorkbookMode,
    ::testing::Values(
        std::pair{mode_t(022), QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther)},
        std::pair{mode_t(002), QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                          QFileDevice::ReadOther)},
        std::pair{mode_t(027), QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup)},
        std::pair{mode_t(077), QFileDevice::Permissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)}),
    [](const auto& info) { return "Umask0" + QString::number(info.param.first, 8).toStdString(); });

// The desktop's opener (xdg-open along PATH) that fails: it ends with a
// failure status, dies, or cannot be started at all. A box then says where
// the workbook lies.
struct OpenerCase {
  const char* name;
  const char* script; // what the opener does after noting its argument
};

class FailingOpener : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(FailingOpener, TheBoxSaysWhereTheWorkbookLies) {
  const QString bin = testsupport::makeTempDir(QStringLiteral("bin"));
  const QString noted = bin + QStringLiteral("/geoeffnet");
  const QString opener = bin + QStringLiteral("/xdg-open");
  testsupport::writeFile(opener, QByteArray(GetParam().script).replace("NOTED", QFile::encodeName(noted)));
  ASSERT_TRUE(QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner));
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(bin) + ':' + path);
  ui::MessageBoxRecorder boxes;
  {
    Application excel;
    excel.setVisible(true);
    excel.workbooks().add();
  }
  const QString written = home::documentsDir() + "/Mappe1.xlsx";
  const bool told = testsupport::waitUntil("the box about the failed opener", [&] { return !boxes.boxes().isEmpty(); });
  qputenv("PATH", path);
  ASSERT_TRUE(told);
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].caption, "Arbeitsmappe");
  EXPECT_EQ(boxes.boxes()[0].text, "Das Programm für Arbeitsmappen ließ sich nicht starten oder meldet einen Fehler.\r\n"
                                   "Die Arbeitsmappe liegt unter\r\n" + written);
  EXPECT_EQ(testsupport::readWorkbook(written).sheetCount(), 3);
  if (QFile::exists(noted)) EXPECT_EQ(testsupport::readFile(noted), QFile::encodeName(written) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Openers, FailingOpener,
    ::testing::Values(OpenerCase{"ExitStatus", "#!/bin/sh\necho \"$1\" > 'NOTED'\nexit 4\n"},
                      OpenerCase{"Dies", "#!/bin/sh\necho \"$1\" > 'NOTED'\nkill -KILL $$\n"},
                      OpenerCase{"CannotStart", "#!/kein/solcher/interpreter\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Spreadsheet, AnApplicationNeverShownWritesNothing) {
  OpenedFiles desktop;
  {
    Application excel;
    excel.workbooks().add().item(1).cells(1, 1).setValue(1.0);
  }
  EXPECT_TRUE(desktop.files.isEmpty());
  EXPECT_TRUE(QDir(home::documentsDir()).entryList(QDir::Files).isEmpty());
}

TEST(Spreadsheet, AWorkbookThatCannotBeWrittenIsTold) {
  OpenedFiles desktop;
  ui::MessageBoxRecorder boxes;
  // The documents "folder" is a file: nothing can be written into it.
  const QString documents = testsupport::homeDir() + QStringLiteral("/documents");
  testsupport::writeFile(documents, "kein Ordner");
  {
    Application excel;
    excel.setVisible(true);
    excel.workbooks().add();
  }
  EXPECT_TRUE(desktop.files.isEmpty());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.boxes()[0].icon, ui::BoxIcon::Warning);
  EXPECT_TRUE(boxes.boxes()[0].text.contains(documents)) << boxes.boxes()[0].text.toStdString();
  EXPECT_EQ(testsupport::readFile(documents), "kein Ordner");
}

TEST(Spreadsheet, IsCreatedByItsProgIdOnlyWhileRegistered) {
  EXPECT_EQ(Application::create(), nullptr);
  const QString program = testsupport::makeTempDir() + QStringLiteral("/calc");
  testsupport::writeFile(program, "#!/bin/sh\n");
  registerApplication(program);
  EXPECT_NE(Application::create(), nullptr);
  EXPECT_EQ(automation::localServerCommand(kClassId), winpath::toWindows(program) + " /automation");
  automation::removeClassKeys(unregistrationKeys());
  EXPECT_EQ(Application::create(), nullptr);
  EXPECT_FALSE(automation::classIdForProgId(kVersionedProgId).ok());
}
