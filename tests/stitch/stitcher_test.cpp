#include "stitch/stitcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A page taller than the screen: a header band, scrolling content and a footer band, every byte random, so any
// row hash equal by accident would be a fault.
struct Page {
    uint32_t width = 0;
    uint32_t header = 0;
    uint32_t content = 0;
    uint32_t footer = 0;
    Bytes pixels;  // header, content, footer rows

    uint32_t rows() const { return header + content + footer; }
    size_t row_bytes() const { return size_t{width} * 4; }

    // What a window of height rows shows when its content is scrolled down by offset rows.
    Bytes frame(uint32_t height, uint32_t offset) const {
        const uint32_t band = height - header - footer;
        Bytes out;
        auto rows_from = [&](uint32_t first, uint32_t count) {
            out.insert(out.end(), pixels.begin() + static_cast<ptrdiff_t>(first * row_bytes()),
                       pixels.begin() + static_cast<ptrdiff_t>((first + count) * row_bytes()));
        };
        rows_from(0, header);
        rows_from(header + offset, band);
        rows_from(header + content, footer);
        return out;
    }
};

Page random_page(uint32_t width, uint32_t header, uint32_t content, uint32_t footer, uint32_t seed) {
    Page page{width, header, content, footer, {}};
    std::mt19937 random(seed);
    page.pixels.resize(page.rows() * page.row_bytes());
    for (uint8_t& byte : page.pixels) byte = static_cast<uint8_t>(random());
    return page;
}

// A frame whose rows are solid fills; rows with the same id are equal, so a test can spell out a frame's rows.
Bytes frame_of_rows(const std::vector<uint32_t>& ids, uint32_t width) {
    Bytes out;
    for (uint32_t id : ids)
        for (uint32_t x = 0; x < width; ++x)
            out.insert(out.end(), {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                                   static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 24)});
    return out;
}

std::vector<uint32_t> rows_of(std::initializer_list<std::pair<uint32_t, uint32_t>> runs) {
    std::vector<uint32_t> ids;
    for (auto [id, count] : runs) ids.insert(ids.end(), count, id);
    return ids;
}

StitchOutcome stitched(uint32_t shift) { return {StitchKind::Stitched, shift}; }
constexpr StitchOutcome UNMOVED{StitchKind::Unmoved};
constexpr StitchOutcome NO_MATCH{StitchKind::NoMatch};

std::string outcome_name(const StitchOutcome& outcome) {
    switch (outcome.kind) {
        case StitchKind::Unmoved: return "Unmoved";
        case StitchKind::NoMatch: return "NoMatch";
        case StitchKind::Stitched: return "Stitched " + std::to_string(outcome.shift);
    }
    return "?";
}

TEST(RowHashes, FoldWholeWordsThenTheLastBytes) {
    struct Case {
        const char* name;
        Bytes row;
        uint32_t width;
        uint32_t hashed_width;
        uint64_t hash;
    };
    Bytes counting(12);
    for (size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<uint8_t>(i + 1);
    Bytes zero_then_ones(16, 0xff);
    std::fill(zero_then_ones.begin(), zero_then_ones.begin() + 8, 0);
    const Case cases[] = {
        {"two zero pixels", Bytes(8, 0), 2, 2, 0xaf63bd4c8601b7dfull},
        {"one word and four bytes, little-endian", counting, 3, 3, 0x46ee675785fcc720ull},
        {"four bytes only", Bytes(counting.begin(), counting.begin() + 4), 1, 1, 0xbe7a5e775165785dull},
        {"pixels past the hashed width are left out", zero_then_ones, 4, 2, 0xaf63bd4c8601b7dfull},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> hashes = row_hashes(c.row, c.width, 1, 4, c.hashed_width);
        ASSERT_EQ(hashes.size(), 1u) << c.name;
        EXPECT_EQ(hashes[0], c.hash) << c.name;
    }
}

// Rows hashed four at a time must give what one row at a time gives, for every count of leftover rows.
TEST(RowHashes, EveryRowHashedOnItsOwn) {
    const Page page = random_page(7, 0, 11, 0, 5);
    const std::vector<uint64_t> all = row_hashes(page.pixels, 7, 11, 4, 7);
    for (uint32_t row = 0; row < 11; ++row) {
        const Bytes one(page.pixels.begin() + static_cast<ptrdiff_t>(row * page.row_bytes()),
                        page.pixels.begin() + static_cast<ptrdiff_t>((row + 1) * page.row_bytes()));
        EXPECT_EQ(all[row], row_hashes(one, 7, 1, 4, 7)[0]) << "row " << row;
    }
}

// A window with a fixed header of 60 rows and a footer of 20 scrolled to the end by uneven steps, with a
// repeated frame and a frame of another page in between: the joined image is the page, byte for byte.
TEST(Stitcher, JoinsScrolledFramesIntoThePage) {
    constexpr uint32_t HEIGHT = 200;
    const Page page = random_page(300, 60, 1000, 20, 1);
    const Page other = random_page(300, 60, 1000, 20, 2);
    const uint32_t last_offset = page.content - (HEIGHT - page.header - page.footer);

    Stitcher stitcher = stitcher_new(page.frame(HEIGHT, 0), page.width, HEIGHT);
    EXPECT_EQ(stitcher.hashed_width, 276u);
    EXPECT_EQ(stitcher_rows(stitcher), HEIGHT);

    struct Step {
        uint32_t offset;
        bool other_page;
        StitchOutcome outcome;
    };
    // 100 is the longest shift a band of 120 content rows allows (an overlap of at least 20 rows).
    const Step steps[] = {
        {37, false, stitched(37)},     {37, false, UNMOVED},
        {137, false, stitched(100)},   {138, false, stitched(1)},
        {300, true, NO_MATCH},         {230, false, stitched(92)},
        {320, false, stitched(90)},    {400, false, stitched(80)},
        {500, false, stitched(100)},   {590, false, stitched(90)},
        {680, false, stitched(90)},    {770, false, stitched(90)},
        {850, false, stitched(80)},    {last_offset, false, stitched(last_offset - 850)},
        {last_offset, false, UNMOVED},
    };
    uint32_t shown = 0;
    for (const Step& step : steps) {
        const StitchOutcome outcome =
            stitcher_push(stitcher, (step.other_page ? other : page).frame(HEIGHT, step.offset));
        EXPECT_EQ(outcome, step.outcome) << "offset " << step.offset << ": " << outcome_name(outcome);
        if (outcome.kind == StitchKind::Stitched) shown = step.offset;
        EXPECT_EQ(stitcher_rows(stitcher), HEIGHT + shown) << "offset " << step.offset;
    }
    EXPECT_EQ(stitcher.footer, std::optional<uint32_t>(20));

    const Bytes joined = stitcher_finish(std::move(stitcher));
    ASSERT_EQ(joined.size(), page.pixels.size());
    EXPECT_TRUE(joined == page.pixels) << "the joined image differs from the page";
}

TEST(Stitcher, WithoutAMatchTheFirstFrameComesBackWhole) {
    constexpr uint32_t HEIGHT = 120;
    const Page page = random_page(50, 30, 400, 15, 3);
    const Page other = random_page(50, 30, 400, 15, 4);
    const Bytes first = page.frame(HEIGHT, 0);
    Stitcher stitcher = stitcher_new(first, page.width, HEIGHT);
    EXPECT_EQ(stitcher_push(stitcher, other.frame(HEIGHT, 200)), NO_MATCH);
    EXPECT_EQ(stitcher_push(stitcher, first), UNMOVED);
    EXPECT_EQ(stitcher_rows(stitcher), HEIGHT);
    EXPECT_EQ(stitcher.footer, std::nullopt);
    EXPECT_TRUE(stitcher_finish(std::move(stitcher)) == first);
}

// A blinking caret changes a few rows of a still page: up to 1.5 % of the rows is no movement.
TEST(Stitcher, AFewChangedRowsAreNoMovement) {
    constexpr uint32_t HEIGHT = 1000;
    const Page page = random_page(64, 0, HEIGHT, 0, 6);
    const Page caret = random_page(64, 0, HEIGHT, 0, 7);
    for (const auto& [changed_rows, expected] : {std::pair{15u, UNMOVED}, std::pair{16u, NO_MATCH}}) {
        Stitcher stitcher = stitcher_new(page.pixels, 64, HEIGHT);
        Bytes blinked = page.pixels;
        std::copy_n(caret.pixels.begin() + 500 * 256, changed_rows * 256, blinked.begin() + 500 * 256);
        const StitchOutcome outcome = stitcher_push(stitcher, blinked);
        EXPECT_EQ(outcome, expected) << changed_rows << " rows changed: " << outcome_name(outcome);
        EXPECT_TRUE(stitcher.prev_frame == page.pixels) << "the reference must stay";
    }
}

// Header and footer that leave 8 content rows give no match even when those rows did scroll; 9 rows match.
TEST(Stitcher, AContentBandOfEightRowsNeverMatches) {
    constexpr uint32_t HEIGHT = 100, TOP = 46;
    const Page page = random_page(40, 0, HEIGHT + 1, 0, 8);
    for (const auto& [band, expected] : {std::pair{8u, NO_MATCH}, std::pair{9u, stitched(1)}}) {
        const Bytes before(page.pixels.begin(), page.pixels.begin() + HEIGHT * 160);
        // The band's content moved up one row; a new row came in at its bottom.
        Bytes after = before;
        std::copy_n(page.pixels.begin() + (TOP + 1) * 160, band * 160, after.begin() + TOP * 160);
        Stitcher stitcher = stitcher_new(before, 40, HEIGHT);
        const StitchOutcome outcome = stitcher_push(stitcher, after);
        EXPECT_EQ(outcome, expected) << "band of " << band << ": " << outcome_name(outcome);
    }
}

// Frames from 160 pixels wide leave their rightmost 24 pixels out of the comparison.
TEST(Stitcher, HashWidthLeavesTheRightEdgeOfWideFramesOut) {
    struct Case {
        uint32_t width;
        uint32_t changed_column;
        uint32_t hashed_width;
        bool unmoved;
    };
    const Case cases[] = {
        {160, 159, 136, true},
        {160, 136, 136, true},
        {160, 135, 136, false},
        {159, 158, 159, false},
    };
    for (const Case& c : cases) {
        constexpr uint32_t HEIGHT = 50;
        const Page page = random_page(c.width, 0, HEIGHT, 0, 9);
        Bytes changed = page.pixels;
        for (uint32_t row = 0; row < HEIGHT; ++row) changed[row * page.row_bytes() + c.changed_column * 4] ^= 0x80;
        Stitcher stitcher = stitcher_new(page.pixels, c.width, HEIGHT);
        EXPECT_EQ(stitcher.hashed_width, c.hashed_width) << "width " << c.width;
        const StitchOutcome outcome = stitcher_push(stitcher, changed);
        EXPECT_EQ(outcome.kind == StitchKind::Unmoved, c.unmoved)
            << "width " << c.width << ", column " << c.changed_column << ": " << outcome_name(outcome);
    }
}

// Long runs of identical rows agree at many shifts and have fewer than 3 distinctive rows, so the overall
// agreement alone decides; repeating rows agree at many shifts too. A later shift wins only when it agrees better
// by more than 0.004, or, within 0.004, when it is strictly nearer to the previous shift.
TEST(Stitcher, TiesBetweenShifts) {
    constexpr uint32_t X = 1, A = 2, Y = 3, Z = 4;
    // 60 rows: shift 1 agrees on 58 of 59 rows (0.983), every shift from 2 to 50 on all of them.
    const Bytes short_before = frame_of_rows(rows_of({{X, 1}, {A, 59}}), 8);
    const Bytes short_after = frame_of_rows(rows_of({{A, 58}, {Y, 1}, {Z, 1}}), 8);
    // 300 rows: shift s below 10 agrees on 290 of 300 - s rows, each about 0.0033 better than the one before,
    // so the best moves only every second shift (1, 3, 5, 7, 9) and the perfect 10 is within 0.004 of 9.
    const Bytes long_before = frame_of_rows(rows_of({{X, 1}, {A, 299}}), 8);
    const Bytes long_after = frame_of_rows(rows_of({{A, 290}, {Y, 10}}), 8);
    // Two distinctive rows only, one of them disagreeing at shift 1: still the overall agreement decides.
    constexpr uint32_t B = 5;
    const Bytes two_before = frame_of_rows(rows_of({{X, 1}, {A, 29}, {B, 30}}), 8);
    const Bytes two_after = frame_of_rows(rows_of({{A, 30}, {B, 29}, {Z, 1}}), 8);
    // Rows repeating every 4, moved by 2: the shifts 2, 6, 10, … agree on every row.
    std::vector<uint32_t> cycle_ids, cycle_moved_ids;
    for (uint32_t i = 0; i < 60; ++i) {
        cycle_ids.push_back(10 + i % 4);
        cycle_moved_ids.push_back(10 + (i + 2) % 4);
    }
    const Bytes cycle_before = frame_of_rows(cycle_ids, 8);
    const Bytes cycle_after = frame_of_rows(cycle_moved_ids, 8);
    struct Case {
        const char* name;
        const Bytes& before;
        const Bytes& after;
        uint32_t height;
        std::optional<uint32_t> last_shift;
        uint32_t shift;
    };
    const Case cases[] = {
        {"first match: the smallest of the equal shifts", short_before, short_after, 60, std::nullopt, 2},
        {"nearest to the previous shift", short_before, short_after, 60, 30, 30},
        {"better by more than 0.004 beats the previous shift", short_before, short_after, 60, 1, 2},
        {"first match: better only by less than 0.004 is no better", long_before, long_after, 300, std::nullopt, 9},
        {"the previous shift, though 0.0034 worse", long_before, long_after, 300, 9, 9},
        {"nearest to the previous shift along a chain of near-ties", long_before, long_after, 300, 12, 12},
        {"two distinctive rows count as too few", two_before, two_after, 60, std::nullopt, 1},
        {"first match: most agreeing rows, the smallest shift", cycle_before, cycle_after, 60, std::nullopt, 2},
        {"equally near the previous shift: the smaller", cycle_before, cycle_after, 60, 4, 2},
        {"equally near the previous shift, further on", cycle_before, cycle_after, 60, 24, 22},
    };
    for (const Case& c : cases) {
        Stitcher stitcher = stitcher_new(c.before, 8, c.height);
        if (c.last_shift) {
            stitcher.footer = 0;
            stitcher.last_shift = c.last_shift;
        }
        EXPECT_EQ(stitcher_push(stitcher, c.after), stitched(c.shift)) << c.name;
    }
}

// A window whose right edge is its scroll bar: up arrow, track, a thumb that moves with the offset, down arrow,
// each arrow and thumb row unlike any other. Bars above and below run across the whole width.
struct ScrollBarWindow {
    static constexpr uint32_t WIDTH = 200, BAR = 24, HEIGHT = 300, TOP = 20, BOTTOM = 10, CONTENT = 1200;
    static constexpr uint32_t BAND = HEIGHT - TOP - BOTTOM, ARROW = 16, TRACK = BAND - 2 * ARROW;
    static constexpr uint32_t THUMB = TRACK * BAND / CONTENT;
    Page page = random_page(WIDTH, TOP, CONTENT, BOTTOM, 11);

    // Pixel x of the scroll bar in band row y, the content scrolled down by offset rows.
    static uint32_t bar_pixel(uint32_t y, uint32_t x, uint32_t offset) {
        const uint32_t thumb_top = ARROW + offset * (TRACK - THUMB) / (CONTENT - BAND);
        // Blue is the pixel column, green the part, red the row within it; the fourth byte does not survive.
        if (y < ARROW) return (y + 1) << 16 | 0x0100u | x;
        if (y >= BAND - ARROW) return (y - (BAND - ARROW) + 1) << 16 | 0x0300u | x;
        if (y >= thumb_top && y < thumb_top + THUMB) return (y - thumb_top + 1) << 16 | 0x0200u | x;
        return x == 0 ? 0x00303030u : 0x00E0E0E0u;  // track with its edge line
    }
    Bytes frame(uint32_t offset) const {
        Bytes out = page.frame(HEIGHT, offset);
        for (uint32_t y = 0; y < BAND; ++y)
            for (uint32_t x = 0; x < BAR; ++x) {
                const uint32_t pixel = bar_pixel(y, x, offset);
                std::memcpy(out.data() + (TOP + y) * page.row_bytes() + (WIDTH - BAR + x) * 4, &pixel, 4);
            }
        return out;
    }
};

Bytes as_opaque_rgba(Bytes bgra) {
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        std::swap(bgra[i], bgra[i + 2]);
        bgra[i + 3] = 255;
    }
    return bgra;
}

// The stitcher leaves the scroll bar out of matching; the image shows it once, as for one tall page: the up
// arrow at the top, the down arrow at the bottom, the bare track between, no thumb, nothing repeated. The bars
// and every pixel left of the scroll bar are the page's.
TEST(Stitcher, ScrollBarColumnRepeatsNothing) {
    using W = ScrollBarWindow;
    const W window;
    for (const StitchPixels pixels : {StitchPixels::AsGrabbed, StitchPixels::OpaqueRgba}) {
        auto layout = [&](Bytes bytes) { return pixels == StitchPixels::AsGrabbed ? bytes : as_opaque_rgba(bytes); };
        Stitcher stitcher = stitcher_new(window.frame(0), W::WIDTH, W::HEIGHT, {0, pixels});
        uint32_t offset = 0;
        while (offset < W::CONTENT - W::BAND) {
            const uint32_t next = std::min(offset + 160, W::CONTENT - W::BAND);
            ASSERT_EQ(stitcher_push(stitcher, window.frame(next)), stitched(next - offset)) << "offset " << next;
            offset = next;
        }
        const Bytes image = stitcher_finish(std::move(stitcher));
        const Bytes page = layout(window.page.pixels);
        const size_t row_bytes = window.page.row_bytes(), bar_at = (W::WIDTH - W::BAR) * 4, bar_bytes = W::BAR * 4;
        ASSERT_EQ(image.size(), page.size());
        auto bar_row = [&](const Bytes& bytes, uint32_t row) {
            return Bytes(bytes.begin() + static_cast<ptrdiff_t>(row * row_bytes + bar_at),
                         bytes.begin() + static_cast<ptrdiff_t>(row * row_bytes + bar_at + bar_bytes));
        };
        const uint32_t rows = window.page.rows();
        for (uint32_t row = 0; row < rows; ++row)
            ASSERT_TRUE(std::equal(image.begin() + row * row_bytes, image.begin() + row * row_bytes + bar_at,
                                   page.begin() + row * row_bytes))
                << "row " << row << " left of the scroll bar";
        for (uint32_t row : {0u, W::TOP - 1, rows - W::BOTTOM, rows - 1})
            EXPECT_EQ(bar_row(image, row), bar_row(page, row)) << "bar row " << row;

        // The scroll bar as frame 0 shows it, for its arrows and its track.
        const Bytes first = layout(window.frame(0));
        const Bytes track = bar_row(first, W::TOP + W::BAND / 2 + W::THUMB);
        std::map<Bytes, uint32_t> seen;
        for (uint32_t row = W::TOP; row < rows - W::BOTTOM; ++row) ++seen[bar_row(image, row)];
        for (const auto& [bar, count] : seen) {
            if (bar != track) {
                EXPECT_EQ(count, 1u) << "a scroll bar row repeats";
            }
        }
        for (uint32_t y = 0; y < W::ARROW; ++y) {
            EXPECT_EQ(bar_row(image, W::TOP + y), bar_row(first, W::TOP + y)) << "up arrow row " << y;
            EXPECT_EQ(bar_row(image, rows - W::BOTTOM - W::ARROW + y), bar_row(first, W::TOP + W::BAND - W::ARROW + y))
                << "down arrow row " << y;
        }
        EXPECT_EQ(seen[track], W::CONTENT - 2 * W::ARROW) << "the bare track fills the rest";
    }
}

// After the first match the footer count is fixed, even when a later frame's bottom rows happen to agree.
TEST(Stitcher, FooterFixedAtTheFirstMatch) {
    constexpr uint32_t HEIGHT = 100;
    const Page page = random_page(32, 10, 300, 5, 10);
    Stitcher stitcher = stitcher_new(page.frame(HEIGHT, 0), 32, HEIGHT);
    ASSERT_EQ(stitcher_push(stitcher, page.frame(HEIGHT, 20)), stitched(20));
    ASSERT_EQ(stitcher.footer, std::optional<uint32_t>(5));
    // The next frame shows the footer's rows changed (a status bar that updated): still 5 rows of footer.
    Bytes next = page.frame(HEIGHT, 45);
    std::fill(next.end() - 5 * 128, next.end(), uint8_t{7});
    ASSERT_EQ(stitcher_push(stitcher, next), stitched(25));
    EXPECT_EQ(stitcher.footer, std::optional<uint32_t>(5));
    const Bytes joined = stitcher_finish(std::move(stitcher));
    ASSERT_EQ(joined.size(), size_t{HEIGHT + 45} * 128);
    // The footer comes from the last accepted frame.
    EXPECT_TRUE(std::equal(joined.end() - 5 * 128, joined.end(), next.end() - 5 * 128));
    EXPECT_TRUE(std::equal(joined.begin(), joined.end() - 5 * 128, page.pixels.begin()));
}

TEST(AdaptWheelStep, MovesAboutSixTenthsOfAFrame) {
    struct Case {
        uint32_t height;
        int32_t step;
        uint32_t shift;
        int32_t next;
    };
    const Case cases[] = {
        {800, 120, 100, 600},
        {800, 120, 40, 1200},
        {1000, 120, 300, 240},
        {800, 600, 700, 120},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adapt_wheel_step(c.shift, c.step, c.height), c.next)
            << "H " << c.height << ", step " << c.step << ", shift " << c.shift;
}

}  // namespace
