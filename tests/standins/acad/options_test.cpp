// The stand-in's command line.
#include <gtest/gtest.h>

#include "standins/acad/release.h"

namespace {

struct OptionCase {
  const char* name;
  QStringList args; // after the program
  int release;
  const char* product;
  bool regServer;
  bool automation;
  bool failStart;
  bool error;
};
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, SwitchesAreReadInAnyCaseWithSlashOrDash) {
  const OptionCase& c = GetParam();
  const StandinOptions o = parseOptions(QStringList{QStringLiteral("/opt/x-release:14/acad-standin")} + c.args);
  EXPECT_EQ(o.release, c.release);
  EXPECT_EQ(o.product, QString::fromUtf8(c.product));
  EXPECT_EQ(o.regServer, c.regServer);
  EXPECT_EQ(o.automation, c.automation);
  EXPECT_EQ(o.failStart, c.failStart);
  EXPECT_EQ(!o.error.isEmpty(), c.error);
  EXPECT_EQ(o.acadRelease().productName,
            *c.product ? QString::fromUtf8(c.product) : AcadRelease::defaultProductName(c.release));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Options,
    ::testing::Values(
        OptionCase{"Nothing", {}, 16, "", false, false, false, false},
        OptionCase{"RegisterFifteen", {"/REGSERVER", "/RELEASE:15"}, 15, "", true, false, false, false},
        OptionCase{"LowerCaseAndDashes", {"-regserver", "-release:14"}, 14, "", true, false, false, false},
        OptionCase{"AutomationStart", {"/Automation", "/RELEASE:16", "/PRODUCT:Map 3D"}, 16, "Map 3D", false, true, false, false},
        OptionCase{"ProductSpreadOverArguments", {"/product:AutoCAD", "Map", "2005", "/Automation"}, 16, "AutoCAD Map 2005", false, true, false, false},
        OptionCase{"QuotedProduct", {"/PRODUCT:\"AutoCAD Map 2002\""}, 16, "AutoCAD Map 2002", false, false, false, false},
        OptionCase{"FailStart", {"/FAILSTART", "-Embedding"}, 16, "", false, true, true, false},
        OptionCase{"ReleaseThirteen", {"/RELEASE:13"}, 16, "", false, false, false, true},
        OptionCase{"ReleaseWithoutNumber", {"/RELEASE"}, 16, "", false, false, false, true}));

TEST(AcadReleases, NamesFollowTheRelease) {
  const AcadRelease r14 = AcadRelease::make(14);
  const AcadRelease r16 = AcadRelease::make(16, QStringLiteral("  Eigenes Produkt "));
  EXPECT_EQ(r14.releaseKey(), QStringLiteral("R14.0"));
  EXPECT_EQ(r14.versionedProgId(), QStringLiteral("AutoCAD.Application.14"));
  EXPECT_FALSE(r14.versionText().contains(QStringLiteral("15")) || r14.versionText().contains(QStringLiteral("16")));
  EXPECT_EQ(r16.productName, QStringLiteral("Eigenes Produkt"));
  EXPECT_EQ(r16.productKey(), QStringLiteral("ACAD-201:407"));
  EXPECT_EQ(AcadRelease::make(15).drawingSignature(), QByteArray("AC1015"));
}

} // namespace
