#include "images/png_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The filters as the PNG format defines them, one plain pass each, the lowest sum of |residual| as signed bytes
// winning and ties going to the lower filter: what the fast path must reproduce byte for byte.
std::vector<uint8_t> reference_filtered(const std::vector<uint8_t>& row, const std::vector<uint8_t>& prev, size_t bpp) {
    const auto left = [&](const std::vector<uint8_t>& r, size_t i) { return i >= bpp ? int{r[i - bpp]} : 0; };
    const auto predict = [&](int filter, size_t i) -> int {
        const int a = left(row, i), b = prev[i], c = left(prev, i);
        switch (filter) {
            case 0: return 0;
            case 1: return a;
            case 2: return b;
            case 3: return (a + b) / 2;
            default: {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
        }
    };
    std::vector<uint8_t> best;
    long best_cost = 0;
    for (int filter = 0; filter < 5; ++filter) {
        std::vector<uint8_t> out{static_cast<uint8_t>(filter)};
        long cost = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            const auto residual = static_cast<uint8_t>(row[i] - predict(filter, i));
            out.push_back(residual);
            cost += std::abs(int{static_cast<int8_t>(residual)});
        }
        if (best.empty() || cost < best_cost) best = out, best_cost = cost;
    }
    return best;
}

// Every width from one pixel up to 40 (past two and a half blocks of sixteen bytes and their tails), with both pixel
// sizes, on rows of several kinds: uniform noise, bytes at the edges of the signed and unsigned ranges (where a
// residual's sign and Paeth's distances are easy to get wrong), smooth rows (where Sub, Up, Average and Paeth win)
// and flat rows (where filters tie).
TEST(RowFilter, MatchesThePlainFiltersOnEveryWidth) {
    std::mt19937 random(20250314);
    const uint8_t edges[] = {0, 1, 2, 126, 127, 128, 129, 254, 255};
    enum Kind { Noise, Edges, Smooth, Flat };
    const char* kind_names[] = {"noise", "edges", "smooth", "flat"};
    int wins[5] = {};
    for (size_t bpp : {size_t{3}, size_t{4}})
        for (size_t width = 1; width <= 40; ++width)
            for (int kind = Noise; kind <= Flat; ++kind)
                for (int trial = 0; trial < 12; ++trial) {
                    const size_t length = width * bpp;
                    // Exactly sized, so that a read or write past either row shows under the address sanitizer.
                    std::vector<uint8_t> row(length), prev(length);
                    const auto byte = [&] { return static_cast<uint8_t>(random()); };
                    const auto near = [&](uint8_t value) { return static_cast<uint8_t>(value + random() % 7 - 3); };
                    for (size_t i = 0; i < length; ++i) {
                        switch (kind) {
                            case Noise: row[i] = byte(), prev[i] = byte(); break;
                            case Edges: row[i] = edges[random() % 9], prev[i] = edges[random() % 9]; break;
                            case Smooth:
                                prev[i] = i >= bpp ? near(prev[i - bpp]) : byte();
                                // Rows that follow the row above, the pixel to the left or both.
                                row[i] = trial % 3 == 0               ? near(prev[i])
                                         : trial % 3 == 1 && i >= bpp ? near(row[i - bpp])
                                         : i >= bpp ? static_cast<uint8_t>((prev[i] + row[i - bpp]) / 2)
                                                    : near(prev[i]);
                                break;
                            default: row[i] = static_cast<uint8_t>(trial * 23), prev[i] = trial % 2 ? row[i] : 0;
                        }
                    }
                    const std::vector<uint8_t> expected = reference_filtered(row, prev, bpp);
                    std::vector<uint8_t> out(length + 1, 0xcd);
                    filter_row(row.data(), prev.data(), length, bpp, out.data());
                    ASSERT_EQ(out, expected)
                        << width << " pixels of " << bpp << " bytes, " << kind_names[kind] << " row " << trial;
                    EXPECT_EQ(choose_row_filter(row.data(), prev.data(), length, bpp), expected[0]);
                    ++wins[expected[0]];
                }
    for (int filter = 0; filter < 5; ++filter) EXPECT_GT(wins[filter], 0) << "no row chose filter " << filter;
}

}  // namespace
