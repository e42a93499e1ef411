#include "history/thumbnail.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/parallel.h"
#include "base/system.h"

namespace {

constexpr float BOX_WIDTH = 320.0f;
constexpr float BOX_HEIGHT = 180.0f;
constexpr float TALL_RATIO = 2.5f;
constexpr float TALL_CROP_FACTOR = 1.6f;

// Rounded half away from zero, clamped to 32 bits, at least 1.
uint32_t thumbnail_side(float side) {
    const float rounded = std::round(side);
    if (!(rounded >= 1.0f)) return 1;
    if (rounded >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(rounded);
}

RgbaBitmap transparent(uint32_t width, uint32_t height) {
    return RgbaBitmap{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
}

// The resampler below is a triangle filter with the weights, edge handling and straight-alpha weighting of the
// float resizer it replaced (stb_image_resize), computed in integers: weights of 16 bits per axis, sums of 64 bits
// at most. A 4K screenshot shrinks in a tenth of the float path's time (bench/thumbnail_bench.cpp), within 1 of its
// results in every channel.
// The vertical weights sum to 65535 rather than 65536 so that each fits 16 bits: the vertical pass, over every
// source pixel, then multiplies 16 by 16 bits, which vectorises without SSE4.
constexpr uint32_t ROW_WEIGHT_SUM = 65535;
constexpr uint32_t COLUMN_WEIGHT_SUM = 65536;

// The source pixels of one output pixel along one axis: first .. first + weights.size() - 1, with integer weights.
struct Taps {
    uint32_t first = 0;
    std::vector<uint32_t> weights;
};

// stb_image_resize's downsampling triangle, step for step in 32-bit float: each source pixel (and the clamped
// copies of the edge pixels beyond the image) spreads over the output pixels within one output pixel of its centre,
// and each output pixel's weights are scaled to sum to 1. Only then are they rounded to integers. Sizes never grow
// here (out_size <= in_size).
std::vector<Taps> triangle_taps(uint32_t in_size, uint32_t out_size, uint32_t weight_sum) {
    const float scale = static_cast<float>(out_size) / static_cast<float>(in_size);
    const float radius = 1.0f / scale;
    const int margin = static_cast<int>(std::ceil(1.0f * 2 / scale)) / 2;
    const int last_source = static_cast<int>(in_size) - 1;
    std::vector<float> totals(out_size, 0.0f);
    struct Contribution {
        uint32_t out;
        int source;
        float weight;
    };
    std::vector<Contribution> contributions;
    for (int n = -margin; n < static_cast<int>(in_size) + margin; ++n) {
        const float center = static_cast<float>(n) + 0.5f;
        const int out_first = static_cast<int>(std::floor((center - radius) * scale + 0.5f));
        const int out_last = static_cast<int>(std::floor((center + radius) * scale - 0.5f));
        const float out_center = center * scale;
        for (int i = std::max(out_first, 0); i <= std::min(out_last, static_cast<int>(out_size) - 1); ++i) {
            const float x = std::fabs(static_cast<float>(i) + 0.5f - out_center);
            const float weight = (x <= 1.0f ? 1 - x : 0.0f) * scale;
            if (weight == 0.0f) continue;
            totals[static_cast<size_t>(i)] += weight;
            contributions.push_back({static_cast<uint32_t>(i), std::clamp(n, 0, last_source), weight});
        }
    }
    std::vector<Taps> taps(out_size);
    for (uint32_t i = 0; i < out_size; ++i) taps[i].first = UINT32_MAX;
    // Contributions come by source pixel, so each output's sources ascend; clamped edge copies land on 0 and the
    // last pixel.
    std::vector<std::vector<float>> by_source(out_size);
    for (const Contribution& c : contributions) {
        Taps& t = taps[c.out];
        const auto source = static_cast<uint32_t>(c.source);
        if (t.first == UINT32_MAX) t.first = source;
        std::vector<float>& w = by_source[c.out];
        if (w.size() < source - t.first + 1) w.resize(source - t.first + 1, 0.0f);
        w[source - t.first] += c.weight * (1 / totals[c.out]);
    }
    for (uint32_t i = 0; i < out_size; ++i) {
        Taps& t = taps[i];
        const std::vector<float>& w = by_source[i];
        t.weights.resize(w.size());
        // Every source that counts keeps a weight of at least 1, so that a pixel is transparent here exactly when
        // it is in the float path; the rounding error goes to the largest weight.
        int64_t sum = 0;
        size_t largest = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            const auto q = static_cast<uint32_t>(std::lround(static_cast<double>(w[k]) * weight_sum));
            t.weights[k] = w[k] > 0.0f ? std::max(q, 1u) : 0;
            sum += t.weights[k];
            if (w[k] > w[largest]) largest = k;
        }
        assert(int64_t{t.weights[largest]} + (int64_t{weight_sum} - sum) > 0 && "the largest weight absorbs rounding");
        t.weights[largest] = static_cast<uint32_t>(t.weights[largest] + (int64_t{weight_sum} - sum));
    }
    return taps;
}

// One output row that a source row feeds: its column sums and the source row's weight in it.
struct RowTarget {
    uint32_t* sums;
    uint16_t weight;
};

// Adds a source row, weighed, to the column sums of the output rows it feeds. Channel values are summed on the
// scale 0 .. 255 × 255: colours weighted by alpha (straight alpha: the colour of an invisible pixel must not tint its
// neighbours), or unweighted for the pixels whose every source is invisible, where the float path falls back to the
// plain mean of the colours. 255 × 255 × a 16-bit weight stays below 2^32, summed over weights of at most 65535.
void add_weighed_row(const uint8_t* source, size_t width, bool by_alpha, const RowTarget* targets, size_t count) {
    size_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the products of two 16-bit numbers come in low and high halves (mullo, mulhi) that
    // interleave into 32 bits; compilers only reach this with SSE4's 32-bit multiply, which x86-64 does not promise.
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha_lanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i all_255 = _mm_set1_epi16(255);
    for (; x + 4 <= width; x += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x * 4));
        __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        __m128i low_factor = all_255, high_factor = all_255;
        if (by_alpha) {
            // Each pixel's alpha in its four lanes, 255 in the alpha lane itself.
            low_factor = _mm_shufflehi_epi16(_mm_shufflelo_epi16(low, 0xff), 0xff);
            high_factor = _mm_shufflehi_epi16(_mm_shufflelo_epi16(high, 0xff), 0xff);
            low_factor = _mm_or_si128(_mm_andnot_si128(alpha_lanes, low_factor), _mm_and_si128(alpha_lanes, all_255));
            high_factor = _mm_or_si128(_mm_andnot_si128(alpha_lanes, high_factor), _mm_and_si128(alpha_lanes, all_255));
        }
        low = _mm_mullo_epi16(low, low_factor);  // below 65536: exact
        high = _mm_mullo_epi16(high, high_factor);
        for (size_t t = 0; t < count; ++t) {
            const __m128i weight = _mm_set1_epi16(static_cast<short>(targets[t].weight));
            __m128i* sums = reinterpret_cast<__m128i*>(targets[t].sums + x * 4);
            const __m128i low_lo = _mm_mullo_epi16(low, weight), low_hi = _mm_mulhi_epu16(low, weight);
            const __m128i high_lo = _mm_mullo_epi16(high, weight), high_hi = _mm_mulhi_epu16(high, weight);
            _mm_storeu_si128(sums + 0, _mm_add_epi32(_mm_loadu_si128(sums + 0), _mm_unpacklo_epi16(low_lo, low_hi)));
            _mm_storeu_si128(sums + 1, _mm_add_epi32(_mm_loadu_si128(sums + 1), _mm_unpackhi_epi16(low_lo, low_hi)));
            _mm_storeu_si128(sums + 2, _mm_add_epi32(_mm_loadu_si128(sums + 2), _mm_unpacklo_epi16(high_lo, high_hi)));
            _mm_storeu_si128(sums + 3, _mm_add_epi32(_mm_loadu_si128(sums + 3), _mm_unpackhi_epi16(high_lo, high_hi)));
        }
    }
#endif
    for (; x < width; ++x) {
        const uint8_t* p = source + x * 4;
        const uint32_t a = by_alpha ? p[3] : 255;
        const uint32_t values[4] = {p[0] * a, p[1] * a, p[2] * a, p[3] * 255u};
        for (size_t t = 0; t < count; ++t)
            for (int c = 0; c < 4; ++c) targets[t].sums[x * 4 + c] += targets[t].weight * values[c];
    }
}

// Vertical pass first, as each source row is read once and feeds the two or three output rows it touches; the
// horizontal pass then runs over the output rows only. Sums: 16-bit values × 16-bit weights stay below 2^32 per
// column, and below 2^49 after the horizontal weights.
// Calls finish(y, sums) once for each output row y in [y_begin, y_end) with its out_width × 4 sums.
template <class Finish>
void resample_sums(const RgbaBitmap& image, const std::vector<Taps>& columns, const std::vector<Taps>& rows,
                   bool by_alpha, size_t y_begin, size_t y_end, Finish finish) {
    const size_t in_width = image.width, out_width = columns.size(), out_height = rows.size();
    const auto end_of = [&](size_t y) { return rows[y].first + rows[y].weights.size(); };
    // Output rows that are being summed at once: those begun and not yet finished.
    size_t ring = 1;
    for (size_t done = 0, begun = 0, j = 0; done < out_height; ++j) {
        while (begun < out_height && rows[begun].first <= j) ++begun;
        ring = std::max(ring, begun - done);
        while (done < out_height && end_of(done) <= j + 1) ++done;
    }
    std::vector<uint32_t> columns_sums(ring * in_width * 4, 0);
    std::vector<RowTarget> targets(ring);
    std::vector<uint64_t> sums(out_width * 4);
    size_t done = y_begin;
    for (size_t j = rows[y_begin].first; done < y_end; ++j) {
        size_t count = 0;
        for (size_t y = done; y < y_end && rows[y].first <= j; ++y) {
            const uint32_t weight = j < end_of(y) ? rows[y].weights[j - rows[y].first] : 0;
            if (weight)
                targets[count++] = {columns_sums.data() + (y % ring) * in_width * 4, static_cast<uint16_t>(weight)};
        }
        add_weighed_row(image.pixels.data() + j * in_width * 4, in_width, by_alpha, targets.data(), count);
        for (; done < y_end && end_of(done) <= j + 1; ++done) {
            uint32_t* column_sum = columns_sums.data() + (done % ring) * in_width * 4;
            for (size_t x = 0; x < out_width; ++x) {
                const Taps& t = columns[x];
                uint64_t r = 0, g = 0, b = 0, a = 0;
                const uint32_t* from = column_sum + size_t{t.first} * 4;
                for (size_t k = 0; k < t.weights.size(); ++k, from += 4) {
                    const uint64_t w = t.weights[k];
                    r += w * from[0], g += w * from[1], b += w * from[2], a += w * from[3];
                }
                sums[x * 4 + 0] = r, sums[x * 4 + 1] = g, sums[x * 4 + 2] = b, sums[x * 4 + 3] = a;
            }
            finish(done, sums);
            std::fill(column_sum, column_sum + in_width * 4, 0u);
        }
    }
}

// Below this the calling thread works alone: starting threads would cost more than they save.
constexpr size_t PARALLEL_MIN_BYTES = size_t{8} << 20;
constexpr unsigned MAX_BANDS = 4;

// Runs band(y_begin, y_end) over bands of the output rows, on helper threads while they can be had. A band whose
// memory runs out stays transparent: a thumbnail cannot fail.
template <class Band>
void in_bands(unsigned bands, size_t height, const Band& band) {
    bands = static_cast<unsigned>(std::clamp<size_t>(bands, 1, height));
    const auto run = [&](unsigned k) {
        try {
            band(height * k / bands, height * (k + 1) / bands);
        } catch (const std::bad_alloc&) {
        }
    };
    run_parts(bands, run);
}

// The top `rows` rows of image, shrunk into the box.
RgbaBitmap fit_into_box(const RgbaBitmap& image, uint32_t rows) {
    // 32-bit float throughout, as the sizes are defined: in wider arithmetic a side can land on the other side of
    // a rounding step.
    const float w = static_cast<float>(image.width);
    const float h = static_cast<float>(rows);
    const float s = std::min(std::min(BOX_WIDTH / w, BOX_HEIGHT / h), 1.0f);
    const uint32_t new_width = thumbnail_side(s * w);
    const uint32_t new_height = thumbnail_side(s * h);
    if (image.width == 0 || rows == 0) return transparent(new_width, new_height);
    if (new_width == image.width && new_height == rows) {
        const size_t bytes = size_t{image.width} * rows * 4;
        const auto first = image.pixels.begin();
        return RgbaBitmap{new_width, new_height, std::vector<uint8_t>(first, first + static_cast<ptrdiff_t>(bytes))};
    }
    RgbaBitmap thumbnail = transparent(new_width, new_height);
    const std::vector<Taps> columns = triangle_taps(image.width, new_width, COLUMN_WEIGHT_SUM);
    const std::vector<Taps> row_taps = triangle_taps(rows, new_height, ROW_WEIGHT_SUM);
    // The sum when every source holds 255 × 255, divided by 255.
    constexpr uint64_t FULL = uint64_t{255} * ROW_WEIGHT_SUM * COLUMN_WEIGHT_SUM;
    std::atomic<bool> any_invisible{false};
    const auto visible_band = [&](size_t y_begin, size_t y_end) {
        resample_sums(image, columns, row_taps, true, y_begin, y_end, [&](size_t y, const std::vector<uint64_t>& sums) {
            uint8_t* out = thumbnail.pixels.data() + y * new_width * 4;
            for (size_t x = 0; x < new_width; ++x, out += 4) {
                const uint64_t* p = &sums[x * 4];
                const uint64_t alpha = p[3];
                out[3] = static_cast<uint8_t>((alpha + FULL / 2) / FULL);
                if (alpha == 0) {
                    any_invisible = true;
                    continue;
                }
                // colour = 255 × (sum of colour × alpha) / (sum of alpha × 255), rounded.
                for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((510 * p[c] + alpha) / (2 * alpha));
            }
        });
    };
    const auto invisible_band = [&](size_t y_begin, size_t y_end) {
        resample_sums(image, columns, row_taps, false, y_begin, y_end,
                      [&](size_t y, const std::vector<uint64_t>& sums) {
                          uint8_t* out = thumbnail.pixels.data() + y * new_width * 4;
                          for (size_t x = 0; x < new_width; ++x, out += 4) {
                              if (sums[x * 4 + 3] != 0) continue;
                              for (int c = 0; c < 3; ++c)
                                  out[c] = static_cast<uint8_t>((sums[x * 4 + c] + FULL / 2) / FULL);
                          }
                      });
    };
    const size_t source_bytes = size_t{image.width} * rows * 4;
    in_bands(source_bytes < PARALLEL_MIN_BYTES ? 1 : std::min(usable_processors(), MAX_BANDS),
             new_height, visible_band);
    if (any_invisible) in_bands(1, new_height, invisible_band);
    return thumbnail;
}

}  // namespace

RgbaBitmap make_thumbnail(const RgbaBitmap& image) {
    const float w = static_cast<float>(image.width);
    const float h = static_cast<float>(image.height);
    if (h <= TALL_RATIO * w) return fit_into_box(image, image.height);
    // Computed in this order so that 10 × 100 keeps exactly 9 rows.
    const float crop = w * BOX_HEIGHT / BOX_WIDTH * TALL_CROP_FACTOR;
    const uint32_t rows = std::min(static_cast<uint32_t>(crop), image.height);
    return fit_into_box(image, rows);
}
