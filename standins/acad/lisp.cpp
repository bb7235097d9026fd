#include "standins/acad/lisp.h"

#include <optional>

namespace {

// Reads forms without recursion: the lists being read wait on a stack of
// their own, at most kDeepestList deep; a list deeper than that is read over.
// Atoms and strings without escapes are slices of the text.
class Reader {
public:
  explicit Reader(const QString& text) : m_text(text) {}

  // The next form; nothing at the end of the text or at a closing
  // parenthesis outside any list (which is left for the caller).
  std::optional<LispForm> next() {
    QList<LispForm> open; // the lists being read, innermost last
    for (;;) {
      skipBlanks();
      if (atEnd()) {
        if (!open.isEmpty()) m_open = true;
        return std::nullopt;
      }
      const QChar c = peek();
      if (c == QLatin1Char('\'')) {
        ++m_pos; // a quoted form reads as the form itself
        continue;
      }
      if (c == QLatin1Char('(') && open.size() < kDeepestList) {
        ++m_pos;
        LispForm list;
        list.kind = LispForm::Kind::List;
        open.append(std::move(list));
        continue;
      }
      LispForm done;
      if (c == QLatin1Char('(')) {
        if (!skipList()) {
          m_open = true;
          return std::nullopt;
        }
        done.kind = LispForm::Kind::List; // read over: it stands as an empty list
      } else if (c == QLatin1Char(')')) {
        if (open.isEmpty()) return std::nullopt;
        ++m_pos;
        done = open.takeLast();
      } else if (c == QLatin1Char('"')) {
        std::optional<LispForm> s = string();
        if (!s) {
          m_open = true;
          return std::nullopt;
        }
        done = std::move(*s);
      } else {
        done = atom();
      }
      if (open.isEmpty()) return done;
      open.last().items.append(std::move(done));
    }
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
        while (!atEnd() && peek() != QLatin1Char('\n') && peek() != QLatin1Char('\r')) ++m_pos;
      } else {
        break;
      }
    }
  }

  // Where the string opened at `begin` (behind its quote) ends: the index of
  // its closing quote, -1 when it stays open; *escapes tells whether it holds
  // a backslash.
  qsizetype stringEnd(qsizetype begin, bool* escapes) const {
    for (qsizetype i = begin; i < m_text.size(); ++i) {
      if (m_text[i] == QLatin1Char('"')) return i;
      if (m_text[i] == QLatin1Char('\\')) {
        *escapes = true;
        ++i; // the escaped character, a quote too
      }
    }
    return -1;
  }

  // Reads over the list that opens here, strings and comments as they read;
  // false when it stays open.
  bool skipList() {
    qsizetype depth = 0;
    for (;;) {
      skipBlanks();
      if (atEnd()) return false;
      const QChar c = m_text[m_pos++];
      if (c == QLatin1Char('"')) {
        bool escapes = false;
        const qsizetype end = stringEnd(m_pos, &escapes);
        if (end < 0) return false;
        m_pos = end + 1;
      } else if (c == QLatin1Char('(')) {
        ++depth;
      } else if (c == QLatin1Char(')') && --depth == 0) {
        return true;
      }
    }
  }

  std::optional<LispForm> string() {
    const qsizetype begin = ++m_pos; // behind the opening quote
    bool escapes = false;
    const qsizetype end = stringEnd(begin, &escapes);
    if (end < 0) {
      m_pos = m_text.size();
      m_open = true;
      return std::nullopt;
    }
    m_pos = end + 1;
    LispForm s;
    s.kind = LispForm::Kind::String;
    if (!escapes) {
      s.text = m_text.mid(begin, end - begin);
      return s;
    }
    s.text.reserve(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
      const QChar c = m_text[i];
      if (c != QLatin1Char('\\')) {
        s.text += c;
        continue;
      }
      const QChar e = m_text[++i];
      if (e == QLatin1Char('n')) s.text += QLatin1Char('\n');
      else if (e == QLatin1Char('r')) s.text += QLatin1Char('\r');
      else if (e == QLatin1Char('t')) s.text += QLatin1Char('\t');
      else if (e == QLatin1Char('e')) s.text += QChar(27);
      else s.text += e;
    }
    return s;
  }

  LispForm atom() {
    const qsizetype begin = m_pos;
    while (!atEnd()) {
      const QChar c = peek();
      if (c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('"') ||
          c == QLatin1Char(';'))
        break;
      ++m_pos;
    }
    LispForm a;
    a.text = m_text.mid(begin, m_pos - begin);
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
      forms.append(std::move(*form));
    } else {
      if (reader.leftOpen()) break;
      reader.skipStray();
    }
  }
  return forms;
}
