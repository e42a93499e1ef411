// Compares, whole process against whole process, our PNG writer with ImageMagick's default one: png_driver (reads
// the raw RGBA pixels of a 4K screenshot-like image from a file, writes them with write_png) against ImageMagick's
// convert reading the same file and writing PNG, run alternately. The in-process time of write_png is printed too,
// labelled. Run by hand on a release build: png_bench [convert-program] [runs]
// The default program is the real convert binary on PATH: a wrapper script called convert is passed over.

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
#include "process_timing.h"
#include "screenshot_image.h"

namespace {

// Removed on every way out, the failed ones included.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("lw-png-bench-" + std::to_string(std::random_device{}()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<std::filesystem::path> convert =
        argc > 1 && *argv[1] ? std::optional<std::filesystem::path>(argv[1]) : find_real_program("convert");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    if (!convert) {
        std::fprintf(stderr, "no ImageMagick convert binary on PATH; name it: png_bench /usr/bin/convert-im6.q16\n");
        return 1;
    }
    constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;
    const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);
    ScratchFolder scratch;
    const std::filesystem::path raw = scratch.path / "pixels.rgba", ours = scratch.path / "ours.png",
                                theirs = scratch.path / "im.png";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));

    const std::string size = std::to_string(WIDTH), rows = std::to_string(HEIGHT);
    const std::vector<std::string> our_command = {(own_folder() / "png_driver").string(), size, rows, raw.string(),
                                                  ours.string()};
    const std::vector<std::string> their_command = {
        convert->string(), "-size", size + "x" + rows, "-depth", "8", "rgba:" + raw.string(), theirs.string()};
    // One untimed run of each: the page cache then holds both programs and the input alike.
    if (!time_process(our_command) || !time_process(their_command)) {
        std::fprintf(stderr, "a command failed: %s or %s\n", our_command[0].c_str(), their_command[0].c_str());
        return 1;
    }
    const std::optional<Alternation> timed = alternate(our_command, their_command, runs);
    if (!timed) return 1;

    // The file must give the exact pixels back, or the speed means nothing.
    const std::optional<RgbaBitmap> back = read_png(read_file(ours));
    const bool exact = back && back->width == WIDTH && back->height == HEIGHT && back->pixels == image.pixels;

    std::vector<double> in_process;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!write_png(ours, image).ok()) return 1;
        in_process.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    const double our_size = static_cast<double>(std::filesystem::file_size(ours));
    const double their_size = static_cast<double>(std::filesystem::file_size(theirs));
    std::printf("png_bench: whole process vs whole process, alternating; %u x %u RGBA read from a raw file\n", WIDTH,
                HEIGHT);
    std::printf("ImageMagick: %s\n", convert->c_str());
    print_spread("png_driver (write_png)", timed->a, 1e3, "ms");
    print_spread("ImageMagick convert, default PNG", timed->b, 1e3, "ms");
    print_spread("speed-up, ImageMagick / ours", timed->b_over_a, 1, "x    (target >= 3)");
    std::printf("%-34s %9.0f bytes, ImageMagick %.0f bytes: ratio %.3f (target <= 1.15)\n", "file size", our_size,
                their_size, our_size / their_size);
    std::printf("%-34s %s\n", "decodes to the exact pixels", exact ? "yes" : "NO");
    print_spread("in process: write_png alone, warm", in_process, 1e3, "ms");
    return exact ? 0 : 1;
}
