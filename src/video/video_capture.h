#pragma once
// The video branch of a capture run, on the tray thread.
#include "capture/capture_types.h"
#include "settings/settings.h"

// Records area (the overlay's selection, screen coordinates, right and bottom exclusive) after the countdown of
// settings.video_countdown into the folder of settings.video_dir (else the default video folder), until
// STOP_RECORDING. Returns when the recording is over, saved, discarded or failed; every outcome is reported
// through the clipboard, the tray balloon and Event::VideoSaved, or Event::Error. The caller ends its run with
// Event::CaptureEnded afterwards. Serves the thread's messages throughout, so ToggleVideo reaches the tray and
// stops the recording (request_stop_recording in video/video_flags.h).
void video_capture(const ScreenRect& area, const Settings& settings);
