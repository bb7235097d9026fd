#pragma once
// An error of the Topobase exchange that ends what it was doing: a mapping
// table that cannot be written, a counter that cannot be drawn, a statement
// the database refused. Its text is German and says what happened.
#include <QString>
#include <stdexcept>

class TopobaseError : public std::runtime_error {
public:
  explicit TopobaseError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  QString message() const { return m_message; }

private:
  QString m_message;
};
