#include "overlay/overlay_dim.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/parallel.h"
#include "base/system.h"

namespace {

// Whole pixels through 32-bit loads and stores: three lookups and one store per pixel instead of four byte stores.
uint32_t dimmed(uint32_t pixel) {
    return uint32_t{DIM_TABLE[pixel & 0xFF]} | uint32_t{DIM_TABLE[(pixel >> 8) & 0xFF]} << 8 |
           uint32_t{DIM_TABLE[(pixel >> 16) & 0xFF]} << 16 | (pixel & 0xFF000000u);
}

void dim_range(const uint8_t* source, uint8_t* dim, size_t byte_count) {
    for (size_t i = 0; i + 4 <= byte_count; i += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, source + i, 4);
        const uint32_t out = dimmed(pixel);
        std::memcpy(dim + i, &out, 4);
    }
}

void copy_and_dim_range(const uint8_t* source, uint8_t* bright, uint8_t* dim, size_t byte_count) {
    for (size_t i = 0; i + 4 <= byte_count; i += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, source + i, 4);
        std::memcpy(bright + i, &pixel, 4);
        const uint32_t out = dimmed(pixel);
        std::memcpy(dim + i, &out, 4);
    }
}

// Below this a frame is done on the calling thread: starting threads would cost more than they save.
constexpr size_t PARALLEL_MIN_BYTES = size_t{4} << 20;
constexpr unsigned MAX_PARTS = 4;

// Runs range(begin, end) over whole pixels of byte_count bytes, on a large frame split over a few cores: the
// table lookups alone take about twice as long as a memcpy of the frame.
template <class Range>
void in_parts(size_t byte_count, const Range& range) {
    const size_t pixels = byte_count / 4;
    const unsigned parts =
        byte_count < PARALLEL_MIN_BYTES ? 1 : std::min(usable_processors(), MAX_PARTS);
    const auto part_start = [&](unsigned part) { return pixels * part / parts * 4; };
    run_parts(parts, [&](unsigned part) { range(part_start(part), part_start(part + 1)); });
}

}  // namespace

void dim_bgra_pixels(const uint8_t* source, uint8_t* dim, size_t byte_count) {
    in_parts(byte_count, [=](size_t begin, size_t end) { dim_range(source + begin, dim + begin, end - begin); });
}

void copy_and_dim_bgra_pixels(const uint8_t* source, uint8_t* bright, uint8_t* dim, size_t byte_count) {
    // One read of the grab instead of two (a memcpy, then the dim pass).
    in_parts(byte_count, [=](size_t begin, size_t end) {
        copy_and_dim_range(source + begin, bright + begin, dim + begin, end - begin);
    });
}
