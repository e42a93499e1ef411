#pragma once
#include <string>
#include <string_view>
#include <vector>

// What the capture windows draw in the interface font where the icon font lacks an icon (Wine, a stripped
// Windows): no free font has the icon font's code points, and an empty box tells the user nothing.

// The candidates, best first, each UTF-8 text for the interface font: a sign of the same meaning where the icon
// has one ("+", "−", "✕", "■", "●"), the first letter of the button's label, a plain ASCII form of the sign; "*"
// for an icon with neither sign nor label. The caller draws the first one the font has, else the last. Never
// empty.
std::vector<std::string> icon_substitutes(char32_t icon, std::string_view label);
