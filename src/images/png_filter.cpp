#include "images/png_filter.h"

// spng picks filters by this same rule, but scores the five filters in five byte-by-byte passes with a switch inside,
// which took longer than the compression itself on 4K screenshots. Here one branch-free pass over the row scores
// all five; the build compiles this file with -O3 so that the loop is vectorised even in debug builds.

namespace {

// |residual| as a signed byte, 0..128.
inline uint8_t residual_cost(uint8_t residual) { return residual < 128 ? residual : static_cast<uint8_t>(-residual); }

inline uint8_t paeth_predictor(uint8_t a, uint8_t b, uint8_t c) {
    // Paeth's distances |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |(b - c) + (a - c)| with p = a + b - c.
    const int16_t to_a = static_cast<int16_t>(b - c), to_b = static_cast<int16_t>(a - c);
    const int16_t to_c = static_cast<int16_t>(to_a + to_b);
    const int16_t pa = to_a < 0 ? static_cast<int16_t>(-to_a) : to_a;
    const int16_t pb = to_b < 0 ? static_cast<int16_t>(-to_b) : to_b;
    const int16_t pc = to_c < 0 ? static_cast<int16_t>(-to_c) : to_c;
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

inline uint8_t mean_of(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a & b) + ((a ^ b) >> 1)); }

// 256 costs of at most 128 fit the 16-bit block sums, which the vectoriser packs eight to a register.
constexpr size_t BLOCK = 256;

template <size_t BYTES_PER_PIXEL>
int choose_filter(const uint8_t* row, const uint8_t* prev, size_t length) {
    uint32_t cost[5] = {};
    // The first pixel has no left neighbour: a and c are 0, so Average predicts b / 2 and Paeth predicts b.
    for (size_t i = 0; i < BYTES_PER_PIXEL && i < length; ++i) {
        const uint8_t x = row[i], b = prev[i];
        cost[0] += residual_cost(x);
        cost[1] += residual_cost(x);
        cost[2] += residual_cost(static_cast<uint8_t>(x - b));
        cost[3] += residual_cost(static_cast<uint8_t>(x - (b >> 1)));
        cost[4] += residual_cost(static_cast<uint8_t>(x - b));
    }
    for (size_t start = BYTES_PER_PIXEL; start < length; start += BLOCK) {
        const size_t end = length - start < BLOCK ? length : start + BLOCK;
        uint16_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
        for (size_t i = start; i < end; ++i) {
            const uint8_t x = row[i], a = row[i - BYTES_PER_PIXEL], b = prev[i], c = prev[i - BYTES_PER_PIXEL];
            const uint8_t paeth_prediction = paeth_predictor(a, b, c);
            const uint8_t mean = mean_of(a, b);  // (a + b) / 2 without overflow
            none = static_cast<uint16_t>(none + residual_cost(x));
            sub = static_cast<uint16_t>(sub + residual_cost(static_cast<uint8_t>(x - a)));
            up = static_cast<uint16_t>(up + residual_cost(static_cast<uint8_t>(x - b)));
            average = static_cast<uint16_t>(average + residual_cost(static_cast<uint8_t>(x - mean)));
            paeth = static_cast<uint16_t>(paeth + residual_cost(static_cast<uint8_t>(x - paeth_prediction)));
        }
        cost[0] += none, cost[1] += sub, cost[2] += up, cost[3] += average, cost[4] += paeth;
    }
    int best = 0;
    for (int filter = 1; filter < 5; ++filter)
        if (cost[filter] < cost[best]) best = filter;
    return best;
}

template <size_t BYTES_PER_PIXEL>
void filter_with(const uint8_t* row, const uint8_t* prev, size_t length, uint8_t* out) {
    const int filter = choose_filter<BYTES_PER_PIXEL>(row, prev, length);
    out[0] = static_cast<uint8_t>(filter);
    uint8_t* residual = out + 1;
    const size_t first = length < BYTES_PER_PIXEL ? length : BYTES_PER_PIXEL;
    // Each loop reads only the unfiltered rows, so unlike the decoder's it has no chain from pixel to pixel and
    // vectorises; the first pixel has no left neighbour (a = c = 0).
    switch (filter) {
        case 0:
            for (size_t i = 0; i < length; ++i) residual[i] = row[i];
            break;
        case 1:
            for (size_t i = 0; i < first; ++i) residual[i] = row[i];
            for (size_t i = BYTES_PER_PIXEL; i < length; ++i)
                residual[i] = static_cast<uint8_t>(row[i] - row[i - BYTES_PER_PIXEL]);
            break;
        case 2:
            for (size_t i = 0; i < length; ++i) residual[i] = static_cast<uint8_t>(row[i] - prev[i]);
            break;
        case 3:
            for (size_t i = 0; i < first; ++i) residual[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
            for (size_t i = BYTES_PER_PIXEL; i < length; ++i)
                residual[i] = static_cast<uint8_t>(row[i] - mean_of(row[i - BYTES_PER_PIXEL], prev[i]));
            break;
        default:
            for (size_t i = 0; i < first; ++i) residual[i] = static_cast<uint8_t>(row[i] - prev[i]);
            for (size_t i = BYTES_PER_PIXEL; i < length; ++i)
                residual[i] = static_cast<uint8_t>(
                    row[i] - paeth_predictor(row[i - BYTES_PER_PIXEL], prev[i], prev[i - BYTES_PER_PIXEL]));
            break;
    }
}

}  // namespace

int choose_row_filter(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel) {
    return bytes_per_pixel == 3 ? choose_filter<3>(row, prev, length) : choose_filter<4>(row, prev, length);
}

void filter_row(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel, uint8_t* out) {
    // A constant pixel size lets the compiler unroll and vectorise each loop for it.
    if (bytes_per_pixel == 3)
        filter_with<3>(row, prev, length, out);
    else
        filter_with<4>(row, prev, length, out);
}
