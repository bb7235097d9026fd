// The one reader of numbers: what a planner types (the German decimal comma
// and the point), what a text field stored (read as VAL reads it, comma
// too), a scale's whole denominator, and the number templates of the edits.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/kv_class/numbertext.h"
#include "lib/kv_class/slestandard.h"

// `whole` leaves out leading zeros: "007" has one whole digit and "0,8" none, while "1000" has
// four. `decimals` keeps trailing zeros out as well: "-12,50" has one. Comma and point are both
// decimal marks, never grouping, so "1.000,5" with its two marks is refused.
TEST(NumberText, TypedNumbersAreReadWithCommaOrPointAndNothingElse) {
  struct Case {
    const char* text;
    bool read;
    double value;
    int whole, decimals;
  };
  const Case cases[] = {
      {"2,5", true, 2.5, 1, 1},        {"2.5", true, 2.5, 1, 1},         {" 0,8 ", true, 0.8, 0, 1},
      {"-12,50", true, -12.5, 2, 1},   {"+3", true, 3, 1, 0},            {",5", true, 0.5, 0, 1},
      {"7,", true, 7, 1, 0},           {"007", true, 7, 1, 0},           {"1000", true, 1000, 4, 0},
      {"abc", false, 0, 0, 0},         {"", false, 0, 0, 0},             {",", false, 0, 0, 0},
      {"-", false, 0, 0, 0},           {"2,5 m", false, 0, 0, 0},        {"1.000,5", false, 0, 0, 0},
      {"1e5", false, 0, 0, 0},         {"1 000", false, 0, 0, 0},        {"2,,5", false, 0, 0, 0},
      {"\xd9\xa3", false, 0, 0, 0}, // an Arabic-Indic three is no digit of a number here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NumberText n;
    ASSERT_EQ(readNumber(QString::fromUtf8(c.text), &n), c.read);
    // For a refused text only the return value is checked; the fields of `n` carry no promise
    // then.
    if (!c.read) continue;
    EXPECT_DOUBLE_EQ(n.value, c.value);
    EXPECT_EQ(n.wholeDigits, c.whole);
    EXPECT_EQ(n.decimals, c.decimals);
  }
  // digits beyond any double are no number, not infinity
  EXPECT_FALSE(readNumber(QString(400, QLatin1Char('9')), nullptr));
}

// Reading skips leading blanks and stops at the first character that cannot continue the number.
// "1.000,5" gives 1: the point is taken as the decimal mark and the comma ends the number.
TEST(NumberText, AStoredTextReadsAsTheNumberItBeginsWith) {
  const struct {
    const char* text;
    double value;
  } cases[] = {{"2,5", 2.5},  {"0,8", 0.8},     {"1.5", 1.5}, {"  7", 7},      {"7 rot", 7},
               {"-0,5", -0.5}, {"1.000,5", 1},   {"abc", 0},   {"", 0},         {",25", 0.25},
               {"2,5 m", 2.5}, {"1.0", 1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(QString::fromUtf8(c.text)), c.value) << c.text;
  // Too many digits give 0, the same as a text without a number, so 0 alone does not tell which it
  // was.
  EXPECT_EQ(leadingNumber(QString(400, QLatin1Char('9'))), 0);
}

// Here the point groups thousands: "1.000" is 1000, where readNumber would make it 1. A group
// needs exactly three digits, so "1.5" and "1.00" are refused. An optional "1:" may stand in
// front, but no other numerator. One million passes, a thousand million does not.
TEST(NumberText, AScaleIsAWholeDenominatorOrNone) {
  const struct {
    const char* text;
    qint64 denominator; // 0: refused
  } cases[] = {{"1000", 1000},     {"1.000", 1000},    {"1:500", 500},    {"1 : 2.500", 2500}, {" 2500 ", 2500},
               {"10.000", 10000},  {"1.000.000", 1000000}, {"500", 500},  {"0500", 500},
               {"abc", 0},         {"", 0},            {"0", 0},          {"1:0", 0},          {"-500", 0},
               {"2,5", 0},         {"1.5", 0},         {"1.00", 0},       {"2:500", 0},        {"1:", 0},
               {"1000000000", 0},  {"1:500 m", 0}};
  for (const auto& c : cases) EXPECT_EQ(readScale(QString::fromUtf8(c.text)), c.denominator) << c.text;
}

TEST(NumberText, ANumberTemplateTakesNumbersWithinItsPlaces) {
  EXPECT_TRUE(sleStandard::isNumberPicture("9.99"));
  EXPECT_TRUE(sleStandard::isNumberPicture("999.99"));
  EXPECT_TRUE(sleStandard::isNumberPicture("999"));
  EXPECT_FALSE(sleStandard::isNumberPicture("!!-99"));
  // A second point makes it a pattern for something other than a number.
  EXPECT_FALSE(sleStandard::isNumberPicture("99.99.9999"));
  // Unfinished texts fit as well, so that a number can be typed key by key: "" and "." in "9.99",
  // "-" in "#9.9". A sign needs the "#" place; "9.99" refuses it. "999" has no decimal mark, so
  // even "12." is too much.
  const struct {
    const char* picture;
    const char* text;
    bool fits;
  } cases[] = {{"9.99", "0.5", true},    {"9.99", "1.25", true},   {"9.99", "", true},      {"9.99", ".", true},
               {"9.99", "0.50", true},   {"9.99", "12", false},    {"9.99", "1.255", false}, {"9.99", "abc", false},
               {"9.99", "-0.5", false},  {"9.99", "-", false},     {"999.99", "123.45", true}, {"999.99", "1234", false},
               {"999", "12.", false},    {"999", "12", true},      {"#9.9", "-5.5", true},   {"#9.9", "-", true}};
  for (const auto& c : cases)
    EXPECT_EQ(sleStandard::fitsPicture(c.picture, c.text), c.fits) << c.picture << " " << c.text;
}
