// Compares make_thumbnail with the float resizer it replaced (stb_image_resize, same triangle filter, same sizes),
// in process, on a 4K screenshot and on the top of a tall scrolling capture. Run by hand: thumbnail_bench.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <stb_image_resize.h>

#include "history/thumbnail.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int RUNS = 9;

// Median of runs, in milliseconds.
template <class F>
double median_ms(F run) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        run();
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
        const double ms = median_ms([&] { thumbnail = make_thumbnail(image); });
        // The float path over the same rows (the tall-image rule keeps the top) to the same size.
        const float w = static_cast<float>(c.width);
        const uint32_t rows = static_cast<float>(c.height) <= 2.5f * w
                                  ? c.height
                                  : std::min(static_cast<uint32_t>(w * 180.0f / 320.0f * 1.6f), c.height);
        std::vector<uint8_t> out(size_t{thumbnail.width} * thumbnail.height * 4);
        const double float_ms = median_ms([&] {
            stbir_resize_uint8_generic(image.pixels.data(), static_cast<int>(c.width), static_cast<int>(rows),
                                       static_cast<int>(c.width * 4), out.data(), static_cast<int>(thumbnail.width),
                                       static_cast<int>(thumbnail.height), static_cast<int>(thumbnail.width * 4), 4, 3,
                                       0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
        });
        std::printf("%-10s %5u x %-5u -> %3u x %-3u  make_thumbnail %6.1f ms   float path %6.1f ms   (median of %d)\n",
                    c.name, c.width, c.height, thumbnail.width, thumbnail.height, ms, float_ms, RUNS);
    }
    return 0;
}
