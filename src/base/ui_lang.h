#pragma once
// The language of every text the program shows, and the one way a text picks its language.
#include <atomic>
#include <cstdint>
#include <string_view>

// 1 English, any other value German. Set at start before other threads run, and by the language menu.
inline std::atomic<uint8_t> UI_LANG{1};

inline bool ui_is_english() { return UI_LANG.load(std::memory_order_relaxed) == 1; }

// Every user-visible text is a German/English pair, chosen at the moment of use.
inline std::string_view tr(std::string_view german, std::string_view english) {
    return ui_is_english() ? english : german;
}
