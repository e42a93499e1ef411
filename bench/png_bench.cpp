// Compares, whole process against whole process, our PNG writer with ImageMagick's: png_driver (reads the raw RGBA
// pixels of a 4K image from a file, writes them with write_png) against ImageMagick's convert reading the same file
// and writing PNG, run alternately. Three images: the bench's own screenshot-like image, a screenshot that
// ImageMagick draws here from this source tree's texts (prose, code, a photo-like block), and a photo-like image
// alone. Each is timed against ImageMagick's default PNG on all cores, and against ImageMagick at compression
// level 1 with both sides held to one core. The in-process time of write_png is printed too, labelled.
// Run by hand on a release build: png_bench [convert-program] [runs]
// The default program is the real convert binary on PATH: a wrapper script called convert is passed over.

#include <sched.h>

#include <algorithm>
#include <chrono>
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
#include "process_timing.h"
#include "screenshot_image.h"

namespace {

constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;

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

// The first lines of a text file, as -annotate draws them: a percent sign would start one of its escapes.
std::string annotation_text(const std::filesystem::path& path, int lines) {
    std::ifstream in(path);
    std::string text, line;
    for (int i = 0; i < lines && std::getline(in, line); ++i) {
        for (char c : line) {
            text += c;
            if (c == '%') text += '%';
        }
        text += '\n';
    }
    return text;
}

// Prose broken into lines of at most width characters at spaces.
std::string wrapped(const std::string& text, size_t width) {
    std::string out, line, word;
    std::istringstream words(text);
    while (words >> word) {
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    return out + line + '\n';
}

// A desktop as a person would capture it, drawn by ImageMagick with real fonts: an editor with code on the left,
// a page of prose with a photograph on the right, a task bar. Written as raw RGBA, every alpha 255.
std::vector<std::string> drawn_screenshot_command(const std::filesystem::path& convert,
                                                  const std::filesystem::path& out) {
    const std::filesystem::path source = LW_SOURCE_DIR;
    const std::string fonts = "/usr/share/fonts/truetype/";
    std::string readme;
    {
        std::ifstream in(source / "README.md");
        readme.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // About ninety lines of prose, the page's height.
    std::string prose;
    for (char c : wrapped(readme, 150).substr(0, 12000)) {
        prose += c;
        if (c == '%') prose += '%';
    }
    return {convert.string(), "-size", "3840x2160", "gradient:#1f3b5c-#6d8fb3",
            // the editor: title bar, code
            "-fill", "#1e1e1e", "-draw", "rectangle 80,60 2000,1900", "-fill", "#333333", "-draw",
            "rectangle 80,60 2000,96", "-font", fonts + "dejavu/DejaVuSansMono.ttf", "-pointsize", "15", "-fill",
            "#d4d4d4", "-annotate", "+100+124", annotation_text(source / "src/images/png.cpp", 100),
            // the page: prose and a photograph
            "-fill", "white", "-draw", "rectangle 2100,60 3780,2000", "-font",
            fonts + "liberation/LiberationSans-Regular.ttf", "-pointsize", "18", "-fill", "#202124", "-annotate",
            "+2140+140", prose, "(", "-seed", "7", "-size", "1160x780", "plasma:fractal", "-blur", "0x1",
            "-attenuate", "0.3", "+noise", "Gaussian", ")", "-geometry", "+2140+1000", "-composite",
            // the task bar
            "-fill", "#202024", "-draw", "rectangle 0,2112 3840,2160", "-alpha", "opaque", "-depth", "8",
            "rgba:" + out.string()};
}

// A photograph's worth of smooth colour and sensor noise over the whole frame.
std::vector<std::string> drawn_photo_command(const std::filesystem::path& convert, const std::filesystem::path& out) {
    return {convert.string(), "-seed",  "11",       "-size", "3840x2160", "plasma:fractal", "-blur",
            "0x2",            "-attenuate", "0.25", "+noise", "Gaussian", "-alpha",         "opaque",
            "-depth",         "8",      "rgba:" + out.string()};
}

// Holds this process, and so every child it starts, to one processor while it lives.
class OneCore {
public:
    OneCore() {
        sched_getaffinity(0, sizeof before_, &before_);
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &before_)) last = cpu;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(last, &one);
        sched_setaffinity(0, sizeof one, &one);
        cpu_ = last;
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    ~OneCore() { sched_setaffinity(0, sizeof before_, &before_); }
    int cpu() const { return cpu_; }

private:
    cpu_set_t before_{};
    int cpu_ = -1;
};

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The colour type byte of a PNG file's header.
int colour_type(const std::filesystem::path& png) {
    const std::vector<uint8_t> bytes = read_file(png);
    return bytes.size() > 25 ? bytes[25] : -1;
}

struct Anchor {
    const char* name;
    std::filesystem::path raw;
};

// False when a command failed or the file does not give the exact pixels back.
bool compare(const std::filesystem::path& convert, const Anchor& anchor, const std::filesystem::path& scratch,
             int runs) {
    const std::filesystem::path ours = scratch / "ours.png", im_default = scratch / "im.png",
                                im_fast = scratch / "im-level1.png";
    const std::string size = std::to_string(WIDTH), rows = std::to_string(HEIGHT);
    const std::vector<std::string> our_command = {(own_folder() / "png_driver").string(), size, rows,
                                                  anchor.raw.string(), ours.string()};
    const auto im_command = [&](const std::filesystem::path& out, bool level1) {
        // ImageMagick keeps an alpha channel it was given, opaque or not; a screenshot has none to give.
        std::vector<std::string> command = {convert.string(), "-size", size + "x" + rows, "-depth", "8",
                                            "rgba:" + anchor.raw.string(), "-alpha", "off"};
        if (level1) command.insert(command.end(), {"-define", "png:compression-level=1"});
        command.push_back(out.string());
        return command;
    };
    const std::vector<std::string> default_command = im_command(im_default, false),
                                   fast_command = im_command(im_fast, true);
    // One untimed run of each: the page cache then holds the programs and the input alike.
    if (!time_process(our_command) || !time_process(default_command) || !time_process(fast_command)) {
        std::fprintf(stderr, "a command failed for %s\n", anchor.name);
        return false;
    }
    std::printf("\n== %s (load %s)\n", anchor.name, load_average().c_str());
    const std::optional<Alternation> all_cores = alternate(our_command, default_command, runs);
    if (!all_cores) return false;
    print_spread("png_driver (write_png), all cores", all_cores->a, 1e3, "ms");
    print_spread("ImageMagick default PNG", all_cores->b, 1e3, "ms");
    print_spread("speed-up, IM default / ours", all_cores->b_over_a, 1, "x    (target >= 8)");
    std::optional<Alternation> one_core;
    {
        const OneCore pinned;
        std::printf("-- both held to processor %d (load %s)\n", pinned.cpu(), load_average().c_str());
        one_core = alternate(our_command, fast_command, runs);
    }
    if (!one_core) return false;
    print_spread("png_driver (write_png), one core", one_core->a, 1e3, "ms");
    print_spread("ImageMagick level 1, one core", one_core->b, 1e3, "ms");
    print_spread("speed-up, IM level 1 / ours", one_core->b_over_a, 1, "x    (target >= 3 screenshot, 2 photo)");

    const double our_size = static_cast<double>(std::filesystem::file_size(ours));
    const double default_size = static_cast<double>(std::filesystem::file_size(im_default));
    const double fast_size = static_cast<double>(std::filesystem::file_size(im_fast));
    std::printf("%-38s %9.0f bytes (colour type %d)\n", "ours", our_size, colour_type(ours));
    std::printf("%-38s %9.0f bytes (colour type %d): ours / IM %.3f (target <= 1.10)\n", "ImageMagick default",
                default_size, colour_type(im_default), our_size / default_size);
    std::printf("%-38s %9.0f bytes (colour type %d): ours / IM %.3f\n", "ImageMagick level 1", fast_size,
                colour_type(im_fast), our_size / fast_size);

    // The file must give the exact pixels back, or the speed means nothing.
    const std::vector<uint8_t> pixels = read_file(anchor.raw);
    const std::optional<RgbaBitmap> back = read_png(read_file(ours));
    const bool exact = back && back->width == WIDTH && back->height == HEIGHT && back->pixels == pixels;
    std::printf("%-38s %s\n", "decodes to the exact pixels", exact ? "yes" : "NO");

    const RgbaBitmap image{WIDTH, HEIGHT, pixels};
    std::vector<double> in_process;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!write_png(ours, image).ok()) return false;
        in_process.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    print_spread("in process: write_png alone, warm", in_process, 1e3, "ms");
    return exact;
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
    ScratchFolder scratch;
    const Anchor own{"the bench's own screenshot-like image", scratch.path / "own.rgba"};
    const Anchor drawn{"a screenshot drawn by ImageMagick (prose, code, a photo)", scratch.path / "drawn.rgba"};
    const Anchor photo{"a photo-like image drawn by ImageMagick", scratch.path / "photo.rgba"};
    {
        const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);
        std::ofstream(own.raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.pixels.data()),
                   static_cast<std::streamsize>(image.pixels.size()));
    }
    if (!time_process(drawn_screenshot_command(*convert, drawn.raw)) ||
        !time_process(drawn_photo_command(*convert, photo.raw))) {
        std::fprintf(stderr, "ImageMagick could not draw the images (are the DejaVu and Liberation fonts there?)\n");
        return 1;
    }
    std::printf("png_bench: whole process vs whole process, alternating; %u x %u RGBA read from a raw file\n", WIDTH,
                HEIGHT);
    std::printf("ImageMagick: %s\n", convert->c_str());
    bool exact = true;
    for (const Anchor& anchor : {own, drawn, photo}) exact = compare(*convert, anchor, scratch.path, runs) && exact;
    return exact ? 0 : 1;
}
