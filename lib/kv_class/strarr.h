#pragma once
// Splits a text at a separator: "a;b;;c" with ";" gives "a", "b", "", "c".
#include <QString>
#include <QStringList>

class StrArr {
public:
  StrArr(const QString& text, const QString& separator);
  const QStringList& ASTRINGS() const { return m_pieces; }
  int STRCOUNT() const { return static_cast<int>(m_pieces.size()); }

private:
  QStringList m_pieces;
};
