#pragma once
// A field or expression value as the table API hands it out and takes it in.
#include <string>

namespace xbase {

enum class ValueType { Nil, Text, Number, Date, Logical, Memo };

class Value {
public:
    Value() = default; // NIL

    static Value text(std::string utf8);
    // width/decimals: the stored format of the field the number came from
    // (0 when the number was not read from a field).
    static Value number(double value, int width = 0, int decimals = 0);
    // "YYYYMMDD" or "" for the empty date; anything else throws xbase::Error.
    static Value date(std::string yyyymmdd);
    static Value logical(bool value);
    static Value memo(std::string utf8);

    ValueType type() const { return m_type; }
    bool isNil() const { return m_type == ValueType::Nil; }
    bool isText() const { return m_type == ValueType::Text || m_type == ValueType::Memo; }

    // Text and memo text (UTF-8); for a date the "YYYYMMDD" form ("" when empty).
    const std::string& asText() const { return m_text; }
    double asNumber() const { return m_number; }
    bool asLogical() const { return m_logical; }
    int width() const { return m_width; }
    int decimals() const { return m_decimals; }

    // Text with trailing blanks removed (the common way to read a C field).
    std::string trimmed() const;

    bool operator==(const Value& other) const;

private:
    ValueType m_type = ValueType::Nil;
    std::string m_text;
    double m_number = 0;
    bool m_logical = false;
    int m_width = 0;
    int m_decimals = 0;
};

} // namespace xbase
