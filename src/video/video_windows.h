#pragma once
// The two recording windows on the tray thread: "Lumiwren.VideoFrame", a click-through border around the recorded
// area (colour-keyed, so its inside is see-through), and "Lumiwren.VideoPanel", the small panel with the status
// line and the Stop and discard buttons. Neither ever activates, and both are excluded from screen capture, so
// they never appear in the video.
#include <windows.h>

#include "video/video_panel_model.h"

inline constexpr wchar_t VIDEO_FRAME_CLASS[] = L"Lumiwren.VideoFrame";
inline constexpr wchar_t VIDEO_PANEL_CLASS[] = L"Lumiwren.VideoPanel";

struct VideoPanelState {
    VideoPanelModel* model = nullptr;  // owned by the recording, outlives the windows
    HWND panel_hwnd = nullptr;         // null until created, and again once destroyed
    HWND frame_hwnd = nullptr;
};

// What both window procedures act on; set before the windows are created, cleared after they are destroyed.
inline thread_local VideoPanelState* VIDEO_PANEL_STATE = nullptr;

// Points VIDEO_PANEL_STATE at state, creates both windows where layout says and shows the frame, then the panel,
// without activating either. Window-manager failures are ignored: the recording then runs without that window.
void open_video_windows(VideoPanelState& state, const VideoWindowsLayout& layout);

// Both windows paint again from the model.
void repaint_video_windows(const VideoPanelState& state);

// Destroys the panel, then the frame, and clears VIDEO_PANEL_STATE.
void close_video_windows(VideoPanelState& state);

LRESULT CALLBACK video_frame_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT CALLBACK video_panel_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
