#include "render/blur.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/parallel.h"
#include "base/system.h"

// Every pass writes its result (0..255 per channel) straight back into the rectangle: the horizontal pass from a
// copy of the row, the vertical pass from a ring of the last r + 1 original rows. The results are those of two
// full-size work lists, but the memory stays at about (r + 2) rows, whatever the size of the rectangle.

namespace {

// floor(s / d) for d < 65536 and s <= 255 × d by one multiplication: with m = ceil(2^40 / d) the error term
// s × (m × d − 2^40) stays below 2^40 because 255 × 65535² < 2^40, and s × m < 2^49.
struct SmallDivider {
    uint64_t magic;
    explicit SmallDivider(uint64_t d) : magic(((uint64_t{1} << 40) + d - 1) / d) {}
    uint32_t operator()(uint64_t s) const { return static_cast<uint32_t>((s * magic) >> 40); }
};

// Windows of 65536 pixels and more (radius 32768 and up): sums exceed 32 bits, plain division.
struct WideDivider {
    uint64_t d;
    explicit WideDivider(uint64_t divisor) : d(divisor) {}
    uint32_t operator()(uint64_t s) const { return static_cast<uint32_t>(s / d); }
};

struct Region {
    uint8_t* origin;  // top-left pixel of the rectangle
    size_t stride;    // bytes per buffer row
    uint32_t w, h;
};

// sum over k = -r..r of values[clamp(k, 0, n - 1)] for each of the 4 channels; O(min(r, n)) however large r is.
template <class Sum, class Get>
void window_start(Sum sum[4], uint32_t n, uint64_t r, Get get) {
    const uint8_t* first = get(0);
    const uint8_t* last = get(n - 1);
    const uint64_t inner = std::min<uint64_t>(r, n - 1);
    for (int c = 0; c < 4; ++c) sum[c] = static_cast<Sum>((r + 1) * first[c] + (r - inner) * last[c]);
    for (uint64_t k = 1; k <= inner; ++k) {
        const uint8_t* p = get(static_cast<uint32_t>(k));
        for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
}

// Rows [row0, row1) of the rectangle.
template <class Sum, class Divide>
void horizontal_pass(const Region& region, uint32_t row0, uint32_t row1, uint64_t r, Divide divide,
                     std::vector<uint8_t>& row_copy) {
    const uint32_t w = region.w;
    const int64_t last = int64_t{w} - 1;
    const int64_t reach = static_cast<int64_t>(r);  // at most 2^32 - 1
    for (uint32_t row = row0; row < row1; ++row) {
        uint8_t* out = region.origin + row * region.stride;
        std::memcpy(row_copy.data(), out, size_t{w} * 4);
        const uint8_t* in = row_copy.data();
        Sum sum[4];
        window_start(sum, w, r, [&](uint32_t k) { return in + size_t{k} * 4; });
        for (uint32_t j = 0; j < w; ++j) {
            for (int c = 0; c < 4; ++c) out[size_t{j} * 4 + c] = static_cast<uint8_t>(divide(sum[c]));
            const int64_t add = std::min<int64_t>(int64_t{j} + reach + 1, last);
            const int64_t sub = std::max<int64_t>(int64_t{j} - reach, 0);
            const uint8_t* a = in + add * 4;
            const uint8_t* s = in + sub * 4;
            for (int c = 0; c < 4; ++c) sum[c] = sum[c] + a[c] - s[c];
        }
    }
}

// The bytes [byte0, byte1) of every row of the rectangle; the ring holds r + 1 rows of that width.
template <class Sum, class Divide>
void vertical_pass(const Region& region, uint32_t byte0, uint32_t byte1, uint64_t r, Divide divide,
                   std::vector<uint8_t>& ring, std::vector<Sum>& sums) {
    const uint32_t h = region.h;
    const size_t span = byte1 - byte0;
    const uint64_t ring_rows = std::min<uint64_t>(r + 1, h);
    auto row_at = [&](uint32_t i) { return region.origin + i * region.stride + byte0; };
    // Only rows 0..min(r, h - 1) are read before row 0 is written; none of them is written yet.
    const uint64_t inner = std::min<uint64_t>(r, h - 1);
    for (size_t col = 0; col < span; ++col) {
        sums[col] = static_cast<Sum>((r + 1) * row_at(0)[col] + (r - inner) * row_at(h - 1)[col]);
    }
    for (uint64_t k = 1; k <= inner; ++k) {
        const uint8_t* p = row_at(static_cast<uint32_t>(k));
        for (size_t col = 0; col < span; ++col) sums[col] += p[col];
    }
    const int64_t reach = static_cast<int64_t>(r);
    for (uint32_t j = 0; j < h; ++j) {
        uint8_t* out = row_at(j);
        uint8_t* saved = ring.data() + (j % ring_rows) * span;
        std::memcpy(saved, out, span);
        for (size_t col = 0; col < span; ++col) out[col] = static_cast<uint8_t>(divide(sums[col]));
        if (j + 1 == h) break;
        // The added row lies below j (not yet written); the removed one is an original kept in the ring.
        const uint32_t add = static_cast<uint32_t>(std::min<int64_t>(int64_t{j} + reach + 1, int64_t{h} - 1));
        const uint32_t sub = static_cast<uint32_t>(std::max<int64_t>(int64_t{j} - reach, 0));
        const uint8_t* a = row_at(add);
        const uint8_t* s = ring.data() + (sub % ring_rows) * span;
        for (size_t col = 0; col < span; ++col) sums[col] = sums[col] + a[col] - s[col];
    }
}

// Pixels below which one thread is faster than starting others.
constexpr uint64_t PARALLEL_PIXELS = 1u << 18;
constexpr unsigned MAX_THREADS = 8;

unsigned thread_count(const Region& region) {
    if (uint64_t{region.w} * region.h < PARALLEL_PIXELS) return 1;
    const unsigned cores = usable_processors();
    return std::min({cores, MAX_THREADS, region.w, region.h});
}

// Rows are independent in the horizontal pass and columns in the vertical one, so each pass is cut into bands
// that threads work on alone; the result is the same as on one thread, byte for byte. The buffers are had
// before any thread starts, so no thread body can fail.
template <class Sum, class Divide>
void blur_rounds(const Region& region, uint64_t r, Divide divide) {
    const unsigned n = thread_count(region);
    auto band = [n](uint32_t extent, unsigned i) { return static_cast<uint32_t>(uint64_t{extent} * i / n); };
    const uint64_t ring_rows = std::min<uint64_t>(r + 1, region.h);
    std::vector<std::vector<uint8_t>> row_copies(n), rings(n);
    std::vector<std::vector<Sum>> sums(n);
    for (unsigned i = 0; i < n; ++i) {
        const size_t bytes = size_t{band(region.w, i + 1) - band(region.w, i)} * 4;
        row_copies[i].resize(size_t{region.w} * 4);
        rings[i].resize(ring_rows * bytes);
        sums[i].resize(bytes);
    }
    for (int round = 0; round < 3; ++round) {
        run_parts(n, [&](unsigned i) {
            horizontal_pass<Sum>(region, band(region.h, i), band(region.h, i + 1), r, divide, row_copies[i]);
        });
        run_parts(n, [&](unsigned i) {
            const uint32_t byte0 = band(region.w, i) * 4, byte1 = band(region.w, i + 1) * 4;
            if (byte1 > byte0) vertical_pass<Sum>(region, byte0, byte1, r, divide, rings[i], sums[i]);
        });
    }
}

}  // namespace

void blur_region(std::span<uint8_t> pixels, uint32_t image_width, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                 uint32_t r) {
    if (image_width == 0) return;
    const size_t stride = size_t{image_width} * 4;
    const uint64_t rows = pixels.size() / stride;
    if (x >= image_width || y >= rows) return;
    w = static_cast<uint32_t>(std::min<uint64_t>(w, image_width - x));
    h = static_cast<uint32_t>(std::min<uint64_t>(h, rows - y));
    if (w == 0 || h == 0 || r == 0) return;

    const Region region{pixels.data() + y * stride + size_t{x} * 4, stride, w, h};
    // A radius beyond the rectangle only changes how often the edge pixels repeat, so sums keep the real r.
    const uint64_t window = 2 * uint64_t{r} + 1;
    if (window < 65536) {
        blur_rounds<uint32_t>(region, r, SmallDivider(window));
    } else {
        blur_rounds<uint64_t>(region, r, WideDivider(window));
    }
}
