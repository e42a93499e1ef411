#pragma once
// The recorder's loop: frames from the screen at 30 per second into an encoder, until asked to stop. The encoder,
// the screen and the clock come in as function objects, so the loop runs the same against Media Foundation and
// GDI as against fakes.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "capture/capture_types.h"
#include "base/result.h"
#include "video/video_format.h"

// What the recording windows hand to the recorder thread (the thread owns it).
struct RecordingJob {
    std::filesystem::path path;  // the MP4 file to create
    // Milliseconds since the recorder's clock started, stored after every written frame; shared with the panel.
    std::shared_ptr<std::atomic<uint64_t>> elapsed_ms;
    ScreenRect rect;  // screen coordinates, right and bottom exclusive
};

// The encoder. Made once the format is known; released (without finishing the file) when it goes out of scope.
struct VideoSink {
    // One frame of VideoFormat::frame_bytes(), RGB32 top-down, at sample_time (100 ns units) for one frame period.
    std::function<Result<>(std::span<const uint8_t> frame, int64_t sample_time)> write_frame;
    // Completes the file; nothing may be written after it.
    std::function<Result<>()> finalize;
};

// The screen at the encoded size: each call grabs one frame, cursor drawn in. The bytes stay valid and unchanged
// until the next call.
struct FrameSource {
    std::function<std::span<const uint8_t>()> grab;
};

struct RecorderClock {
    std::function<int64_t()> now_ns;                       // monotonic
    std::function<void(int64_t deadline_ns)> sleep_until;  // returns at the deadline or later
};

struct RecorderPlatform {
    std::function<Result<VideoSink>(const std::filesystem::path& path, const VideoFormat& format)> create_sink;
    std::function<Result<FrameSource>(const ScreenRect& rect, const VideoFormat& format)> create_frames;
    RecorderClock clock;
};

// Creates the sink for job.path, then the frames, then writes frames until stop is set, and finalizes: success,
// or the first error (set-up, a frame that could not be written, or the finalize). On an error the sink is
// released without finalizing, so the file is incomplete and the caller deletes it. A stop that is already set
// finalizes a file without any frame.
Result<> record_video(const RecordingJob& job, const RecorderPlatform& platform, const std::atomic<bool>& stop);

// The text that stands for a recorder thread that ended without a result, in the current UI language.
std::string recorder_aborted_text();
