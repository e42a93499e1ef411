#pragma once
// The screen behind FrameSource: one GDI copy per frame into a DIB section of the encoded size, with the mouse
// cursor drawn in. Recorder thread only.
#include "capture/capture_types.h"
#include "base/result.h"
#include "video/video_format.h"
#include "video/video_recorder.h"

// Fails, with a text in the UI language, when the surface has no DIB section to read the pixels from.
Result<FrameSource> create_screen_frames(const ScreenRect& rect, const VideoFormat& format);

// The text of that failure.
std::string no_surface_text();
