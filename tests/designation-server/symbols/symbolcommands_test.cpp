// The command lines of the symbol dialogs and the block-name rule.
#include <gtest/gtest.h>

#include "designation-server/symbols/symbolcommands.h"

using namespace symbols;

// A divisor of 0 leaves the size undivided, so 25 by 0 gives "25.00" and not inf; 1 by 3 is
// rounded to "0.33".
TEST(SymbolCommands, ScaleTextIsSizeByDivisorWithTwoDecimals) {
  struct Case {
    double size, divisor;
    const char* text;
  };
  const Case cases[] = {{25, 10, "2.50"}, {7, 1, "7.00"}, {1, 3, "0.33"}, {25, 0, "25.00"}, {2.5, 1, "2.50"}};
  for (const Case& c : cases) EXPECT_EQ(scaleText(c.size, c.divisor), QString::fromLatin1(c.text)) << c.size << "/" << c.divisor;
}

TEST(SymbolCommands, KeysAndBlockNamesAreEscapedInTheLispStrings) {
  EXPECT_EQ(insertCommand(QStringLiteral("15030"), QStringLiteral("2.50"), true), "(c:6_cv-punkt2 \"15030\" 2.50 1) ");
  EXPECT_EQ(insertCommand(QStringLiteral("15030"), QStringLiteral("1.0"), false), "(c:6_cv-punkt2 \"15030\" 1.0 0) ");
  EXPECT_EQ(insertCommand(QStringLiteral("1\"5\\"), QStringLiteral("1.0"), false), "(c:6_cv-punkt2 \"1\\\"5\\\\\" 1.0 0) ");
  EXPECT_EQ(userSymbolCommand(QStringLiteral("15099"), QStringLiteral("MEIN\"BLOCK")),
            "(F:CV_UserSymbol \"15099\" \"MEIN\\\"BLOCK\") ");
  // a line break goes in as LISP writes it; another control character
  // gives no line at all
  EXPECT_EQ(insertCommand(QStringLiteral("15\n30"), QStringLiteral("1.0"), false), "(c:6_cv-punkt2 \"15\\n30\" 1.0 0) ");
  QString refusal;
  // Both builders return an empty optional for such a character and name its code in decimal in
  // the refusal text: \x07 is reported as 7, \x1b as 27.
  EXPECT_FALSE(insertCommand(QStringLiteral("15\x07"), QStringLiteral("1.0"), false, &refusal).has_value());
  EXPECT_TRUE(refusal.contains(QStringLiteral("Steuerzeichen 7"))) << refusal.toStdString();
  EXPECT_FALSE(userSymbolCommand(QStringLiteral("15099"), QStringLiteral("BLOCK\x1b"), &refusal).has_value());
  EXPECT_TRUE(refusal.contains(QStringLiteral("Steuerzeichen 27"))) << refusal.toStdString();
}

TEST(SymbolCommands, BlockNamesArePlainFileNames) {
  for (const char* good : {"BAUM", "mein symbol", "Baum-2_a", "Straßenleuchte", "a.b", "a..b", "Eiche..alt"})
    EXPECT_TRUE(isPlainBlockName(QString::fromUtf8(good))) << good;
  // Dots alone do not decide: "a..b" passes above, while "." and ".." as whole names and anything
  // with a separator or drive colon fail, since those could lead out of the symbol folder.
  for (const char* bad : {"", " ", ".", "..", "..\\DBK\\OBJPROF1", "../x", "a/b", "C:BAUM", "a*b", "a?b", "a\"b",
                          "a<b", "a>b", "a|b", "a;b", "a,b", "a=b", "a`b", "a\tb"})
    EXPECT_FALSE(isPlainBlockName(QString::fromUtf8(bad))) << bad;
}
