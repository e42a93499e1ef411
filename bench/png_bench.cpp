// Times write_png on a 4K screenshot-like image against ImageMagick's default PNG writer on the same pixels.
// Run by hand: png_bench [convert-command]. Both times include everything each side does for one file
// (ImageMagick's start-up and reading the raw pixels too); nothing is subtracted.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "images/png.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::string convert = argc > 1 ? argv[1] : "convert";
    constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;
    constexpr int RUNS = 5;
    const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);

    // Removed on every way out, the failed ones included.
    struct ScratchFolder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("lw-png-bench-" + std::to_string(std::random_device{}()));
        ScratchFolder() { std::filesystem::create_directories(path); }
        ~ScratchFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } scratch;
    const std::filesystem::path& folder = scratch.path;
    const std::filesystem::path ours = folder / "ours.png", raw = folder / "pixels.rgba", theirs = folder / "im.png";

    std::vector<double> our_times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        if (Result<> written = write_png(ours, image); !written.ok()) {
            std::fprintf(stderr, "write_png failed: %s\n", written.error.c_str());
            return 1;
        }
        our_times.push_back(seconds_since(start));
    }

    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    const std::string command = convert + " -size " + std::to_string(WIDTH) + "x" + std::to_string(HEIGHT) +
                                " -depth 8 rgba:" + raw.string() + " " + theirs.string();
    std::vector<double> their_times;
    for (int run = 0; run < RUNS; ++run) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "failed: %s\n", command.c_str());
            return 1;
        }
        their_times.push_back(seconds_since(start));
    }

    const double our_time = median(our_times), their_time = median(their_times);
    const double our_size = static_cast<double>(std::filesystem::file_size(ours));
    const double their_size = static_cast<double>(std::filesystem::file_size(theirs));
    std::printf("image            %u x %u RGBA, median of %d runs\n", WIDTH, HEIGHT, RUNS);
    std::printf("write_png        %8.1f ms  %10.0f bytes\n", our_time * 1e3, our_size);
    std::printf("ImageMagick      %8.1f ms  %10.0f bytes\n", their_time * 1e3, their_size);
    std::printf("speed-up         %8.2f x   (target >= 3)\n", their_time / our_time);
    std::printf("size ratio       %8.3f     (target <= 1.15)\n", our_size / their_size);
    return 0;
}
