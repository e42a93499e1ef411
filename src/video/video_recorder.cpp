#include "video/video_recorder.h"

#include <algorithm>
#include <utility>

#include "base/ui_lang.h"

namespace {

uint64_t whole_ms(int64_t ns) { return ns <= 0 ? 0 : static_cast<uint64_t>(ns / 1'000'000); }

}  // namespace

std::string recorder_aborted_text() {
    return std::string(tr("Aufnahme-Thread abgebrochen", "The recording thread ended unexpectedly."));
}

Result<> record_video(const RecordingJob& job, const RecorderPlatform& platform, const std::atomic<bool>& stop) {
    const VideoFormat format = video_format_for(job.rect);
    Result<VideoSink> made_sink = platform.create_sink(job.path, format);
    if (!made_sink.ok()) return Result<>::failure(std::move(made_sink.error));
    const VideoSink sink = std::move(*made_sink.value);
    Result<FrameSource> made_frames = platform.create_frames(job.rect, format);
    if (!made_frames.ok()) return Result<>::failure(std::move(made_frames.error));
    const FrameSource frames = std::move(*made_frames.value);

    const RecorderClock& clock = platform.clock;
    const int64_t start = clock.now_ns();
    int64_t deadline = start;
    int64_t last_sample = -1;
    for (;;) {
        if (stop.load()) return sink.finalize();
        int64_t now = clock.now_ns();
        if (now < deadline) {
            clock.sleep_until(deadline);
            now = clock.now_ns();
        }
        // Two frames within the same 100 ns still get distinct times: the encoder refuses a time that repeats.
        const int64_t sample = std::max((now - start) / 100, last_sample + 1);
        last_sample = sample;
        if (Result<> written = sink.write_frame(frames.grab(), sample); !written.ok()) return written;

        const int64_t after = clock.now_ns();
        if (job.elapsed_ms) job.elapsed_ms->exchange(whole_ms(after - start));
        // Missed frames are not made up: after a stall of more than a period the schedule restarts from now, and
        // the sample times, taken from the clock, keep the gap in the file instead of squeezing a burst into it.
        deadline += FRAME_PERIOD_NS;
        if (after > deadline + FRAME_PERIOD_NS) deadline = after;
    }
}
