#include "images/png_filter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// spng picks filters by this same rule, but scores the five filters in five byte-by-byte passes with a switch inside,
// which took longer than the compression itself on 4K screenshots. Here one branch-free pass over the row scores
// all five, sixteen bytes at a time with SSE2 (every x86-64 processor has it; the compiler's own vectorising of the
// scalar loop left it at a third of the time per core), the scalar loop taking the rest of the row.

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

#if defined(__SSE2__)
// Sixteen bytes at a time. A residual's cost |r| as a signed byte is the smaller of r and -r read unsigned, and
// _mm_sad_epu8 sums sixteen of them into two 64-bit lanes, so the five sums need no widening and cannot overflow.
struct Predictions {
    __m128i sub, up, average, paeth;
};

inline Predictions predict16(const uint8_t* row, const uint8_t* prev, size_t i, size_t bytes_per_pixel) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bytes_per_pixel));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bytes_per_pixel));
    // _mm_avg_epu8 rounds up; the filter's mean rounds down, one less where a + b is odd.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    // Paeth's distances in 16 bits, eight bytes per half: |b - c|, |a - c|, |(b - c) + (a - c)|.
    const __m128i zero = _mm_setzero_si128();
    const auto half = [&](__m128i a16, __m128i b16, __m128i c16) {
        const __m128i to_a = _mm_sub_epi16(b16, c16), to_b = _mm_sub_epi16(a16, c16);
        const __m128i to_c = _mm_add_epi16(to_a, to_b);
        const auto magnitude = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
        const __m128i pa = magnitude(to_a), pb = magnitude(to_b), pc = magnitude(to_c);
        // pa <= pb && pa <= pc picks a, else pb <= pc picks b, else c.
        const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i not_b = _mm_cmpgt_epi16(pb, pc);
        const __m128i b_or_c = _mm_or_si128(_mm_andnot_si128(not_b, b16), _mm_and_si128(not_b, c16));
        return _mm_or_si128(_mm_andnot_si128(not_a, a16), _mm_and_si128(not_a, b_or_c));
    };
    const __m128i paeth =
        _mm_packus_epi16(half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero)),
                         half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero)));
    return {a, b, mean, paeth};
}

inline __m128i cost16(__m128i x, __m128i prediction) {
    const __m128i residual = _mm_sub_epi8(x, prediction);
    return _mm_sad_epu8(_mm_min_epu8(residual, _mm_sub_epi8(_mm_setzero_si128(), residual)), _mm_setzero_si128());
}

inline uint32_t lanes(__m128i sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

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
    size_t i = BYTES_PER_PIXEL;
#if defined(__SSE2__)
    __m128i none = _mm_setzero_si128(), sub = none, up = none, average = none, paeth = none;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const Predictions p = predict16(row, prev, i, BYTES_PER_PIXEL);
        none = _mm_add_epi64(none, cost16(x, _mm_setzero_si128()));
        sub = _mm_add_epi64(sub, cost16(x, p.sub));
        up = _mm_add_epi64(up, cost16(x, p.up));
        average = _mm_add_epi64(average, cost16(x, p.average));
        paeth = _mm_add_epi64(paeth, cost16(x, p.paeth));
    }
    cost[0] += lanes(none), cost[1] += lanes(sub), cost[2] += lanes(up), cost[3] += lanes(average);
    cost[4] += lanes(paeth);
#endif
    for (; i < length; ++i) {
        const uint8_t x = row[i], a = row[i - BYTES_PER_PIXEL], b = prev[i], c = prev[i - BYTES_PER_PIXEL];
        cost[0] += residual_cost(x);
        cost[1] += residual_cost(static_cast<uint8_t>(x - a));
        cost[2] += residual_cost(static_cast<uint8_t>(x - b));
        cost[3] += residual_cost(static_cast<uint8_t>(x - mean_of(a, b)));
        cost[4] += residual_cost(static_cast<uint8_t>(x - paeth_predictor(a, b, c)));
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
        default: {
            for (size_t i = 0; i < first; ++i) residual[i] = static_cast<uint8_t>(row[i] - prev[i]);
            size_t i = BYTES_PER_PIXEL;
#if defined(__SSE2__)
            for (; i + 16 <= length; i += 16) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(residual + i),
                                 _mm_sub_epi8(x, predict16(row, prev, i, BYTES_PER_PIXEL).paeth));
            }
#endif
            for (; i < length; ++i)
                residual[i] = static_cast<uint8_t>(
                    row[i] - paeth_predictor(row[i - BYTES_PER_PIXEL], prev[i], prev[i - BYTES_PER_PIXEL]));
            break;
        }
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
