#include "tests/designation-server/symbols/symbolfixture.h"

#include <QDir>
#include <QProcess>

#include "platform/winpath/winpath.h"
#include "platform/xbase/table.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

struct Row {
  const char* key;
  const char* name;
  int kind;
  const char* symbol;
};

// Layer 15 and a neighbour. Two keys share BANK; LEUCHTE lies in two
// folders; FINDLING has no drawing; the hedge is a line.
const Row kRows[] = {
    {"14000", "Verkehrsflächen", 1, ""},   {"14010", "Poller", 3, "POLLER"},
    {"15000", "Ausstattung", 1, ""},       {"15010", "Laubbaum", 3, "BAUM"},
    {"15011", "Nadelbaum", 3, "NADELBAUM"}, {"15020", "Straßenleuchte", 3, "LEUCHTE"},
    {"15030", "Sitzbank", 3, "BANK"},      {"15031", "Parkbank", 3, "bank"},
    {"15040", "Spielplatz", 3, "SPIELPLATZ"}, {"15050", "Papierkorb", 3, "PAPIERKORB"},
    {"15060", "Brunnen", 3, "BRUNNEN"},    {"15070", "Fahrradständer", 3, "FAHRRAD"},
    {"15080", "Hecke", 2, "HECKE"},        {"15090", "Findling", 3, "FINDLING"},
    {"X15AB", "Sonderobjekt", 3, "SONDER"}, {"16000", "Gewässer", 1, ""},
};

} // namespace

void TestOwner::openProfileTable() {
  ++opens;
  table = std::make_unique<MyServer>(path);
  table->SETORDER(QStringLiteral("CODE_NR"));
}

void SymbolFixture::SetUp() {
  makeWorkFolder(iniWithTimeout(5));
  ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/SYS/SUPPORT")));
  owner.path = root + QStringLiteral("/DBK/OBJPROF1.DBF");
  owner.folder = dbk.toUpper();
  using xbase::FieldDef;
  xbase::Table::create(owner.path.toStdString(),
                       {{"CODE_NR", 'C', 10}, {"TYPUS", 'C', 60}, {"FLAECHE", 'N', 1}, {"SYMB", 'C', 20},
                        {"OBJBEF", 'C', 1}, {"BEFEHL", 'C', 30}, {"L_N_NAM", 'C', 30}, {"L_N_FAR", 'C', 3},
                        {"L_N_LTP", 'C', 30}, {"L_N_LSTARK", 'N', 4}, {"L_N_PLOT", 'N', 1}, {"S_WIN", 'C', 10},
                        {"S_X_FACT", 'C', 10}, {"S_Y_FACT", 'C', 10}, {"M_SCAL", 'C', 1}, {"LTSCALE_N", 'C', 10},
                        {"PARENT_ID", 'C', 10}});
  {
    xbase::Table t(owner.path.toStdString(), {false, false, "DBFCDX"});
    t.createOrder("CODE_NR", "upper(code_nr)");
    for (const Row& row : kRows) {
      t.append();
      t.put("CODE_NR", xbase::Value::text(row.key));
      t.put("TYPUS", xbase::Value::text(row.name));
      t.put("FLAECHE", xbase::Value::number(row.kind));
      t.put("SYMB", xbase::Value::text(row.symbol));
      t.put("PARENT_ID", xbase::Value::text("0000000000"));
    }
  }
  owner.openProfileTable();
  owner.opens = 0;
  ASSERT_TRUE(owner.table->USED()) << owner.table->lastError().toStdString();

  for (const char* name : {"BAUM", "NADELBAUM", "LEUCHTE", "Bank", "SPIELPLATZ", "PAPIERKORB", "BRUNNEN", "FAHRRAD",
                           "POLLER", "HECKE"})
    writeDrawing(QStringLiteral("SYS/SUPPORT"), QString::fromLatin1(name));
  writeDrawing(QStringLiteral("USR"), QStringLiteral("leuchte"));
  testsupport::writeFile(root + QStringLiteral("/SYS/SUPPORT/LIESMICH.TXT"), "kein Symbol");

  registerStandin(16);
  bindStandin();
  standinInvoke({QStringLiteral("DOCUMENTS")}, QStringLiteral("ADD"));
  const automation::Object files = automation::Object::from(standinGet({QStringLiteral("PREFERENCES"), QStringLiteral("FILES")}));
  ASSERT_TRUE(files.put(QStringLiteral("SUPPORTPATH"), winpath::toWindows(root + QStringLiteral("/SYS/SUPPORT")) +
                                                             QLatin1Char(';') + winpath::toWindows(root + QStringLiteral("/USR")))
                  .ok());
  clearJournal();
}

void SymbolFixture::TearDown() {
  owner.table.reset();
  quitStandin();
  StandinFixture::TearDown();
}

void SymbolFixture::writeDrawing(const QString& folder, const QString& name) {
  testsupport::writeFile(root + QLatin1Char('/') + folder + QLatin1Char('/') + name + QStringLiteral(".dwg"), "AC1015");
}

QStringList SymbolFixture::dbfreadRecords() const {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from dbfread import DBF
t = DBF(sys.argv[1], encoding='cp1252', ignore_missing_memofile=True)
for deleted, records in ((False, t.records), (True, t.deleted)):
    for r in records:
        print('|'.join(str(r[f]).strip() for f in ('CODE_NR', 'TYPUS', 'FLAECHE', 'SYMB', 'PARENT_ID', 'L_N_NAM')) + ('|deleted' if deleted else ''))
)"),
                owner.path});
  EXPECT_TRUE(testsupport::waitForEnd(python, QStringLiteral("python3-dbfread")));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
