/*
 * Converts text between Windows-1252 and UTF-8 and finds the characters of a UTF-8 text that have
 * no byte in the code page. Decoding takes bytes through kHigh to appendUtf8(); encoding takes
 * code points from decodeUtf8() to inCp1252(), which looks them up in kHigh by value.
 * eachOutside1252() steps through a text as utf8ToCp1252() does, so outside1252() and
 * firstOutside1252() report just the characters the encoder would replace. No state is kept
 * between calls.
 */
#include "platform/codepage/cp1252.h"

#include <array>
#include <cstdint>

namespace codepage {
namespace {

// 0x80..0x9F; the other bytes equal their Unicode code point.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Picks the shortest form by range and does not check `cp`. The euro sign 0x20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at `i`; returns its length, or 0 when malformed.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  size_t len;
  // The smallest code point that needs `len` bytes; anything below it was written in an overlong
  // form.
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; without this test the loop would read
  // past the view.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // C0 AF, for example, decodes to 0x2F, which is below its `min` of 0x80 and so is refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Sets `byte` only when it returns true; callers must not read it otherwise.
bool inCp1252(char32_t cp, char& byte) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    byte = static_cast<char>(cp);
    return true;
  }
  // U+0081 stands at index 1 and becomes byte 0x81, but U+0080 is not in the table and counts as
  // outside.
  for (size_t k = 0; k < kHigh.size(); ++k)
    if (kHigh[k] == cp) {
      byte = static_cast<char>(0x80 + k);
      return true;
    }
  return false;
}

char toCp1252(char32_t cp, char replacement) {
  char byte;
  return inCp1252(cp, byte) ? byte : replacement;
}

// Calls `lacking(offset, length)` for each character at `offset` that
// Windows-1252 cannot hold, until it returns false.
template <class Lacking>
void eachOutside1252(std::string_view utf8, Lacking lacking) {
  for (size_t i = 0; i < utf8.size();) {
    char32_t cp;
    const size_t len = static_cast<uint8_t>(utf8[i]) < 0x80 ? 1 : decodeUtf8(utf8, i, cp);
    char byte;
    // `cp` holds a decoded value only when `len` is above 1 here: the ASCII shortcut never sets
    // it, and a malformed byte gives 0.
    if (len > 1 && !inCp1252(cp, byte) && !lacking(i, len)) return;
    i += len == 0 ? 1 : len;
  }
}

} // namespace

std::string cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80)
      out += c;
    else
      appendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
  }
  return out;
}

std::string utf8ToCp1252(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    if (static_cast<uint8_t>(utf8[i]) < 0x80) {
      out += utf8[i++];
      continue;
    }
    char32_t cp;
    const size_t len = decodeUtf8(utf8, i, cp);
    if (len == 0) {
      // Only one byte is passed through, and decoding resumes at the next: in E4 72 the E4 lacks
      // its continuation bytes, so both bytes come out unchanged.
      out += utf8[i++];
    } else {
      out += toCp1252(cp, replacement);
      i += len;
    }
  }
  return out;
}

std::string outside1252(std::string_view utf8) {
  std::string letters;
  eachOutside1252(utf8, [&](size_t at, size_t len) {
    const std::string_view letter = utf8.substr(at, len);
    bool seen = false;
    // Steps by whole characters, taking each length from the lead byte, so a match cannot begin in
    // the middle of a stored letter.
    for (size_t k = 0; !seen && k + len <= letters.size();) {
      const auto b = static_cast<uint8_t>(letters[k]);
      const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2; // only whole sequences are kept
      seen = std::string_view(letters).substr(k, n) == letter;
      k += n;
    }
    if (!seen) letters += letter;
    return true;
  });
  return letters;
}

size_t firstOutside1252(std::string_view utf8) {
  size_t first = std::string_view::npos;
  eachOutside1252(utf8, [&](size_t at, size_t) {
    first = at;
    return false;
  });
  return first;
}

bool isValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp;
    const size_t len = decodeUtf8(bytes, i, cp);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

} // namespace codepage
