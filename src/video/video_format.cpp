#include "video/video_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float MAX_WIDTH = 4096.0f;
constexpr float MAX_HEIGHT = 2304.0f;
constexpr int64_t MIN_SIDE = 64;

// Lowest bit cleared, then 64 when below 65: encoders want even sides, and tiny frames are not worth encoding.
int64_t even_side(int64_t side) {
    side &= ~int64_t{1};
    return side < MIN_SIDE + 1 ? MIN_SIDE : side;
}

}  // namespace

int32_t truncate_to_i32(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact as a float; anything at or above it (or below -2^31) saturates.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

ScreenRect recording_rect(const ScreenRect& selection) {
    // 64-bit: a rectangle from the far left to the far right of the 32-bit range must not overflow.
    const int64_t width = even_side(int64_t{selection.right} - selection.left);
    const int64_t height = even_side(int64_t{selection.bottom} - selection.top);
    const auto clamp32 = [](int64_t v) {
        return static_cast<int32_t>(
            std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    return {selection.left, selection.top, clamp32(selection.left + width), clamp32(selection.top + height)};
}

uint32_t video_bitrate(uint32_t width, uint32_t height) {
    const double pixels = static_cast<double>(uint64_t{width} * height);
    const double bits = std::floor(pixels * 30.0 * 0.12);
    const double clamped = std::clamp(bits, 0.0, 4294967295.0);
    return static_cast<uint32_t>(std::clamp(clamped, 2'000'000.0, 40'000'000.0));
}

VideoFormat video_format_for(const ScreenRect& rect) {
    VideoFormat format;
    format.source_width = rect.right - rect.left;
    format.source_height = rect.bottom - rect.top;
    // The recorded rectangle is always at least 64 x 64; the guard only keeps a bad one from dividing by zero.
    const float w = static_cast<float>(std::max(format.source_width, 1));
    const float h = static_cast<float>(std::max(format.source_height, 1));
    const float k = std::min({MAX_WIDTH / w, MAX_HEIGHT / h, 1.0f});
    const float scaled_w = w * k;
    const float scaled_h = h * k;
    format.width = static_cast<uint32_t>(even_side(std::max(truncate_to_i32(scaled_w), 0)));
    format.height = static_cast<uint32_t>(even_side(std::max(truncate_to_i32(scaled_h), 0)));
    format.bitrate = video_bitrate(format.width, format.height);
    return format;
}
