#pragma once
// The shared look of the main window: the accent and text colours, the bar and outline colours, and the fills of
// the panels around the canvas.
#include <imgui.h>

inline constexpr ImU32 ACCENT = IM_COL32(0, 150, 155, 255);
inline constexpr ImU32 TEXT_COLOR = IM_COL32(35, 38, 43, 255);
inline constexpr ImU32 BORDER_COLOR = IM_COL32(222, 224, 229, 255);
inline constexpr ImU32 BAR_FILL = IM_COL32(247, 248, 250, 255);
inline constexpr ImU32 STRIP_FILL = IM_COL32(237, 238, 242, 255);
inline constexpr ImU32 CANVAS_FILL = IM_COL32(59, 63, 70, 255);
