#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scroll/scroll_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ScrollStep, CounterTable) {
    struct Case {
        const char* name;
        ScrollCounters before;
        StitchOutcome outcome;
        ScrollStep after;
    };
    constexpr StitchOutcome UNMOVED{StitchKind::Unmoved};
    constexpr StitchOutcome NO_MATCH{StitchKind::NoMatch};
    const Case cases[] = {
        {"unmoved at a full notch counts", {120, 3, 0}, UNMOVED, {{120, 3, 1}, ScrollNext::Continue}},
        {"second unmoved counts", {600, 0, 1}, UNMOVED, {{600, 0, 2}, ScrollNext::Continue}},
        {"third unmoved ends", {120, 0, 2}, UNMOVED, {{120, 0, 2}, ScrollNext::Stop}},
        {"unmoved below a notch resets the step, uncounted", {60, 1, 2}, UNMOVED, {{120, 1, 2}, ScrollNext::Continue}},
        {"no match scrolls back and halves", {600, 0, 2}, NO_MATCH, {{300, 1, 2}, ScrollNext::ScrollBack, 600}},
        {"halving stops at 30", {40, 2, 0}, NO_MATCH, {{30, 3, 0}, ScrollNext::ScrollBack, 40}},
        {"odd step halves truncated", {75, 0, 0}, NO_MATCH, {{37, 1, 0}, ScrollNext::ScrollBack, 75}},
        {"fifth no match ends", {30, 4, 1}, NO_MATCH, {{30, 5, 1}, ScrollNext::Stop}},
        {"a match resets both and adapts",
         {120, 4, 2},
         {StitchKind::Stitched, 100},
         {{600, 0, 0}, ScrollNext::Continue}},
    };
    for (const Case& c : cases) EXPECT_EQ(scroll_step(c.before, c.outcome, 800), c.after) << c.name;
}

// A page with a fixed header and footer in a window that scrolls rows_per_notch rows per 120 wheel units and
// stops at the end of the page; the pointer, the run state and the clock are the test's.
struct FakeSystem {
    uint32_t width = 0, height = 0, header = 0, footer = 0, content = 0;
    Bytes page;  // header, content, footer rows
    uint32_t rows_per_notch = 40;
    int64_t position_units = 0;

    uint64_t now_ms = 0;
    bool inside = true;
    ScrollRun run = ScrollRun::Running;
    std::vector<int32_t> wheel;  // every delta sent
    std::vector<uint64_t> rows_shown;
    std::vector<bool> paused_shown;
    uint32_t grabs = 0;
    // Called after every wait with the milliseconds waited; scripts what happens meanwhile.
    std::function<void(FakeSystem&, uint32_t)> during_wait = [](FakeSystem&, uint32_t) {};
    // Called for every grab; may change the frame (a repaint not finished yet).
    std::function<void(FakeSystem&, Bytes&)> while_grabbing = [](FakeSystem&, Bytes&) {};

    size_t row_bytes() const { return size_t{width} * 4; }
    uint32_t band() const { return height - header - footer; }
    uint32_t offset() const {
        const int64_t rows = position_units * rows_per_notch / 120;
        return static_cast<uint32_t>(std::clamp<int64_t>(rows, 0, content - band()));
    }
    Bytes rows(uint32_t first, uint32_t count) const {
        return Bytes(page.begin() + static_cast<ptrdiff_t>(first * row_bytes()),
                     page.begin() + static_cast<ptrdiff_t>((first + count) * row_bytes()));
    }
    Bytes frame() const {
        Bytes out = rows(0, header);
        const Bytes middle = rows(header + offset(), band());
        const Bytes bottom = rows(header + content, footer);
        out.insert(out.end(), middle.begin(), middle.end());
        out.insert(out.end(), bottom.begin(), bottom.end());
        return out;
    }

    ScrollIo io() {
        return {
            .grab =
                [this] {
                    ++grabs;
                    Bytes frame_now = frame();
                    while_grabbing(*this, frame_now);
                    return frame_now;
                },
            .wait =
                [this](uint32_t ms) {
                    now_ms += ms;
                    during_wait(*this, ms);
                },
            .pointer_inside = [this] { return inside; },
            .send_wheel =
                [this](int32_t delta) {
                    wheel.push_back(delta);
                    // Negative turns towards the user: the content moves up, the offset grows.
                    // A real window stops at both ends: turning back from past the end starts from the end.
                    const int64_t end_units = (int64_t{content - band()} * 120 + rows_per_notch - 1) / rows_per_notch;
                    position_units = std::clamp<int64_t>(position_units - delta, 0, end_units);
                },
            .run = [this] { return run; },
            .show_paused = [this](bool paused) { paused_shown.push_back(paused); },
            .show_rows = [this](uint64_t rows) { rows_shown.push_back(rows); },
        };
    }
};

FakeSystem fake_system(uint32_t width, uint32_t height, uint32_t header, uint32_t content, uint32_t footer) {
    FakeSystem fake;
    fake.width = width;
    fake.height = height;
    fake.header = header;
    fake.content = content;
    fake.footer = footer;
    std::mt19937 random(width * 7919u + content);
    fake.page.resize(size_t{header + content + footer} * fake.row_bytes());
    for (uint8_t& byte : fake.page) byte = static_cast<uint8_t>(random());
    return fake;
}

Bytes joined(std::optional<Stitcher>& stitcher) { return stitcher_finish(std::move(*stitcher)); }

TEST(ScrollLoop, ScrollsToTheEndAndJoinsThePage) {
    FakeSystem fake = fake_system(200, 300, 40, 2000, 30);
    std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
    ASSERT_TRUE(stitcher);
    EXPECT_TRUE(joined(stitcher) == fake.page) << "the joined image differs from the page";
    // One notch first, then steps that move about 0.62 of the 230 rows between header and footer (147 rows at
    // 40 rows per notch).
    ASSERT_GE(fake.wheel.size(), 4u);
    EXPECT_EQ(fake.wheel[0], -120);
    EXPECT_EQ(fake.wheel[1], -440);
    // The page's end: three frames without movement at the same step.
    EXPECT_EQ(std::vector<int32_t>(fake.wheel.end() - 3, fake.wheel.end()), std::vector<int32_t>(3, fake.wheel.back()));
    EXPECT_EQ(fake.rows_shown.back(), 2070u);
}

// Rows of another window or of the desktop above or below the scrolling window stay where they are, as the
// window's own bars do. Whatever their height, and whether or not the rows per notch divide it, the capture runs
// to the page's end, keeps them once, and no step overshoots into a failed match and a scroll back.
TEST(ScrollLoop, FixedBandsBesideTheWindow) {
    enum class Side { Above, Below, Both };
    constexpr uint32_t WINDOW = 400, CONTENT = 3000;
    for (const uint32_t band : {0u, 10u, 30u, 50u, 100u})
        for (const Side side : {Side::Above, Side::Below, Side::Both})
            for (const uint32_t rows_per_notch : {10u, 40u}) {
                const uint32_t above = side == Side::Below ? 0 : band, below = side == Side::Above ? 0 : band;
                FakeSystem fake = fake_system(200, WINDOW + above + below, above, CONTENT, below);
                fake.rows_per_notch = rows_per_notch;
                const std::string name = std::to_string(above) + " rows above, " + std::to_string(below) + " below, " +
                                         std::to_string(rows_per_notch) + " rows per notch";
                std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
                ASSERT_TRUE(stitcher) << name;
                EXPECT_EQ(fake.offset(), CONTENT - WINDOW) << name << ": ended before the page's end";
                const Bytes image = joined(stitcher);
                EXPECT_EQ(image.size() / fake.row_bytes(), size_t{above} + CONTENT + below) << name;
                EXPECT_TRUE(image == fake.page) << name << ": the image is not the bands and the page";
                EXPECT_TRUE(std::none_of(fake.wheel.begin(), fake.wheel.end(), [](int32_t d) { return d > 0; }))
                    << name << ": a step overshot and was turned back";
            }
}

TEST(ScrollLoop, ContentThatCannotScrollEndsWithTheFirstFrame) {
    FakeSystem fake = fake_system(64, 100, 0, 100, 0);
    const Bytes first = fake.frame();
    std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
    ASSERT_TRUE(stitcher);
    EXPECT_TRUE(joined(stitcher) == first);
    EXPECT_EQ(fake.wheel, std::vector<int32_t>(3, -120));
    // The clock: 300 ms to settle, two grabs 45 ms apart per still frame, 70 ms after each wheel step.
    EXPECT_EQ(fake.now_ms, 300u + 45u + 3 * (70u + 45u));
}

TEST(ScrollLoop, FramesThatNeverMatchEndAtTheFifthFailure) {
    FakeSystem fake = fake_system(32, 100, 0, 20000, 0);
    fake.rows_per_notch = 1200;  // even 30 units jump 300 rows, far past any overlap of a 100-row frame
    const Bytes first = fake.frame();
    std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
    ASSERT_TRUE(stitcher);
    EXPECT_TRUE(joined(stitcher) == first);
    EXPECT_EQ(fake.wheel, (std::vector<int32_t>{-120, 120, -60, 60, -30, 30, -30, 30, -30}));
    EXPECT_EQ(fake.rows_shown, std::vector<uint64_t>(4, 100));
}

TEST(ScrollLoop, PausesWhileThePointerIsOutside) {
    FakeSystem fake = fake_system(200, 300, 40, 2000, 30);
    int waits_outside = 0;
    fake.during_wait = [&](FakeSystem& system, uint32_t ms) {
        // After the second wheel step the pointer leaves for three polls of 120 ms.
        if (system.wheel.size() == 2 && ms == AFTER_WHEEL_MS && waits_outside == 0) system.inside = false;
        if (!system.inside && ms == PAUSED_POLL_MS && ++waits_outside == 3) system.inside = true;
    };
    std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
    ASSERT_TRUE(stitcher);
    EXPECT_EQ(waits_outside, 3);
    // Paused three times in a row, then not paused again; no wheel step was lost or added meanwhile.
    const auto first_pause = std::find(fake.paused_shown.begin(), fake.paused_shown.end(), true);
    ASSERT_EQ(first_pause - fake.paused_shown.begin(), 2);
    EXPECT_EQ(std::vector<bool>(first_pause, first_pause + 4), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(fake.wheel[2], -440) << "the step after the pause is the adapted one";
    EXPECT_TRUE(joined(stitcher) == fake.page);
}

// Done during the wait after a wheel step keeps the frame grabbed then; a cancel drops everything.
TEST(ScrollLoop, DoneKeepsTheLastFrameCancelDropsAll) {
    for (const ScrollRun pressed : {ScrollRun::Finish, ScrollRun::Cancel}) {
        FakeSystem fake = fake_system(200, 300, 40, 2000, 30);
        fake.during_wait = [&](FakeSystem& system, uint32_t ms) {
            if (system.wheel.size() == 2 && ms == AFTER_WHEEL_MS) system.run = pressed;
        };
        std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
        EXPECT_EQ(fake.wheel.size(), 2u);
        if (pressed == ScrollRun::Cancel) {
            EXPECT_FALSE(stitcher) << "a cancel hands nothing on";
            continue;
        }
        ASSERT_TRUE(stitcher);
        // 300 rows, then 40 after one notch, then 146 or 147 after 440 units.
        EXPECT_EQ(stitcher_rows(*stitcher), 300u + fake.offset());
        EXPECT_GT(fake.offset(), 40u);
    }
}

TEST(ScrollLoop, EndsAfterTheStepThatPassedFortyThousandRows) {
    FakeSystem fake = fake_system(4, 1000, 0, 60000, 0);
    std::optional<Stitcher> stitcher = run_scroll_loop(fake.width, fake.height, fake.io());
    ASSERT_TRUE(stitcher);
    const uint64_t rows = stitcher_rows(*stitcher);
    EXPECT_GT(rows, MAX_SCROLL_ROWS);
    ASSERT_GE(fake.rows_shown.size(), 2u);
    EXPECT_LE(fake.rows_shown[fake.rows_shown.size() - 2], MAX_SCROLL_ROWS);
    const Bytes image = joined(stitcher);
    ASSERT_EQ(image.size(), rows * fake.row_bytes());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), fake.page.begin())) << "the image is not the page's start";
}

TEST(GrabUntilStable, TakesTheFirstOfTwoEqualGrabs) {
    struct Case {
        const char* name;
        uint32_t unsteady_grabs;
        uint32_t grabs;
        uint64_t waited_ms;
    };
    const Case cases[] = {
        {"still screen", 0, 2, 45},
        {"repainting for three grabs", 3, 5, 4 * 45},
        {"never still: 15 grabs, the last one taken", 100, 15, 14 * 45},
    };
    for (const Case& c : cases) {
        FakeSystem fake = fake_system(16, 20, 0, 20, 0);
        fake.while_grabbing = [&](FakeSystem& system, Bytes& frame) {
            if (system.grabs <= c.unsteady_grabs) frame[0] = static_cast<uint8_t>(system.grabs);
        };
        const Bytes frame = grab_until_stable(fake.io());
        EXPECT_EQ(fake.grabs, c.grabs) << c.name;
        EXPECT_EQ(fake.now_ms, c.waited_ms) << c.name;
        EXPECT_EQ(frame[0], c.unsteady_grabs >= 15 ? uint8_t{15} : fake.frame()[0]) << c.name;
    }
}

TEST(ScrollImage, OpaqueRgbaOfTheStitchedRows) {
    const Bytes bgra = {10, 20, 30, 0, 40, 50, 60, 7};
    const RgbaBitmap image = scroll_image(stitcher_new(bgra, 1, 2));
    EXPECT_EQ(image.width, 1u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.pixels, (Bytes{30, 20, 10, 255, 60, 50, 40, 255}));
}

}  // namespace
