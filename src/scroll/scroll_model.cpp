#include "scroll/scroll_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "settings/ui_lang.h"

namespace {

int32_t saturating_int32(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact as a float, while INT32_MAX is not and would round up to it; hence >= against
    // 2^31 before the cast.
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

bool frame_fits(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height) {
    // Widened to size_t before multiplying, so a large frame does not wrap in 32 bits. An empty
    // grab of a non-empty area fails here.
    return frame.size() == size_t{width} * height * 4;
}

}  // namespace

ScrollStep scroll_step(const ScrollCounters& counters, const StitchOutcome& outcome, uint32_t scrolling_rows) {
    ScrollStep result{counters, ScrollNext::Continue, 0};
    ScrollCounters& next = result.counters;
    switch (outcome.kind) {
        case StitchKind::Unmoved:
            // At a small step the content may just not have moved a whole row yet: try a full notch first.
            if (counters.step < WHEEL_NOTCH) {
                next.step = WHEEL_NOTCH;
            } else if (counters.unmoved >= UNMOVED_LIMIT) {
                result.next = ScrollNext::Stop;
            } else {
                ++next.unmoved;
            }
            break;
        case StitchKind::NoMatch:
            ++next.failures;
            if (next.failures > FAILURE_LIMIT) {
                result.next = ScrollNext::Stop;
            } else {
                // Too far for an overlap: undo the step, then try half as far.
                result.next = ScrollNext::ScrollBack;
                result.back_units = counters.step;
                next.step = std::max(counters.step / 2, MIN_WHEEL_STEP);
            }
            break;
        case StitchKind::Stitched:
            next.failures = 0;
            next.unmoved = 0;
            next.step = adapt_wheel_step(outcome.shift, counters.step, scrolling_rows);
            break;
    }
    return result;
}

// Compares each grab with the one just before it. Content that never rests, such as a video,
// yields the last grab once the tries run out, so the capture cannot hang here. Two empty grabs
// are equal too, so callers must check the size.
std::vector<uint8_t> grab_until_stable(const ScrollIo& io) {
    std::vector<uint8_t> previous = io.grab();
    for (uint32_t attempt = 0; attempt < STABLE_GRAB_TRIES; ++attempt) {
        io.wait(STABLE_GRAB_MS);
        std::vector<uint8_t> next = io.grab();
        if (next == previous) return next;
        previous = std::move(next);
    }
    return previous;
}

bool scroll_image_may_grow(uint64_t rows, uint32_t width, uint32_t frame_height) {
    // Counts a whole further frame, the most one match could add, and does so before the wheel
    // turns. The sum is 64-bit, and so is the product.
    return (rows + frame_height) * width <= MAX_DECODED_PIXELS;
}

std::optional<Stitcher> run_scroll_loop(uint32_t width, uint32_t height, const ScrollIo& io, StitchPixels pixels) {
    io.wait(SETTLE_MS);
    std::vector<uint8_t> first = grab_until_stable(io);
    if (!frame_fits(first, width, height)) return std::nullopt;
    // The loop ends once the image passes MAX_SCROLL_ROWS or would pass the decoder budget (wide areas), and one
    // match adds less than a frame.
    const uint64_t reachable_rows = std::min<uint64_t>(MAX_SCROLL_ROWS, MAX_DECODED_PIXELS / std::max(width, 1u));
    Stitcher stitcher = stitcher_new(std::move(first), width, height, {reachable_rows + height, pixels});
    ScrollCounters counters;

    while (io.run() == ScrollRun::Running) {
        if (!scroll_image_may_grow(stitcher_rows(stitcher), width, height)) break;
        if (!io.pointer_inside()) {
            // The wheel goes to the window under the pointer: outside the area it would scroll something else.
            io.show_paused(true);
            io.wait(PAUSED_POLL_MS);
            continue;
        }
        io.show_paused(false);
        io.send_wheel(-counters.step);
        io.wait(AFTER_WHEEL_MS);
        std::vector<uint8_t> frame = grab_until_stable(io);
        // A Done pressed during the wait still keeps this frame; a cancel drops everything.
        if (io.run() == ScrollRun::Cancel) break;

        const StitchOutcome outcome = frame_fits(frame, width, height) ? stitcher_push(stitcher, std::move(frame))
                                                                       : StitchOutcome{StitchKind::NoMatch};
        // A fixed band of another window, the desktop or the window's own bars does not scroll: aiming at six
        // tenths of the whole area would overshoot the largest shift the stitcher can accept once the bands are
        // about a third of it, and every such step costs a failure, a scroll back and a halved step.
        const uint32_t scrolling_rows = stitcher.scrolling_rows != 0 ? stitcher.scrolling_rows : height;
        const ScrollStep step = scroll_step(counters, outcome, scrolling_rows);
        counters = step.counters;
        if (step.next == ScrollNext::Stop) break;
        if (step.next == ScrollNext::ScrollBack) {
            io.send_wheel(step.back_units);
            io.wait(AFTER_WHEEL_MS);
            (void)grab_until_stable(io);  // only to let the scroll back settle; the reference stays
        }
        const uint64_t rows = stitcher_rows(stitcher);
        io.show_rows(rows);
        if (rows > MAX_SCROLL_ROWS) break;
    }
    if (io.run() == ScrollRun::Cancel) return std::nullopt;
    return stitcher;
}

RgbaBitmap scroll_image(Stitcher&& stitcher) {
    // Width and pixel format are read before the stitcher is moved from. The height follows from
    // the byte count: 3,200,000 bytes at width 800 are 1000 rows.
    const uint32_t width = stitcher.width;
    const bool converted = stitcher.pixels == StitchPixels::OpaqueRgba;
    RgbaBitmap image{width, 0, stitcher_finish(std::move(stitcher))};
    image.height = width == 0 ? 0 : static_cast<uint32_t>(image.pixels.size() / (size_t{width} * 4));
    if (converted) return image;
    // Frames stitched in the grab's own order have the first and third colour bytes swapped and
    // the alpha set to opaque.
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        std::swap(image.pixels[i], image.pixels[i + 2]);
        image.pixels[i + 3] = 255;
    }
    return image;
}

// 144 dpi gives 1.5. A dpi of 0 counts as 96, or every scaled length would become 0.
float scroll_scale(uint32_t dpi) { return dpi == 0 ? 1.0f : static_cast<float>(dpi) / 96.0f; }

int32_t scaled_px(float size, float scale) { return saturating_int32(std::trunc(size * scale)); }

// Rounds where scaled_px cuts off: 3 at scale 1.5 is 5 here and 4 there.
int32_t scaled_rounded(float size, float scale) { return saturating_int32(std::round(size * scale)); }

ScreenRect scroll_frame_rect(const ScreenRect& area, float scale) {
    const int32_t border = scaled_rounded(3.0f, scale);
    return {area.left - border, area.top - border, area.right + border, area.bottom + border};
}

PanelSize scroll_panel_size(float scale) {
    return {scaled_px(470.0f, scale), scaled_px(52.0f, scale), scaled_px(12.0f, scale)};
}

ScreenRect scroll_panel_monitor(const std::vector<MonitorRect>& monitors, const ScreenRect& area,
                                const ScreenRect& virtual_screen) {
    // The centre of the area picks the monitor. If it falls into a gap between monitors, the whole
    // virtual screen stands in.
    const int32_t x = (area.left + area.right) / 2, y = (area.top + area.bottom) / 2;
    for (const MonitorRect& monitor : monitors)
        if (rect_contains(monitor, x, y)) return monitor;
    return virtual_screen;
}

PanelOrigin scroll_panel_origin(const ScreenRect& area, const ScreenRect& monitor, const PanelSize& size) {
    const int32_t m = size.margin;
    const int32_t lowest = monitor.left + m;
    const int32_t highest = std::max(monitor.right - m - size.width, monitor.left);
    // Lower bound first, then the upper one: on a monitor too narrow for both the upper one wins, which keeps
    // the start of the status line on the monitor.
    const int32_t x = std::min(std::max((area.left + area.right) / 2 - size.width / 2, lowest), highest);
    int32_t y;
    // Below the area if a margin fits on both sides of the panel: with height 52, margin 12 and a
    // monitor ending at 1080, area.bottom may be at most 1004. Otherwise above it.
    if (area.bottom + m + size.height <= monitor.bottom - m) {
        y = area.bottom + m;
    } else if (area.top - m - size.height >= monitor.top + m) {
        y = area.top - m - size.height;
    } else {
        // No room on either side, as with a full-screen area: the panel goes inside the area,
        // along its lower edge.
        y = area.bottom - m - size.height;
    }
    return {x, y};
}

ScrollPanelLayout scroll_panel_layout(int32_t width, int32_t height, float s) {
    auto px = [s](float size) { return scaled_px(size, s); };
    ScrollPanelLayout layout;
    layout.outline_corner = px(16);
    layout.dot = {px(14), height / 2 - px(5), px(14) + px(10), height / 2 + px(5)};
    layout.dot_corner = px(10);
    // Placed from the right edge inwards, the text taking what is left. For 470 × 52 at scale 1,
    // cancel spans 428 to 462, done 326 to 422 and the text 34 to 320.
    const int32_t cancel_right = width - px(14) + px(6);
    const int32_t button = px(34);
    layout.cancel = {cancel_right - button, (height - button) / 2, cancel_right, (height + button) / 2};
    const int32_t done_right = layout.cancel.left - px(6);
    layout.done = {done_right - px(96), layout.cancel.top, done_right, layout.cancel.bottom};
    layout.button_corner = px(10);
    // Adds up lengths cut off one by one, as the dot does, so the gap after the dot stays px(10)
    // at any scale.
    layout.text = {px(14) + px(10) + px(10), 0, layout.done.left - px(6), height};
    layout.text_height_px = px(13);
    layout.done_label_height_px = px(14);
    layout.cancel_glyph_height_px = px(16);
    return layout;
}

std::optional<ScrollPanelButton> scroll_panel_button_at(const ScreenRect& done, const ScreenRect& cancel, int32_t x,
                                                        int32_t y) {
    if (rect_contains(done, x, y)) return ScrollPanelButton::Done;
    if (rect_contains(cancel, x, y)) return ScrollPanelButton::Cancel;
    // The gap between the buttons belongs to neither.
    return std::nullopt;
}

std::string digits_grouped(uint64_t value, char separator) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left are a multiple of three: 12345
        // becomes 12.345. Without i > 0, 123456 would start with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += separator;
        grouped += digits[i];
    }
    return grouped;
}

std::string scroll_status_text(bool paused, uint64_t rows) {
    if (paused)
        return std::string(tr("Pausiert – Maus in den Bereich bewegen", "Paused – move the mouse into the area"));
    const bool english = ui_is_english();
    // 12345 rows read "Scrolling … 12,345 px" in English and "Scrollt … 12.345 px" in German.
    return std::string(english ? "Scrolling …" : "Scrollt …") + " " + digits_grouped(rows, english ? ',' : '.') + " px";
}
