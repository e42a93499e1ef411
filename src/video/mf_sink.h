#pragma once
// The Media Foundation sink writer behind VideoSink: H.264 in MP4 from RGB32 frames, 30 per second. Recorder
// thread only, between MFStartup and MFShutdown; everything it makes is released on that thread.
#include <filesystem>

#include "base/result.h"
#include "video/video_format.h"
#include "video/video_recorder.h"

// Creates the file at path and starts writing; the error is the failed call's text.
Result<VideoSink> create_mf_sink(const std::filesystem::path& path, const VideoFormat& format);
