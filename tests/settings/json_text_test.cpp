/*
 * Checks the JSON building blocks below the settings file: writing floats and strings, reading a
 * float from number text, and the token and depth limits of the tokenizer. The writer and the
 * reader of floats are tied together by a round trip that compares bits. The reader takes both the
 * number's text and an already parsed double, and the cases show when each of them decides the
 * result.
 */
#include "settings/json_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

std::string float_text(float value) {
    std::string out;
    append_json_float(out, value);
    return out;
}

std::string string_text(std::string_view utf8) {
    std::string out;
    append_json_string(out, utf8);
    return out;
}

constexpr float FLOAT_MAX = std::numeric_limits<float>::max();

}  // namespace

TEST(JsonFloat, PlacesShortestDigitsByExponent) {
    // Plain notation covers 0.000001 up to 1e12 and gets ".0" when no fraction is left; 1e-7 and
    // 1e13 already switch to an exponent. The digits are the fewest that identify the float, so
    // 0.1f is "0.1" and not its longer exact value.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {6.0f, "6.0"},
        {24.0f, "24.0"},
        {1500.0f, "1500.0"},
        {12.5f, "12.5"},
        {0.5f, "0.5"},
        {0.000001f, "0.000001"},
        {0.1f, "0.1"},
        {-2.75f, "-2.75"},
        {16777216.0f, "16777216.0"},
        {123456.79f, "123456.79"},
        {1e12f, "1000000000000.0"},
        {1e13f, "1e+13"},
        {2e13f, "2e+13"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {FLOAT_MAX, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

// Our readers refuse null for a number, so a value that JSON cannot hold must still come out as one.
TEST(JsonFloat, NonFiniteIsNeverNull) {
    EXPECT_EQ(float_text(std::numeric_limits<float>::quiet_NaN()), "0.0");
    EXPECT_EQ(float_text(std::numeric_limits<float>::infinity()), "3.4028235e+38");
    EXPECT_EQ(float_text(-std::numeric_limits<float>::infinity()), "-3.4028235e+38");
}

TEST(JsonFloat, EveryWrittenFloatReadsBack) {
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(20250314);
    for (int i = 0; i < 200000; ++i) {
        const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        // NaN and infinity are written as other, finite numbers and so cannot return their own
        // bits.
        if (!std::isfinite(value)) continue;
        const std::string text = float_text(value);
        // The double passed here is deliberately 0.0: if the text were ignored, nearly every value
        // would come back wrong.
        const float back = float32_from_json_number(text, 0.0);
        // Bits are compared because == would accept 0.0 for -0.0.
        ASSERT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
    }
}

TEST(JsonFloat, NumbersBeyondTheFloatRangeClamp) {
    EXPECT_EQ(float32_from_json_number("1e39", 1e39), FLOAT_MAX);
    EXPECT_EQ(float32_from_json_number("-1e39", -1e39), -FLOAT_MAX);
    // This integer is the exact midpoint between FLOAT_MAX and 2^128. Rounding to even would go up
    // and overflow to infinity, so the clamp has to cover it too.
    EXPECT_EQ(float32_from_json_number("340282356779733661637539395458142568448", 3.4e38), FLOAT_MAX);
    EXPECT_EQ(float32_from_json_number("-999999999999999999999999999999999999999999", -1e42), -FLOAT_MAX);
    // Below the smallest float: zero with its sign, also when the double itself underflows.
    EXPECT_EQ(float32_from_json_number("1e-50", 1e-50), 0.0f);
    const float tiny_negative = float32_from_json_number("-1e-400", -0.0);
    EXPECT_EQ(tiny_negative, 0.0f);
    EXPECT_TRUE(std::signbit(tiny_negative));
}

// Decimal to double to float rounds twice; these land on a different float that way.
TEST(JsonFloat, RoundsOnceFromTheText) {
    // In the 2^80 case below, the text is one above the midpoint. Doubles there are 2^28 apart, so
    // that one is lost in the double, and the resulting tie would round to the even neighbour,
    // 2^80.
    EXPECT_EQ(std::bit_cast<uint32_t>(float32_from_json_number("7.038531e-26", 7.038531e-26)), 0x15AE43FDu);
    // Just above the midpoint between 2^80 and the next float.
    EXPECT_EQ(float32_from_json_number("1208925891672223212634113", 1.2089258916722232e24),
              std::ldexp(1.0f + 0x1p-23f, 80));
    // The parser puts the locale's decimal point into the text; then its own double counts.
    EXPECT_EQ(float32_from_json_number("2,5", 2.5), 2.5f);
}

TEST(JsonString, EscapesQuoteBackslashAndControlBytes) {
    const struct {
        std::string_view in;
        const char* out;
    } cases[] = {
        {"C:\\Users\\Ann", R"("C:\\Users\\Ann")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string_view("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f/", "\"\x7f/\""},
        {"J\xc3\xb6rg \xf0\x9f\x98\x80", "\"J\xc3\xb6rg \xf0\x9f\x98\x80\""},
    };
    for (const auto& c : cases) EXPECT_EQ(string_text(c.in), c.out) << c.out;
}

namespace {

TEST(JsonTokens, LimitsBoundTheTokensAndTheDepth) {
    struct Case {
        const char* name;
        std::string text;
        JsonLimits limits;
        bool ok;
    };
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The limits are depth first, then tokens. "[1,2,3]" counts four: the array and its three
    // numbers, with nothing for the closing bracket. {"a":1} counts three: object, key and value.
    const Case cases[] = {
        {"four tokens and a closing one within four", "[1,2,3]", {64, 4}, true},
        {"the fourth token beyond three", "[1,2,3]", {64, 3}, false},
        {"a key counts", "{\"a\":1}", {64, 2}, false},
        {"the default depth", "[[[]]]", {2, SIZE_MAX}, false},
        {"any depth, on a heap stack", deep, {SIZE_MAX, SIZE_MAX}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_tokens(c.text, JsonHugeNumbers::Refuse, c.limits).has_value(), c.ok) << c.name;
    }
}

}  // namespace
