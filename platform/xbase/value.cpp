#include "platform/xbase/value.h"

#include "platform/xbase/error.h"

#include <cctype>

namespace xbase {

Value Value::text(std::string utf8) {
    Value v;
    v.m_type = ValueType::Text;
    v.m_text = std::move(utf8);
    return v;
}

Value Value::number(double value, int width, int decimals) {
    Value v;
    v.m_type = ValueType::Number;
    v.m_number = value;
    v.m_width = width;
    v.m_decimals = decimals;
    return v;
}

Value Value::date(std::string yyyymmdd) {
    bool blank = true;
    for (char c : yyyymmdd)
        blank = blank && c == ' ';
    if (blank) {
        yyyymmdd.clear();
    } else {
        bool ok = yyyymmdd.size() == 8;
        for (char c : yyyymmdd)
            ok = ok && std::isdigit(static_cast<unsigned char>(c));
        if (!ok)
            throw Error(Error::Kind::Argument, "invalid date \"" + yyyymmdd + "\" (expected YYYYMMDD)");
        const int month = std::stoi(yyyymmdd.substr(4, 2));
        const int day = std::stoi(yyyymmdd.substr(6, 2));
        if (month < 1 || month > 12 || day < 1 || day > 31)
            throw Error(Error::Kind::Argument, "invalid date \"" + yyyymmdd + "\"");
    }
    Value v;
    v.m_type = ValueType::Date;
    v.m_text = std::move(yyyymmdd);
    return v;
}

Value Value::logical(bool value) {
    Value v;
    v.m_type = ValueType::Logical;
    v.m_logical = value;
    return v;
}

Value Value::memo(std::string utf8) {
    Value v = text(std::move(utf8));
    v.m_type = ValueType::Memo;
    return v;
}

std::string Value::trimmed() const {
    std::string s = m_text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool Value::operator==(const Value& other) const {
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case ValueType::Nil: return true;
    case ValueType::Number: return m_number == other.m_number;
    case ValueType::Logical: return m_logical == other.m_logical;
    default: return m_text == other.m_text;
    }
}

} // namespace xbase
