#include "platform/xbase/error.h"
#include "platform/xbase/expression.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace xbase;

namespace {

// A record of three fields: NAME C(10) "Müller    " (Windows-1252), NR N(4) 42, D "20240131".
class FakeRecord : public ExpressionContext {
public:
    Datum fieldValue(int index) const override {
        switch (index) {
        case 0: return Datum::ofText("M\xFCller    ");
        case 1: return Datum::ofNumber(42, 4, 0);
        default: return Datum::ofDate("20240131");
        }
    }
    bool deleted() const override { return true; }
    std::uint32_t recordNumber() const override { return 7; }
};

int lookup(std::string_view name) {
    if (name == "NAME") return 0;
    if (name == "NR") return 1;
    if (name == "D") return 2;
    return -1;
}

Datum eval(const std::string& source) {
    return Expression::compile(source, lookup).evaluate(FakeRecord());
}

struct TextCase {
    const char* source;
    const char* expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.source; }

class TextExpression : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextExpression, GivesText) {
    const Datum d = eval(GetParam().source);
    ASSERT_EQ(d.kind, Datum::Kind::Text) << GetParam().source;
    EXPECT_EQ(d.text, GetParam().expected) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, TextExpression,
    ::testing::Values(TextCase{"UPPER(NAME)", "M\xDCLLER    "}, TextCase{"upper(name)", "M\xDCLLER    "},
                      TextCase{"LOWER('\xC4" "B')", "\xE4" "b"}, TextCase{"STR(NR)", "  42"},
                      TextCase{"STR(NR,8,0)", "      42"}, TextCase{"STR(-3.456,7,2)", "  -3.46"},
                      TextCase{"STR(123456,3)", "***"}, TextCase{"STR(5)", "         5"},
                      TextCase{"DTOS(D)", "20240131"}, TextCase{"SUBSTR(NAME,2,3)", "\xFCll"},
                      TextCase{"SUBSTR(NAME,4)", "ler    "}, TextCase{"SUBSTR(NAME,20,2)", ""},
                      TextCase{"LEFT(NAME,3)", "M\xFCl"}, TextCase{"RIGHT('abcdef',2)", "ef"},
                      TextCase{"TRIM(NAME)+'!'", "M\xFCller!"}, TextCase{"RTRIM(NAME)", "M\xFCller"},
                      TextCase{"ALLTRIM('  x  ')", "x"}, TextCase{"LTRIM('  x ')", "x "},
                      TextCase{"STR(NR)+UPPER(NAME)", "  42M\xDCLLER    "}, TextCase{"\"a\"+[b]+'c'", "abc"},
                      TextCase{"NAME-'x'", "M\xFCllerx    "}, TextCase{"IIF(NR>40,'big','small')", "big"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct LogicCase {
    const char* source;
    bool expected;
};

void PrintTo(const LogicCase& c, std::ostream* os) { *os << c.source; }

class LogicExpression : public ::testing::TestWithParam<LogicCase> {};

TEST_P(LogicExpression, GivesLogical) {
    const Datum d = eval(GetParam().source);
    ASSERT_EQ(d.kind, Datum::Kind::Logical) << GetParam().source;
    EXPECT_EQ(d.logical, GetParam().expected) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, LogicExpression,
    ::testing::Values(LogicCase{"NR = 42", true}, LogicCase{"NR == 42", true}, LogicCase{"NR <> 42", false},
                      LogicCase{"NR # 41", true}, LogicCase{"NR != 41", true}, LogicCase{"NR >= 42 .AND. NR <= 42", true},
                      LogicCase{"NR < 10 .OR. NR > 40", true}, LogicCase{".NOT. NR > 40", false},
                      LogicCase{"!(NR > 40)", false}, LogicCase{"NAME = 'M\xFC'", true}, // "=" compares the right side's length
                      LogicCase{"NAME == 'M\xFC'", false}, LogicCase{"'ll' $ NAME", true},
                      LogicCase{"DTOS(D) > '2023'", true}, LogicCase{"DELETED()", true},
                      LogicCase{"RECNO() = 7", true}, LogicCase{"EMPTY('   ')", true},
                      LogicCase{".T. .AND. .F.", false}, LogicCase{"(1+2)*3 = 9", true},
                      LogicCase{"10/4 = 2.5", true}, LogicCase{"-NR < 0", true}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Expression, NumbersKeepTheFieldWidth) {
    const Datum d = eval("NR");
    EXPECT_EQ(d.kind, Datum::Kind::Number);
    EXPECT_EQ(d.number, 42);
    EXPECT_EQ(d.width, 4);
}

TEST(Expression, ErrorsNameTheCulprit) {
    struct Case {
        const char* source;
        const char* mentions;
    };
    const std::vector<Case> cases = {
        {"FOO(NAME)", "unknown function FOO"}, {"UPPER(NAMEX)", "unknown field NAMEX"},
        {"UPPER(NAME", "expected ')'"},        {"'open", "unterminated string"},
        {"STR(NAME)", "STR() needs a number"}, {"NAME + NR", "type mismatch"},
        {"SUBSTR(NAME)", "wrong number of arguments"}, {"NR / 0", "division by zero"},
    };
    for (const Case& c : cases) {
        try {
            eval(c.source);
            ADD_FAILURE() << c.source << " did not fail";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.source), std::string::npos) << e.what();
        }
    }
}

TEST(Expression, ConditionMustBeLogical) {
    EXPECT_THROW(Expression::compile("NR + 1", lookup).test(FakeRecord()), Error);
}

TEST(Expression, Cp1252CaseMappingCoversAccentsButNotSharpS) {
    EXPECT_EQ(upperCp1252("\xE4\xF6\xFC\xDF\x9A\xFF"), "\xC4\xD6\xDC\xDF\x8A\x9F");
    EXPECT_EQ(lowerCp1252("\xC4\xD6\xDC\x8A"), "\xE4\xF6\xFC\x9A");
}

} // namespace
