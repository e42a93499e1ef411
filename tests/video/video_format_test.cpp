/*
 * Checks how a screen area becomes the size and bitrate of an encoded video, how a selection is
 * adjusted to a recordable rectangle, and how floats become 32-bit integers.
 */
#include "video/video_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct FormatCase {
    const char* name;
    ScreenRect rect;
    uint32_t width, height, bitrate;
    bool same_size;
};

class VideoFormatFor : public testing::TestWithParam<FormatCase> {};

TEST_P(VideoFormatFor, SizeAndBitrate) {
    const FormatCase& c = GetParam();
    const VideoFormat format = video_format_for(c.rect);
    EXPECT_EQ(format.width, c.width);
    EXPECT_EQ(format.height, c.height);
    EXPECT_EQ(format.bitrate, c.bitrate);
    EXPECT_EQ(format.same_size(), c.same_size);
    // Four bytes per pixel; the width is widened first so that the whole expected product is
    // computed in 64 bits.
    EXPECT_EQ(format.frame_bytes(), uint64_t{c.width} * 4 * c.height);
}

// The bitrate follows the encoded size, not the source: 3.6 per pixel, truncated, so 2304 * 2304 *
// 3.6 = 19,110,297.6 gives 19,110,297.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoFormatFor,
    testing::Values(FormatCase{"FullHdAsItIs", {0, 0, 1920, 1080}, 1920, 1080, 7'464'960, true},
                    // k = 4096 / 5000: 819.2 rows truncated to 819, then made even.
                    FormatCase{"WideScaledDown", {-100, 50, 4900, 1050}, 4096, 818, 12'061'900, false},
                    FormatCase{"TallScaledDown", {0, 0, 1000, 4608}, 500, 2304, 4'147'200, false},
                    // The height is raised to 64 and the frame stretched; the bitrate is the minimum.
                    FormatCase{"SmallRaisedTo64", {10, 10, 110, 70}, 100, 64, 2'000'000, false},
                    FormatCase{"HugeSquareFitsHeight", {0, 0, 10000, 10000}, 2304, 2304, 19'110'297, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RecordingRect, EvenSidesOfAtLeast64FromTheTopLeftCorner) {
    // 101 x 37 becomes 100 x 64: the odd width loses one pixel, the low height grows downwards.
    EXPECT_EQ(recording_rect({10, 20, 111, 57}), (ScreenRect{10, 20, 110, 84}));
    EXPECT_EQ(recording_rect({-500, -300, 0, 0}), (ScreenRect{-500, -300, 0, 0}));
    EXPECT_EQ(recording_rect({0, 0, 65, 66}), (ScreenRect{0, 0, 64, 66}));
    // A selection over the whole 32-bit range does not overflow.
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    // Both sides are 2^32 - 1, more than int32_t holds; made even they lose one, hence hi - 1.
    EXPECT_EQ(recording_rect({lo, lo, hi, hi}), (ScreenRect{lo, lo, hi - 1, hi - 1}));
}

TEST(TruncateToI32, SaturatesAndMapsNanToZero) {
    EXPECT_EQ(truncate_to_i32(819.9f), 819);
    EXPECT_EQ(truncate_to_i32(-2.7f), -2);
    EXPECT_EQ(truncate_to_i32(std::numeric_limits<float>::quiet_NaN()), 0);
    // Out of range, a plain cast would be undefined behaviour, so the result must stop at the
    // limit.
    EXPECT_EQ(truncate_to_i32(3e9f), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(truncate_to_i32(-3e9f), std::numeric_limits<int32_t>::min());
}

}  // namespace
