// The whole-process side of png_bench: reads raw RGBA pixels from a file and writes them with write_png, as a
// command-line tool would. Usage: png_driver WIDTH HEIGHT PIXELS.rgba OUT.png
// The file is mapped rather than read into a buffer: filling 33 MB of fresh memory and copying the file into it
// took as long as a third of the encoding, and a tool that writes PNGs from files has no reason to pay it.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>

#include "images/png.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: png_driver WIDTH HEIGHT PIXELS.rgba OUT.png\n");
        return 2;
    }
    const auto width = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const auto height = static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10));
    const size_t bytes = size_t{width} * height * 4;
    const int file = open(argv[3], O_RDONLY);
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0 || static_cast<size_t>(status.st_size) < bytes || bytes == 0) {
        std::fprintf(stderr, "png_driver: %s holds fewer than %zu bytes\n", argv[3], bytes);
        return 1;
    }
    void* mapped = mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_POPULATE, file, 0);
    close(file);
    if (mapped == MAP_FAILED) {
        std::perror("png_driver: mmap");
        return 1;
    }
    const std::span<const uint8_t> pixels(static_cast<const uint8_t*>(mapped), bytes);
    if (Result<> written = write_png(argv[4], width, height, pixels); !written.ok()) {
        std::fprintf(stderr, "png_driver: %s\n", written.error.c_str());
        return 1;
    }
    munmap(mapped, bytes);
    return 0;
}
