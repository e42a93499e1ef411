#include "images/png_filter.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// spng picks filters by this same rule, but scores the five filters in five byte-by-byte passes with a switch inside,
// which took longer than the compression itself on 4K screenshots. Here one branch-free pass over the row scores
// all five, sixteen bytes at a time with SSE2 (every x86-64 processor has it; the compiler's own vectorising of the
// scalar loop left it at a third of the time per core), the scalar loop taking the rest of the row. While it
// scores, the pass also writes the Paeth residuals, the only ones that are costly to compute again: when Paeth wins
// the row is done, and any other winner takes one cheap pass.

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
inline __m128i load16(const uint8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
inline void store16(uint8_t* bytes, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), value); }

// _mm_avg_epu8 rounds up; the filter's mean rounds down, one less where a + b is odd.
inline __m128i mean16(__m128i a, __m128i b) {
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// Paeth's prediction in bytes, without widening, from where c lies against lo = min(a, b) and hi = max(a, b). With
// c at or below lo, p = a + b - c is at or above hi and the prediction is hi; with c at or above hi it is lo. With c
// strictly between, p is c mirrored in the middle of lo and hi, and |p - c| = |(hi - c) - (c - lo)|: the prediction
// is lo where 2 (hi - c) <= c - lo, hi where 2 (c - lo) <= hi - c, else c (a and b differ there, so the order of
// the ties never shows). Distances saturated at 0 fold the outer cases into the same two tests, and 2x <= y is
// x <= y - x saturated, which cannot overflow.
inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i lo = _mm_min_epu8(a, b), hi = _mm_max_epu8(a, b);
    const __m128i to_lo = _mm_subs_epu8(c, lo), to_hi = _mm_subs_epu8(hi, c);
    const __m128i use_lo = _mm_cmpeq_epi8(_mm_min_epu8(to_hi, _mm_subs_epu8(to_lo, to_hi)), to_hi);
    const __m128i use_hi = _mm_cmpeq_epi8(_mm_min_epu8(to_lo, _mm_subs_epu8(to_hi, to_lo)), to_lo);
    // Where use_lo is clear c is below hi, and what is picked is at least lo, so max chooses without blending.
    const __m128i hi_or_c = _mm_max_epu8(c, _mm_and_si128(use_hi, hi));
    return _mm_max_epu8(lo, _mm_andnot_si128(use_lo, hi_or_c));
}

// A residual's cost is |r| read as a signed byte, which is |(r + 128) - 128| read unsigned: _mm_sad_epu8 against
// 128 sums sixteen of them into two 64-bit lanes, with no widening and no overflow. r + 128 is x + 128 minus the
// prediction, so x is biased once for all five filters.
inline __m128i cost16(__m128i biased_residual) { return _mm_sad_epu8(biased_residual, _mm_set1_epi8(-128)); }

inline uint32_t lanes(__m128i sums) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}
#endif

// The filter of the lowest cost, the lowest filter on ties; with WRITE_PAETH the row's Paeth residuals go to
// paeth_out (length bytes) on the way.
template <size_t BYTES_PER_PIXEL, bool WRITE_PAETH>
int score_filters(const uint8_t* row, const uint8_t* prev, size_t length, uint8_t* paeth_out) {
    uint32_t cost[5] = {};
    // The first pixel has no left neighbour: a and c are 0, so Average predicts b / 2 and Paeth predicts b.
    for (size_t i = 0; i < BYTES_PER_PIXEL && i < length; ++i) {
        const uint8_t x = row[i], b = prev[i];
        cost[0] += residual_cost(x);
        cost[1] += residual_cost(x);
        cost[2] += residual_cost(static_cast<uint8_t>(x - b));
        cost[3] += residual_cost(static_cast<uint8_t>(x - (b >> 1)));
        cost[4] += residual_cost(static_cast<uint8_t>(x - b));
        if constexpr (WRITE_PAETH) paeth_out[i] = static_cast<uint8_t>(x - b);
    }
    size_t i = BYTES_PER_PIXEL;
#if defined(__SSE2__)
    __m128i none = _mm_setzero_si128(), sub = none, up = none, average = none, paeth = none;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = load16(row + i), a = load16(row + i - BYTES_PER_PIXEL), b = load16(prev + i);
        const __m128i c = load16(prev + i - BYTES_PER_PIXEL);
        const __m128i biased = _mm_xor_si128(x, _mm_set1_epi8(-128)), prediction = paeth16(a, b, c);
        if constexpr (WRITE_PAETH) store16(paeth_out + i, _mm_sub_epi8(x, prediction));
        none = _mm_add_epi64(none, cost16(biased));
        sub = _mm_add_epi64(sub, cost16(_mm_sub_epi8(biased, a)));
        up = _mm_add_epi64(up, cost16(_mm_sub_epi8(biased, b)));
        average = _mm_add_epi64(average, cost16(_mm_sub_epi8(biased, mean16(a, b))));
        paeth = _mm_add_epi64(paeth, cost16(_mm_sub_epi8(biased, prediction)));
    }
    cost[0] += lanes(none), cost[1] += lanes(sub), cost[2] += lanes(up), cost[3] += lanes(average);
    cost[4] += lanes(paeth);
#endif
    for (; i < length; ++i) {
        const uint8_t x = row[i], a = row[i - BYTES_PER_PIXEL], b = prev[i], c = prev[i - BYTES_PER_PIXEL];
        const uint8_t paeth_residual = static_cast<uint8_t>(x - paeth_predictor(a, b, c));
        cost[0] += residual_cost(x);
        cost[1] += residual_cost(static_cast<uint8_t>(x - a));
        cost[2] += residual_cost(static_cast<uint8_t>(x - b));
        cost[3] += residual_cost(static_cast<uint8_t>(x - mean_of(a, b)));
        cost[4] += residual_cost(paeth_residual);
        if constexpr (WRITE_PAETH) paeth_out[i] = paeth_residual;
    }
    int best = 0;
    for (int filter = 1; filter < 5; ++filter)
        if (cost[filter] < cost[best]) best = filter;
    return best;
}

// The residuals of None, Sub, Up or Average. Each loop reads only the unfiltered rows, so unlike the decoder's it
// has no chain from pixel to pixel.
template <size_t BYTES_PER_PIXEL>
void write_residuals(int filter, const uint8_t* row, const uint8_t* prev, size_t length, uint8_t* residual) {
    const size_t first = length < BYTES_PER_PIXEL ? length : BYTES_PER_PIXEL;
    size_t i = 0;
    switch (filter) {
        case 0:
            for (; i < length; ++i) residual[i] = row[i];
            break;
        case 1:
            for (; i < first; ++i) residual[i] = row[i];
#if defined(__SSE2__)
            for (; i + 16 <= length; i += 16)
                store16(residual + i, _mm_sub_epi8(load16(row + i), load16(row + i - BYTES_PER_PIXEL)));
#endif
            for (; i < length; ++i) residual[i] = static_cast<uint8_t>(row[i] - row[i - BYTES_PER_PIXEL]);
            break;
        case 2:
#if defined(__SSE2__)
            for (; i + 16 <= length; i += 16) store16(residual + i, _mm_sub_epi8(load16(row + i), load16(prev + i)));
#endif
            for (; i < length; ++i) residual[i] = static_cast<uint8_t>(row[i] - prev[i]);
            break;
        default:
            for (; i < first; ++i) residual[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
#if defined(__SSE2__)
            for (; i + 16 <= length; i += 16)
                store16(residual + i,
                        _mm_sub_epi8(load16(row + i), mean16(load16(row + i - BYTES_PER_PIXEL), load16(prev + i))));
#endif
            for (; i < length; ++i)
                residual[i] = static_cast<uint8_t>(row[i] - mean_of(row[i - BYTES_PER_PIXEL], prev[i]));
            break;
    }
}

template <size_t BYTES_PER_PIXEL>
void filter_with(const uint8_t* row, const uint8_t* prev, size_t length, uint8_t* out) {
    const int filter = score_filters<BYTES_PER_PIXEL, true>(row, prev, length, out + 1);
    out[0] = static_cast<uint8_t>(filter);
    if (filter != 4) write_residuals<BYTES_PER_PIXEL>(filter, row, prev, length, out + 1);
}

}  // namespace

int choose_row_filter(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel) {
    return bytes_per_pixel == 3 ? score_filters<3, false>(row, prev, length, nullptr)
                                : score_filters<4, false>(row, prev, length, nullptr);
}

void filter_row(const uint8_t* row, const uint8_t* prev, size_t length, size_t bytes_per_pixel, uint8_t* out) {
    // A constant pixel size lets the compiler unroll each loop for it.
    if (bytes_per_pixel == 3)
        filter_with<3>(row, prev, length, out);
    else
        filter_with<4>(row, prev, length, out);
}
