#include "overlay/icon_glyphs.h"

#include <array>

#include "base/utf.h"

namespace {

struct IconSign {
    char32_t icon;
    const char* sign;   // UTF-8
    const char* ascii;  // for a font without the sign
};

// The icon font's code points that the capture windows and the editor use, with signs that say the same.
constexpr std::array<IconSign, 5> SIGNS = {{
    {0xE710, "+", "+"},       // Add
    {0xE738, "\u2212", "-"},  // Remove: minus sign
    {0xE711, "\u2715", "x"},  // Cancel: multiplication x
    {0xE71A, "\u25A0", "#"},  // Stop: black square
    {0xE714, "\u25CF", "o"},  // Video: black circle
}};

// The first character of UTF-8 text, whole; empty for empty text.
std::string first_character(std::string_view text) {
    const char32_t first = first_code_point(text);
    return first ? utf8_from_code_point(first) : std::string();
}

}  // namespace

std::vector<std::string> icon_substitutes(char32_t icon, std::string_view label) {
    std::vector<std::string> candidates;
    const IconSign* sign = nullptr;
    for (const IconSign& entry : SIGNS)
        if (entry.icon == icon) sign = &entry;
    if (sign) candidates.emplace_back(sign->sign);
    if (std::string letter = first_character(label); !letter.empty()) candidates.push_back(std::move(letter));
    if (sign) candidates.emplace_back(sign->ascii);
    if (candidates.empty()) candidates.emplace_back("*");
    return candidates;
}
