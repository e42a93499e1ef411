/*
 * Checks the scroll panel's geometry, hit testing and status text as plain calculations on
 * rectangles and scales, without opening a window. A size comes from the scale, an origin from
 * size, area and monitor, and a layout from width, height and scale; the button test feeds a
 * computed layout back into the hit test. Rectangles are left, top, right, bottom in pixels, and
 * coordinates left of the primary monitor are negative. The interface language is the one piece of
 * shared state touched here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scroll/scroll_model.h"
#include "base/ui_lang.h"

namespace {

constexpr ScreenRect PRIMARY{0, 0, 1920, 1080};

// At scale 1 the panel is 470 x 52 with a margin of 12. For the first case the area's centre is x
// = 700, so left is 700 - 235 = 465 and top is 700 + 12 = 712. In the second, 1060 + 12 + 52
// passes the monitor's bottom at 1080, so the panel goes above: 600 - 12 - 52 = 536.
TEST(ScrollPanel, PlacedUnderAboveOrInsideTheArea) {
    struct Case {
        const char* name;
        ScreenRect area;
        ScreenRect monitor;
        PanelOrigin origin;
    };
    const Case cases[] = {
        {"centred under the area", {400, 300, 1000, 700}, PRIMARY, {465, 712}},
        {"at the monitor's bottom: above", {400, 600, 1000, 1060}, PRIMARY, {465, 536}},
        {"filling the monitor: inside its bottom edge", PRIMARY, PRIMARY, {725, 1016}},
        {"kept a margin from the left edge", {0, 300, 200, 500}, PRIMARY, {12, 512}},
        {"kept a margin from the right edge", {1800, 300, 1920, 500}, PRIMARY, {1438, 512}},
        {"monitor narrower than the panel: its left edge", {0, 0, 400, 100}, {0, 0, 400, 300}, {0, 112}},
        {"monitor left of the primary", {-1000, 100, -200, 600}, {-1280, 0, 0, 1024}, {-835, 612}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll_panel_origin(c.area, c.monitor, scroll_panel_size(1.0f)), c.origin) << c.name;
}

TEST(ScrollPanel, MonitorOfTheAreasCentre) {
    const ScreenRect left{-1280, 0, 0, 1024};
    const std::vector<MonitorRect> monitors{PRIMARY, left};
    const ScreenRect virtual_screen{-1280, 0, 1920, 1080};
    EXPECT_EQ(scroll_panel_monitor(monitors, {-1000, 100, -200, 600}, virtual_screen), left);
    // The centre (-1, 500) is the left monitor's last column: right edges are exclusive.
    EXPECT_EQ(scroll_panel_monitor(monitors, {-2, 400, 0, 600}, virtual_screen), left);
    // The centre (0, 1050) is the primary's first column, since left edges are inclusive.
    EXPECT_EQ(scroll_panel_monitor(monitors, {-400, 1030, 400, 1070}, virtual_screen), PRIMARY);
    // The centre (-600, 1050) lies below the left monitor's bottom at 1024 and left of the
    // primary, so no monitor holds it and the virtual screen is the fallback.
    EXPECT_EQ(scroll_panel_monitor(monitors, {-1000, 1030, -200, 1070}, virtual_screen), virtual_screen);
}

TEST(ScrollPanel, SizesScaleWithTheMonitor) {
    const PanelSize size = scroll_panel_size(1.25f);
    EXPECT_EQ(size.width, 587);  // 587.5 truncated
    EXPECT_EQ(size.height, 65);
    EXPECT_EQ(size.margin, 15);
    // The border width is rounded, halves away from zero.
    EXPECT_EQ(scroll_frame_rect({100, 100, 200, 200}, 1.5f), (ScreenRect{95, 95, 205, 205}));
    // The border is 3 pixels at scale 1 and lies outside the area; at 1.5 it is 4.5, rounded to 5.
    EXPECT_EQ(scroll_frame_rect({100, 100, 200, 200}, 1.0f), (ScreenRect{97, 97, 203, 203}));
    // A DPI of 0 falls back to scale 1 instead of shrinking the panel to nothing; 144 / 96 gives
    // 1.5.
    EXPECT_EQ(scroll_scale(0), 1.0f);
    EXPECT_EQ(scroll_scale(144), 1.5f);
}

TEST(ScrollPanel, LayoutAtOneAndAQuarter) {
    const ScrollPanelLayout layout = scroll_panel_layout(587, 65, 1.25f);
    // Centring truncates: (65 - 12) / 2 = 26.5 puts the dot's top at 26, and (65 - 42) / 2 = 11.5
    // the buttons' at 11.
    EXPECT_EQ(layout.dot, (ScreenRect{17, 26, 29, 38}));
    EXPECT_EQ(layout.cancel, (ScreenRect{535, 11, 577, 53}));
    EXPECT_EQ(layout.done, (ScreenRect{408, 11, 528, 53}));
    EXPECT_EQ(layout.text, (ScreenRect{41, 0, 401, 65}));
    EXPECT_EQ(layout.outline_corner, 20);
    EXPECT_EQ(layout.button_corner, 12);
    EXPECT_EQ(layout.text_height_px, 16);
    EXPECT_EQ(layout.done_label_height_px, 17);
    EXPECT_EQ(layout.cancel_glyph_height_px, 20);
}

TEST(ScrollPanel, ButtonUnderThePointer) {
    const ScrollPanelLayout layout = scroll_panel_layout(470, 52, 1.0f);
    struct Case {
        int32_t x, y;
        std::optional<ScrollPanelButton> button;
    };
    const Case cases[] = {
        {layout.done.left, layout.done.top, ScrollPanelButton::Done},
        {layout.done.right - 1, layout.done.bottom - 1, ScrollPanelButton::Done},
        {layout.done.right, layout.done.top, std::nullopt},  // the gap between the buttons
        {layout.cancel.left, layout.cancel.top, ScrollPanelButton::Cancel},
        {layout.cancel.right, layout.cancel.top, std::nullopt},
        {layout.text.left, 26, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll_panel_button_at(layout.done, layout.cancel, c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST(ScrollPanel, StatusTextInBothLanguages) {
    // The language is global to the process, so it is put back at the end; the loop uses EXPECT,
    // which lets a failed case still reach that line.
    const uint8_t saved = UI_LANG.load();
    struct Case {
        uint8_t lang;
        bool paused;
        uint64_t rows;
        std::string text;
    };
    const Case cases[] = {
        {1, false, 999, "Scrolling … 999 px"},
        {1, false, 1234, "Scrolling … 1,234 px"},
        {1, false, 1234567, "Scrolling … 1,234,567 px"},
        {0, false, 40000, "Scrollt … 40.000 px"},
        {1, true, 1234, "Paused – move the mouse into the area"},
        {0, true, 1234, "Pausiert – Maus in den Bereich bewegen"},
    };
    for (const Case& c : cases) {
        UI_LANG = c.lang;
        EXPECT_EQ(scroll_status_text(c.paused, c.rows), c.text);
    }
    UI_LANG = saved;
}

}  // namespace
