#include "images/deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr size_t MAX_DISTANCE = 32768;
// Three-byte matches rarely pay for their length and distance codes; four bytes are also what one load compares.
constexpr size_t MIN_MATCH = 4;
constexpr size_t MAX_MATCH = 258;
constexpr int HASH_BITS = 16;
// Symbols per block: large enough that a block's code tables cost little, small enough that the codes follow a
// screen's regions as they change down the image.
constexpr size_t BLOCK_SYMBOLS = size_t{1} << 15;
// Bytes per block when coding literals alone.
constexpr size_t LITERAL_BLOCK_BYTES = size_t{1} << 17;
// Matches no longer than this have every position inside them hashed; longer ones, mostly runs in flat areas,
// only their last few, which keeps such runs cheap without losing what follows them.
constexpr size_t INSERT_ALL_MAX = 16;
constexpr size_t INSERT_TAIL = 3;
// A match shorter than this is put off by one byte when the next position starts a longer one: two percent
// smaller files of drawn screens for about one percent more time.
constexpr size_t LAZY_BELOW = 8;
// Positions are kept as 32-bit numbers; longer inputs are written as several parts.
constexpr size_t MAX_RUN = size_t{1} << 30;

constexpr int LITERALS = 256, END_OF_BLOCK = 256, LENGTH_CODES = 29, LITLEN_CODES = 286, DISTANCE_CODES = 30,
              LENGTH_CODE_SYMBOLS = 19, MAX_CODE_BITS = 15, MAX_LENGTH_CODE_BITS = 7;

constexpr uint16_t LENGTH_BASE[LENGTH_CODES] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[DISTANCE_CODES] = {1,    2,    3,    4,    5,    7,     9,     13,    17,   25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513,  769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[DISTANCE_CODES] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block's header lists the code lengths of the code-length alphabet.
constexpr uint8_t LENGTH_CODE_ORDER[LENGTH_CODE_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0-28) of each match length 0-258.
constexpr std::array<uint8_t, MAX_MATCH + 1> LENGTH_CODE = [] {
    std::array<uint8_t, MAX_MATCH + 1> codes{};
    for (int code = 0; code < LENGTH_CODES; ++code)
        for (int length = LENGTH_BASE[code]; length < (code + 1 < LENGTH_CODES ? LENGTH_BASE[code + 1] : 259);
             ++length)
            codes[length] = static_cast<uint8_t>(code);
    codes[258] = 28;  // 258 has a code of its own, though 227 + 31 would reach it
    return codes;
}();

// The distance code of distance d: [d - 1] below 256, else [256 + ((d - 1) >> 7)].
constexpr std::array<uint8_t, 512> DISTANCE_CODE = [] {
    std::array<uint8_t, 512> codes{};
    for (int code = 0; code < DISTANCE_CODES; ++code) {
        const int first = DISTANCE_BASE[code], last = first + (1 << DISTANCE_EXTRA[code]) - 1;
        for (int d = first; d <= last; ++d) {
            if (d <= 256) codes[d - 1] = static_cast<uint8_t>(code);
            else codes[256 + ((d - 1) >> 7)] = static_cast<uint8_t>(code);
        }
    }
    return codes;
}();

int distance_code(uint32_t distance) {
    return distance <= 256 ? DISTANCE_CODE[distance - 1] : DISTANCE_CODE[256 + ((distance - 1) >> 7)];
}

uint32_t load32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

uint64_t load64(const uint8_t* p) {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

uint32_t hash_of(uint32_t four_bytes) { return (four_bytes * 0x9E3779B1u) >> (32 - HASH_BITS); }

// How many of the first limit bytes of a and b agree.
size_t common_length(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        const uint64_t differ = load64(a + n) ^ load64(b + n);
        if (differ) return n + static_cast<size_t>(std::countr_zero(differ)) / 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

uint32_t reverse_bits(uint32_t code, int bits) {
    uint32_t reversed = 0;
    for (int i = 0; i < bits; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
    return reversed;
}

// Bits are gathered least significant first, as deflate packs them, and stored eight bytes at a time; the
// buffer always keeps eight bytes beyond the write position.
struct BitWriter {
    std::vector<uint8_t>& out;
    size_t position;
    uint64_t bits = 0;
    unsigned count = 0;

    void reserve(size_t bytes) {
        if (out.size() < position + bytes + 16) out.resize(position + bytes + 16);
    }
    // At most 56 bits may be put between two flushes.
    void put(uint64_t value, unsigned length) {
        bits |= value << count;
        count += length;
    }
    void flush() {
        std::memcpy(out.data() + position, &bits, 8);
        position += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
    }
    // Pads to a byte boundary; the padded byte was stored by the last flush.
    void align() {
        flush();
        if (count) ++position;
        bits = 0, count = 0;
    }
};

struct HuffmanCode {
    uint8_t lengths[LITLEN_CODES] = {};
    uint16_t codes[LITLEN_CODES] = {};  // bit-reversed, ready to put
};

// Optimal code lengths for the sorted weights in place (Moffat and Katajainen): weights[i] becomes the depth of
// the i-th lightest symbol.
void minimum_redundancy_depths(uint32_t* weights, int n) {
    if (n == 1) {
        weights[0] = 1;
        return;
    }
    weights[0] += weights[1];
    int root = 0, leaf = 2;
    for (int next = 1; next < n - 1; ++next) {
        if (leaf >= n || weights[root] < weights[leaf]) {
            weights[next] = weights[root];
            weights[root++] = static_cast<uint32_t>(next);
        } else {
            weights[next] = weights[leaf++];
        }
        if (leaf >= n || (root < next && weights[root] < weights[leaf])) {
            weights[next] += weights[root];
            weights[root++] = static_cast<uint32_t>(next);
        } else {
            weights[next] += weights[leaf++];
        }
    }
    weights[n - 2] = 0;
    for (int next = n - 3; next >= 0; --next) weights[next] = weights[weights[next]] + 1;
    int available = 1, used = 0, depth = 0, next = n - 1;
    root = n - 2;
    while (available > 0) {
        while (root >= 0 && weights[root] == static_cast<uint32_t>(depth)) ++used, --root;
        while (available > used) weights[next--] = static_cast<uint32_t>(depth), --available;
        available = 2 * used, ++depth, used = 0;
    }
}

// Code lengths of at most max_bits for the symbols' frequencies, optimal when no length needs limiting. At least
// two symbols get a code, so that every code is complete, as inflaters require of all but the distance code.
void deflate_code_lengths(uint32_t* frequencies, int symbols, int max_bits, uint8_t* lengths) {
    int used = static_cast<int>(std::count_if(frequencies, frequencies + symbols, [](uint32_t f) { return f != 0; }));
    for (int s = 0; s < symbols && used < 2; ++s)
        if (frequencies[s] == 0) frequencies[s] = 1, ++used;
    struct Item {
        uint32_t weight;
        uint16_t symbol;
    };
    Item items[LITLEN_CODES];
    uint32_t weights[LITLEN_CODES];
    int n = 0;
    for (int s = 0; s < symbols; ++s) {
        lengths[s] = 0;
        if (frequencies[s]) items[n++] = {frequencies[s], static_cast<uint16_t>(s)};
    }
    std::sort(items, items + n, [](const Item& a, const Item& b) {
        return a.weight != b.weight ? a.weight < b.weight : a.symbol < b.symbol;
    });
    for (int i = 0; i < n; ++i) weights[i] = items[i].weight;
    minimum_redundancy_depths(weights, n);
    // Lengths over the limit are cut to it, then codes are moved one level down until the lengths fit exactly.
    uint32_t per_length[MAX_CODE_BITS + 1] = {};
    for (int i = 0; i < n; ++i) ++per_length[std::min<uint32_t>(weights[i], static_cast<uint32_t>(max_bits))];
    uint32_t total = 0;
    for (int bits = max_bits; bits > 0; --bits) total += per_length[bits] << (max_bits - bits);
    while (total != uint32_t{1} << max_bits) {
        --per_length[max_bits];
        for (int bits = max_bits - 1; bits > 0; --bits)
            if (per_length[bits]) {
                --per_length[bits];
                per_length[bits + 1] += 2;
                break;
            }
        --total;
    }
    // The lightest symbols take the longest codes.
    int i = 0;
    for (int bits = max_bits; bits > 0; --bits)
        for (uint32_t k = 0; k < per_length[bits]; ++k) lengths[items[i++].symbol] = static_cast<uint8_t>(bits);
}

void assign_codes(const uint8_t* lengths, int symbols, uint16_t* codes) {
    uint32_t per_length[MAX_CODE_BITS + 1] = {}, next[MAX_CODE_BITS + 2] = {};
    for (int s = 0; s < symbols; ++s) ++per_length[lengths[s]];
    per_length[0] = 0;
    for (int bits = 1, code = 0; bits <= MAX_CODE_BITS; ++bits) {
        code = (code + static_cast<int>(per_length[bits - 1])) << 1;
        next[bits] = static_cast<uint32_t>(code);
    }
    for (int s = 0; s < symbols; ++s)
        if (lengths[s]) codes[s] = static_cast<uint16_t>(reverse_bits(next[lengths[s]]++, lengths[s]));
}

struct BlockCodes {
    HuffmanCode litlen, distance, length_code;
    int litlen_count = 0, distance_count = 0, length_code_count = 0;
    // The run-length coded code lengths: symbol | extra value << 8.
    uint16_t header[LITLEN_CODES + DISTANCE_CODES];
    int header_count = 0;
    uint64_t bits = 0;  // the whole block, header included
};

// Builds the block's codes from its frequencies and counts its bits.
void plan_block(uint32_t* litlen_freq, uint32_t* distance_freq, BlockCodes& block) {
    litlen_freq[END_OF_BLOCK] = 1;
    deflate_code_lengths(litlen_freq, LITLEN_CODES, MAX_CODE_BITS, block.litlen.lengths);
    deflate_code_lengths(distance_freq, DISTANCE_CODES, MAX_CODE_BITS, block.distance.lengths);
    assign_codes(block.litlen.lengths, LITLEN_CODES, block.litlen.codes);
    assign_codes(block.distance.lengths, DISTANCE_CODES, block.distance.codes);
    block.litlen_count = LITLEN_CODES;
    while (block.litlen_count > 257 && block.litlen.lengths[block.litlen_count - 1] == 0) --block.litlen_count;
    block.distance_count = DISTANCE_CODES;
    while (block.distance_count > 1 && block.distance.lengths[block.distance_count - 1] == 0) --block.distance_count;

    // Both length lists as one sequence, runs coded: 16 repeats the previous length 3-6 times, 17 and 18 give
    // 3-10 and 11-138 zeros.
    uint8_t sequence[LITLEN_CODES + DISTANCE_CODES];
    std::memcpy(sequence, block.litlen.lengths, static_cast<size_t>(block.litlen_count));
    std::memcpy(sequence + block.litlen_count, block.distance.lengths, static_cast<size_t>(block.distance_count));
    const int total = block.litlen_count + block.distance_count;
    uint32_t length_code_freq[LENGTH_CODE_SYMBOLS] = {};
    block.header_count = 0;
    const auto emit = [&](int symbol, int extra) {
        block.header[block.header_count++] = static_cast<uint16_t>(symbol | extra << 8);
        ++length_code_freq[symbol];
    };
    for (int i = 0; i < total;) {
        const uint8_t length = sequence[i];
        int run = 1;
        while (i + run < total && sequence[i + run] == length) ++run;
        i += run;
        if (length == 0) {
            for (; run >= 11; run -= std::min(run, 138)) emit(18, std::min(run, 138) - 11);
            if (run >= 3) emit(17, run - 3), run = 0;
        } else {
            emit(length, 0), --run;
            for (; run >= 3; run -= std::min(run, 6)) emit(16, std::min(run, 6) - 3);
        }
        for (; run > 0; --run) emit(length, 0);
    }
    deflate_code_lengths(length_code_freq, LENGTH_CODE_SYMBOLS, MAX_LENGTH_CODE_BITS, block.length_code.lengths);
    assign_codes(block.length_code.lengths, LENGTH_CODE_SYMBOLS, block.length_code.codes);
    block.length_code_count = LENGTH_CODE_SYMBOLS;
    while (block.length_code_count > 4 && block.length_code.lengths[LENGTH_CODE_ORDER[block.length_code_count - 1]] == 0)
        --block.length_code_count;

    uint64_t bits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(block.length_code_count);
    for (int s = 0; s < LENGTH_CODE_SYMBOLS; ++s) bits += uint64_t{length_code_freq[s]} * block.length_code.lengths[s];
    bits += 2 * length_code_freq[16] + 3 * length_code_freq[17] + 7 * length_code_freq[18];
    for (int s = 0; s < LITLEN_CODES; ++s) bits += uint64_t{litlen_freq[s]} * block.litlen.lengths[s];
    for (int c = 0; c < LENGTH_CODES; ++c) bits += uint64_t{litlen_freq[LITERALS + 1 + c]} * LENGTH_EXTRA[c];
    for (int c = 0; c < DISTANCE_CODES; ++c)
        bits += uint64_t{distance_freq[c]} * (block.distance.lengths[c] + DISTANCE_EXTRA[c]);
    block.bits = bits;
}

void put_header(BitWriter& out, const BlockCodes& block) {
    out.put(0b100, 3);  // not final; type 2, dynamic codes
    out.put(static_cast<uint64_t>(block.litlen_count - 257), 5);
    out.put(static_cast<uint64_t>(block.distance_count - 1), 5);
    out.put(static_cast<uint64_t>(block.length_code_count - 4), 4);
    out.flush();
    for (int i = 0; i < block.length_code_count; ++i) {
        out.put(block.length_code.lengths[LENGTH_CODE_ORDER[i]], 3);
        out.flush();
    }
    static constexpr uint8_t EXTRA_BITS[LENGTH_CODE_SYMBOLS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (int i = 0; i < block.header_count; ++i) {
        const int symbol = block.header[i] & 0xff, extra = block.header[i] >> 8;
        out.put(block.length_code.codes[symbol], block.length_code.lengths[symbol]);
        out.put(static_cast<uint64_t>(extra), EXTRA_BITS[symbol]);
        out.flush();
    }
}

void put_end_of_block(BitWriter& out, const BlockCodes& block) {
    out.put(block.litlen.codes[END_OF_BLOCK], block.litlen.lengths[END_OF_BLOCK]);
    out.flush();
}

// Raw bytes as stored blocks, for data that no code makes smaller.
void put_stored(BitWriter& out, const uint8_t* data, size_t size) {
    out.reserve(size + 5 * (size / 65535 + 1));
    do {
        const size_t length = std::min<size_t>(size, 65535);
        out.put(0, 3);
        out.align();
        const uint8_t lengths[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(~length), static_cast<uint8_t>(~length >> 8)};
        std::memcpy(out.out.data() + out.position, lengths, 4);
        std::memcpy(out.out.data() + out.position + 4, data, length);
        out.position += 4 + length;
        data += length, size -= length;
    } while (size);
}

uint64_t stored_bits(size_t size) { return 8 * (size + 5 * (size / 65535 + 1)) + 8; }

// Plans a block of the raw bytes and writes its header; false when the bytes went out as stored blocks instead,
// which are smaller.
bool start_block(BitWriter& out, BlockCodes& block, uint32_t* litlen_freq, uint32_t* distance_freq,
                 const uint8_t* raw, size_t raw_size) {
    plan_block(litlen_freq, distance_freq, block);
    if (block.bits >= stored_bits(raw_size)) {
        put_stored(out, raw, raw_size);
        return false;
    }
    out.reserve(static_cast<size_t>(block.bits / 8) + 8);
    put_header(out, block);
    return true;
}

// One block of gathered symbols, or stored when that is smaller.
void put_symbol_block(BitWriter& out, const uint32_t* symbols, size_t count, const uint8_t* raw, size_t raw_size,
                      uint32_t* litlen_freq, uint32_t* distance_freq) {
    BlockCodes block;
    if (!start_block(out, block, litlen_freq, distance_freq, raw, raw_size)) return;
    const HuffmanCode& litlen = block.litlen;
    const HuffmanCode& distance = block.distance;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t symbol = symbols[i];
        if (symbol < LITERALS) {
            out.put(litlen.codes[symbol], litlen.lengths[symbol]);
        } else {
            const uint32_t length = symbol >> 16, d = symbol & 0xffff;
            const int lc = LENGTH_CODE[length], dc = distance_code(d);
            out.put(litlen.codes[LITERALS + 1 + lc], litlen.lengths[LITERALS + 1 + lc]);
            out.put(length - LENGTH_BASE[lc], LENGTH_EXTRA[lc]);
            out.put(distance.codes[dc], distance.lengths[dc]);
            out.put(d - DISTANCE_BASE[dc], DISTANCE_EXTRA[dc]);
        }
        out.flush();
    }
    put_end_of_block(out, block);
}

void put_literal_block(BitWriter& out, const uint8_t* data, size_t size) {
    uint32_t litlen_freq[LITLEN_CODES] = {}, distance_freq[DISTANCE_CODES] = {};
    for (size_t i = 0; i < size; ++i) ++litlen_freq[data[i]];
    BlockCodes block;
    if (!start_block(out, block, litlen_freq, distance_freq, data, size)) return;
    const HuffmanCode& litlen = block.litlen;
    size_t i = 0;
    // Three codes of at most 15 bits fit between two flushes.
    for (; i + 3 <= size; i += 3) {
        out.put(litlen.codes[data[i]], litlen.lengths[data[i]]);
        out.put(litlen.codes[data[i + 1]], litlen.lengths[data[i + 1]]);
        out.put(litlen.codes[data[i + 2]], litlen.lengths[data[i + 2]]);
        out.flush();
    }
    for (; i < size; ++i) {
        out.put(litlen.codes[data[i]], litlen.lengths[data[i]]);
        out.flush();
    }
    put_end_of_block(out, block);
}

void deflate_run(const uint8_t* data, size_t size, size_t window, DeflateMatching matching, DeflateScratch& scratch,
                 BitWriter& out) {
    if (matching == DeflateMatching::LiteralsOnly) {
        for (size_t at = 0; at < size; at += LITERAL_BLOCK_BYTES)
            put_literal_block(out, data + at, std::min(LITERAL_BLOCK_BYTES, size - at));
        return;
    }
    const uint8_t* base = data - window;
    const size_t end = window + size;
    scratch.head.assign(size_t{1} << HASH_BITS, -static_cast<int32_t>(MAX_DISTANCE) - 1);
    scratch.symbols.resize(BLOCK_SYMBOLS);
    int32_t* head = scratch.head.data();
    uint32_t* symbols = scratch.symbols.data();
    for (size_t p = 0; p < window && p + 4 <= end; ++p) head[hash_of(load32(base + p))] = static_cast<int32_t>(p);

    uint32_t litlen_freq[LITLEN_CODES] = {}, distance_freq[DISTANCE_CODES] = {};
    size_t count = 0, block_start = window, p = window;
    const auto end_block = [&] {
        put_symbol_block(out, symbols, count, base + block_start, p - block_start, litlen_freq, distance_freq);
        std::fill(std::begin(litlen_freq), std::end(litlen_freq), 0u);
        std::fill(std::begin(distance_freq), std::end(distance_freq), 0u);
        count = 0, block_start = p;
    };
    while (p + MIN_MATCH <= end) {
        const uint32_t bytes = load32(base + p);
        const uint32_t h = hash_of(bytes);
        const int32_t candidate = head[h];
        head[h] = static_cast<int32_t>(p);
        const size_t distance = p - static_cast<size_t>(static_cast<int64_t>(candidate));
        if (candidate >= 0 && distance <= MAX_DISTANCE && load32(base + candidate) == bytes) {
            const size_t length = MIN_MATCH + common_length(base + candidate + MIN_MATCH, base + p + MIN_MATCH,
                                                            std::min(MAX_MATCH, end - p) - MIN_MATCH);
            if (length < LAZY_BELOW && p + 1 + MIN_MATCH <= end) {
                const uint32_t next_bytes = load32(base + p + 1);
                const int32_t next = head[hash_of(next_bytes)];
                if (next >= 0 && p + 1 - static_cast<size_t>(next) <= MAX_DISTANCE &&
                    load32(base + next) == next_bytes &&
                    MIN_MATCH + common_length(base + next + MIN_MATCH, base + p + 1 + MIN_MATCH,
                                              std::min(MAX_MATCH, end - p - 1) - MIN_MATCH) > length) {
                    symbols[count++] = base[p];
                    ++litlen_freq[base[p]];
                    ++p;
                    if (count == BLOCK_SYMBOLS) end_block();
                    continue;
                }
            }
            symbols[count++] = static_cast<uint32_t>(length << 16 | distance);
            ++litlen_freq[LITERALS + 1 + LENGTH_CODE[length]];
            ++distance_freq[distance_code(static_cast<uint32_t>(distance))];
            const size_t last = std::min(p + length, end - 3);
            for (size_t q = length <= INSERT_ALL_MAX ? p + 1 : std::max(p + 1, p + length - INSERT_TAIL); q < last; ++q)
                head[hash_of(load32(base + q))] = static_cast<int32_t>(q);
            p += length;
        } else {
            symbols[count++] = base[p];
            ++litlen_freq[base[p]];
            ++p;
        }
        if (count == BLOCK_SYMBOLS) end_block();
    }
    while (p < end) {
        symbols[count++] = base[p];
        ++litlen_freq[base[p]];
        ++p;
        if (count == BLOCK_SYMBOLS) end_block();
    }
    if (count) end_block();
}

}  // namespace

void deflate_part(const uint8_t* data, size_t size, size_t window, bool final, DeflateMatching matching,
                  DeflateScratch& scratch, std::vector<uint8_t>& out) {
    window = std::min(window, MAX_DISTANCE);
    BitWriter writer{out, out.size()};
    writer.reserve(64);
    for (size_t at = 0; at < size; at += MAX_RUN) {
        const size_t run = std::min(MAX_RUN, size - at);
        deflate_run(data + at, run, at ? MAX_DISTANCE : window, matching, scratch, writer);
    }
    writer.reserve(16);
    if (final) {
        // An empty block with the fixed codes, marked final: its end-of-block code is seven zero bits.
        writer.put(0b011, 3);
        writer.put(0, 7);
    } else {
        // An empty stored block: the stream continues on a byte boundary, where the next part starts.
        writer.put(0, 3);
        writer.align();
        std::memcpy(out.data() + writer.position, "\x00\x00\xff\xff", 4);
        writer.position += 4;
    }
    writer.align();
    out.resize(writer.position);
}
