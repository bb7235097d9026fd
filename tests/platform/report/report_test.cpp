// The report writer's printout on reports of several pages, with the work
// folder's own layout files: the area balance (a block per key number with
// its sum, groups that run over pages, designations that take two or three
// lines, one whose word is wider than its column), the balance schema (an
// outline indented by tabs, lines that take two lines), the quantity
// balance (headings wider than their columns) and the table structure (no
// sums). Each PDF is read back with pdftotext -layout and compared, page for
// page, with the text in golden/: the printout as it was when the whole
// report was laid out as one document, so the headings, the page numbers,
// the columns and the page breaks stay as they were.
//
// The same pages come out of a print of some pages only, and the preview
// shows them all.
//
// To take a deliberate change of the layout, run the test with
// REPORT_GOLDEN_DIR=<folder>: it writes what it printed there.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageRanges>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

#include "platform/report/report.h"
#include "platform/xbase/table.h"
#include "tests/support/modal.h"
#include "tests/support/testhome.h"
#include "tests/support/wait.h"

namespace {

using xbase::Value;

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Runs `fill` on the new table `path` of `fields`, then builds the order
// `order` on `key` (none when empty).
void writeTable(const QString& path, const std::vector<xbase::FieldDef>& fields, const std::function<void(xbase::Table&)>& fill,
                const char* order = nullptr, const char* key = nullptr) {
  xbase::Table::create(native(path), fields);
  xbase::OpenOptions exclusive;
  exclusive.shared = false;
  xbase::Table t(native(path), exclusive);
  fill(t);
  if (order) t.createOrder(order, key);
  t.commit();
}

Value text(const QString& s) { return Value::text(s.toStdString()); }

const QStringList kDesignations = {
    QStringLiteral("Allgemeines Wohngebiet"),
    QStringLiteral("Flächen für Maßnahmen zum Schutz, zur Pflege und zur Entwicklung von Boden, Natur und Landschaft"),
    QStringLiteral("Mischgebiet"),
    QStringLiteral("Öffentliche Grünfläche mit der Zweckbestimmung Spielplatz, Bolzplatz und Parkanlage für alle Altersgruppen "
                   "des Wohngebiets am Mühlenbach, mit Wegen, Bänken und Beleuchtung"),
    QStringLiteral("Verkehrsfläche besonderer Zweckbestimmung"),
    QStringLiteral("Straßenbegleitgrün-Versickerungsmulden-Regenrückhaltebecken-Anlage"),
    QStringLiteral("Fläche für Gemeinbedarf"),
};

// The area balance: 190 areas under 13 key numbers (one of them blank),
// the groups from one area to 60.
void writeAreas(const QString& folder) {
  writeTable(folder + QStringLiteral("/FL_GOLD.DBF"),
             {{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 220, 0}, {"FLAECHE", 'N', 12, 2}, {"WERT1", 'N', 3, 0},
              {"WERT2", 'N', 3, 0}, {"WERT3", 'N', 3, 0}, {"OBJ_ID", 'C', 10, 0}, {"LFD_NUM", 'N', 4, 0}},
             [](xbase::Table& t) {
               const int sizes[] = {3, 1, 60, 7, 12, 25, 2, 30, 9, 4, 18, 11, 8};
               int n = 0;
               for (int g = 0; g < 13; ++g) {
                 const QString key = g == 5 ? QString() : QStringLiteral("%1.%2").arg(g + 1).arg(g % 3);
                 for (int i = 0; i < sizes[g]; ++i, ++n) {
                   t.append();
                   t.put("CODE_NR", text(key));
                   t.put("BEZEICHN", text(kDesignations[(g * 5 + (i % 4 == 3 ? 1 : 0)) % kDesignations.size()]));
                   t.put("FLAECHE", Value::number(double((n * 7919) % 100000) / 4.0 + 0.25 * (n % 3)));
                   t.put("WERT1", Value::number(n % 7));
                   t.put("WERT2", Value::number(n % 11));
                   t.put("WERT3", Value::number((n * 3) % 13));
                   t.put("OBJ_ID", text(QString::number(0x2A000 + n * 37, 16).toUpper()));
                   t.put("LFD_NUM", Value::number(n + 1));
                 }
               }
             },
             "CODE_NR", "CODE_NR");
}

// The balance schema's print table: an outline of 240 lines in four levels,
// some too long for one line.
void writeOutline(const QString& folder) {
  writeTable(folder + QStringLiteral("/FLPR.DBF"), {{"F", 'C', 250, 0}}, [](xbase::Table& t) {
    const auto line = [&](int level, const QString& textOfLine) {
      t.append();
      t.put("F", text(QString(level - 1, QLatin1Char('\t')) + textOfLine));
    };
    line(1, QStringLiteral("SUMME    (1234567.75 m²)"));
    for (int g = 0; g < 6; ++g) {
      line(2, QStringLiteral("BAUFLÄCHEN %1    (%2.50 m²)").arg(g).arg(100000 + g * 1111));
      for (int s = 0; s < 4; ++s) {
        line(3, QStringLiteral("UNTERGRUPPE %1.%2    (%3.25 m²)").arg(g).arg(s).arg(20000 + s * 333));
        for (int r = 0; r < 8; ++r) {
          const int n = (g * 4 + s) * 8 + r;
          line(4, (n % 13 == 5 ? kDesignations[3] : kDesignations[n % kDesignations.size()]) +
                      QStringLiteral("    (%1.%2 m²)").arg(100 + (n * 7919) % 5000).arg(n % 100, 2, 10, QLatin1Char('0')));
        }
      }
    }
  });
}

// The quantity balance: 120 objects under 5 key numbers.
void writeQuantities(const QString& folder) {
  writeTable(folder + QStringLiteral("/ME_GOLD.DBF"),
             {{"CODE_NR", 'C', 20, 0}, {"BEZEICHN", 'C', 220, 0}, {"FLAECHE", 'N', 12, 2}, {"OBJ_ID", 'C', 10, 0},
              {"LFD_NUM", 'N', 4, 0}, {"TYPUS", 'C', 30, 0}, {"ANZAHL", 'N', 10, 2}},
             [](xbase::Table& t) {
               for (int n = 0; n < 120; ++n) {
                 t.append();
                 t.put("CODE_NR", text(QStringLiteral("16%1").arg(n % 5, 2, 10, QLatin1Char('0'))));
                 t.put("BEZEICHN", text(n % 5 == 2 ? kDesignations[1] : QStringLiteral("Baum, Laubbaum")));
                 t.put("FLAECHE", Value::number(1 + n % 3));
                 t.put("OBJ_ID", text(QString::number(0x3B000 + n * 13, 16).toUpper()));
                 t.put("LFD_NUM", Value::number(n + 1));
                 t.put("TYPUS", text(n % 4 ? QStringLiteral("Einzelhaus") : QStringLiteral("Doppelhaushälfte")));
                 t.put("ANZAHL", Value::number(n % 6));
               }
             },
             "CODE_NR", "CODE_NR");
}

// The structure of 6 tables of 10 to 40 fields, as the dictionary's field
// table holds it.
void writeStructure(const QString& folder) {
  writeTable(folder + QStringLiteral("/STRUCTURE.DBF"),
             {{"NR", 'N', 3, 0}, {"NAME", 'C', 10, 0}, {"TYPE", 'C', 1, 0}, {"LENGTH", 'N', 3, 0}, {"DECS", 'N', 2, 0},
              {"DEFAULT", 'C', 80, 0}},
             [](xbase::Table& t) {
               const int fields[] = {10, 40, 25, 17, 33, 12};
               for (int table = 0; table < 6; ++table)
                 for (int f = 0; f < fields[table]; ++f) {
                   t.append();
                   t.put("NR", Value::number(table + 1));
                   t.put("NAME", text(QStringLiteral("F%1_%2").arg(table).arg(f)));
                   t.put("TYPE", text(QString(QLatin1Char("CNLDM"[f % 5]))));
                   t.put("LENGTH", Value::number(f % 5 == 2 ? 1 : 10 + f));
                   t.put("DECS", Value::number(f % 5 == 1 ? 2 : 0));
                   t.put("DEFAULT", text(f % 7 == 3 ? QStringLiteral("Vorgabe des Feldes, die im Bericht über zwei Zeilen läuft, "
                                                                     "weil sie länger ist als ihre Spalte")
                                                    : f % 3 ? QString() : QStringLiteral("0")));
                 }
             },
             "NR", "NR");
}

struct GoldenCase {
  const char* name;
  const char* reportFile; // in the work folder of the samples
  void (*write)(const QString& folder);
  report::TableEntry table;
  int minimumPages;
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class ReportGolden : public ::testing::TestWithParam<GoldenCase> {};

// The PDF's text, page for page, as pdftotext -layout reads it.
QStringList pdfPages(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(testsupport::waitForEnd(p, QStringLiteral("pdftotext ") + pdf));
  QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

QStringList goldenPages(const char* name) {
  QFile golden(QStringLiteral(GOLDEN_DIR "/") + QLatin1String(name) + QStringLiteral(".txt"));
  EXPECT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
  return QString::fromUtf8(golden.readAll()).split(QLatin1Char('\f'));
}

} // namespace

TEST_P(ReportGolden, PrintsPageForPageAsTheWholeDocumentDid) {
  const GoldenCase& c = GetParam();
  const QString folder = testsupport::makeTempDir(QStringLiteral("bericht"));
  c.write(folder);
  report::Report r(nullptr, QStringLiteral(CIVITECT_SAMPLE_DBK "/") + QLatin1String(c.reportFile), folder, {c.table});
  ASSERT_TRUE(r.isValid()) << r.errorString().toStdString();
  const QString pdf = folder + QStringLiteral("/bericht.pdf");
  ASSERT_TRUE(r.writePdf(pdf, QString::fromLatin1(c.name)));
  const QStringList pages = pdfPages(pdf);
  if (const QString out = qEnvironmentVariable("REPORT_GOLDEN_DIR"); !out.isEmpty())
    testsupport::writeFile(out + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".txt"), pages.join(QLatin1Char('\f')).toUtf8());
  EXPECT_GE(pages.size(), c.minimumPages);

  const QStringList expected = goldenPages(c.name);
  ASSERT_EQ(pages.size(), expected.size()) << "pages";
  for (qsizetype i = 0; i < pages.size(); ++i) EXPECT_EQ(pages[i], expected[i]) << "page " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportGolden,
    ::testing::Values(GoldenCase{"areas", "flbil.rpt", writeAreas, {"fl_bi", "FL_GOLD.DBF", "FL_GOLD.CDX"}, 5},
                      GoldenCase{"schema", "FlBilSch.rpt", writeOutline, {"flpr", "FLPR.DBF", {}}, 4},
                      GoldenCase{"quantities", "Mengbil.rpt", writeQuantities, {"fl_bi", "ME_GOLD.DBF", "ME_GOLD.CDX"}, 3},
                      GoldenCase{"structure", "cvnt.rpt", writeStructure, {"structure", "STRUCTURE.DBF", "STRUCTURE.CDX"}, 3}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

// A print of some pages (the print dialog's range) holds those pages as the
// whole printout has them, their numbers included, and no others: pages
// left out between two printed ones leave no empty sheet.
TEST(ReportPages, APrintOfSomePagesHoldsThemAsTheWholePrintoutDoes) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("bericht"));
  writeAreas(folder);
  const report::Report r(nullptr, QStringLiteral(CIVITECT_SAMPLE_DBK "/flbil.rpt"), folder,
                         {{"fl_bi", "FL_GOLD.DBF", "FL_GOLD.CDX"}});
  ASSERT_TRUE(r.isValid()) << r.errorString().toStdString();
  const QStringList whole = goldenPages("areas");
  ASSERT_GE(whole.size(), 5);
  const struct {
    QList<std::pair<int, int>> ranges;
    QList<int> pages;
  } cases[] = {{{{2, 4}}, {2, 3, 4}},
               {{{1, 1}, {3, 3}}, {1, 3}},
               {{{int(whole.size()), 900}}, {int(whole.size())}},
               {{{int(whole.size()) + 1, 900}}, {}}};
  for (const auto& c : cases) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = folder + QStringLiteral("/seiten.pdf");
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPageRanges ranges;
    for (const auto& [from, to] : c.ranges) ranges.addRange(from, to);
    printer.setPageRanges(ranges);
    r.paint(&printer);
    QStringList expected;
    for (const int page : c.pages) expected << whole[page - 1];
    const QStringList printed = pdfPages(pdf);
    if (expected.isEmpty()) EXPECT_TRUE(printed.join(QString()).trimmed().isEmpty()) << ranges.toString().toStdString();
    else EXPECT_EQ(printed, expected) << ranges.toString().toStdString();
  }
}

// The preview shows every page of the printout, captioned as asked, the
// status text beside it.
TEST(ReportPages, ThePreviewShowsEveryPage) {
  const QString folder = testsupport::makeTempDir(QStringLiteral("bericht"));
  writeOutline(folder);
  report::Report r(nullptr, QStringLiteral(CIVITECT_SAMPLE_DBK "/FlBilSch.rpt"), folder, {{"flpr", "FLPR.DBF", {}}});
  ASSERT_TRUE(r.isValid()) << r.errorString().toStdString();
  qunsetenv("CIVITECT_REPORT_FOLDER");
  int pages = -1;
  QString caption, status;
  testsupport::ModalAnswerer answerer(testsupport::answerEach<QPrintPreviewDialog>([&](QPrintPreviewDialog* preview) {
    if (auto* view = preview->findChild<QPrintPreviewWidget*>()) pages = view->pageCount();
    caption = preview->windowTitle();
    if (auto* label = preview->findChild<QLabel*>(QStringLiteral("status"))) status = label->text();
    preview->reject();
  }));
  EXPECT_TRUE(r.print(QStringLiteral("Flächenbilanz"), QStringLiteral("Flächenbilanz.prn"), QStringLiteral("Drucken"),
                      QStringLiteral("Drucke Flächenbilanz...")));
  EXPECT_EQ(answerer.answered().size(), 1);
  EXPECT_EQ(pages, goldenPages("schema").size());
  EXPECT_EQ(caption, "Drucken");
  EXPECT_EQ(status, "Drucke Flächenbilanz...");
}
