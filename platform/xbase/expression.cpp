#include "platform/xbase/expression.h"

#include "platform/xbase/error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace xbase {

namespace {

enum class Op {
    Literal, Field, Neg, Not, And, Or, Add, Sub, Mul, Div,
    Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains,
    Upper, Lower, Str, Val, Dtos, Substr, Left, Right, Rtrim, Ltrim, Alltrim,
    Iif, Empty, Deleted, Recno
};

struct FunctionDef {
    const char* name;
    Op op;
    int minArgs;
    int maxArgs;
};

constexpr FunctionDef kFunctions[] = {
    {"UPPER", Op::Upper, 1, 1},   {"LOWER", Op::Lower, 1, 1},     {"STR", Op::Str, 1, 3},
    {"VAL", Op::Val, 1, 1},       {"DTOS", Op::Dtos, 1, 1},       {"SUBSTR", Op::Substr, 2, 3},
    {"LEFT", Op::Left, 2, 2},     {"RIGHT", Op::Right, 2, 2},     {"TRIM", Op::Rtrim, 1, 1},
    {"RTRIM", Op::Rtrim, 1, 1},   {"LTRIM", Op::Ltrim, 1, 1},     {"ALLTRIM", Op::Alltrim, 1, 1},
    {"IIF", Op::Iif, 3, 3},       {"EMPTY", Op::Empty, 1, 1},     {"DELETED", Op::Deleted, 0, 0},
    {"RECNO", Op::Recno, 0, 0},
};

} // namespace

struct Expression::Node {
    Op op = Op::Literal;
    Datum literal;
    int field = -1;
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;

NodePtr makeNode(Op op, std::vector<NodePtr> args = {}) {
    auto n = std::make_shared<Expression::Node>();
    n->op = op;
    n->args = std::move(args);
    return n;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

class Parser {
public:
    Parser(std::string_view src, const Expression::FieldLookup& lookup) : m_src(src), m_lookup(lookup) {}

    NodePtr parse() {
        NodePtr n = parseOr();
        skipSpace();
        if (m_pos != m_src.size())
            fail("unexpected \"" + std::string(m_src.substr(m_pos)) + "\"");
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Error(Error::Kind::Argument, "expression \"" + std::string(m_src) + "\": " + what);
    }

    void skipSpace() {
        while (m_pos < m_src.size() && (m_src[m_pos] == ' ' || m_src[m_pos] == '\t'))
            ++m_pos;
    }

    // Consumes `word` (case-insensitive) when it comes next.
    bool accept(std::string_view word) {
        skipSpace();
        if (m_src.size() - m_pos < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char c = m_src[m_pos + i];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            if (c != word[i])
                return false;
        }
        m_pos += word.size();
        return true;
    }

    void expect(char c) {
        skipSpace();
        if (m_pos >= m_src.size() || m_src[m_pos] != c)
            fail(std::string("expected '") + c + "'");
        ++m_pos;
    }

    NodePtr parseOr() {
        NodePtr left = parseAnd();
        while (accept(".OR."))
            left = makeNode(Op::Or, {left, parseAnd()});
        return left;
    }

    NodePtr parseAnd() {
        NodePtr left = parseNot();
        while (accept(".AND."))
            left = makeNode(Op::And, {left, parseNot()});
        return left;
    }

    NodePtr parseNot() {
        if (accept(".NOT."))
            return makeNode(Op::Not, {parseNot()});
        skipSpace();
        if (m_pos < m_src.size() && m_src[m_pos] == '!' &&
            (m_pos + 1 >= m_src.size() || m_src[m_pos + 1] != '=')) {
            ++m_pos;
            return makeNode(Op::Not, {parseNot()});
        }
        return parseComparison();
    }

    NodePtr parseComparison() {
        NodePtr left = parseAdditive();
        struct { const char* text; Op op; } const ops[] = {
            {"==", Op::ExactEq}, {"!=", Op::Ne}, {"<>", Op::Ne}, {"<=", Op::Le}, {">=", Op::Ge},
            {"=", Op::Eq},       {"#", Op::Ne},  {"<", Op::Lt},  {">", Op::Gt},  {"$", Op::Contains},
        };
        for (const auto& o : ops)
            if (accept(o.text))
                return makeNode(o.op, {left, parseAdditive()});
        return left;
    }

    NodePtr parseAdditive() {
        NodePtr left = parseMultiplicative();
        for (;;) {
            skipSpace();
            if (m_pos < m_src.size() && (m_src[m_pos] == '+' || m_src[m_pos] == '-')) {
                const Op op = m_src[m_pos] == '+' ? Op::Add : Op::Sub;
                ++m_pos;
                left = makeNode(op, {left, parseMultiplicative()});
            } else {
                return left;
            }
        }
    }

    NodePtr parseMultiplicative() {
        NodePtr left = parseUnary();
        for (;;) {
            skipSpace();
            if (m_pos < m_src.size() && (m_src[m_pos] == '*' || m_src[m_pos] == '/')) {
                const Op op = m_src[m_pos] == '*' ? Op::Mul : Op::Div;
                ++m_pos;
                left = makeNode(op, {left, parseUnary()});
            } else {
                return left;
            }
        }
    }

    NodePtr parseUnary() {
        skipSpace();
        if (m_pos < m_src.size() && m_src[m_pos] == '-') {
            ++m_pos;
            return makeNode(Op::Neg, {parseUnary()});
        }
        if (m_pos < m_src.size() && m_src[m_pos] == '+') {
            ++m_pos;
            return parseUnary();
        }
        return parsePrimary();
    }

    NodePtr literal(Datum d) {
        auto n = std::make_shared<Expression::Node>();
        n->literal = std::move(d);
        return n;
    }

    static bool isNameChar(char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }

    NodePtr parsePrimary() {
        skipSpace();
        if (m_pos >= m_src.size())
            fail("unexpected end");
        const char c = m_src[m_pos];
        if (c == '(') {
            ++m_pos;
            NodePtr n = parseOr();
            expect(')');
            return n;
        }
        if (c == '\'' || c == '"' || c == '[') {
            const char close = c == '[' ? ']' : c;
            const size_t end = m_src.find(close, m_pos + 1);
            if (end == std::string_view::npos)
                fail("unterminated string");
            std::string text(m_src.substr(m_pos + 1, end - m_pos - 1));
            m_pos = end + 1;
            return literal(Datum::ofText(std::move(text)));
        }
        if ((c >= '0' && c <= '9') || c == '.') {
            if (accept(".T.") || accept(".Y."))
                return literal(Datum::ofLogical(true));
            if (accept(".F.") || accept(".N."))
                return literal(Datum::ofLogical(false));
            size_t end = m_pos;
            while (end < m_src.size() && ((m_src[end] >= '0' && m_src[end] <= '9') || m_src[end] == '.'))
                ++end;
            const std::string digits(m_src.substr(m_pos, end - m_pos));
            if (digits == ".")
                fail("unexpected '.'");
            m_pos = end;
            const size_t dot = digits.find('.');
            const int decimals = dot == std::string::npos ? 0 : static_cast<int>(digits.size() - dot - 1);
            return literal(Datum::ofNumber(std::strtod(digits.c_str(), nullptr), 0, decimals));
        }
        if (!isNameChar(c))
            fail(std::string("unexpected '") + c + "'");
        size_t end = m_pos;
        while (end < m_src.size() && isNameChar(m_src[end]))
            ++end;
        std::string name = upperAscii(m_src.substr(m_pos, end - m_pos));
        m_pos = end;
        // alias->field: the alias names the table the expression runs on.
        skipSpace();
        if (m_src.substr(m_pos, 2) == "->") {
            m_pos += 2;
            skipSpace();
            end = m_pos;
            while (end < m_src.size() && isNameChar(m_src[end]))
                ++end;
            name = upperAscii(m_src.substr(m_pos, end - m_pos));
            m_pos = end;
            return fieldNode(name);
        }
        skipSpace();
        if (m_pos < m_src.size() && m_src[m_pos] == '(') {
            ++m_pos;
            std::vector<NodePtr> args;
            skipSpace();
            if (m_pos < m_src.size() && m_src[m_pos] == ')') {
                ++m_pos;
            } else {
                for (;;) {
                    args.push_back(parseOr());
                    skipSpace();
                    if (m_pos < m_src.size() && m_src[m_pos] == ',') {
                        ++m_pos;
                        continue;
                    }
                    expect(')');
                    break;
                }
            }
            for (const auto& f : kFunctions) {
                if (name == f.name) {
                    if (static_cast<int>(args.size()) < f.minArgs || static_cast<int>(args.size()) > f.maxArgs)
                        fail("wrong number of arguments for " + name);
                    return makeNode(f.op, std::move(args));
                }
            }
            fail("unknown function " + name);
        }
        return fieldNode(name);
    }

    NodePtr fieldNode(const std::string& name) {
        const int index = m_lookup ? m_lookup(name) : -1;
        if (index < 0)
            fail("unknown field " + name);
        auto n = std::make_shared<Expression::Node>();
        n->op = Op::Field;
        n->field = index;
        return n;
    }

    std::string_view m_src;
    const Expression::FieldLookup& m_lookup;
    size_t m_pos = 0;
};

[[noreturn]] void typeError(const std::string& source, const char* what) {
    throw Error(Error::Kind::Argument, "expression \"" + source + "\": " + what);
}

std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string ltrim(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

int compareDatum(const Datum& a, const Datum& b, const std::string& source) {
    if (a.kind != b.kind)
        typeError(source, "type mismatch in comparison");
    switch (a.kind) {
    case Datum::Kind::Number: return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    case Datum::Kind::Logical: return int(a.logical) - int(b.logical);
    default: {
        const int c = a.text.compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}

// xBase "=" on texts: the left side equals when it begins with the right side.
bool textEquals(const std::string& left, const std::string& right) {
    return left.compare(0, right.size(), right) == 0;
}

int toInt(const Datum& d, const std::string& source) {
    if (d.kind != Datum::Kind::Number)
        typeError(source, "number expected");
    return static_cast<int>(std::lround(d.number));
}

const std::string& toText(const Datum& d, const std::string& source) {
    if (d.kind != Datum::Kind::Text)
        typeError(source, "text expected");
    return d.text;
}

Datum eval(const Expression::Node& n, const ExpressionContext& ctx, const std::string& src) {
    auto arg = [&](size_t i) { return eval(*n.args[i], ctx, src); };
    switch (n.op) {
    case Op::Literal: return n.literal;
    case Op::Field: return ctx.fieldValue(n.field);
    case Op::Neg: {
        Datum d = arg(0);
        if (d.kind != Datum::Kind::Number)
            typeError(src, "number expected after '-'");
        return Datum::ofNumber(-d.number);
    }
    case Op::Not: {
        Datum d = arg(0);
        if (d.kind != Datum::Kind::Logical)
            typeError(src, "logical value expected after .NOT.");
        return Datum::ofLogical(!d.logical);
    }
    case Op::And:
    case Op::Or: {
        Datum a = arg(0);
        if (a.kind != Datum::Kind::Logical)
            typeError(src, "logical value expected");
        if (n.op == Op::And ? !a.logical : a.logical)
            return a;
        Datum b = arg(1);
        if (b.kind != Datum::Kind::Logical)
            typeError(src, "logical value expected");
        return b;
    }
    case Op::Add:
    case Op::Sub: {
        Datum a = arg(0), b = arg(1);
        if (a.kind == Datum::Kind::Number && b.kind == Datum::Kind::Number)
            return Datum::ofNumber(n.op == Op::Add ? a.number + b.number : a.number - b.number);
        if (a.kind != Datum::Kind::Logical && b.kind != Datum::Kind::Logical &&
            a.kind != Datum::Kind::Number && b.kind != Datum::Kind::Number) {
            if (n.op == Op::Add)
                return Datum::ofText(a.text + b.text);
            // "-" moves the left side's trailing blanks behind the right side.
            const std::string left = rtrim(a.text);
            return Datum::ofText(left + b.text + std::string(a.text.size() - left.size(), ' '));
        }
        typeError(src, "type mismatch in + or -");
    }
    case Op::Mul:
    case Op::Div: {
        Datum a = arg(0), b = arg(1);
        if (a.kind != Datum::Kind::Number || b.kind != Datum::Kind::Number)
            typeError(src, "number expected in * or /");
        if (n.op == Op::Div && b.number == 0)
            typeError(src, "division by zero");
        return Datum::ofNumber(n.op == Op::Mul ? a.number * b.number : a.number / b.number);
    }
    case Op::Eq:
    case Op::Ne: {
        Datum a = arg(0), b = arg(1);
        bool eq;
        if (a.kind == Datum::Kind::Text && b.kind == Datum::Kind::Text)
            eq = textEquals(a.text, b.text);
        else
            eq = compareDatum(a, b, src) == 0;
        return Datum::ofLogical(n.op == Op::Eq ? eq : !eq);
    }
    case Op::ExactEq: {
        Datum a = arg(0), b = arg(1);
        if (a.kind == Datum::Kind::Text && b.kind == Datum::Kind::Text)
            return Datum::ofLogical(a.text == b.text);
        return Datum::ofLogical(compareDatum(a, b, src) == 0);
    }
    case Op::Lt: return Datum::ofLogical(compareDatum(arg(0), arg(1), src) < 0);
    case Op::Le: return Datum::ofLogical(compareDatum(arg(0), arg(1), src) <= 0);
    case Op::Gt: return Datum::ofLogical(compareDatum(arg(0), arg(1), src) > 0);
    case Op::Ge: return Datum::ofLogical(compareDatum(arg(0), arg(1), src) >= 0);
    case Op::Contains: {
        Datum a = arg(0), b = arg(1);
        return Datum::ofLogical(toText(b, src).find(toText(a, src)) != std::string::npos);
    }
    case Op::Upper: return Datum::ofText(upperCp1252(toText(arg(0), src)));
    case Op::Lower: return Datum::ofText(lowerCp1252(toText(arg(0), src)));
    case Op::Str: {
        Datum v = arg(0);
        if (v.kind != Datum::Kind::Number)
            typeError(src, "STR() needs a number");
        int width, decimals;
        if (n.args.size() >= 2) {
            width = toInt(arg(1), src);
            decimals = n.args.size() >= 3 ? toInt(arg(2), src) : 0;
        } else if (v.width > 0) {
            width = v.width;
            decimals = v.decimals;
        } else {
            decimals = v.number == std::floor(v.number) ? 0 : 2;
            width = decimals ? 13 : 10;
        }
        if (width < 1 || width > 255 || decimals < 0 || decimals > 15)
            typeError(src, "STR() width out of range");
        return Datum::ofText(formatNumber(v.number, width, decimals));
    }
    case Op::Val: return Datum::ofNumber(std::strtod(toText(arg(0), src).c_str(), nullptr));
    case Op::Dtos: {
        Datum d = arg(0);
        if (d.kind != Datum::Kind::Date)
            typeError(src, "DTOS() needs a date");
        return Datum::ofText(d.text.empty() ? std::string(8, ' ') : d.text);
    }
    case Op::Substr: {
        const std::string s = toText(arg(0), src);
        const int start = toInt(arg(1), src);
        const int len = n.args.size() >= 3 ? toInt(arg(2), src) : static_cast<int>(s.size());
        if (start < 1 || start > static_cast<int>(s.size()) || len <= 0)
            return Datum::ofText("");
        return Datum::ofText(s.substr(start - 1, len));
    }
    case Op::Left: {
        const std::string s = toText(arg(0), src);
        const int len = toInt(arg(1), src);
        return Datum::ofText(len <= 0 ? std::string() : s.substr(0, len));
    }
    case Op::Right: {
        const std::string s = toText(arg(0), src);
        const int len = toInt(arg(1), src);
        if (len <= 0)
            return Datum::ofText("");
        return Datum::ofText(len >= static_cast<int>(s.size()) ? s : s.substr(s.size() - len));
    }
    case Op::Rtrim: return Datum::ofText(rtrim(toText(arg(0), src)));
    case Op::Ltrim: return Datum::ofText(ltrim(toText(arg(0), src)));
    case Op::Alltrim: return Datum::ofText(ltrim(rtrim(toText(arg(0), src))));
    case Op::Iif: {
        Datum c = arg(0);
        if (c.kind != Datum::Kind::Logical)
            typeError(src, "IIF() needs a logical condition");
        return c.logical ? arg(1) : arg(2);
    }
    case Op::Empty: {
        Datum d = arg(0);
        switch (d.kind) {
        case Datum::Kind::Number: return Datum::ofLogical(d.number == 0);
        case Datum::Kind::Logical: return Datum::ofLogical(!d.logical);
        default: return Datum::ofLogical(ltrim(d.text).empty());
        }
    }
    case Op::Deleted: return Datum::ofLogical(ctx.deleted());
    case Op::Recno: return Datum::ofNumber(ctx.recordNumber());
    }
    typeError(src, "internal error");
}

} // namespace

Expression Expression::compile(std::string_view source, const FieldLookup& lookup) {
    Expression e;
    e.m_source = std::string(source);
    Parser parser(e.m_source, lookup);
    e.m_root = parser.parse();
    return e;
}

Datum Expression::evaluate(const ExpressionContext& context) const {
    if (!m_root)
        throw Error(Error::Kind::Argument, "empty expression");
    return eval(*m_root, context, m_source);
}

bool Expression::test(const ExpressionContext& context) const {
    const Datum d = evaluate(context);
    if (d.kind != Datum::Kind::Logical)
        throw Error(Error::Kind::Argument, "condition \"" + m_source + "\" does not give a logical value");
    return d.logical;
}

std::string upperCp1252(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'a' && c <= 'z')
            ch = static_cast<char>(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            ch = static_cast<char>(c - 32);
        else if (c == 0x9A || c == 0x9C || c == 0x9E)
            ch = static_cast<char>(c - 16);
        else if (c == 0xFF)
            ch = static_cast<char>(0x9F);
    }
    return out;
}

std::string lowerCp1252(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            ch = static_cast<char>(c + 32);
        else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
            ch = static_cast<char>(c + 32);
        else if (c == 0x8A || c == 0x8C || c == 0x8E)
            ch = static_cast<char>(c + 16);
        else if (c == 0x9F)
            ch = static_cast<char>(0xFF);
    }
    return out;
}

std::string formatNumber(double value, int width, int decimals) {
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, value);
    if (n < 0 || n > width)
        return std::string(static_cast<size_t>(width), '*');
    std::string s(buf, static_cast<size_t>(n));
    // "-0" and "-0.00" are written without the sign.
    if (s.find_first_of("123456789") == std::string::npos) {
        const size_t minus = s.find('-');
        if (minus != std::string::npos)
            s[minus] = ' ';
    }
    return s;
}

} // namespace xbase
