#pragma once
// Windows-1252, the code page of every file the suite shares with its
// Windows past: table text, memos, index keys, control files.
#include <cstddef>
#include <string>
#include <string_view>

namespace codepage {

// Decodes Windows-1252 bytes to UTF-8. The five bytes 1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value,
// as Windows does, so every byte string round-trips.
std::string cp1252ToUtf8(std::string_view bytes);

// Encodes UTF-8 to Windows-1252. A character 1252 cannot hold becomes
// `replacement`; malformed UTF-8 bytes are taken as Windows-1252 bytes.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

// The characters of `utf8` that Windows-1252 cannot hold, each once, in
// the order they first appear (as UTF-8); empty when it holds them all.
// Malformed bytes count as the Windows-1252 bytes utf8ToCp1252 takes them
// for.
std::string outside1252(std::string_view utf8);

// The byte offset of the first character of `utf8` that Windows-1252
// cannot hold; npos when it holds them all.
std::size_t firstOutside1252(std::string_view utf8);

// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

} // namespace codepage
