#pragma once
// The recorder thread "Lumiwren-Video": its body with the real encoder and screen, and the thread itself.
#include <functional>

#include "base/result.h"
#include "video/video_recorder.h"
#include "video/video_recording.h"

// The body: a multithreaded COM apartment and Media Foundation around record_video with the sink writer, the
// screen and the steady clock; stops at STOP_RECORDING. Success, or the failed call's text.
Result<> record_video_thread(const RecordingJob& job);

// Starts "Lumiwren-Video" running body. A C++ exception that leaves body is caught there: a std::exception
// becomes an error text, anything else a thread without a result. The error is the system's text when the
// thread cannot be created. A run that is dropped unjoined still waits for the thread's end.
Result<RecorderRun> start_recorder_thread(std::function<Result<>()> body);
