/*
 * Checks the rules for selectable windows and the size arithmetic of grabs without touching the
 * screen. FakeProbe answers the filter's questions from a FakeWindow and counts them there, so a
 * test can check both the answer and how much was asked. The table cases start from a window that
 * passes and change what one rule looks at, so a failing case points to that rule.
 */
#include "capture/window_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/screen_grab_model.h"

namespace {

// A window as the system would describe it; counts the questions asked.
struct FakeWindow {
    // The defaults pass every rule, so a case needs to set only what it is about.
    bool visible = true;
    bool minimised = false;
    std::optional<bool> cloaked = false;
    uint32_t ex_style = 0;
    std::u16string class_name = u"Notepad";
    std::optional<ScreenRect> frame_bounds = ScreenRect{100, 50, 900, 650};
    // Differs from frame_bounds by 7 on the left, right and bottom, so the result shows which of
    // the two was used.
    std::optional<ScreenRect> window_rect = ScreenRect{93, 50, 907, 657};
    int questions = 0;
};

struct FakeProbe {
    // A reference, so the count reaches the caller's window, which must outlive the probe.
    FakeWindow& window;
    // The comma operator counts the question first and then yields the answer; the other methods
    // do the same.
    bool visible() { return ++window.questions, window.visible; }
    bool minimised() { return ++window.questions, window.minimised; }
    std::optional<bool> cloaked() { return ++window.questions, window.cloaked; }
    uint32_t ex_style() { return ++window.questions, window.ex_style; }
    std::u16string class_name() { return ++window.questions, window.class_name; }
    std::optional<ScreenRect> frame_bounds() { return ++window.questions, window.frame_bounds; }
    std::optional<ScreenRect> window_rect() { return ++window.questions, window.window_rect; }
};

// Takes a copy, because the probe's counting changes the window and the table's cases are const.
std::optional<ScreenRect> rect_of(FakeWindow window) {
    FakeProbe probe{window};
    return selectable_window_rect(probe);
}

template <class Change>
FakeWindow window_with(Change change) {
    FakeWindow window;
    change(window);
    return window;
}

TEST(WindowFilter, WhichWindowsAreListed) {
    struct Case {
        std::string name;
        FakeWindow window;
        std::optional<ScreenRect> expected;
    };
    // Both sides must be at least 9: -11 - -20 = 9 is listed, 8 is not. The two style values share
    // 0x80000, so that bit alone doesn't exclude a window. In the extreme case the true width is
    // -4294967289, which a 32-bit subtraction can't hold.
    const std::vector<Case> cases{
        {"plain window: its visible frame", FakeWindow{}, ScreenRect{100, 50, 900, 650}},
        {"hidden", window_with([](FakeWindow& w) { w.visible = false; }), std::nullopt},
        {"minimised", window_with([](FakeWindow& w) { w.minimised = true; }), std::nullopt},
        {"cloaked (another virtual desktop)", window_with([](FakeWindow& w) { w.cloaked = true; }), std::nullopt},
        {"cloaking unknown counts as not cloaked", window_with([](FakeWindow& w) { w.cloaked = std::nullopt; }),
         ScreenRect{100, 50, 900, 650}},
        {"click-through", window_with([](FakeWindow& w) { w.ex_style = 0x80020; }), std::nullopt},
        {"other extended styles", window_with([](FakeWindow& w) { w.ex_style = 0x80008; }),
         ScreenRect{100, 50, 900, 650}},
        {"desktop Progman", window_with([](FakeWindow& w) { w.class_name = u"Progman"; }), std::nullopt},
        {"desktop WorkerW", window_with([](FakeWindow& w) { w.class_name = u"WorkerW"; }), std::nullopt},
        {"class names compare exactly", window_with([](FakeWindow& w) { w.class_name = u"progman"; }),
         ScreenRect{100, 50, 900, 650}},
        {"class name prefix is another class", window_with([](FakeWindow& w) { w.class_name = u"WorkerWx"; }),
         ScreenRect{100, 50, 900, 650}},
        {"no frame bounds (Wine): window rectangle",
         window_with([](FakeWindow& w) { w.frame_bounds = std::nullopt; }), ScreenRect{93, 50, 907, 657}},
        {"no rectangle at all", window_with([](FakeWindow& w) { w.frame_bounds = w.window_rect = std::nullopt; }),
         std::nullopt},
        {"9 x 9 is listed", window_with([](FakeWindow& w) { w.frame_bounds = ScreenRect{-20, -20, -11, -11}; }),
         ScreenRect{-20, -20, -11, -11}},
        {"8 x 20 is not", window_with([](FakeWindow& w) { w.frame_bounds = ScreenRect{0, 0, 8, 20}; }),
         std::nullopt},
        {"20 x 8 is not", window_with([](FakeWindow& w) { w.frame_bounds = ScreenRect{0, 0, 20, 8}; }),
         std::nullopt},
        {"inverted rectangle is not", window_with([](FakeWindow& w) { w.frame_bounds = ScreenRect{50, 50, 0, 0}; }),
         std::nullopt},
        {"extreme coordinates do not overflow",
         window_with([](FakeWindow& w) { w.frame_bounds = ScreenRect{INT32_MAX - 3, 0, INT32_MIN + 3, 100}; }),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(rect_of(c.window), c.expected) << c.name;
}

// Most top-level windows are hidden; each costs one question.
TEST(WindowFilter, HiddenWindowAsksNothingMore) {
    FakeWindow hidden = window_with([](FakeWindow& w) { w.visible = false; });
    FakeProbe probe{hidden};
    EXPECT_FALSE(selectable_window_rect(probe));
    // Holds only while visibility is asked first and a hidden window returns at once.
    EXPECT_EQ(hidden.questions, 1);
}

TEST(ScreenGrabModel, EmptyOrInvertedRectanglesGrabOnePixel) {
    struct Case {
        ScreenRect rect;
        int32_t width, height;
    };
    // Each side is raised to 1 on its own: {10, 20, 5, 25} has width -5 and height 5, which gives
    // 1 x 5. In the last case the width, INT32_MIN - INT32_MAX, doesn't fit in 32 bits and must
    // still end as 1.
    for (const Case& c : {Case{{10, 20, 10, 20}, 1, 1}, Case{{10, 20, 5, 25}, 1, 5}, Case{{-30, -40, -10, -50}, 20, 1},
                          Case{{INT32_MAX, 0, INT32_MIN, 2}, 1, 2}}) {
        const ScreenGrab grab = blank_screen_grab(c.rect);
        EXPECT_EQ(grab.left, c.rect.left);
        EXPECT_EQ(grab.top, c.rect.top);
        EXPECT_EQ(grab.width, c.width);
        EXPECT_EQ(grab.height, c.height);
        EXPECT_EQ(grab.pixels.size(), size_t(c.width) * size_t(c.height) * 4);
    }
}

TEST(ScreenGrabModel, ByteCountsPast32Bits) {
    EXPECT_EQ(grab_byte_count(3840, 2160), 33'177'600u);
    // 2^15 * 2^14 * 4 = 2^31, one more than an int32_t can hold.
    EXPECT_EQ(grab_byte_count(32768, 16384), uint64_t{1} << 31);
    // The largest possible product is 2^64 - 2^34 + 4, which still fits in a uint64_t.
    EXPECT_EQ(grab_byte_count(INT32_MAX, INT32_MAX), uint64_t{INT32_MAX} * INT32_MAX * 4);
    // A negative side gives 0 rather than the huge count that a conversion to unsigned would make.
    EXPECT_EQ(grab_byte_count(-1, 100), 0u);
}

TEST(ScreenGrabModel, SurfaceTakesWhatBothHold) {
    // A 4 x 2 surface holds 32 bytes, and the result is the smaller of that and the bytes given:
    // 10 of 10, then 32 of 100.
    EXPECT_EQ(surface_fill_bytes(4, 2, 10), 10u);
    EXPECT_EQ(surface_fill_bytes(4, 2, 100), 32u);
    EXPECT_EQ(surface_fill_bytes(4, 2, 0), 0u);
    EXPECT_EQ(surface_fill_bytes(65536, 65536, SIZE_MAX), uint64_t{1} << 34);
}

}  // namespace
