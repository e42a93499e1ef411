#include "video/video_recorder.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

constexpr int64_t MS = 1'000'000;

// A clock that only moves when the recorder sleeps or a frame takes time, and a sink that remembers what it got.
struct FakeRecorder {
    int64_t now = 5'000 * MS;  // not zero: sample times count from the recorder's own start
    bool sleep_moves_clock = true;
    std::map<size_t, int64_t> write_takes_ns;  // frame index -> time spent in write_frame
    size_t stop_after = 5;                     // frames, then STOP is set
    std::atomic<bool> stop{false};

    std::vector<int64_t> sample_times;
    std::vector<int64_t> write_clock;  // the clock at each write, relative to the first
    std::vector<size_t> frame_sizes;
    int finalized = 0;
    int frames_made = 0;
    Result<> finalize_result = Result<>::success();
    std::optional<Result<>> write_error;      // returned by every write when set
    std::optional<std::string> sink_error;    // create_sink fails with it
    std::optional<std::string> frames_error;  // create_frames fails with it
    std::vector<uint8_t> pixels;

    RecordingJob job{"video.mp4", std::make_shared<std::atomic<uint64_t>>(0), {0, 0, 100, 60}};

    RecorderPlatform platform() {
        return {
            .create_sink = [this](const std::filesystem::path&, const VideoFormat&) -> Result<VideoSink> {
                if (sink_error) return Result<VideoSink>::failure(*sink_error);
                return Result<VideoSink>::success(VideoSink{
                    .write_frame =
                        [this](std::span<const uint8_t> frame, int64_t sample_time) {
                            if (write_error) return *write_error;
                            sample_times.push_back(sample_time);
                            frame_sizes.push_back(frame.size());
                            if (auto it = write_takes_ns.find(sample_times.size() - 1); it != write_takes_ns.end())
                                now += it->second;
                            if (sample_times.size() >= stop_after) stop = true;
                            return Result<>::success();
                        },
                    .finalize =
                        [this] {
                            ++finalized;
                            return finalize_result;
                        },
                });
            },
            .create_frames = [this](const ScreenRect&, const VideoFormat& format) -> Result<FrameSource> {
                if (frames_error) return Result<FrameSource>::failure(*frames_error);
                ++frames_made;
                pixels.assign(format.frame_bytes(), 0x7f);
                return Result<FrameSource>::success(
                    FrameSource{.grab = [this] { return std::span<const uint8_t>(pixels); }});
            },
            .clock = {.now_ns = [this] { return now; },
                      .sleep_until =
                          [this](int64_t deadline) {
                              if (sleep_moves_clock && deadline > now) now = deadline;
                          }},
        };
    }

    Result<> run() { return record_video(job, platform(), stop); }
};

std::vector<int64_t> gaps(const std::vector<int64_t>& times) {
    std::vector<int64_t> out;
    for (size_t i = 1; i < times.size(); ++i) out.push_back(times[i] - times[i - 1]);
    return out;
}

TEST(RecordVideo, ThirtyFramesASecondFromTheFirstInstant) {
    FakeRecorder r;
    ASSERT_TRUE(r.run().ok());
    EXPECT_EQ(r.sample_times, (std::vector<int64_t>{0, 333'333, 666'666, 999'999, 1'333'333}));
    EXPECT_EQ(r.finalized, 1);
    // The 100 x 60 area is encoded at 100 x 64.
    EXPECT_EQ(r.frame_sizes, std::vector<size_t>(5, 100 * 64 * 4));
    EXPECT_EQ(r.job.elapsed_ms->load(), 133u);
}

TEST(RecordVideo, AStallLeavesAGapAndNoBurst) {
    FakeRecorder r;
    r.stop_after = 8;
    r.write_takes_ns[2] = 200 * MS;  // frame 2 takes 200 ms to encode
    ASSERT_TRUE(r.run().ok());
    const std::vector<int64_t> g = gaps(r.sample_times);
    ASSERT_EQ(g.size(), 7u);
    for (const int64_t gap : g) EXPECT_GT(gap, 333'000) << "frames came faster than 30 per second";
    // The frame after the stall is taken at once; the schedule continues from there.
    EXPECT_EQ(r.sample_times[3], r.sample_times[2] + 2'000'000);
    EXPECT_NEAR(g[3], 333'333, 1);
    EXPECT_NEAR(g[4], 333'333, 1);
}

TEST(RecordVideo, FramesWithinTheSame100NsGetTimesOneApart) {
    FakeRecorder r;
    r.sleep_moves_clock = false;  // a clock that stands still
    r.stop_after = 3;
    ASSERT_TRUE(r.run().ok());
    EXPECT_EQ(r.sample_times, (std::vector<int64_t>{0, 1, 2}));
}

TEST(RecordVideo, StopBeforeTheFirstFrameFinalizesAnEmptyFile) {
    FakeRecorder r;
    r.stop = true;
    r.finalize_result = Result<>::failure("no samples");
    const Result<> result = r.run();
    EXPECT_TRUE(r.sample_times.empty());
    EXPECT_EQ(r.finalized, 1);
    EXPECT_EQ(result.error, "no samples");
}

TEST(RecordVideo, FailuresEndWithTheirTextAndNoFinalize) {
    {
        FakeRecorder r;
        r.sink_error = "cannot create the writer";
        EXPECT_EQ(r.run().error, "cannot create the writer");
        EXPECT_EQ(r.frames_made, 0);
    }
    {
        // A surface without pixels: the recording ends before any frame, the writer is released unfinished.
        FakeRecorder r;
        r.frames_error = "no surface";
        EXPECT_EQ(r.run().error, "no surface");
        EXPECT_EQ(r.finalized, 0);
    }
    {
        FakeRecorder r;
        r.write_error = Result<>::failure("sample refused");
        EXPECT_EQ(r.run().error, "sample refused");
        EXPECT_EQ(r.finalized, 0);
    }
}

}  // namespace
