// Compares render_items with one small item against the same call with one item as large as the image, both on
// a 3840 x 2160 screenshot-like image, and both against a plain copy of the image (the least any call costs,
// since the result is a new image). A renderer whose cost follows the items' area keeps the small case near the
// copy. Run by hand on a release build: render_area_bench. Prints min / median / max of each side in ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "render/render_items.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;
constexpr int RUNS = 15;

void report(const char* name, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%-44s min %7.2f  median %7.2f  max %7.2f ms\n", name, times.front(), times[times.size() / 2],
                times.back());
}

}  // namespace

int main() {
    const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);
    const Color red{220, 40, 40, 255};
    const std::vector<Item> small{new_item(Rect{{1200, 800, 1260, 840}, false}, red, 3.0f)};
    const std::vector<Item> small_blur{new_item(Blur{{1200, 800, 1260, 840}, 8.0f}, red, 0.0f)};
    const std::vector<Item> whole{new_item(Rect{{2, 2, WIDTH - 2.0f, HEIGHT - 2.0f}, false}, red, 3.0f)};
    const std::vector<Item> two_corners{
        new_item(Arrow{{20, 20}, {90, 60}}, red, 4.0f),
        new_item(Arrow{{WIDTH - 90.0f, HEIGHT - 60.0f}, {WIDTH - 20.0f, HEIGHT - 20.0f}}, red, 4.0f)};
    std::printf("render_items on %u x %u, %d runs each, against a copy of the image\n", WIDTH, HEIGHT, RUNS);
    volatile size_t sink = 0;
    report("copy of the image", [&] { sink = RgbaBitmap(image).pixels.size(); });
    report("one 60 x 40 rectangle", [&] { sink = render_items(image, small, 1.0f).pixels.size(); });
    report("one 60 x 40 blur, radius 8", [&] { sink = render_items(image, small_blur, 1.0f).pixels.size(); });
    report("two small arrows in opposite corners",
           [&] { sink = render_items(image, two_corners, 1.0f).pixels.size(); });
    report("one rectangle round the whole image", [&] { sink = render_items(image, whole, 1.0f).pixels.size(); });
    (void)sink;
}
