#pragma once
// Key expressions and conditions of the table engine, in the xBase language:
// field names, literals ('text', "text", 12.5, .T., .F.), + - * /, the
// comparisons = == != <> # < <= > >= and $ (contained in), .AND. .OR. .NOT. !,
// and the functions UPPER, LOWER, STR, VAL, DTOS, SUBSTR, LEFT, RIGHT, TRIM,
// RTRIM, LTRIM, ALLTRIM, IIF, EMPTY, DELETED, RECNO. Names ignore case.
//
// Expressions work on the bytes as stored (Windows-1252), so a key built from
// an expression is exactly the byte string in the index.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace xbase {

// One value while an expression is evaluated.
struct Datum {
    enum class Kind { Text, Number, Date, Logical };
    Kind kind = Kind::Text;
    std::string text;  // Text: Windows-1252 bytes; Date: "YYYYMMDD" or 8 blanks
    double number = 0;
    int width = 0;     // number read from a field: its width and decimals, else 0
    int decimals = 0;
    bool logical = false;

    static Datum ofText(std::string s) { Datum d; d.text = std::move(s); return d; }
    static Datum ofNumber(double n, int width = 0, int decimals = 0) {
        Datum d; d.kind = Kind::Number; d.number = n; d.width = width; d.decimals = decimals; return d;
    }
    static Datum ofLogical(bool b) { Datum d; d.kind = Kind::Logical; d.logical = b; return d; }
    static Datum ofDate(std::string yyyymmdd) { Datum d; d.kind = Kind::Date; d.text = std::move(yyyymmdd); return d; }
};

// What an expression reads while it is evaluated: one record.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    virtual Datum fieldValue(int index) const = 0;
    virtual bool deleted() const = 0;
    virtual std::uint32_t recordNumber() const = 0;
};

class Expression {
public:
    // Maps an upper-cased field name to its position (0-based), -1 when absent.
    using FieldLookup = std::function<int(std::string_view upperName)>;

    Expression() = default;

    // Parses `source` (Windows-1252). Throws xbase::Error for a syntax error,
    // an unknown function or an unknown field, naming it.
    static Expression compile(std::string_view source, const FieldLookup& lookup);

    // Throws xbase::Error on a type mismatch.
    Datum evaluate(const ExpressionContext& context) const;
    // evaluate() that must give a logical value (a condition).
    bool test(const ExpressionContext& context) const;

    bool isValid() const { return m_root != nullptr; }
    const std::string& source() const { return m_source; }

    struct Node;

private:
    std::shared_ptr<const Node> m_root;
    std::string m_source;
};

// Windows-1252 case mapping as the index keys use it (umlauts included).
std::string upperCp1252(std::string_view s);
std::string lowerCp1252(std::string_view s);

// The text STR(number, width, decimals) gives: right-aligned, rounded;
// '*' repeated `width` times when the number does not fit.
std::string formatNumber(double value, int width, int decimals);

} // namespace xbase
