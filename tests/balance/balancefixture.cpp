/*
 * Lays out the work folder the balance tests run in and fills balance tables there. SetUp writes
 * the table dictionary and three report files into DBK and then fixes the attribute-data folder in
 * its native and its Windows form. writeTable needs both forms, so it can be called only after
 * SetUp: the creating call gets the Windows form, and the records then go in through the native
 * path.
 */
#include "tests/balance/balancefixture.h"

#include <QDir>
#include <QFile>

#include "balance/createobjektdb.h"
#include "lib/kv_server/dbgeneraldbserver.h"
#include "lib/kv_server/dictionarysource.h"
#include "platform/winpath/winpath.h"

void BalanceFixture::SetUp() {
  makeWorkFolder(iniWithTimeout(5));
  // the table dictionary, from which the balance-schema tables are made
  QFile source(QStringLiteral(CIVITECT_DICTIONARY));
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  QList<DictionaryTable> tables;
  QString error;
  ASSERT_TRUE(parseDictionarySource(QString::fromUtf8(source.readAll()), tables, error)) << error.toStdString();
  ASSERT_TRUE(writeDictionary(tables, root + QStringLiteral("/DBK"), error)) << error.toStdString();
  for (const char* report : {"flbil.rpt", "Linbil.rpt", "Mengbil.rpt"})
    ASSERT_TRUE(QFile::copy(QStringLiteral(CIVITECT_SAMPLES "/workdir/DBK/") + QLatin1String(report),
                            root + QStringLiteral("/DBK/") + QLatin1String(report)));
  nativeFolder = root + QStringLiteral("/PROJEKTE/Nord/Sachdaten");
  ASSERT_TRUE(QDir().mkpath(nativeFolder));
  // The closing backslash belongs to the value, because areaPath and the tests put a file name
  // straight behind it.
  folder = winpath::toWindows(nativeFolder) + QLatin1Char('\\');
}

void BalanceFixture::writeTable(const QString& kind, const QString& name, const std::vector<BalanceRow>& rows,
                                int decimals) const {
  // Created as the CAD side's CREATEDB creates it.
  ASSERT_TRUE(CREATEOBJEKTDB(name, QString::number(decimals), kind.left(2), folder));
  // The creating call got only the first two letters of `kind`, while the file name takes all
  // three: "FL_" and "PLAN" give FL_PLAN.DBF.
  const QString path = QDir(nativeFolder).filePath(kind + name + QStringLiteral(".DBF"));
  dbGeneralDBServer table(path);
  for (const BalanceRow& row : rows) {
    table.APPEND();
    table.FIELDPUT(QStringLiteral("CODE_NR"), QString::fromUtf8(row.code));
    table.FIELDPUT(QStringLiteral("BEZEICHN"), QString::fromUtf8(row.designation));
    table.FIELDPUT(QStringLiteral("FLAECHE"), row.value);
    table.FIELDPUT(QStringLiteral("OBJ_ID"), QString::fromUtf8(row.handle));
    table.FIELDPUT(QStringLiteral("LFD_NUM"), row.number);
    // values[0] to values[2] go to WERT1 to WERT3.
    for (int i = 0; i < 3; ++i) table.FIELDPUT(QStringLiteral("WERT%1").arg(i + 1), row.values[i]);
    table.FIELDPUT(QStringLiteral("TYPUS"), QString::fromUtf8(row.type));
    table.FIELDPUT(QStringLiteral("ANZAHL"), row.count);
    table.COMMIT();
  }
}
