#include "overlay/icon_glyphs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Strings = std::vector<std::string>;

TEST(IconSubstitutes, SignThenLabelLetterThenAscii) {
    const struct {
        char32_t icon;
        const char* label;
        Strings expected;
    } cases[] = {
        {0xE711, "", {"\u2715", "x"}},                      // the cancel buttons have no label
        {0xE71A, "Stopp", {"\u25A0", "S", "#"}},            // the video panel's stop button
        {0xE714, "Start recording", {"\u25CF", "S", "o"}},  // the overlay's video button
        {0xE710, "", {"+", "+"}},
        {0xE738, "", {"\u2212", "-"}},
        {0xE70F, "Bearbeiten", {"B"}},            // no sign: the label's first letter
        {0xE74E, "\u00DCbernehmen", {"\u00DC"}},  // a letter of two bytes stays whole
        {0xE8C8, "", {"*"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(icon_substitutes(c.icon, c.label), c.expected) << std::hex << static_cast<uint32_t>(c.icon);
}
