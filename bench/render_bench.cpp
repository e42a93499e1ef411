// Compares, whole process against whole process, render_driver (render_items on a 4K screenshot-like image read
// from a raw file, result written raw) with ImageMagick's convert drawing the same shapes on the same file, run
// alternately; then, in process and labelled, render_items, the box blur at two radii and one very long pen stroke.
// Run by hand on a release build: render_bench [convert-program] [font-file] [runs]
// The default program is the real convert binary on PATH: a wrapper script called convert is passed over. The run
// that only reads and writes the pixels is reported too, so that either side's drawing alone can be told apart;
// nothing is subtracted.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "images/png.h"
#include "render/blur.h"
#include "render/raster.h"
#include "process_timing.h"
#include "render/render_items.h"
#include "render_scene.h"
#include "screenshot_image.h"
#include "base/system.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double median_time(int runs, F run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(seconds_since(start));
    }
    return median(times);
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> convert =
        argc > 1 && *argv[1] ? std::optional<std::filesystem::path>(argv[1]) : find_real_program("convert");
    const std::string font_file = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    if (!convert) {
        std::fprintf(stderr, "no ImageMagick convert binary on PATH; name it: render_bench /usr/bin/convert-im6.q16\n");
        return 1;
    }
    constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;
    const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);

    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw-render-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "Fonts");
    // The annotation font comes from WINDIR\Fonts: give it the same face ImageMagick draws with. The driver
    // inherits the variable.
    std::filesystem::copy_file(font_file, folder / "Fonts" / "segoeui.ttf", error);
    const std::string font = error ? "" : font_file;
    setenv("WINDIR", folder.c_str(), 1);

    const std::filesystem::path raw = folder / "pixels.rgba", ours = folder / "ours.rgba",
                                theirs = folder / "imagemagick.rgba";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    const std::string size = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT);
    const std::string driver = (own_folder() / "render_driver").string();
    const auto our_command = [&](const std::string& scene) {
        std::vector<std::string> command = {driver,       scene,        std::to_string(WIDTH), std::to_string(HEIGHT),
                                            raw.string(), ours.string()};
        if (!font.empty()) command.push_back(font);
        return command;
    };
    const auto their_command = [&](const Scene& scene) {
        std::vector<std::string> command = {convert->string(), "-size", size, "-depth", "8", "rgba:" + raw.string()};
        for (const std::string& part : scene.mvg) command.insert(command.end(), {"-draw", part});
        command.insert(command.end(), {"-depth", "8", "rgba:" + theirs.string()});
        return command;
    };
    const Scene mixed = mixed_scene(WIDTH, HEIGHT, font);
    const Scene pen = pen_walk_scene(WIDTH, HEIGHT, false);
    struct Comparison {
        const char* name;
        std::string scene;
        const Scene* drawn;
    };
    const Scene nothing;
    const Comparison comparisons[] = {
        {"reading and writing only", "none", &nothing},
        {font.empty() ? "100 mixed items (no font: no text)" : "100 mixed items, 10 of them text", "mixed", &mixed},
        {"pen, 100 000 points", "pen", &pen},
    };
    std::printf(
        "render_bench: whole process vs whole process, alternating; render_driver (render_items) against\n"
        "ImageMagick's convert drawing the same shapes, both reading and writing %u x %u raw RGBA\n",
        WIDTH, HEIGHT);
    std::printf("ImageMagick: %s\n", convert->c_str());
    for (const Comparison& c : comparisons) {
        const std::vector<std::string> a = our_command(c.scene), b = their_command(*c.drawn);
        // One untimed run of each: the page cache then holds both programs and the input alike.
        if (!time_process(a) || !time_process(b)) {
            std::fprintf(stderr, "a command failed for %s\n", c.name);
            return 1;
        }
        const std::optional<Alternation> timed = alternate(a, b, runs);
        if (!timed) return 1;
        std::printf("%s\n", c.name);
        print_spread("  render_driver", timed->a, 1e3, "ms");
        print_spread("  ImageMagick", timed->b, 1e3, "ms");
        std::vector<double> ours_over_theirs;
        for (double ratio : timed->b_over_a) ours_over_theirs.push_back(1 / ratio);
        print_spread("  ours / ImageMagick", ours_over_theirs, 1, c.drawn->items.empty() ? "" : "     (target <= 2)");
    }
    // LW_BENCH_OUT=<folder>: both results of the mixed scene as PNG, to look at side by side.
    if (const auto keep = env_path("LW_BENCH_OUT")) {
        if (time_process(our_command("mixed")) && time_process(their_command(mixed))) {
            std::vector<uint8_t> pixels(image.pixels.size());
            for (const auto& [from, name] : {std::pair{ours, "ours.png"}, std::pair{theirs, "imagemagick.png"}}) {
                std::ifstream(from, std::ios::binary)
                    .read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
                (void)write_png(*keep / name, RgbaBitmap{WIDTH, HEIGHT, pixels});
            }
        }
    }

    std::printf("in process, warm (no start-up, no file input or output):\n");
    const double ours_mixed = median_time(runs, [&] { (void)render_items(image, mixed.items, 1.0f); });
    std::printf("  100 mixed items       %8.1f ms\n", ours_mixed * 1e3);
    // Blur: the same 1000 × 1000 region at two radii.
    Pixmap pixmap = *premultiplied_pixmap(image);
    const double blur_small = median_time(runs, [&] { blur_region(pixmap.pixels, WIDTH, 100, 100, 1000, 1000, 2); });
    const double blur_large = median_time(runs, [&] { blur_region(pixmap.pixels, WIDTH, 100, 100, 1000, 1000, 50); });
    std::printf("  blur 1000², r = 2     %8.1f ms\n", blur_small * 1e3);
    std::printf("  blur 1000², r = 50    %8.1f ms   ratio %.2f (target near 1)\n", blur_large * 1e3,
                blur_large / blur_small);
    const Scene marker = pen_walk_scene(WIDTH, HEIGHT, true);
    const double pen_time = median_time(3, [&] { (void)render_items(image, pen.items, 1.0f); });
    const double marker_time = median_time(3, [&] { (void)render_items(image, marker.items, 1.0f); });
    std::printf("  pen, 100 000 points   %8.1f ms   (marker, width 24: %.1f ms)\n", pen_time * 1e3, marker_time * 1e3);
    std::filesystem::remove_all(folder, error);
    return 0;
}
