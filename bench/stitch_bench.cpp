// Compares stitcher_push on 1920 x 1080 frames with one memcpy of such a frame, the two alternating in one loop
// over frames that are not in the cache, for each outcome and on two pages: one where every row differs and one
// with runs of identical rows (the blank space between a web page's lines). First, a whole scrolling capture of
// more than 40 000 rows through run_scroll_loop with a fake screen that answers at once (no waits), with its
// time and the process's peak memory against the image.
// Run by hand on a release build: stitch_bench. Prints min / median / max per figure.
//
// The whole capture's page is procedural (each row from its own seed), so the fake screen needs no memory of its
// own and the peak is what the capture itself holds.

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
// Per pass 2 x 8 MB of frames are read (one for memcpy, one for stitcher_push), together far beyond any cache.
constexpr int POOL = RUNS;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

uint64_t mix(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

enum class PageKind : uint8_t {
    Distinct,  // every row its own
    Spaced,    // lines of 14 distinct rows, each followed by 26 identical blank rows
};

constexpr uint64_t SPACED_PAGE = 1000;  // page seeds from here on are spaced

// Row `row` of a page `page`: header rows, content rows and footer rows each from their own seed.
void fill_row(uint8_t* out, uint64_t page, uint64_t row) {
    if (page >= SPACED_PAGE && row % 40 >= 14) {
        std::memset(out, 0xF4, ROW_BYTES);
        return;
    }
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
    std::optional<Stitcher> stitcher = run_scroll_loop(WIDTH, HEIGHT, io, StitchPixels::OpaqueRgba);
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

struct Times {
    std::vector<double> ms;
    double median() const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    void print(const char* name, double reference_ms) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf("  %-34s min %6.3f  median %6.3f  max %6.3f ms", name, sorted.front(), sorted[sorted.size() / 2],
                    sorted.back());
        if (reference_ms > 0) std::printf("  = %.2f x memcpy", median() / reference_ms);
        std::printf("\n");
    }
};

// Reads and writes a buffer larger than the last level cache, so what was made before is out of it.
void evict_caches() {
    static Bytes sweep(size_t{256} << 20);
    for (size_t i = 0; i < sweep.size(); i += 64) sweep[i] = static_cast<uint8_t>(sweep[i] + 1);
}

void per_frame(PageKind kind) {
    const uint64_t page = kind == PageKind::Distinct ? 1 : SPACED_PAGE + 1;
    std::printf("%s page:\n", kind == PageKind::Distinct ? "distinct-rows" : "spaced-rows (65 % identical rows)");
    Bytes target(FRAME_BYTES, 1);  // mapped already, like the frame a push appends next to
    Times copy, stitched, unmoved, no_match;
    bool unexpected = false;

    // Each pass: memcpy of one cold frame, then stitcher_push of another cold frame; the two pools interleave in
    // memory order, and the frames are made before the loop, so neither side finds its frame in the cache.
    auto run = [&](auto make_pushed, StitchKind expected, uint32_t expected_shift, Stitcher& stitcher, Times& times) {
        std::vector<Bytes> sources, pushed;
        for (int i = 0; i < POOL; ++i) {
            sources.push_back(page_frame(page + 500, uint64_t(i) * 7));
            pushed.push_back(make_pushed(i));
        }
        evict_caches();
        for (int i = 0; i < POOL; ++i) {
            auto start = Clock::now();
            std::memcpy(target.data(), sources[i].data(), FRAME_BYTES);
            copy.ms.push_back(ms_since(start));
            start = Clock::now();
            const StitchOutcome outcome = stitcher_push(stitcher, std::move(pushed[i]));
            times.ms.push_back(ms_since(start));
            unexpected |=
                outcome.kind != expected || (expected == StitchKind::Stitched && outcome.shift != expected_shift);
        }
    };

    // Stitched: the content moved 670 rows (0.62 of the frame) each time. The output is reserved as the capture
    // reserves it, so its first-touch page faults are part of the push.
    Stitcher stitcher =
        stitcher_new(page_frame(page, 0), WIDTH, HEIGHT, {MAX_SCROLL_ROWS + HEIGHT, StitchPixels::OpaqueRgba});
    run([&](int i) { return page_frame(page, uint64_t(i + 1) * 670); }, StitchKind::Stitched, 670, stitcher, stitched);
    run([&](int) { return page_frame(page, uint64_t(POOL) * 670); }, StitchKind::Unmoved, 0, stitcher, unmoved);
    // Another page: every shift is tried and fails.
    run([&](int i) { return page_frame(page + 2 + uint64_t(i), 0); }, StitchKind::NoMatch, 0, stitcher, no_match);

    const double reference = copy.median();
    copy.print("memcpy of one frame (7.9 MB):", 0);
    stitched.print("push, Stitched (shift 670):", reference);
    unmoved.print("push, Unmoved (hashing only):", reference);
    no_match.print("push, NoMatch (every shift tried):", reference);
    if (unexpected) std::printf("  unexpected outcome\n");
}

}  // namespace

int main() {
    // First, so the peak memory is the capture's own.
    whole_capture();
    per_frame(PageKind::Distinct);
    per_frame(PageKind::Spaced);
}
