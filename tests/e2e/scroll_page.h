#pragma once
// The known page that e2e_scroll_target.exe shows and the scrolling test expects back: a fixed header band,
// content taller than the window and a fixed footer band, every pixel from a fixed random sequence, so no two
// rows are alike and a row joined in the wrong place shows.
#include <cstdint>
#include <vector>

namespace e2e {

inline constexpr int SCROLL_PAGE_WIDTH = 400;   // the window's client width
inline constexpr int SCROLL_VIEW_HEIGHT = 300;  // the window's client height
inline constexpr int SCROLL_HEADER_ROWS = 40;
inline constexpr int SCROLL_FOOTER_ROWS = 30;
inline constexpr int SCROLL_CONTENT_ROWS = 1600;
inline constexpr int SCROLL_PAGE_ROWS = SCROLL_HEADER_ROWS + SCROLL_CONTENT_ROWS + SCROLL_FOOTER_ROWS;
inline constexpr int SCROLL_BAND_ROWS = SCROLL_VIEW_HEIGHT - SCROLL_HEADER_ROWS - SCROLL_FOOTER_ROWS;
inline constexpr int SCROLL_MAX_OFFSET = SCROLL_CONTENT_ROWS - SCROLL_BAND_ROWS;
inline constexpr int SCROLL_ROWS_PER_NOTCH = 40;  // 120 wheel units, like a list view with 3 lines of 13 px
inline constexpr wchar_t SCROLL_TARGET_CLASS[] = L"LumiwrenTest.ScrollTarget";
// Another program's window that does not scroll, placed right above or below the scrollable one.
inline constexpr int OTHER_WINDOW_ROWS = 50;
inline constexpr wchar_t OTHER_WINDOW_CLASS[] = L"LumiwrenTest.OtherWindow";

// Red, green and blue of every pixel of rows x SCROLL_PAGE_WIDTH, rows top to bottom, from the sequence seed starts.
inline std::vector<uint8_t> random_rows_rgb(int rows, uint64_t seed) {
    std::vector<uint8_t> rgb(size_t{SCROLL_PAGE_WIDTH} * rows * 3);
    uint64_t state = seed;
    for (uint8_t& byte : rgb) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        byte = static_cast<uint8_t>(state >> 56);
    }
    return rgb;
}

inline std::vector<uint8_t> scroll_page_rgb() { return random_rows_rgb(SCROLL_PAGE_ROWS, 0x2545F4914F6CDD1Dull); }

inline std::vector<uint8_t> other_window_rgb() { return random_rows_rgb(OTHER_WINDOW_ROWS, 0x9E3779B97F4A7C15ull); }

}  // namespace e2e
