#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "capture/capture_types.h"

// Which top-level windows the overlay offers for click-to-select and edge snapping.

inline constexpr uint32_t WS_EX_TRANSPARENT_STYLE = 0x20;

// The bare desktop ("Progman", "WorkerW"): a point over it falls through to the monitor rectangles.
bool is_desktop_window_class(std::u16string_view class_name);

// More than 8 pixels each way: slivers and hidden helper windows are no target.
bool is_selectable_size(const ScreenRect& rect);

// The rectangle of a selectable window, or none. Probe answers, for one window, in the order asked (the first
// test that fails ends the questions, so a hidden window costs one call):
//   bool visible(); bool minimised();
//   std::optional<bool> cloaked();              // none: the compositor cannot tell, counts as not cloaked
//   uint32_t ex_style(); std::u16string class_name();
//   std::optional<ScreenRect> frame_bounds();   // the visible frame, without invisible resize borders
//   std::optional<ScreenRect> window_rect();    // asked only when frame_bounds has none
template <class Probe>
std::optional<ScreenRect> selectable_window_rect(Probe& probe) {
    if (!probe.visible() || probe.minimised()) return std::nullopt;
    if (probe.cloaked().value_or(false)) return std::nullopt;
    if (probe.ex_style() & WS_EX_TRANSPARENT_STYLE) return std::nullopt;
    if (is_desktop_window_class(probe.class_name())) return std::nullopt;
    std::optional<ScreenRect> rect = probe.frame_bounds();
    if (!rect) rect = probe.window_rect();
    if (!rect || !is_selectable_size(*rect)) return std::nullopt;
    return rect;
}
