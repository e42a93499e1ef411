/*
 * Turns the end of a screenshot overlay into an action and the selected pixels as an image. The
 * ScreenGrab overload forwards to the span overload, which clamps the selection in grab-relative
 * coordinates and then copies row by row. No state is kept between calls, and the source pixels
 * are only read.
 */
#include "capture_run/capture_finish.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

std::optional<CaptureAction> screenshot_action(CaptureMode mode, OverlayResult result, bool has_selection) {
    if (mode != CaptureMode::Screenshot || !has_selection) return std::nullopt;
    switch (result) {
        case OverlayResult::Edit: return CaptureAction::Edit;
        case OverlayResult::Copy: return CaptureAction::Copy;
        case OverlayResult::Save: return CaptureAction::SaveAs;
        case OverlayResult::StartScrolling:
        case OverlayResult::StartRecording:
        case OverlayResult::Cancel:
        case OverlayResult::Open: break;
    }
    return std::nullopt;
}

RgbaBitmap crop_grab_to_rgba(const ScreenGrab& grab, const ScreenRect& selection) {
    return crop_grab_to_rgba(grab.pixels, {grab.left, grab.top, grab.left + grab.width, grab.top + grab.height},
                             selection);
}

RgbaBitmap crop_grab_to_rgba(std::span<const uint8_t> pixels, const ScreenRect& grabbed, const ScreenRect& selection) {
    // Carries only the geometry; its pixels stay empty, so the copy below must read from the span.
    const ScreenGrab grab{{}, grabbed.left, grabbed.top, grabbed.right - grabbed.left, grabbed.bottom - grabbed.top};
    assert(pixels.size() >= grab_byte_count(grab.width, grab.height) && "a grab holds all of its pixels");
    // 64-bit: arrow keys can move a selection without limit, and selection minus origin must not overflow.
    const int64_t gw = grab.width, gh = grab.height;
    const int64_t x0 = std::clamp<int64_t>(int64_t{selection.left} - grab.left, 0, gw);
    const int64_t y0 = std::clamp<int64_t>(int64_t{selection.top} - grab.top, 0, gh);
    // With a grab at left -1920, a selection from -2000 to -1900 gives x0 = 0 and x1 = 20. One
    // ending at -1950 gives -30, which the max raises to x0, so the width is never negative.
    const int64_t x1 = std::max(std::min<int64_t>(int64_t{selection.right} - grab.left, gw), x0);
    const int64_t y1 = std::max(std::min<int64_t>(int64_t{selection.bottom} - grab.top, gh), y0);

    RgbaBitmap image;
    if (x1 == x0 || y1 == y0) {
        image.width = image.height = 1;
        image.pixels.assign(4, 0);
        return image;
    }
    image.width = static_cast<uint32_t>(x1 - x0);
    image.height = static_cast<uint32_t>(y1 - y0);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
    uint8_t* out = image.pixels.data();
    for (int64_t y = y0; y < y1; ++y) {
        // Rows are gw * 4 bytes without padding: gw = 100, x0 = 10, y = 2 starts at byte 840.
        const uint8_t* in = pixels.data() + static_cast<size_t>((y * gw + x0) * 4);
        for (int64_t x = x0; x < x1; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return image;
}
