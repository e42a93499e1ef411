#pragma once
#include <optional>
#include <string>
#include <string_view>

// Text helpers shared by the program's JSON files (settings and annotation files).

// Appends a 32-bit float: the shortest digits that read back to the same float, ".0" after whole numbers, and an
// exponent with explicit sign (1e+13, 1.5e-7) outside the decimal exponents -6 to 12. Never null: a NaN is
// written as 0.0 and an infinity as the largest finite float of its sign, because our readers refuse null for a
// number and would drop the whole file.
void append_json_float(std::string& out, float value);

// Appends UTF-8 text as a JSON string: quote, backslash and bytes below 32 escaped, everything else as it is.
void append_json_string(std::string& out, std::string_view utf8);

// The nearest 32-bit float to a JSON number, given its text as the parser saw it and the parser's double. Rounded
// once, straight from the decimal text: through a double it would round twice, and some floats (7.038531e-26)
// would not read back as the float that wrote them. Beyond the float range the result is the largest finite float
// of its sign, so that the value can be written again as a number; below it, zero of its sign.
float float32_from_json_number(std::string_view number_text, double parsed);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool is_utf8(std::string_view bytes);

// None when the text holds an unpaired surrogate.
std::optional<std::string> utf8_from_utf16(std::u16string_view text);

// Malformed input becomes U+FFFD; text from the JSON parser is always well-formed.
std::u16string utf16_from_utf8(std::string_view utf8);
