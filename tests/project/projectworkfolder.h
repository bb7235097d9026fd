#pragma once
// A work folder with the table dictionary and the project table, and
// projects with their six folders below <tmp>/PROJEKTE/<name>/, as the tests
// of the project explorer, dialogs, wizard and archives use them. The test
// program defines CIVITECT_DICTIONARY.
#include <QDate>
#include <QDir>
#include <QTime>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

#include "frame/globals/globals.h"
#include "frame/globals/paths.h"
#include "lib/kv_net/kv_net.h"
#include "lib/kv_server/dbautoinc.h"
#include "lib/kv_server/valueconvert.h"
#include "platform/ui/messagebox.h"
#include "platform/winpath/winpath.h"
#include "project/database/pm_db.h"
#include "tests/lib/kv_server/dictionaryfolder.h"
#include "tests/support/forked.h"

namespace projecttest {

struct Project {
  QString name;
  QString info;
  bool folders = true;         // create the six folders
  QString creator = QString(); // ERZEUGER; empty: this computer
};

// Another workstation holding the record lock of one project (found by its
// upper-cased name), or without a name the table's file lock: a child
// process that takes the lock and keeps it until release().
class RecordLockElsewhere {
public:
  RecordLockElsewhere(const QString& dbk, const char* upperName) {
    m_child = fork();
    if (m_child == 0) {
      bool ok = false;
      {
        dbGeneralDBServer other(dbk + QStringLiteral("/PROJEKTE.DBF"), true, false, QStringLiteral("DBFCDX"));
        other.SETORDER(QStringLiteral("PROJEKTE"));
        ok = upperName ? other.SEEKEXACT(QString::fromLatin1(upperName)) && other.RLOCK() : other.FLOCK();
        m_locked.send();
        m_release.wait();
        other.UNLOCK();
      }
      _exit(ok ? 0 : 1);
    }
  }
  ~RecordLockElsewhere() {
    if (!m_released) {
      EXPECT_TRUE(release());
    }
  }
  RecordLockElsewhere(const RecordLockElsewhere&) = delete;
  RecordLockElsewhere& operator=(const RecordLockElsewhere&) = delete;
  // Waits until the child holds the lock.
  bool held() { return m_locked.wait(); }
  // Lets go of the lock; whether the child had it and ended well.
  ::testing::AssertionResult release() {
    m_released = true;
    m_release.send();
    return testsupport::childSucceeds(m_child, "the process holding the lock");
  }

private:
  testsupport::Handoff m_locked{"the lock of the second process"};
  testsupport::Handoff m_release{"the release of the lock"};
  pid_t m_child = -1;
  bool m_released = false;
};

// The two ways the project table refuses a new project: the counter has
// outgrown P_NR, so the new record cannot be stored, or another workstation
// holds the table's file lock, so no record can be appended.
struct Refusal {
  const char* what;
  bool fileLocked; // else the counter has outgrown P_NR
};
inline constexpr Refusal kRefusals[] = {{"the counter has outgrown P_NR", false},
                                        {"another workstation holds the file lock", true}};

// The project table of `dbk` refusing as `refusal` says while this lives.
class TableRefuses {
public:
  TableRefuses(const Refusal& refusal, const QString& dbk) {
    if (refusal.fileLocked) {
      m_other = std::make_unique<RecordLockElsewhere>(dbk, nullptr);
      EXPECT_TRUE(m_other->held());
      return;
    }
    EXPECT_TRUE(goZaehler->RAISECOUNTER(QStringLiteral("P_NR"), 100000000)) << "nine digits";
  }

private:
  std::unique_ptr<RecordLockElsewhere> m_other;
};

class WorkFolder : public ::testing::Test {
protected:
  void SetUp() override {
    makeDictionaryWorkFolder(dbk);
    ASSERT_TRUE(CHKPROJEKTDB());
    projects = QDir(dbk).absoluteFilePath(QStringLiteral("../PROJEKTE"));
    QDir().mkpath(projects);
  }
  void TearDown() override { DESTROYGLOBALS(); }

  // The native folder of category `sub` of project `name`.
  QString folder(const QString& name, const QString& sub) const {
    return projects + QLatin1Char('/') + name + QLatin1Char('/') + sub;
  }

  // Appends the projects; returns their numbers.
  QList<qlonglong> addProjects(const QList<Project>& list) {
    QList<qlonglong> numbers;
    PM_DB table;
    const std::pair<const char*, const char*> fields[] = {{"Z_PFAD", "CAD"},      {"R_PFAD", "RASTER"},
                                                          {"S_PFAD", "SACHDAT"},  {"T_PFAD", "TEXTE"},
                                                          {"K_PFAD", "TABELLEN"}, {"M_PFAD", "MULTIMEDIA"}};
    for (const Project& p : list) {
      EXPECT_TRUE(table.APPEND());
      const qlonglong nr = goZaehler->NEWID(QStringLiteral("P_NR"));
      numbers << nr;
      table.P_NR(nr);
      table.P_NAME(p.name);
      table.INFO(p.info);
      for (const auto& [field, sub] : fields) {
        const QString native = folder(p.name, QLatin1String(sub));
        if (p.folders) QDir().mkpath(native);
        table.FIELDPUT(QLatin1String(field), MAKEABSOLUTEPATH(winpath::toWindows(native)));
      }
      table.FIELDPUT(QStringLiteral("ERZEUGER"), p.creator.isEmpty() ? ComputerName() : p.creator);
      table.FIELDPUT(QStringLiteral("LASTWRITE"), QDate(2026, 3, 14));
      table.FIELDPUT(QStringLiteral("LASTTIME"), QStringLiteral("10:15:00"));
      table.FIELDPUT(QStringLiteral("INFO_1"), QStringLiteral("frei ") + p.name.left(10));
      EXPECT_TRUE(table.COMMIT()) << table.lastError().toStdString();
    }
    return numbers;
  }

  // The project table as the explorer and the dialogs must find it: the work
  // folder's while the process stands in another folder, and a damaged one
  // reported as a table that cannot be opened (not as one without projects).
  struct TableCase {
    const char* what;
    bool damaged; // else the process stands in another folder
  };
  static constexpr TableCase kTableCases[] = {{"the process stands in another folder", false}, {"a damaged table", true}};
  void prepare(const TableCase& c) {
    if (c.damaged) testsupport::writeFile(dbk + QStringLiteral("/PROJEKTE.DBF"), "kaputt");
    else ASSERT_TRUE(QDir::setCurrent(testsupport::makeTempDir(QStringLiteral("anderswo"))));
  }
  // The boxes a window showed as it opened in that case: none, or the one
  // that reports the table, with the table's reason.
  static void expectOpeningBoxes(const TableCase& c, const ui::MessageBoxRecorder& boxes) {
    if (!c.damaged) {
      EXPECT_TRUE(boxes.boxes().isEmpty()) << c.what << ": " << boxes.texts().join(QStringLiteral(" | ")).toStdString();
      return;
    }
    const QString start = QStringLiteral("Ich konnte die Projektdatenbank nicht öffnen!\r\n");
    ASSERT_EQ(boxes.boxes().size(), 1) << c.what;
    EXPECT_EQ(boxes.captions()[0], QStringLiteral("Projektdatenbank"));
    EXPECT_TRUE(boxes.texts()[0].startsWith(start)) << boxes.texts()[0].toStdString();
    EXPECT_GT(boxes.texts()[0].size(), start.size()) << "with the table's reason";
  }

  // The trimmed names of the visible records, in record order.
  static QStringList projectNames() {
    QStringList names;
    PM_DB table;
    table.SETORDER(0);
    for (table.GOTOP(); !table.Eof(); table.SKIP()) names << table.FieldGetTrim(QStringLiteral("P_NAME"));
    return names;
  }

  QString dbk, projects;
};

} // namespace projecttest
