#pragma once
#include "capture/capture_types.h"

// One capture run, start to end, on the tray thread: the whole virtual screen frozen once, the selection overlay
// over it in a nested message loop, then for a screenshot the selection cut out and handed to the post-capture
// worker. Returns when the run is over; returns at once, with no event, while another run is in progress
// (CAPTURE_ACTIVE). However the run ends (a result, the overlay closed from outside, a failure), CAPTURE_ACTIVE is
// cleared, HOOK_MODE is back to Idle and Event::CaptureEnded is sent. Any mode but Screenshot and Scrolling runs
// as Video. Scrolling goes on as the scrolling capture, whose image goes to the worker with the default action
// (Edit with open_editor_after_capture, else Copy). Video records the selection until it is stopped.
void run_capture(CaptureMode mode);
