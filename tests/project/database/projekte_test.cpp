/*
 * Exercises CHKPROJEKTDB, which gets the project table PROJEKTE.DBF ready in a work folder: it
 * creates the table, rebuilds its index, or converts an older structure, giving new project
 * numbers and renumbering the drawings to match. The fixture writes old tables and drawings first,
 * then the check runs, then the results are read back through PM_DB and dbZeichn. During a
 * conversion the old table stands aside as x_PROJEKTE.* beside the marker x_PROJEKTE.RUN, and
 * setProjektDbCheckpoint lets a test record, fail or kill the run at a named step. Tests that
 * convert in several rounds destroy the globals and make a new folder for each.
 */
#include <QDir>
#include <functional>
#include <map>
#include <QFile>
#include <poll.h>
#include <sys/inotify.h>
#include <gtest/gtest.h>

#include "frame/globals/globals.h"
#include "lib/cv_server/dbzeichn.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/disk/disk.h"
#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "project/database/pm_db.h"
#include "project/database/projectnames.h"
#include "platform/ui/messagebox.h"
#include "tests/lib/kv_server/workerprocess.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/forked.h"
#include "tests/support/testhome.h"

namespace {

// A work folder with the dictionary, the globals built on it (counter P_NR
// seeded with 1000) and the process standing in it.
class ProjectTable : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
  }
  // Tests that make a further work folder call DESTROYGLOBALS themselves before
  // makeDictionaryWorkFolder, so this call takes down only the last set.
  void TearDown() override { DESTROYGLOBALS(); }

  std::string file(const char* name) const { return (dbk + "/" + name).toStdString(); }

  // An older project table: `fields` with `driver`, one record per entry
  // {old number, name}.
  void makeOldTable(const std::vector<xbase::FieldDef>& fields, const char* driver,
                    const QList<std::pair<int, QString>>& projects, const char* nameField = "P_NAME") {
    // The driver must be the same for creating and opening, as it decides the file format.
    // `fields` must contain P_NR and the field named by `nameField`.
    xbase::Table::create(file("PROJEKTE.DBF"), fields, driver);
    xbase::Table t(file("PROJEKTE.DBF"), {false, false, driver});
    for (const auto& [number, name] : projects) {
      t.append();
      // The number is written as given and does not come from the counter, so a test can hand in
      // duplicates or numbers the counter has yet to give out.
      t.put("P_NR", xbase::Value::number(number, 8, 0));
      t.put(nameField, xbase::Value::text(name.toStdString()));
      // LW, ART and INFO are filled only where the structure has them; a negative index means the
      // field is absent. So the same helper serves the short dBase III tables.
      if (t.fieldIndex("LW") >= 0) t.put("LW", xbase::Value::text("X:"));
      if (t.fieldIndex("ART") >= 0) t.put("ART", xbase::Value::text("B-Plan"));
      if (t.fieldIndex("INFO") >= 0) t.put("INFO", xbase::Value::memo("Beschreibung " + name.toStdString()));
    }
    t.close();
  }
  // Drawings: one record per entry {project number, file name}.
  void addDrawings(const QList<std::pair<int, QString>>& drawings) {
    dbZeichn table;
    // A failed ASSERT here leaves only this helper, not the calling test, which then goes on to
    // its own checks without the drawings.
    ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
    for (const auto& [number, name] : drawings) {
      table.APPEND();
      table.FIELDPUT("P_NR", number);
      table.FIELDPUT("Z_NAME", name);
      ASSERT_TRUE(table.COMMIT());
    }
  }
  QMap<QString, int> drawingsByName() {
    QMap<QString, int> out;
    dbZeichn table;
    // Keyed by file name and without regard to record order, so the drawings of a test need
    // distinct names: of two equal ones the later record would win.
    for (table.GOTOP(); !table.Eof(); table.SKIP(1)) out[table.FieldGetTrim("Z_NAME")] = table.FIELDGET("P_NR").toInt();
    return out;
  }
  QMap<QString, int> projectsByName() {
    QMap<QString, int> out;
    PM_DB table;
    // Needs a table that PM_DB can open, so tests call it after CHKPROJEKTDB. As above, a repeated
    // project name would keep only the last number.
    for (table.GOTOP(); !table.Eof(); table.SKIP(1)) out[table.FieldGetTrim("P_NAME")] = table.FIELDGET("P_NR").toInt();
    return out;
  }
  static std::vector<xbase::FieldDef> structureWithout(const QStringList& left) {
    std::vector<xbase::FieldDef> out;
    // Derived from today's structure, so the old tables change along with it. Each row gives name,
    // type and length; decimals are set to 0. Leaving out ERZ_NAME and BEARB_NAME turns the 31
    // fields into 29, an empty list gives today's table.
    for (const QVariantList& f : PM_DB_VO::structure())
      if (!left.contains(f[0].toString()))
        out.push_back({f[0].toString().toStdString(), f[1].toString().at(0).toLatin1(), f[2].toInt(), 0});
    return out;
  }

  // The old projects and drawings of the conversion tests: two projects
  // whose old numbers are the counter's next two, swapped, and two that
  // share the number 7; in a table of 29 fields or, with `dBase3`, in a
  // dBase III table with the name in NAME and no memo field.
  void makeOldProjectsWithDrawings(bool dBase3 = false) {
    // With the counter at 1000 and numbers given in record order, Altstadt goes 1001 -> 1000,
    // Hafen 1000 -> 1001, Erster 7 -> 1002 and Zweiter 7 -> 1003. The swap catches a drawing
    // renumbered twice: altstadt.dwg, once at 1000, looks just like a drawing of the old Hafen.
    const QList<std::pair<int, QString>> projects{{1001, "Altstadt"}, {1000, "Hafen"}, {7, "Erster"}, {7, "Zweiter"}};
    if (dBase3)
      makeOldTable({{"P_NR", 'N', 8, 0}, {"NAME", 'C', 60, 0}, {"Z_PFAD", 'C', 80, 0}}, "DBFNTX", projects, "NAME");
    else
      makeOldTable(structureWithout({"ERZ_NAME", "BEARB_NAME"}), "DBFCDX", projects);
    // sieben.dwg could belong to either project numbered 7 and has to end with the first, Erster.
    // No project has the number 99, so fremd.dwg must keep it.
    addDrawings({{1001, "altstadt.dwg"}, {1000, "hafen.dwg"}, {7, "sieben.dwg"}, {99, "fremd.dwg"}});
  }
  // Every project once, found by name, and every drawing with its project.
  void expectDrawingsFollowTheirProjects(const std::string& context) {
    // The numbers are read from the table instead of being fixed, so the check also holds after a
    // repeated conversion that drew other numbers. What counts is that altstadt.dwg carries
    // whatever number Altstadt has now. QMap sorts its keys, hence the alphabetical list.
    const QMap<QString, int> projects = projectsByName();
    EXPECT_EQ(projects.keys(), (QStringList{"Altstadt", "Erster", "Hafen", "Zweiter"})) << context;
    EXPECT_EQ(drawingsByName(), (QMap<QString, int>{{"altstadt.dwg", projects.value("Altstadt")},
                                                    {"hafen.dwg", projects.value("Hafen")},
                                                    {"sieben.dwg", projects.value("Erster")},
                                                    {"fremd.dwg", 99}}))
        << context;
    PM_DB table;
    // The search text is in capitals because the controlling order is keyed on UPPER(P_NAME).
    EXPECT_TRUE(table.SEEK("ALTSTADT")) << context << ": the table has its index";
  }
  // Runs CHKPROJEKTDB in a child process that dies, as in a crash, when it
  // reaches `step` for the `nth` time.
  static void crashAt(const char* step, int nth) {
    // The hook is set in the child's copy of the process, so the parent can run the next check
    // without it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setProjektDbCheckpoint([step, nth, seen = 0](const char* reached) mutable {
        // `seen` lives in the lambda and grows only when the step matches, as && stops before the
        // increment otherwise. _exit skips destructors and exit handlers, so nothing is tidied up
        // and the files stay as the step found them.
        if (std::string(reached) == step && ++seen == nth) _exit(0);
        return true;
      });
      CHKPROJEKTDB();
      // Arriving here means the step was never reached the `nth` time; the non-zero code makes the
      // parent's assertion fail instead of letting a test pass without its crash.
      _exit(1);
    }
    ASSERT_TRUE(testsupport::childSucceeds(child, std::string("the check that was to crash at ") + step));
  }

  // Paths are built from this at the time of use, since a test with several rounds passes it to
  // makeDictionaryWorkFolder again for each.
  QString dbk;
};

} // namespace

TEST_F(ProjectTable, AnEmptyFolderGetsTheTableWithItsMemoAndBothOrders) {
  ASSERT_TRUE(CHKPROJEKTDB());
  for (const char* name : {"PROJEKTE.DBF", "PROJEKTE.FPT", "PROJEKTE.CDX"}) EXPECT_TRUE(QFile::exists(dbk + "/" + name)) << name;
  PM_DB table;
  ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
  EXPECT_EQ(table.DBSTRUCT(), PM_DB_VO::structure());
  EXPECT_EQ(table.FCOUNT(), 31);
  // Field positions count from 1, so FIELDNAME(31) is the last of the 31 fields.
  EXPECT_EQ(table.FIELDNAME(23), "ERZ_NAME");
  EXPECT_EQ(table.FIELDNAME(31), "ART");
  EXPECT_EQ(table.ORDERNAME(), "PROJEKTE") << "order 1 controls";
  ASSERT_TRUE(table.SETORDER(2));
  EXPECT_EQ(table.ORDERNAME(), "PROJ_NR");
  // STR pads to eight places with leading blanks, so the text keys sort like the numbers: 99 comes
  // before 1000, which unpadded text would reverse.
  EXPECT_EQ(table.ORDERKEY(), "STR(P_NR,8,0)");
}

TEST_F(ProjectTable, TodaysTableKeepsItsRecordsAndGetsItsIndexBack) {
  ASSERT_TRUE(CHKPROJEKTDB());
  {
    PM_DB table;
    table.APPEND();
    // A number far from the counter's 1000, so that a table wrongly taken for an old one and
    // converted would show at once.
    table.P_NR(4711);
    table.P_NAME("Neubaugebiet Süd");
    ASSERT_TRUE(table.COMMIT());
  }
  // The index thrown away by a data reorganisation, cut to nothing by a
  // build an earlier version left half-way (the program ended at every
  // start then), or without one of its orders.
  const std::map<std::string, std::function<void()>> losses{
      {"gone", [&] { QFile::remove(dbk + "/PROJEKTE.CDX"); }},
      {"cut to nothing", [&] { testsupport::writeFile(dbk + "/PROJEKTE.CDX", ""); }},
      {"without PROJ_NR",
       [&] {
         // The whole index file goes first and is then made again with the name order only, which
         // leaves PROJ_NR missing from a readable index.
         QFile::remove(dbk + "/PROJEKTE.CDX");
         xbase::Table t(file("PROJEKTE.DBF"), {false, false, "DBFCDX"});
         t.createOrder("PROJEKTE", "UPPER(P_NAME)");
       }},
  };
  // The map runs in the order of its keys, and each later loss strikes the index that the round
  // before had rebuilt. The PM_DB at the end of the body is gone before the next loss touches the
  // file.
  for (const auto& [loss, lose] : losses) {
    lose();
    ui::MessageBoxRecorder boxes;
    ASSERT_TRUE(CHKPROJEKTDB()) << loss;
    // Rebuilding an index is not worth a message to the user, so no box may appear.
    EXPECT_TRUE(boxes.boxes().isEmpty()) << loss;
    EXPECT_EQ(projectsByName(), (QMap<QString, int>{{"Neubaugebiet Süd", 4711}})) << loss << ": not renumbered";
    PM_DB table;
    EXPECT_TRUE(table.SEEK("NEUBAUGEBIET SÜD")) << loss;
    EXPECT_TRUE(table.SETORDER("PROJ_NR")) << loss;
  }
}

TEST_F(ProjectTable, OlderStructureIsConvertedWithNewNumbersAndItsDrawingsFollow) {
  // two old projects swap numbers with the counter's: 1001 -> 1000, 1000 -> 1001;
  // and two old records share the number 7
  makeOldTable(structureWithout({"ERZ_NAME", "BEARB_NAME"}), "DBFCDX",
               {{1001, "Altstadt"}, {1000, "Hafen"}, {7, "Erster"}, {7, "Zweiter"}});
  addDrawings({{1001, "altstadt.dwg"}, {1000, "hafen.dwg"}, {7, "sieben.dwg"}, {99, "fremd.dwg"}});

  ASSERT_TRUE(CHKPROJEKTDB());
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.DBF")) << "set aside until the next start";
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.FPT"));
  // The counter starts at 1000 and the records are numbered in their order in the old table, which
  // makes these numbers exact.
  EXPECT_EQ(projectsByName(),
            (QMap<QString, int>{{"Altstadt", 1000}, {"Hafen", 1001}, {"Erster", 1002}, {"Zweiter", 1003}}));
  EXPECT_EQ(drawingsByName(),
            (QMap<QString, int>{{"altstadt.dwg", 1000}, {"hafen.dwg", 1001}, {"sieben.dwg", 1002}, {"fremd.dwg", 99}}))
      << "each drawing renumbered once, a shared old number goes to the first project";

  PM_DB table;
  ASSERT_TRUE(table.SEEK("ALTSTADT"));
  EXPECT_EQ(table.FieldGetTrim("LW"), "X:") << "fields at the end of the old structure come along";
  EXPECT_EQ(table.FieldGetTrim("ART"), "B-Plan");
  EXPECT_EQ(table.FIELDGET("INFO").toString(), "Beschreibung Altstadt");
  EXPECT_EQ(table.FieldGetTrim("ERZ_NAME"), "");
  EXPECT_EQ(table.FCOUNT(), 31);

  // Closed so that the second check meets the table as a new program start would, with nobody
  // holding it.
  table.CLOSE();
  ASSERT_TRUE(CHKPROJEKTDB());
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.DBF")) << "leftovers go at the next start";
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.FPT"));
  // Still four projects: the converted table is recognised as current and the set-aside one is not
  // copied in again.
  EXPECT_EQ(projectsByName().size(), 4);
}

// A conversion is one operation: it waits for the disk a number of times
// that does not grow with its projects and drawings.
TEST_F(ProjectTable, AConversionWaitsForTheDiskAsOftenWhateverItsProjects) {
  const auto waitsOfConversion = [&](int projects) {
    // A new folder and new globals for each size, so that the second measurement does not start
    // from the first one's files.
    DESTROYGLOBALS();
    makeDictionaryWorkFolder(dbk);
    QList<std::pair<int, QString>> old, drawings;
    for (int i = 1; i <= projects; ++i) {
      old.append({i, QStringLiteral("Projekt %1").arg(i)});
      for (const char* d : {"a", "b"}) drawings.append({i, QStringLiteral("plan%1%2.dwg").arg(i).arg(d)});
    }
    makeOldTable(structureWithout({"ERZ_NAME", "BEARB_NAME"}), "DBFCDX", old);
    addDrawings(drawings);
    // Read only after the old table and the drawings are written, so their own waits are not
    // counted.
    const std::uint64_t before = disk::syncCount();
    EXPECT_TRUE(CHKPROJEKTDB());
    const std::uint64_t waits = disk::syncCount() - before;
    const QMap<QString, int> numbers = projectsByName();
    EXPECT_EQ(numbers.size(), projects);
    const QMap<QString, int> drawn = drawingsByName();
    // Looks at the second drawing of each project, which would keep its old number if renumbering
    // stopped at the first match.
    for (int i = 1; i <= projects; ++i)
      EXPECT_EQ(drawn.value(QStringLiteral("plan%1b.dwg").arg(i)), numbers.value(QStringLiteral("Projekt %1").arg(i)))
          << "the drawings follow project " << i;
    EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN"));
    return waits;
  };
  // The declarators are evaluated from left to right: first 20 projects with 40 drawings, then 40
  // with 80.
  const std::uint64_t some = waitsOfConversion(20), twice = waitsOfConversion(40);
  // Without this, a counter that stayed at 0 would satisfy the comparison below and prove nothing.
  EXPECT_GT(some, 0u);
  EXPECT_LE(twice, some) << "twice the projects and drawings wait no more often";
}

TEST_F(ProjectTable, OlderDriverIsConvertedWithItsNameField) {
  makeOldTable({{"P_NR", 'N', 8, 0}, {"NAME", 'C', 60, 0}, {"INFO", 'M', 10, 0}, {"Z_PFAD", 'C', 80, 0}}, "DBFNTX",
               {{12, "Gewerbegebiet Nord"}}, "NAME");
  // This driver keeps memos in a .DBT; the .FPT belongs to the new format and must not exist
  // before the conversion.
  ASSERT_FALSE(QFile::exists(dbk + "/PROJEKTE.FPT"));
  ASSERT_TRUE(CHKPROJEKTDB());
  EXPECT_EQ(projectsByName(), (QMap<QString, int>{{"Gewerbegebiet Nord", 1000}}));
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.DBT"));
  ASSERT_TRUE(CHKPROJEKTDB());
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.DBT")) << "the old memo file is not erased";
}

// dBase III tables as older versions left them: the name in P_NAME or in
// NAME, with a memo field (and its .DBT) or without one (and so no .DBT).
TEST_F(ProjectTable, OlderDriversTablesAreConvertedWithTheirNamesWithOrWithoutMemo) {
  const struct {
    const char* label;
    std::vector<xbase::FieldDef> fields;
    const char* nameField;
  } tables[] = {
      {"P_NAME and memo", {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 60, 0}, {"INFO", 'M', 10, 0}}, "P_NAME"},
      {"P_NAME, no memo", {{"P_NR", 'N', 8, 0}, {"P_NAME", 'C', 60, 0}, {"Z_PFAD", 'C', 80, 0}}, "P_NAME"},
      {"NAME, no memo", {{"P_NR", 'N', 8, 0}, {"NAME", 'C', 60, 0}, {"Z_PFAD", 'C', 80, 0}}, "NAME"},
  };
  const QMap<QString, int> converted{{"Gewerbegebiet Nord", 1000}, {"Hafen", 1001}};
  for (const auto& t : tables) {
    // Starting over also seeds the counter with 1000 again, so the same expected numbers, 12 ->
    // 1000 and 13 -> 1001, fit each round.
    DESTROYGLOBALS();
    makeDictionaryWorkFolder(dbk);
    makeOldTable(t.fields, "DBFNTX", {{12, "Gewerbegebiet Nord"}, {13, "Hafen"}}, t.nameField);
    ASSERT_FALSE(QFile::exists(dbk + "/PROJEKTE.FPT")) << t.label;

    ASSERT_TRUE(CHKPROJEKTDB()) << t.label;
    EXPECT_EQ(projectsByName(), converted) << t.label;
    {
      PM_DB table;
      EXPECT_EQ(table.FCOUNT(), 31) << t.label;
      EXPECT_TRUE(table.SEEK("HAFEN")) << t.label << ": the table has its index";
    }
    ASSERT_TRUE(CHKPROJEKTDB()) << t.label;
    EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.DBF")) << t.label << ": the set-aside table goes at the next start";
    // The same numbers after a second check show that a converted table is not converted again.
    EXPECT_EQ(projectsByName(), converted) << t.label << ", next start";
  }
}

TEST_F(ProjectTable, AConversionCutShortIsUndoneAndDoneAgain) {
  makeOldTable(structureWithout({"ERZ_NAME", "BEARB_NAME"}), "DBFCDX", {{5, "Altstadt"}});
  // what a crash in the middle of a conversion leaves behind
  ASSERT_TRUE(QFile::rename(dbk + "/PROJEKTE.DBF", dbk + "/x_PROJEKTE.DBF"));
  ASSERT_TRUE(QFile::rename(dbk + "/PROJEKTE.FPT", dbk + "/x_PROJEKTE.FPT"));
  std::vector<xbase::FieldDef> today = structureWithout({});
  // Today's structure but no records: taken by itself it would pass for a finished table, and
  // Altstadt would be lost with the set-aside files. The marker made next tells the two cases
  // apart.
  xbase::Table::create(file("PROJEKTE.DBF"), today);
  testsupport::writeFile(dbk + "/x_PROJEKTE.RUN", "");

  ASSERT_TRUE(CHKPROJEKTDB());
  // The files were moved by hand and the counter was not touched, so the repeated conversion still
  // begins with 1000.
  EXPECT_EQ(projectsByName(), (QMap<QString, int>{{"Altstadt", 1000}})) << "the set-aside records were not lost";
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN"));
}

TEST_F(ProjectTable, TableOpenElsewhereIsUsedUnchanged) {
  makeOldTable(structureWithout({"ERZ_NAME", "BEARB_NAME"}), "DBFCDX", {{5, "Altstadt"}});
  {
    xbase::Table t(file("PROJEKTE.DBF"), {false, false, "DBFCDX"});
    t.createOrder("PROJEKTE", "UPPER(P_NAME)");
  }
  // A separate process holds the table, as another workstation would. The check has to succeed
  // without converting, so the old 29 fields are still there afterwards.
  auto other = startWorker({"hold", dbk + "/PROJEKTE.DBF"});
  EXPECT_TRUE(CHKPROJEKTDB());
  stopWorker(*other);
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.DBF"));
  EXPECT_EQ(PM_DB().FCOUNT(), 29);
}

TEST(PmDb, FieldSpecificationsAndLabels) {
  const auto fields = PM_DB_VO::FIELDDESC();
  // Two fewer than the 31 fields of the table structure, so positions in the two lists must not be
  // taken as equal.
  ASSERT_EQ(fields.size(), 29);
  EXPECT_EQ(fields.first().name, "P_NR");
  EXPECT_EQ(fields.last().name, "ART");
  const struct {
    PmDbFieldSpec spec;
    const char* caption;
  } cases[] = {{PM_DB_VO_P_NR(), "P Nr"}, {PM_DB_VO_VERZEICHN(), "Verzeichn"}, {PM_DB_VO_AKT_ZEICH(), "Akt Zeich"},
               {PM_DB_VO_INFO_1(), "Info 1"}, {PM_DB_VO_LW(), "Lw"}};
  // Captions follow from the field names: underscores become blanks and each word keeps only its
  // first letter large, as in AKT_ZEICH -> "Akt Zeich".
  for (const auto& c : cases) EXPECT_EQ(c.spec.caption, c.caption);
  EXPECT_EQ(PM_DB_VO_P_NR().helpContext, "pm_db_vo_P_NR");
  EXPECT_EQ(PM_DB_VO_FIRSTWRITE().USUALTYPE(), 2);
  EXPECT_EQ(PM_DB_VO_P_NAME().length, 200);
}

TEST_F(ProjectTable, ADamagedTableIsReportedAndLeftAlone) {
  const QByteArray damaged("\xF5\x7A\x0C\x0C\xFF\xFF\xFF\x7F", 8);
  testsupport::writeFile(dbk + "/PROJEKTE.DBF", damaged);
  testsupport::writeFile(dbk + "/PROJEKTE.FPT", QByteArray(512, '\0'));
  ui::MessageBoxRecorder boxes;
  // Unlike a lost index, an unreadable table cannot be rebuilt: the check returns false with
  // exactly one message. Comparing the bytes afterwards shows that the file was neither rewritten
  // nor replaced by an empty table.
  EXPECT_FALSE(CHKPROJEKTDB());
  ASSERT_EQ(boxes.boxes().size(), 1);
  EXPECT_EQ(boxes.captions()[0], "Projektdatenbank");
  EXPECT_TRUE(boxes.texts()[0].contains("PROJEKTE.DBF")) << boxes.texts()[0].toStdString();
  EXPECT_EQ(testsupport::readFile(dbk + "/PROJEKTE.DBF"), damaged);
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.DBF"));
}

TEST_F(ProjectTable, ATableObjectWithoutFileOpensTheWorkFoldersTable) {
  ASSERT_TRUE(CHKPROJEKTDB());
  {
    PM_DB table;
    table.APPEND();
    table.P_NAME("Altstadt");
    ASSERT_TRUE(table.COMMIT());
  }
  const QString elsewhere = testsupport::makeTempDir(QStringLiteral("elsewhere"));
  // Moves the process out of the work folder, so a bare file name would now lead elsewhere. PM_DB
  // has to find the table through the globals, and must not create one here.
  ASSERT_TRUE(QDir::setCurrent(elsewhere));
  PM_DB table;
  ASSERT_TRUE(table.USED()) << table.lastError().toStdString();
  EXPECT_TRUE(table.SEEK("ALTSTADT"));
  EXPECT_FALSE(QFile::exists(elsewhere + "/PROJEKTE.DBF"));
}

TEST_F(ProjectTable, AConversionCutShortIsFinishedOrUndoneAtTheNextStart) {
  // where the process dies: set aside; new table made; drawings planned;
  // one drawing renumbered; all drawings renumbered, before the index
  const struct {
    const char* step;
    int nth;
  } crashes[] = {{"create", 1}, {"copy", 1}, {"drawing", 1}, {"drawing", 2}, {"orders", 1}};
  // Five crash points for each of the two old formats, ten rounds in all.
  for (const bool dBase3 : {false, true}) {
    for (const auto& c : crashes) {
      const std::string context = std::string(dBase3 ? "dBase III, " : "") + c.step + " #" + std::to_string(c.nth);
      DESTROYGLOBALS();
      makeDictionaryWorkFolder(dbk);
      makeOldProjectsWithDrawings(dBase3);
      crashAt(c.step, c.nth);
      // Makes sure the crash really fell inside a conversion; without the marker the next check
      // would have nothing to finish or undo.
      ASSERT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.RUN")) << context;

      ASSERT_TRUE(CHKPROJEKTDB()) << context;
      EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN")) << context;
      expectDrawingsFollowTheirProjects(context);
      // A further check must change nothing: were the work repeated, drawings already renumbered
      // could move on to another project.
      ASSERT_TRUE(CHKPROJEKTDB()) << context;
      expectDrawingsFollowTheirProjects(context + ", next start");
    }
  }
}

TEST_F(ProjectTable, TwoWorkstationsStartingTogetherTakeTurns) {
  makeOldProjectsWithDrawings();
  // Created before the fork so that both processes share it.
  testsupport::Handoff copying("the first workstation to start copying");
  // The first, holding the check's lock, copies the projects into the new
  // table only once the second has come to that lock (opened its file).
  const QByteArray lockFile = QFile::encodeName(dbk + "/PROJEKTE.LCK");
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    setProjektDbCheckpoint([&, seen = 0](const char* step) mutable {
      if (std::string(step) == "copy" && ++seen == 1) {
        // The watch has to stand before the signal is sent; otherwise the second could open the
        // lock file in between, and the first would wait for an event already past.
        const int watch = inotify_init1(IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, lockFile.constData(), IN_OPEN) < 0) _exit(3);
        copying.send();
        pollfd opened{watch, POLLIN, 0};
        // Anything but one ready descriptor, such as a timeout, ends the child with its own code,
        // and the parent's check of the child fails.
        if (poll(&opened, 1, testsupport::kWaitMs) != 1) _exit(4);
      }
      return true;
    });
    _exit(CHKPROJEKTDB() ? 0 : 1);
  }
  // Only now is the first known to be in the middle of its conversion; starting the check earlier
  // could let this process win the lock.
  ASSERT_TRUE(copying.wait());
  // the second starts meanwhile: it waits, and finds the table converted
  EXPECT_TRUE(CHKPROJEKTDB());
  EXPECT_TRUE(testsupport::childSucceeds(first, "the first workstation"));
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN"));
  expectDrawingsFollowTheirProjects("after both");
}

TEST_F(ProjectTable, AFailedConversionGivesTheOldTableBackWithItsDrawingsAndIndex) {
  const struct {
    const char* step;
    int nth;
  } failures[] = {{"drawing", 2}, {"orders", 1}};
  for (const auto& f : failures) {
    const std::string context = std::string(f.step) + " #" + std::to_string(f.nth);
    DESTROYGLOBALS();
    makeDictionaryWorkFolder(dbk);
    makeOldProjectsWithDrawings();
    // Returning false makes the step count as failed, while the process lives on and has to undo
    // its work itself.
    setProjektDbCheckpoint([&f, seen = 0](const char* reached) mutable {
      return !(std::string(reached) == f.step && ++seen == f.nth);
    });
    // Still true, because the old table is back in place and usable; the conversion is merely put
    // off.
    EXPECT_TRUE(CHKPROJEKTDB()) << context;
    // Cleared before the next check, which is to run undisturbed. The hook also refers to `f`,
    // which does not outlive this test.
    setProjektDbCheckpoint({});
    EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN")) << context;
    EXPECT_EQ(projectsByName(), (QMap<QString, int>{{"Altstadt", 1001}, {"Hafen", 1000}, {"Erster", 7}, {"Zweiter", 7}}))
        << context << ": the old table, unchanged";
    // At the second "drawing" step one drawing already has its new number, so the undo must put
    // that one back, not just leave the others alone.
    EXPECT_EQ(drawingsByName(),
              (QMap<QString, int>{{"altstadt.dwg", 1001}, {"hafen.dwg", 1000}, {"sieben.dwg", 7}, {"fremd.dwg", 99}}))
        << context << ": the drawings keep their old numbers";
    {
      PM_DB table;
      EXPECT_EQ(table.FCOUNT(), 29) << context;
      EXPECT_TRUE(table.SEEK("HAFEN")) << context << ": the old table has its index again";
    }
    ASSERT_TRUE(CHKPROJEKTDB()) << context;
    expectDrawingsFollowTheirProjects(context + ", converted at the next start");
  }
}

TEST_F(ProjectTable, ASetAsideTableThatCannotComeBackKeepsItsMarkerAndFiles) {
  makeOldProjectsWithDrawings();
  // the new table cannot be made, and the old one cannot go back
  setProjektDbCheckpoint([this](const char* reached) {
    // Writing a file below this path makes PROJEKTE.DBF a folder that is not empty, so neither a
    // new table nor the renamed old one can take its place. Returning true lets the conversion run
    // into this on its own.
    if (std::string(reached) == "create") testsupport::writeFile(dbk + "/PROJEKTE.DBF/blocked", "");
    return true;
  });
  {
    ui::MessageBoxRecorder boxes;
    EXPECT_FALSE(CHKPROJEKTDB());
    EXPECT_EQ(boxes.boxes().size(), 1);
  }
  setProjektDbCheckpoint({});
  // The old records now exist only in the set-aside files, and the marker is what leads the next
  // check back to them; losing either would lose the projects.
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.RUN"));
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.DBF"));
  EXPECT_TRUE(QFile::exists(dbk + "/x_PROJEKTE.FPT"));

  ASSERT_TRUE(QDir(dbk + "/PROJEKTE.DBF").removeRecursively());
  ASSERT_TRUE(CHKPROJEKTDB());
  expectDrawingsFollowTheirProjects("after the obstacle went");
}

TEST_F(ProjectTable, AnOlderDriversTableOpenElsewhereIsNotSetAside) {
  makeOldTable({{"P_NR", 'N', 8, 0}, {"NAME", 'C', 60, 0}, {"INFO", 'M', 10, 0}}, "DBFNTX", {{12, "Hafen"}}, "NAME");
  const QByteArray before = testsupport::readFile(dbk + "/PROJEKTE.DBF");
  auto other = startWorker({"hold", dbk + "/PROJEKTE.DBF"});
  ui::MessageBoxRecorder boxes;
  QStringList steps;
  setProjektDbCheckpoint([&steps](const char* reached) {
    // Notes each step reached. An empty list proves more than the missing x_ files below, which
    // would also be missing had the table been moved and put back.
    steps << reached;
    return true;
  });
  CHKPROJEKTDB();
  setProjektDbCheckpoint({});
  EXPECT_EQ(steps, QStringList()) << "set aside, if only for a moment, under the other workstation";
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.DBF"));
  EXPECT_FALSE(QFile::exists(dbk + "/x_PROJEKTE.RUN"));
  EXPECT_EQ(testsupport::readFile(dbk + "/PROJEKTE.DBF"), before);
  stopWorker(*other);

  // With the other process gone the same table is converted as usual, 12 -> 1000.
  ASSERT_TRUE(CHKPROJEKTDB());
  EXPECT_EQ(projectsByName(), (QMap<QString, int>{{"Hafen", 1000}}));
}

// A name becomes the name of the project's folders: what would lead out of
// the base folder, name it or name a drive is refused; dots within a name
// are part of it.
TEST(ProjectNames, OnlyAFolderPartIsRefused) {
  const struct {
    const char* name;
    bool refused;
  } cases[] = {{"Abschnitt 1..3", false}, {"B-Plan 2005..2010", false}, {"..Vorentwurf", false}, {"Stand..", false},
               {"...", false},           {"Sued", false},              {"..", true},           {".", true},
               {"a/b", true},            {"/", true},                  {"Nord\\Süd", true},   {"..\\Alt", true},
               {"../Alt", true},         {"C:Plan", true},             {"Ortsmitte: 1. Änderung", true}};
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    const QString refusal = projectNameRefusal(name);
    // An empty text means the name is accepted; otherwise the text is the message for the user,
    // which quotes the name on a line of its own.
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.name << ": " << refusal.toStdString();
    if (c.refused)
      EXPECT_TRUE(refusal.startsWith("Der Projektname\r\n" + name + "\r\nenthält eine Verzeichnisangabe"))
          << refusal.toStdString();
  }
}
