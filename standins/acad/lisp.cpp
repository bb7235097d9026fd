#include "standins/acad/lisp.h"

#include <optional>

namespace {

class Reader {
public:
  explicit Reader(const QString& text) : m_text(text) {}

  // The next form; nothing at the end of the text or at a closing
  // parenthesis (which is left for the caller).
  std::optional<LispForm> next() {
    skipBlanks();
    if (atEnd() || peek() == QLatin1Char(')')) return std::nullopt;
    const QChar c = m_text[m_pos];
    if (c == QLatin1Char('(')) {
      ++m_pos;
      LispForm list;
      list.kind = LispForm::Kind::List;
      while (auto item = next()) list.items.append(*item);
      if (atEnd()) {
        m_open = true;
        return std::nullopt;
      }
      ++m_pos; // ')'
      return list;
    }
    if (c == QLatin1Char('\'')) {
      ++m_pos;
      return next();
    }
    if (c == QLatin1Char('"')) return string();
    return atom();
  }

  bool leftOpen() const { return m_open; }
  bool atEnd() const { return m_pos >= m_text.size(); }
  void skipStray() {
    if (!atEnd() && peek() == QLatin1Char(')')) ++m_pos;
  }

private:
  QChar peek() const { return m_text[m_pos]; }

  void skipBlanks() {
    while (!atEnd()) {
      if (peek().isSpace()) {
        ++m_pos;
      } else if (peek() == QLatin1Char(';')) {
        while (!atEnd() && peek() != QLatin1Char('\n')) ++m_pos;
      } else {
        break;
      }
    }
  }

  std::optional<LispForm> string() {
    ++m_pos; // opening quote
    LispForm s;
    s.kind = LispForm::Kind::String;
    while (!atEnd()) {
      const QChar c = m_text[m_pos++];
      if (c == QLatin1Char('"')) return s;
      if (c == QLatin1Char('\\') && !atEnd()) {
        const QChar e = m_text[m_pos++];
        if (e == QLatin1Char('n')) s.text += QLatin1Char('\n');
        else if (e == QLatin1Char('r')) s.text += QLatin1Char('\r');
        else if (e == QLatin1Char('t')) s.text += QLatin1Char('\t');
        else if (e == QLatin1Char('e')) s.text += QChar(27);
        else s.text += e;
        continue;
      }
      s.text += c;
    }
    m_open = true;
    return std::nullopt;
  }

  LispForm atom() {
    LispForm a;
    while (!atEnd()) {
      const QChar c = peek();
      if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"') ||
          c == QLatin1Char(';'))
        break;
      a.text += c;
      ++m_pos;
    }
    bool number = false;
    a.text.toDouble(&number);
    a.kind = number ? LispForm::Kind::Number : LispForm::Kind::Symbol;
    return a;
  }

  const QString& m_text;
  qsizetype m_pos = 0;
  bool m_open = false;
};

} // namespace

QString LispForm::head() const {
  if (!isList() || items.isEmpty() || items.first().kind != Kind::Symbol) return QString();
  return items.first().text.toUpper();
}

QList<LispForm> readLisp(const QString& line) {
  Reader reader(line);
  QList<LispForm> forms;
  while (!reader.atEnd()) {
    if (auto form = reader.next()) {
      forms.append(*form);
    } else {
      if (reader.leftOpen()) break;
      reader.skipStray();
    }
  }
  return forms;
}
