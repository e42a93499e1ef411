#include "images/deflate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "inflate_stream.h"

namespace {

std::vector<uint8_t> deflated(const std::vector<uint8_t>& data, DeflateMatching matching) {
    DeflateScratch scratch;
    std::vector<uint8_t> out;
    deflate_part(data.data(), data.size(), 0, true, matching, scratch, out);
    return out;
}

std::vector<uint8_t> random_bytes(size_t size, uint32_t seed, int alphabet = 256) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % static_cast<uint32_t>(alphabet));
    return bytes;
}

// Rows as a PNG filter leaves a screen: mostly zeros, short runs of a few pixel values, and rows repeated.
std::vector<uint8_t> screen_like_rows(size_t row_bytes, size_t rows) {
    std::vector<uint8_t> bytes;
    std::mt19937 random(5);
    std::vector<uint8_t> row(row_bytes);
    for (size_t y = 0; y < rows; ++y) {
        if (y % 7 != 3) {
            std::fill(row.begin(), row.end(), 0);
            for (size_t x = random() % 40; x + 3 < row_bytes; x += 3 + random() % 60)
                row[x] = static_cast<uint8_t>(random()), row[x + 1] = row[x], row[x + 2] = 0x20;
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

struct Case {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<Case> cases() {
    std::vector<Case> all;
    all.push_back({"empty", {}});
    all.push_back({"one byte", {42}});
    all.push_back({"shorter than a match", {'a', 'b', 'a'}});
    all.push_back({"a run of zeros over many blocks", std::vector<uint8_t>(3 << 20, 0)});
    all.push_back({"noise, stored", random_bytes(300000, 1)});
    // The last three bytes, too short to match, come after a block's worth of literals less one.
    all.push_back({"literals ending just past a block", random_bytes(32770, 10)});
    all.push_back({"four letters: matches and literals in many blocks", random_bytes(600000, 2, 4)});
    all.push_back({"screen-like rows", screen_like_rows(3 * 1000 + 1, 400)});
    {
        // The same 32 KB twice: the longest distance deflate has; then a block 32769 bytes apart, one too far.
        std::vector<uint8_t> far = random_bytes(32768, 3);
        far.insert(far.end(), far.begin(), far.end());
        std::vector<uint8_t> too_far = random_bytes(32769, 4);
        too_far.insert(too_far.end(), too_far.begin(), too_far.begin() + 5000);
        far.insert(far.end(), too_far.begin(), too_far.end());
        all.push_back({"repeats at 32768 and 32769 bytes", far});
    }
    {
        // Literal counts in Fibonacci proportions make the optimal code deeper than deflate's fifteen bits.
        std::vector<uint8_t> skewed;
        for (uint32_t a = 1, b = 1, symbol = 0; symbol < 25; ++symbol, std::swap(a, b), b += a)
            skewed.insert(skewed.end(), a, static_cast<uint8_t>(symbol * 7));
        std::shuffle(skewed.begin(), skewed.end(), std::mt19937(6));
        skewed.resize(std::min<size_t>(skewed.size(), 131072));
        all.push_back({"code lengths that need limiting", skewed});
    }
    return all;
}

TEST(Deflate, EveryInputInflatesBackInBothModes) {
    for (const Case& c : cases()) {
        for (const DeflateMatching matching : {DeflateMatching::Repeats, DeflateMatching::LiteralsOnly}) {
            SCOPED_TRACE(std::string(c.name) + (matching == DeflateMatching::Repeats ? ", matching" : ", literals"));
            const std::vector<uint8_t> stream = deflated(c.data, matching);
            const Inflated back = inflate_stream(stream, -15);
            ASSERT_TRUE(back.complete) << back.error;
            EXPECT_TRUE(back.bytes == c.data);
            // Nothing grows by more than the stored blocks' framing.
            EXPECT_LE(stream.size(), c.data.size() + c.data.size() / 1000 + 16);
        }
    }
}

TEST(Deflate, RepeatsAreFoundWhereTheyPay) {
    const std::vector<uint8_t> zeros(1 << 20, 0);
    EXPECT_LT(deflated(zeros, DeflateMatching::Repeats).size(), zeros.size() / 200);
    const std::vector<uint8_t> rows = screen_like_rows(3 * 1000 + 1, 400);
    EXPECT_LT(deflated(rows, DeflateMatching::Repeats).size(), rows.size() / 10);
    // Huffman codes alone take four letters to two bits each, one of them to three beside the end-of-block code.
    const std::vector<uint8_t> letters = random_bytes(400000, 7, 4);
    EXPECT_LT(deflated(letters, DeflateMatching::LiteralsOnly).size(), letters.size() * 23 / 80);
}

// Parts written one after another, each knowing the window before it, read as one stream; every part but the
// last ends on a byte boundary with an empty stored block, so that parts made apart can be joined.
TEST(Deflate, PartsJoinIntoOneStream) {
    std::vector<uint8_t> data = screen_like_rows(3 * 700 + 1, 300);
    const std::vector<uint8_t> noise = random_bytes(70000, 8);
    data.insert(data.begin() + 200000, noise.begin(), noise.end());
    const size_t cuts[] = {0, 1, 40000, 200001, 300000, data.size()};
    DeflateScratch scratch;
    std::vector<uint8_t> stream;
    for (size_t k = 0; k + 1 < std::size(cuts); ++k) {
        const size_t from = cuts[k], size = cuts[k + 1] - from;
        const bool final = k + 2 == std::size(cuts);
        std::vector<uint8_t> part;
        deflate_part(data.data() + from, size, std::min<size_t>(from, 32768), final,
                     k == 3 ? DeflateMatching::LiteralsOnly : DeflateMatching::Repeats, scratch, part);
        if (!final) {
            ASSERT_GE(part.size(), 4u);
            EXPECT_EQ(std::memcmp(part.data() + part.size() - 4, "\x00\x00\xff\xff", 4), 0) << "part " << k;
        }
        stream.insert(stream.end(), part.begin(), part.end());
    }
    const Inflated back = inflate_stream(stream, -15);
    ASSERT_TRUE(back.complete) << back.error;
    EXPECT_TRUE(back.bytes == data);
}

// A part is appended after what the buffer already holds, as a PNG chunk's head.
TEST(Deflate, AppendsAfterExistingBytes) {
    const std::vector<uint8_t> data = random_bytes(5000, 9, 16);
    DeflateScratch scratch;
    std::vector<uint8_t> out = {1, 2, 3};
    deflate_part(data.data(), data.size(), 0, true, DeflateMatching::Repeats, scratch, out);
    ASSERT_GT(out.size(), 3u);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    const Inflated back = inflate_stream(std::vector<uint8_t>(out.begin() + 3, out.end()), -15);
    ASSERT_TRUE(back.complete) << back.error;
    EXPECT_TRUE(back.bytes == data);
}

}  // namespace
