#include "stitch/stitcher.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <utility>

namespace {

constexpr uint64_t HASH_START = 0xcbf29ce484222325ull;
constexpr uint64_t HASH_PRIME = 0x100000001b3ull;
constexpr uint32_t BYTES_PER_PIXEL = 4;
// Frames from 160 pixels wide leave their rightmost 24 pixels out of the hash.
constexpr uint32_t NARROW_BELOW = 160;
constexpr uint32_t UNHASHED_RIGHT = 24;
// At least this many content rows must stay between header and footer.
constexpr uint32_t MIN_CONTENT = 8;
constexpr uint32_t MIN_OVERLAP = 6;

uint64_t load_le64(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xffu) << (8 * (7 - i));
        word = swapped;
    }
    return word;
}

uint64_t hash_tail(uint64_t h, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * HASH_PRIME;
    return h;
}

uint64_t hash_row(const uint8_t* row, size_t bytes) {
    uint64_t h = HASH_START;
    const size_t words = bytes / 8;
    for (size_t w = 0; w < words; ++w) h = (h ^ load_le64(row + 8 * w)) * HASH_PRIME;
    return hash_tail(h, row + 8 * words, bytes % 8);
}

// Each row's hash is one long chain of dependent multiplies; four rows side by side keep the multiplier busy
// instead of waiting on one chain, which makes hashing about as fast as reading the frame.
void hash_four_rows(const uint8_t* row, size_t stride, size_t bytes, uint64_t* out) {
    const uint8_t* r0 = row;
    const uint8_t* r1 = row + stride;
    const uint8_t* r2 = row + 2 * stride;
    const uint8_t* r3 = row + 3 * stride;
    uint64_t h0 = HASH_START, h1 = HASH_START, h2 = HASH_START, h3 = HASH_START;
    const size_t words = bytes / 8;
    for (size_t w = 0; w < words; ++w) {
        const size_t at = 8 * w;
        h0 = (h0 ^ load_le64(r0 + at)) * HASH_PRIME;
        h1 = (h1 ^ load_le64(r1 + at)) * HASH_PRIME;
        h2 = (h2 ^ load_le64(r2 + at)) * HASH_PRIME;
        h3 = (h3 ^ load_le64(r3 + at)) * HASH_PRIME;
    }
    const size_t tail = bytes % 8, at = 8 * words;
    out[0] = hash_tail(h0, r0 + at, tail);
    out[1] = hash_tail(h1, r1 + at, tail);
    out[2] = hash_tail(h2, r2 + at, tail);
    out[3] = hash_tail(h3, r3 + at, tail);
}

size_t row_bytes(const Stitcher& stitcher) { return size_t{stitcher.width} * BYTES_PER_PIXEL; }

[[maybe_unused]] size_t frame_bytes(const Stitcher& stitcher) { return row_bytes(stitcher) * stitcher.height; }

// The grab's blue, green, red, fourth byte as red, green, blue, 255, a whole pixel at a time.
void copy_as_opaque_rgba(uint8_t* out, const uint8_t* in, size_t bytes) {
    for (size_t at = 0; at + 4 <= bytes; at += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, in + at, 4);
        if constexpr (std::endian::native == std::endian::little) {
            pixel = (pixel & 0x0000FF00u) | ((pixel & 0xFFu) << 16) | ((pixel >> 16) & 0xFFu) | 0xFF000000u;
        } else {
            pixel = (pixel & 0x00FF0000u) | ((pixel >> 16) & 0xFF00u) | ((pixel & 0xFF00u) << 16) | 0xFFu;
        }
        std::memcpy(out + at, &pixel, 4);
    }
}

// Appends rows to the output in its pixel layout. Within the reserved capacity nothing moves; the converted rows
// are written where they end up, so no full-size buffer is ever made twice.
void append_rows(Stitcher& stitcher, const uint8_t* rows, size_t bytes) {
    if (stitcher.pixels == StitchPixels::AsGrabbed) {
        stitcher.output.insert(stitcher.output.end(), rows, rows + bytes);
        return;
    }
    const size_t at = stitcher.output.size();
    stitcher.output.resize(at + bytes);
    copy_as_opaque_rgba(stitcher.output.data() + at, rows, bytes);
}

// The least count out of total whose float ratio count / total reaches 0.9f. The ratio only grows with count,
// so fewer agreeing rows can never make a shift acceptable.
uint32_t least_agreeing(uint32_t total) {
    auto enough = [total](uint32_t count) { return static_cast<float>(count) / static_cast<float>(total) >= 0.9f; };
    uint32_t count = static_cast<uint32_t>(uint64_t{total} * 9 / 10);
    while (count > 0 && enough(count - 1)) --count;
    while (count < total && !enough(count)) ++count;
    return count;
}

uint32_t distance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// Cuts rows off the end of the output (only ever the first frame's footer band).
void drop_last_rows(Stitcher& stitcher, uint64_t rows) {
    const uint64_t cut = std::min(rows, stitcher.output_rows);
    stitcher.output.resize(stitcher.output.size() - static_cast<size_t>(cut) * row_bytes(stitcher));
    stitcher.output_rows -= cut;
}

// A float of any value as a 32-bit integer: NaN is 0, values out of range the nearest limit.
int32_t saturating_int32(float value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

size_t column_bytes(const Stitcher& stitcher) {
    return size_t{stitcher.width - stitcher.hashed_width} * BYTES_PER_PIXEL;
}

const uint8_t* frame_column(const Stitcher& stitcher, const std::vector<uint8_t>& frame, uint32_t row) {
    return frame.data() + row * row_bytes(stitcher) + size_t{stitcher.hashed_width} * BYTES_PER_PIXEL;
}

std::vector<uint64_t> column_hashes(const Stitcher& stitcher, const std::vector<uint8_t>& frame) {
    std::vector<uint64_t> hashes(stitcher.height);
    for (uint32_t row = 0; row < stitcher.height; ++row)
        hashes[row] = hash_row(frame_column(stitcher, frame, row), column_bytes(stitcher));
    return hashes;
}

// Counts the reference's distinctive column rows in the compared range and those the new frame shows moved by
// shift, as the content did.
void count_column_movement(Stitcher& stitcher, const std::vector<uint8_t>& frame, uint32_t header, uint32_t end,
                           uint32_t shift) {
    const std::vector<uint64_t> next = column_hashes(stitcher, frame);
    const std::vector<uint64_t> prev = column_hashes(stitcher, stitcher.prev_frame);
    for (uint32_t j = header; j + shift < end; ++j) {
        const uint32_t old = j + shift;
        if (prev[old] == prev[old - 1]) continue;
        ++stitcher.column_distinctive;
        stitcher.column_moved += next[j] == prev[old];
    }
}

bool column_is_fixed(const Stitcher& stitcher) {
    if (stitcher.column_distinctive < 3) return false;  // a plain column looks the same either way
    return static_cast<float>(stitcher.column_moved) < 0.9f * static_cast<float>(stitcher.column_distinctive);
}

uint32_t pixel_at(const uint8_t* row, uint32_t x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + size_t{x} * BYTES_PER_PIXEL, BYTES_PER_PIXEL);
    return pixel;
}

// The scrolled rows' fixed column as one tall page shows it: the first frame's rows that the last frame still
// shows the same at the band's top, the last frame's at its bottom, and the most common colour of each pixel
// column of both frames' bands between them. A column that did not change at all is split at its middle.
void replace_fixed_column(Stitcher& stitcher) {
    const uint32_t header = stitcher.header;
    const uint32_t end = stitcher.height - stitcher.footer.value_or(0);
    const uint32_t band = end - header;
    const size_t bytes = column_bytes(stitcher);
    auto first = [&](uint32_t row) { return stitcher.first_column.data() + row * bytes; };
    auto last = [&](uint32_t row) { return frame_column(stitcher, stitcher.prev_frame, row); };
    uint32_t top = 0;
    while (top < band && std::memcmp(first(header + top), last(header + top), bytes) == 0) ++top;
    uint32_t bottom = 0;
    while (bottom < band - top && std::memcmp(first(end - 1 - bottom), last(end - 1 - bottom), bytes) == 0) ++bottom;
    if (top == band) {
        top = band / 2;
        bottom = band - top;
    }
    const uint32_t track_from = top + bottom < band ? header + top : header;
    const uint32_t track_end = top + bottom < band ? end - bottom : end;

    const uint32_t columns = stitcher.width - stitcher.hashed_width;
    std::vector<uint8_t> plain(bytes);
    std::vector<uint32_t> values;
    for (uint32_t x = 0; x < columns; ++x) {
        values.clear();
        for (uint32_t row = track_from; row < track_end; ++row) {
            values.push_back(pixel_at(first(row), x));
            values.push_back(pixel_at(last(row), x));
        }
        std::sort(values.begin(), values.end());
        uint32_t most = values.front();
        size_t most_count = 0;
        for (size_t at = 0; at < values.size();) {
            size_t run = at;
            while (run < values.size() && values[run] == values[at]) ++run;
            if (run - at > most_count) most = values[at], most_count = run - at;
            at = run;
        }
        std::memcpy(plain.data() + size_t{x} * BYTES_PER_PIXEL, &most, BYTES_PER_PIXEL);
    }

    const uint64_t rows = stitcher.output_rows - header;
    top = static_cast<uint32_t>(std::min<uint64_t>(top, rows));
    bottom = static_cast<uint32_t>(std::min<uint64_t>(bottom, rows - top));
    for (uint64_t i = 0; i < rows; ++i) {
        const uint8_t* source = i < top              ? first(header + static_cast<uint32_t>(i))
                                : i >= rows - bottom ? last(static_cast<uint32_t>(end - (rows - i)))
                                                     : plain.data();
        uint8_t* target = stitcher.output.data() + (header + i) * row_bytes(stitcher) +
                          size_t{stitcher.hashed_width} * BYTES_PER_PIXEL;
        if (stitcher.pixels == StitchPixels::AsGrabbed) {
            std::memcpy(target, source, bytes);
        } else {
            copy_as_opaque_rgba(target, source, bytes);
        }
    }
}

struct Candidate {
    uint32_t shift = 0;
    float r2 = 0.0f;
    uint32_t both = 0;
};

// Whether a later acceptable shift takes the place of the best so far. Agreement within 0.004 counts as a tie:
// then nearness to the previous shift decides, before any match the number of agreeing distinctive rows; on a
// full tie the earlier (smaller) shift stays.
bool replaces(const Candidate& later, const Candidate& best, std::optional<uint32_t> last_shift) {
    if (std::fabs(later.r2 - best.r2) > 0.004f) return later.r2 > best.r2;
    if (last_shift) return distance(later.shift, *last_shift) < distance(best.shift, *last_shift);
    return later.both > best.both;
}

}  // namespace

std::vector<uint64_t> row_hashes(std::span<const uint8_t> pixels, uint32_t width, uint32_t height,
                                 uint32_t bytes_per_pixel, uint32_t hashed_width) {
    const size_t stride = size_t{width} * bytes_per_pixel;
    const size_t hashed_bytes = size_t{std::min(hashed_width, width)} * bytes_per_pixel;
    assert(pixels.size() >= stride * height && "row_hashes needs width * height pixels");
    std::vector<uint64_t> hashes(height);
    uint32_t row = 0;
    for (; row + 4 <= height; row += 4)
        hash_four_rows(pixels.data() + row * stride, stride, hashed_bytes, &hashes[row]);
    for (; row < height; ++row) hashes[row] = hash_row(pixels.data() + row * stride, hashed_bytes);
    return hashes;
}

Stitcher stitcher_new(std::vector<uint8_t> first_frame, uint32_t width, uint32_t height, StitchOutput output) {
    assert(width >= 1 && height >= 1 && "a frame has at least one pixel");
    Stitcher stitcher;
    stitcher.width = width;
    stitcher.height = height;
    stitcher.hashed_width = width >= NARROW_BELOW ? width - UNHASHED_RIGHT : width;
    assert(first_frame.size() == frame_bytes(stitcher) && "the first frame must hold width * height * 4 bytes");
    stitcher.pixels = output.pixels;
    stitcher.prev_hashes = row_hashes(first_frame, width, height, BYTES_PER_PIXEL, stitcher.hashed_width);
    const uint64_t reserved_rows = std::max<uint64_t>(output.max_rows, height);
    if (reserved_rows <= std::numeric_limits<size_t>::max() / row_bytes(stitcher)) {
        try {
            stitcher.output.reserve(static_cast<size_t>(reserved_rows) * row_bytes(stitcher));
        } catch (const std::exception&) {
            // bad_alloc or length_error: no such block to be had now; growing as we go still works.
        }
    }
    append_rows(stitcher, first_frame.data(), first_frame.size());
    stitcher.output_rows = height;
    for (uint32_t row = 0; row < height && stitcher.hashed_width < width; ++row) {
        const uint8_t* column = frame_column(stitcher, first_frame, row);
        stitcher.first_column.insert(stitcher.first_column.end(), column, column + column_bytes(stitcher));
    }
    stitcher.prev_frame = std::move(first_frame);
    return stitcher;
}

StitchOutcome stitcher_push(Stitcher& stitcher, std::vector<uint8_t> frame) {
    assert(frame.size() == frame_bytes(stitcher) && "every frame must hold width * height * 4 bytes");
    const uint32_t h = stitcher.height;
    std::vector<uint64_t> next = row_hashes(frame, stitcher.width, h, BYTES_PER_PIXEL, stitcher.hashed_width);
    const std::vector<uint64_t>& prev = stitcher.prev_hashes;

    // Movement: a caret or a clock may change a few rows of a still page.
    uint32_t same = 0;
    for (uint32_t i = 0; i < h; ++i) same += next[i] == prev[i];
    if (static_cast<float>(same) >= 0.985f * static_cast<float>(h)) return {StitchKind::Unmoved};

    uint32_t header = 0;
    while (header < h && next[header] == prev[header]) ++header;
    uint32_t footer = 0;
    if (stitcher.footer) {
        footer = *stitcher.footer;
    } else {
        while (footer < h && next[h - 1 - footer] == prev[h - 1 - footer]) ++footer;
    }
    const uint64_t header_and_minimum = uint64_t{header} + MIN_CONTENT;
    const uint32_t footer_used =
        h >= header_and_minimum ? std::min(footer, static_cast<uint32_t>(h - header_and_minimum)) : 0;
    const uint32_t end = h - footer_used;  // E: the content band is rows header .. end - 1
    if (end <= header_and_minimum) return {StitchKind::NoMatch};

    const uint32_t content = end - header;
    const uint32_t min_overlap = std::max(MIN_OVERLAP, content / 6);
    if (content <= min_overlap) return {StitchKind::NoMatch};
    const uint32_t max_shift = content - min_overlap;

    // Distinctive rows differ from the row above them; runs of equal rows (blank page, solid fill) would agree
    // at any shift. distinctive_before[i] counts them among rows 0 .. i - 1.
    std::vector<uint8_t> distinctive(h);
    std::vector<uint32_t> distinctive_before(size_t{h} + 1, 0);
    for (uint32_t i = 0; i < h; ++i) {
        distinctive[i] = i == 0 || prev[i] != prev[i - 1];
        distinctive_before[i + 1] = distinctive_before[i] + distinctive[i];
    }

    std::optional<Candidate> best;
    for (uint32_t shift = 1; shift <= max_shift; ++shift) {
        // New row j shows what old row j + shift showed.
        const uint32_t compared = end - shift - header;
        const uint64_t* new_rows = next.data() + header;
        const uint64_t* old_rows = prev.data() + header + shift;
        const uint8_t* old_distinctive = distinctive.data() + header + shift;
        const uint32_t dist = distinctive_before[end] - distinctive_before[header + shift];
        // Most shifts are wrong and show it within the first rows: once more rows disagree than an acceptable
        // shift allows, the rest cannot change the verdict. This keeps the search far below O(H^2) in practice.
        const uint32_t disagreeing_allowed = compared - least_agreeing(compared);
        const uint32_t distinctive_disagreeing_allowed = dist >= 3 ? dist - least_agreeing(dist) : dist;
        uint32_t equal = 0, both = 0, checked = 0;
        bool hopeless = false;
        while (checked < compared && !hopeless) {
            const uint32_t chunk_end = std::min(compared, checked + 64);
            for (uint32_t j = checked; j < chunk_end; ++j) {
                const uint32_t match = new_rows[j] == old_rows[j];
                equal += match;
                both += match & old_distinctive[j];
            }
            const uint32_t distinctive_checked =
                distinctive_before[header + shift + chunk_end] - distinctive_before[header + shift];
            checked = chunk_end;
            hopeless =
                checked - equal > disagreeing_allowed || distinctive_checked - both > distinctive_disagreeing_allowed;
        }
        if (hopeless) continue;
        const float r1 = static_cast<float>(equal) / static_cast<float>(compared);
        const float r2 = dist >= 3 ? static_cast<float>(both) / static_cast<float>(dist) : r1;
        if (!(r1 >= 0.9f && r2 >= 0.9f)) continue;
        const Candidate candidate{shift, r2, both};
        if (!best || replaces(candidate, *best, stitcher.last_shift)) best = candidate;
    }
    if (!best) return {StitchKind::NoMatch};

    const uint32_t shift = best->shift;
    if (stitcher.hashed_width < stitcher.width) count_column_movement(stitcher, frame, header, end, shift);
    if (!stitcher.footer) {
        stitcher.header = header;
        // The first frame carries the footer band at its bottom; stitcher_finish adds it back once.
        stitcher.footer = footer_used;
        drop_last_rows(stitcher, footer_used);
    }
    const size_t bytes_per_row = row_bytes(stitcher);
    const uint8_t* scrolled_in = frame.data() + size_t{end - shift} * bytes_per_row;
    append_rows(stitcher, scrolled_in, size_t{shift} * bytes_per_row);
    stitcher.prev_frame = std::move(frame);
    stitcher.output_rows += shift;
    stitcher.prev_hashes = std::move(next);
    stitcher.last_shift = shift;
    stitcher.scrolling_rows = content;
    return {StitchKind::Stitched, shift};
}

uint64_t stitcher_rows(const Stitcher& stitcher) { return stitcher.output_rows + stitcher.footer.value_or(0); }

std::vector<uint8_t> stitcher_finish(Stitcher&& stitcher) {
    if (stitcher.footer && column_is_fixed(stitcher)) replace_fixed_column(stitcher);
    const size_t footer_bytes = size_t{stitcher.footer.value_or(0)} * row_bytes(stitcher);
    append_rows(stitcher, stitcher.prev_frame.data() + stitcher.prev_frame.size() - footer_bytes, footer_bytes);
    std::vector<uint8_t> image = std::move(stitcher.output);
    stitcher = Stitcher{};
    return image;
}

int32_t adapt_wheel_step(uint32_t shift, int32_t step, uint32_t height) {
    const float rows = static_cast<float>(shift);
    const float frame = static_cast<float>(height);
    // A jump of most of a frame: the step overshoots; start again from one notch.
    if (rows > 0.75f * frame) return 120;
    const float rows_per_unit = rows / static_cast<float>(step);
    if (!(rows_per_unit > 0.0f)) return step;  // no measured movement: nothing to adapt to
    const float notches_of_40 = std::round(0.62f * frame / rows_per_unit / 40.0f);
    const int64_t units = int64_t{saturating_int32(notches_of_40)} * 40;
    return static_cast<int32_t>(std::clamp<int64_t>(units, 120, 1200));
}
