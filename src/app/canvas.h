#pragma once
// The editing canvas: the open image at the current zoom and scroll position with its items, and everything the
// pointer does on it. The decisions live in canvas_view, canvas_pointer, canvas_text, canvas_previews and
// canvas_crop; this is the thin ImGui adapter over them.
#include <imgui.h>

#include "app/app.h"

// Points per wheel notch when the wheel scrolls, and the zoom factor per notch with Ctrl (a touchpad's pinch
// arrives as Ctrl + wheel too).
inline constexpr float WHEEL_SCROLL_POINTS = 60.0f;
inline constexpr float WHEEL_ZOOM_STEP = 1.2f;

// The whole free area of the current window; runs every frame while a document is open.
void canvas_ui(App& app, AppContext& ctx);

// The zoom factor of a frame's wheel input: WHEEL_ZOOM_STEP per notch while Ctrl is held, else 1.
float wheel_zoom_factor(float wheel_notches, bool ctrl);
// The scroll delta of a frame's wheel input in points (wheel up shows what lies above); Shift turns the vertical
// wheel sideways. Zero while Ctrl is held.
ImVec2 wheel_scroll_delta(float wheel_notches, float wheel_notches_horizontal, bool ctrl, bool shift);
// Zoom about the pointer or scroll by the wheel; a frame with both only zooms.
void apply_wheel(App& app, float zoom_factor, ImVec2 scroll_delta, std::optional<ImVec2> pointer);
