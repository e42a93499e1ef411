#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/settings.h"

// 1 English, any other value German. Set at start before other threads run, and by the language menu.
inline std::atomic<uint8_t> UI_LANG{1};

inline bool ui_is_english() { return UI_LANG.load(std::memory_order_relaxed) == 1; }

// Every user-visible text is a German/English pair, chosen at the moment of use.
inline std::string_view tr(std::string_view german, std::string_view english) {
    return ui_is_english() ? english : german;
}

// Automatic language: German only when the primary language of the Windows UI language id is German (7).
inline uint8_t choose_ui_lang(std::optional<Lang> lang, uint16_t user_ui_language) {
    if (lang) return *lang == Lang::En ? 1 : 0;
    return (user_ui_language & 0x3ff) == 7 ? 0 : 1;
}
