#pragma once
// The one error type of the table engine: every failure (damaged file,
// refused lock, wrong argument) is thrown as xbase::Error whose message names
// the file and what is wrong.
#include <stdexcept>
#include <string>

namespace xbase {

class Error : public std::runtime_error {
public:
    enum class Kind { General, Damaged, Locked, NotFound, Argument };

    Error(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    explicit Error(const std::string& message) : Error(Kind::General, message) {}

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace xbase
