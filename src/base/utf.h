#pragma once
// The one conversion between UTF-8, the program's text, and UTF-16, the system's and the JSON escapes'.
#include <optional>
#include <string>
#include <string_view>

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);
std::string utf8_from_code_point(char32_t code_point);

// The first code point of UTF-8 text; 0 for empty text or a first sequence that is malformed or cut short.
char32_t first_code_point(std::string_view utf8);

// None when the text holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);
// UTF-8 of UTF-16 text with every unpaired surrogate replaced by U+FFFD.
std::string utf8_from_utf16_lossy(std::u16string_view text);
// The same text, still UTF-16, with every unpaired surrogate replaced by U+FFFD.
std::u16string utf16_with_replacement(std::u16string_view text);

// Malformed input becomes U+FFFD; text from the JSON parser is always well-formed.
std::u16string utf16_from_utf8(std::string_view utf8);
