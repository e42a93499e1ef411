// Times the stitcher on 1920 x 1080 frames: stitcher_push for each of its outcomes against one memcpy of a frame;
// then a whole scrolling capture of more than 40 000 rows through run_scroll_loop with a fake screen that answers
// at once (no waits), with its time and the process's peak memory.
// Run by hand on a release build: stitch_bench. Per-frame figures are medians.
//
// The page is procedural (each row from its own seed), so the fake screen needs no memory of its own and the
// peak is what the capture itself holds.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "scroll/scroll_model.h"
#include "stitch/stitcher.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t WIDTH = 1920, HEIGHT = 1080;
constexpr uint32_t HEADER = 80, FOOTER = 40, BAND = HEIGHT - HEADER - FOOTER;
constexpr size_t ROW_BYTES = size_t{WIDTH} * 4;
constexpr size_t FRAME_BYTES = ROW_BYTES * HEIGHT;
constexpr int RUNS = 21;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Row `row` of a page `page`: header rows, content rows and footer rows each from their own seed.
void fill_row(uint8_t* out, uint64_t page, uint64_t row) {
    uint64_t state = mix(page * 1'000'003 + row);
    for (size_t at = 0; at < ROW_BYTES; at += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(out + at, &state, 8);
    }
}

constexpr uint64_t FOOTER_ROWS_FROM = 1ull << 40;

// What a 1920 x 1080 window shows of the page scrolled down by offset content rows.
Bytes page_frame(uint64_t page, uint64_t offset) {
    Bytes frame(FRAME_BYTES);
    for (uint32_t y = 0; y < HEIGHT; ++y) {
        uint64_t row;
        if (y < HEADER) {
            row = y;
        } else if (y < HEADER + BAND) {
            row = HEADER + offset + (y - HEADER);
        } else {
            row = FOOTER_ROWS_FROM + (y - HEADER - BAND);
        }
        fill_row(frame.data() + size_t{y} * ROW_BYTES, page, row);
    }
    return frame;
}

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;  // kilobytes on Linux
}

void whole_capture() {
    struct Screen {
        uint64_t position_units = 0;
        uint64_t offset() const { return position_units * 40 / 120; }  // 40 rows per notch, like a browser
        double grab_ms = 0;
        uint32_t grabs = 0, passes = 0;
    } screen;
    uint64_t rows_shown = 0;
    const ScrollIo io{
        .grab =
            [&] {
                const auto start = Clock::now();
                Bytes frame = page_frame(1, screen.offset());
                screen.grab_ms += ms_since(start);
                ++screen.grabs;
                return frame;
            },
        .wait = [](uint32_t) {},
        .pointer_inside = [] { return true; },
        .send_wheel =
            [&](int32_t delta) {
                ++screen.passes;
                screen.position_units = static_cast<uint64_t>(static_cast<int64_t>(screen.position_units) - delta);
            },
        .run = [] { return ScrollRun::Running; },
        .show_paused = [](bool) {},
        .show_rows = [&](uint64_t rows) { rows_shown = rows; },
    };
    const long before_mb = peak_rss_mb();
    const auto start = Clock::now();
    std::optional<Stitcher> stitcher = run_scroll_loop(WIDTH, HEIGHT, io);
    const double loop_ms = ms_since(start);
    const auto finish_start = Clock::now();
    const RgbaBitmap image = scroll_image(std::move(*stitcher));
    const double finish_ms = ms_since(finish_start);
    const double image_mb = static_cast<double>(image.pixels.size()) / (1024.0 * 1024.0);

    std::printf("whole capture: %u x %u image (%.0f MB) from %u wheel steps, %u grabs\n", image.width, image.height,
                image_mb, screen.passes, screen.grabs);
    std::printf(
        "  loop %.0f ms, of which the fake screen's grabs %.0f ms: %.0f ms for stitching and stable-frame "
        "compares (%.1f ms per step)\n",
        loop_ms, screen.grab_ms, loop_ms - screen.grab_ms, (loop_ms - screen.grab_ms) / screen.passes);
    std::printf("  joining and RGBA conversion %.0f ms; last rows shown %llu\n", finish_ms,
                static_cast<unsigned long long>(rows_shown));
    std::printf("  peak memory %ld MB (%ld MB before the capture): %.2f x the image\n", peak_rss_mb(), before_mb,
                static_cast<double>(peak_rss_mb() - before_mb) / image_mb);
}

void per_frame() {
    // The reference: one memcpy of a frame into a buffer that is already mapped.
    Bytes source = page_frame(1, 0), target(FRAME_BYTES);
    std::vector<double> copy_times;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        std::memcpy(target.data(), source.data(), FRAME_BYTES);
        copy_times.push_back(ms_since(start));
    }
    const double copy_ms = median(copy_times);
    std::printf("memcpy of one frame (%.1f MB): %.3f ms\n", FRAME_BYTES / (1024.0 * 1024.0), copy_ms);

    auto report = [&](const char* name, const std::vector<double>& times) {
        const double ms = median(times);
        std::printf("stitcher_push, %-42s %.3f ms = %.2f x memcpy\n", name, ms, ms / copy_ms);
    };

    // Stitched: the content moved 670 rows (0.62 of the frame) each time.
    Stitcher stitcher = stitcher_new(page_frame(1, 0), WIDTH, HEIGHT);
    std::vector<double> stitched, unmoved, no_match;
    for (int i = 1; i <= RUNS; ++i) {
        Bytes frame = page_frame(1, uint64_t(i) * 670);
        const auto start = Clock::now();
        const StitchOutcome outcome = stitcher_push(stitcher, std::move(frame));
        stitched.push_back(ms_since(start));
        if (outcome.kind != StitchKind::Stitched || outcome.shift != 670) std::printf("unexpected outcome\n");
    }
    report("Stitched (shift 670):", stitched);
    for (int i = 0; i < RUNS; ++i) {
        Bytes frame = page_frame(1, uint64_t(RUNS) * 670);
        const auto start = Clock::now();
        const StitchOutcome outcome = stitcher_push(stitcher, std::move(frame));
        unmoved.push_back(ms_since(start));
        if (outcome.kind != StitchKind::Unmoved) std::printf("unexpected outcome\n");
    }
    report("Unmoved (hashing only):", unmoved);
    for (int i = 0; i < RUNS; ++i) {
        Bytes frame = page_frame(2 + i, 0);  // another page: every shift is tried and fails
        const auto start = Clock::now();
        const StitchOutcome outcome = stitcher_push(stitcher, std::move(frame));
        no_match.push_back(ms_since(start));
        if (outcome.kind != StitchKind::NoMatch) std::printf("unexpected outcome\n");
    }
    report("NoMatch (every shift tried):", no_match);
}

}  // namespace

int main() {
    // First, so the peak memory is the capture's own.
    whole_capture();
    per_frame();
}
