// Times what a capture run does between the grab and the overlay window on a 3840 x 2160 frame: the copy into
// the bright surface and the dim pass into the dimmed surface (one pass, as make_overlay_state does it) and the
// snap lists, against one memcpy of the frame.
// Run by hand on a release build: overlay_bench. Each figure is the median of its runs.
//
// "warm" reuses the target buffers; "fresh" allocates them for every run, as the overlay's new DIB sections are,
// so their first-touch page faults are part of both the reference and the preparation.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "overlay/overlay_dim.h"
#include "overlay/overlay_model.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t WIDTH = 3840, HEIGHT = 2160;
constexpr size_t BYTES = size_t{WIDTH} * HEIGHT * 4;
constexpr int RUNS = 15;

double median_ms(const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Uninitialised on purpose: the pages are touched first by the pass being timed.
std::unique_ptr<uint8_t[]> fresh_buffer() { return std::unique_ptr<uint8_t[]>(new uint8_t[BYTES]); }

// A desktop's worth of windows: 40 overlapping windows on two monitors.
struct Desktop {
    std::vector<WindowRect> windows;
    std::vector<MonitorRect> monitors{{0, 0, WIDTH / 2, HEIGHT}, {WIDTH / 2, 0, WIDTH, HEIGHT}};
    Desktop() {
        for (int32_t i = 0; i < 40; ++i)
            windows.push_back({i * 37, i * 23, i * 37 + 1400, i * 23 + 900, static_cast<uintptr_t>(i + 1)});
    }
};

}  // namespace

int main() {
    std::vector<uint8_t> grab(BYTES);
    uint32_t seed = 12345;
    for (uint8_t& byte : grab) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    const Desktop desktop;
    const Settings settings;
    std::vector<uint8_t> bright(BYTES), dim(BYTES);
    uint64_t sink = 0;

    const double memcpy_warm = median_ms([&] { std::memcpy(bright.data(), grab.data(), BYTES); });
    const double prep_warm = median_ms([&] {
        copy_and_dim_bgra_pixels(grab.data(), bright.data(), dim.data(), BYTES);
        const OverlayModel model = make_overlay_model({0, 0, WIDTH, HEIGHT}, desktop.windows, desktop.monitors,
                                                      CaptureMode::Screenshot, settings);
        sink += model.snap_x.size() + dim[BYTES / 2];
    });
    const double memcpy_fresh = median_ms([&] {
        auto target = fresh_buffer();
        std::memcpy(target.get(), grab.data(), BYTES);
        sink += target[BYTES / 3];
    });
    const double prep_fresh = median_ms([&] {
        auto bright_surface = fresh_buffer(), dim_surface = fresh_buffer();
        copy_and_dim_bgra_pixels(grab.data(), bright_surface.get(), dim_surface.get(), BYTES);
        const OverlayModel model = make_overlay_model({0, 0, WIDTH, HEIGHT}, desktop.windows, desktop.monitors,
                                                      CaptureMode::Screenshot, settings);
        sink += model.snap_x.size() + dim_surface[BYTES / 2] + bright_surface[BYTES / 3];
    });
    const double dim_only = median_ms([&] { dim_bgra_pixels(grab.data(), dim.data(), BYTES); });

    std::printf("frame %d x %d, %.1f MB, median of %d runs\n", WIDTH, HEIGHT, BYTES / 1e6, RUNS);
    std::printf("warm:  memcpy %7.2f ms   preparation %7.2f ms   ratio %.2f\n", memcpy_warm, prep_warm,
                prep_warm / memcpy_warm);
    std::printf("fresh: memcpy %7.2f ms   preparation %7.2f ms   ratio %.2f\n", memcpy_fresh, prep_fresh,
                prep_fresh / memcpy_fresh);
    std::printf("dim pass alone (warm) %.2f ms\n", dim_only);
    return sink == 0 ? 1 : 0;  // keeps the work observable
}
