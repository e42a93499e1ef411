// Times make_thumbnail on a 4K screenshot and on the top of a tall scrolling capture. Run by hand: thumbnail_bench.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "history/thumbnail.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median of runs, in milliseconds.
double time_thumbnail_ms(const RgbaBitmap& image, RgbaBitmap& thumbnail) {
    constexpr int RUNS = 9;
    std::vector<double> times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        thumbnail = make_thumbnail(image);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    struct Case {
        const char* name;
        uint32_t width, height;
    };
    const Case cases[] = {{"screenshot", 3840, 2160}, {"scrolling", 1920, 20000}};
    for (const Case& c : cases) {
        const RgbaBitmap image = make_screenshot_image(c.width, c.height);
        RgbaBitmap thumbnail;
        const double ms = time_thumbnail_ms(image, thumbnail);
        std::printf("make_thumbnail   %-10s %5u x %-5u -> %3u x %-3u %8.1f ms (median of 9)\n", c.name, c.width,
                    c.height, thumbnail.width, thumbnail.height, ms);
    }
    return 0;
}
