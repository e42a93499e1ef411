#pragma once
// The size, bitrate and timing of a recorded video, fixed for the whole recording.
#include <cstdint>

#include "capture/capture_types.h"

// One frame period at 30 frames per second: the recorder's deadlines step by it.
inline constexpr int64_t FRAME_PERIOD_NS = 33'333'333;
// The duration of every sample, in the encoder's 100-nanosecond units.
inline constexpr int64_t SAMPLE_DURATION_100NS = 333'333;
inline constexpr uint32_t VIDEO_FPS = 30;

// Truncation toward zero of a 32-bit float: NaN gives 0, values beyond the 32-bit range give its nearest end.
int32_t truncate_to_i32(float value);

// The area actually recorded: the selection's top-left corner kept, width and height with their lowest bit
// cleared and raised to 64 when below 65. It may reach beyond the selection to the right and bottom.
ScreenRect recording_rect(const ScreenRect& selection);

struct VideoFormat {
    int32_t source_width = 0;  // of the recorded rectangle
    int32_t source_height = 0;
    uint32_t width = 64;  // of the encoded frames: even, at least 64, at most 4096 x 2304
    uint32_t height = 64;
    uint32_t bitrate = 2'000'000;  // bits per second

    // Frames are copied 1:1 when the sizes agree, else stretched.
    bool same_size() const {
        return static_cast<int64_t>(width) == source_width && static_cast<int64_t>(height) == source_height;
    }
    // 32-bit RGB, top-down rows of width * 4 bytes.
    uint64_t frame_bytes() const { return uint64_t{width} * 4u * height; }
    friend bool operator==(const VideoFormat&, const VideoFormat&) = default;
};

// The encoded size keeps the aspect ratio up to rounding, scaled down (never up) to fit 4096 x 2304.
VideoFormat video_format_for(const ScreenRect& rect);

// W * H * 30 * 0.12 bits per second, kept within 2 000 000 ... 40 000 000.
uint32_t video_bitrate(uint32_t width, uint32_t height);
