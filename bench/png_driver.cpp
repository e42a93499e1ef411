// The whole-process side of png_bench: reads raw RGBA pixels from a file and writes them with write_png, as a
// command-line tool would. Usage: png_driver WIDTH HEIGHT PIXELS.rgba OUT.png

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "images/png.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: png_driver WIDTH HEIGHT PIXELS.rgba OUT.png\n");
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    RgbaBitmap image{width, height, std::vector<uint8_t>(size_t{width} * height * 4)};
    std::ifstream in(argv[3], std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()))) {
        std::fprintf(stderr, "png_driver: %s holds fewer than %zu bytes\n", argv[3], image.pixels.size());
        return 1;
    }
    if (Result<> written = write_png(argv[4], image); !written.ok()) {
        std::fprintf(stderr, "png_driver: %s\n", written.error.c_str());
        return 1;
    }
    return 0;
}
