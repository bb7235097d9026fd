#pragma once
// The one error type of the table engine: every failure (damaged file,
// refused lock, wrong argument) is thrown as xbase::Error whose message names
// the file and what is wrong. An error of a file that could not be opened
// also carries that file's path.
#include <stdexcept>
#include <string>

namespace xbase {

class Error : public std::runtime_error {
public:
    enum class Kind { General, Damaged, Locked, NotFound, Argument };

    Error(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) {}
    explicit Error(const std::string& message) : Error(Kind::General, message) {}
    static Error cannotOpen(Kind kind, const std::string& file, const std::string& message) {
        Error e(kind, message);
        e.m_file = file;
        return e;
    }

    Kind kind() const { return m_kind; }
    // The file that could not be opened; empty for every other error.
    const std::string& file() const { return m_file; }

private:
    Kind m_kind;
    std::string m_file;
};

} // namespace xbase
