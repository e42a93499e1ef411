/*
 * Works out the geometry, colours and text of the recording windows as plain values, with no
 * drawing or system calls of its own. One VideoPanelModel carries the state: run_video_recording
 * advances its phase, seconds and elapsed time, and the scene functions turn these into what is to
 * be painted. Laying out the panel also writes the button rectangles back into the model, and hit
 * testing and clicks read them from there. So a layout for the current client size has to come
 * before pointer input is tested.
 */
#include "video/video_panel_model.h"

#include <algorithm>
#include <cmath>

#include "base/ui_lang.h"
#include "base/utf.h"
#include "video/video_format.h"

namespace {

constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb PANEL_OUTLINE{205, 208, 214};
constexpr Rgb TEXT_COLOUR{35, 38, 43};
constexpr Rgb DISCARD_HOVER_FILL{251, 233, 233};
constexpr Rgb DISCARD_HOVER_GLYPH{198, 40, 40};
constexpr Rgb STOP_HOVER_FILL{183, 28, 28};
constexpr char32_t DISCARD_GLYPH = 0xE711;
constexpr char32_t STOP_GLYPH = 0xE71A;

// Countdown and Saving share the teal; red stands for frames being recorded.
Rgb phase_colour(VideoPhase phase) { return phase == VideoPhase::Recording ? VIDEO_RED : VIDEO_TEAL; }

// Pads to at least two digits and cuts nothing off: 7 gives "07", 125 stays "125".
std::string two_digits(uint64_t value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

}  // namespace

VideoPanelModel make_video_panel_model(uint32_t countdown, float scale) {
    VideoPanelModel model;
    model.phase = countdown == 0 ? VideoPhase::Recording : VideoPhase::Countdown;
    model.seconds_left = countdown;
    model.scale = scale;
    return model;
}

// The two differ at fractional scales: at 1.25 a size of 3 is 3.75, which truncates to 3 and
// rounds to 4.
int32_t video_px(float scale, float size) { return truncate_to_i32(size * scale); }

int32_t video_px_rounded(float scale, float size) { return truncate_to_i32(std::round(size * scale)); }

VideoWindowsLayout video_windows_layout(const ScreenRect& rect, float scale, std::span<const MonitorRect> monitors,
                                        const ScreenRect& virtual_screen) {
    // video_frame_scene computes its border with the same call. The two must stay equal, or the
    // painted border would no longer fill exactly the margin by which the frame window exceeds the
    // recorded rectangle.
    const int32_t border = video_px_rounded(scale, 3);
    VideoWindowsLayout layout;
    layout.frame = {rect.left - border, rect.top - border, rect.right + border, rect.bottom + border};

    const int32_t width = video_px(scale, 380), height = video_px(scale, 52), margin = video_px(scale, 12);
    const int32_t centre_x = (rect.left + rect.right) / 2, centre_y = (rect.top + rect.bottom) / 2;
    const auto holding = std::find_if(monitors.begin(), monitors.end(),
                                      [&](const MonitorRect& m) { return rect_contains(m, centre_x, centre_y); });
    const ScreenRect monitor = holding != monitors.end() ? *holding : virtual_screen;

    const int32_t lowest_x = monitor.left + margin;
    // On a monitor 300 wide starting at 0, at scale 1, this is max(300 - 12 - 380, 0) = 0 while
    // lowest_x is 12.
    const int32_t highest_x = std::max(monitor.right - margin - width, monitor.left);
    // With no valid range (a monitor narrower than the panel and two margins) the upper end wins: the panel then
    // starts at the monitor's left edge instead of a margin further right, off the monitor.
    const int32_t x = std::min(std::max(centre_x - width / 2, lowest_x), highest_x);
    int32_t y = rect.bottom - margin - height;  // inside the area, at its bottom
    // The margin counts twice, towards the area and towards the monitor's edge. At scale 1 on a
    // monitor ending at 1080, an area ending at 900 fits (964 <= 1068) and y becomes 912; one
    // ending at 1010 does not (1074), and the panel goes above if the area's top is at least 76
    // below the monitor's top.
    if (rect.bottom + margin + height <= monitor.bottom - margin) {
        y = rect.bottom + margin;
    } else if (rect.top - margin - height >= monitor.top + margin) {
        y = rect.top - margin - height;
    }
    layout.panel = {x, y, x + width, y + height};
    layout.panel_corner = video_px(scale, 16);
    return layout;
}

VideoFrameScene video_frame_scene(const VideoPanelModel* model, int32_t width, int32_t height) {
    VideoFrameScene scene;
    if (!model) return scene;
    const float s = model->scale;
    scene.border = video_px_rounded(s, 3);
    scene.colour = phase_colour(model->phase);
    if (model->phase != VideoPhase::Countdown) return scene;

    // Leaves two border widths free on each side, one for the border itself and one as a gap. An
    // 800 x 600 window at scale 1 allows 588, which the next line caps at 120.
    int32_t d = std::min(width, height) - 4 * scene.border;
    d = std::min(d, video_px(s, 120));
    // Tiny windows can make d negative; the floor of 24 keeps it positive for the unsigned
    // division and the font height below.
    if (d < 25) d = 24;
    const int32_t half = static_cast<int32_t>(static_cast<uint32_t>(d) / 2u);
    const int32_t cx = width / 2, cy = height / 2;
    scene.bubble = CountdownBubble{
        .rect = {cx - half, cy - half, cx + half, cy + half},
        .text = std::to_string(model->seconds_left),
        .font = {.icon = false, .height_px = truncate_to_i32(static_cast<float>(d) * 0.55f), .weight = 700},
    };
    return scene;
}

std::string video_status_text(const VideoPanelModel& model) {
    switch (model.phase) {
        case VideoPhase::Countdown:
            return std::string(tr("Aufnahme startet in", "Recording starts in")) + " " +
                   std::to_string(model.seconds_left) + " \u2026";
        case VideoPhase::Recording: {
            // Minutes are not carried into hours: 3725000 ms reads "62:05".
            const uint64_t minutes = model.elapsed_ms / 60000;
            const uint64_t seconds = model.elapsed_ms / 1000 % 60;
            return std::string(tr("Aufnahme", "Recording")) + "  " + two_digits(minutes) + ":" + two_digits(seconds);
        }
        case VideoPhase::Saving: break;
    }
    return std::string(tr("Video wird gespeichert \u2026", "Saving video \u2026"));
}

// Works from the right edge inwards: the discard button, then stop to its left, and the status
// text gets what remains after the dot. At 380 x 52 and scale 1, discard spans x 338 to 372, stop
// 236 to 332 and the status 36 to 230.
VideoPanelScene layout_video_panel(VideoPanelModel& model, int32_t width, int32_t height) {
    const float s = model.scale;
    const auto px = [s](float size) { return video_px(s, size); };
    VideoPanelScene scene;
    scene.background = {.rect = {0, 0, width, height}, .corner = px(16), .fill = WHITE, .outline = PANEL_OUTLINE};
    scene.dot = {.rect = {px(14), height / 2 - px(6), px(14) + px(12), height / 2 + px(6)},
                 .corner = px(12),
                 .fill = phase_colour(model.phase),
                 .outline = std::nullopt};

    const int32_t button_side = px(34);
    const int32_t discard_right = width - px(14) + px(6);
    model.discard_rect = {discard_right - button_side, (height - button_side) / 2, discard_right,
                          (height + button_side) / 2};
    const int32_t stop_right = model.discard_rect.left - px(6);
    model.stop_rect = {stop_right - px(96), model.discard_rect.top, stop_right, model.discard_rect.bottom};

    const OverlayFont ui_font{.icon = false, .height_px = px(14), .weight = 600};
    const OverlayFont icon_font{.icon = true, .height_px = px(16), .weight = 400};
    scene.status = {.rect = {px(14) + px(12) + px(10), 0, model.stop_rect.left - px(6), height},
                    .text = video_status_text(model),
                    .font = ui_font,
                    .color = TEXT_COLOUR,
                    .centred = false};
    // Must come after the rectangles are set, because the status text ends at stop_rect even while
    // saving.
    if (model.phase == VideoPhase::Saving) return scene;

    const bool discard_hovered = model.hovered == VideoPanelButton::Discard;
    scene.discard = SceneButton{
        .box = {.rect = model.discard_rect,
                .corner = px(10),
                .fill = discard_hovered ? DISCARD_HOVER_FILL : WHITE,
                .outline = std::nullopt},
        .glyph = {.rect = model.discard_rect,
                  .text = utf8_from_code_point(DISCARD_GLYPH),
                  .font = icon_font,
                  .color = discard_hovered ? DISCARD_HOVER_GLYPH : TEXT_COLOUR,
                  .centred = true},
        .label = std::nullopt,
    };
    const ScreenRect& stop = model.stop_rect;
    scene.stop = SceneButton{
        .box = {.rect = stop,
                .corner = px(10),
                .fill = model.hovered == VideoPanelButton::Stop ? STOP_HOVER_FILL : VIDEO_RED,
                .outline = std::nullopt},
        .glyph = {.rect = {stop.left + px(12), stop.top, stop.left + px(30), stop.bottom},
                  .text = utf8_from_code_point(STOP_GLYPH),
                  .font = icon_font,
                  .color = WHITE,
                  .centred = true},
        .label = SceneText{.rect = {stop.left + px(30) + px(4), stop.top, stop.right, stop.bottom},
                           .text = std::string(tr("Stopp", "Stop")),
                           .font = ui_font,
                           .color = WHITE,
                           .centred = false},
    };
    return scene;
}

std::optional<VideoPanelButton> video_panel_button_at(const VideoPanelModel& model, int32_t x, int32_t y) {
    // The stored rectangles remain filled in while saving, so the phase has to be checked before
    // them.
    if (model.phase == VideoPhase::Saving) return std::nullopt;
    if (rect_contains(model.stop_rect, x, y)) return VideoPanelButton::Stop;
    if (rect_contains(model.discard_rect, x, y)) return VideoPanelButton::Discard;
    return std::nullopt;
}

// The result lets a caller repaint only on a real change, not on every pointer move within one
// button.
bool video_panel_hover(VideoPanelModel& model, std::optional<VideoPanelButton> button) {
    if (model.hovered == button) return false;
    model.hovered = button;
    return true;
}

// Sets no stop flag itself; the caller has to act on true. Nothing here resets discard, so a click
// on Stop after one on Discard still discards. run_video_recording reads the flag once the
// recorder has been joined.
bool video_panel_click(VideoPanelModel& model, int32_t x, int32_t y) {
    const std::optional<VideoPanelButton> button = video_panel_button_at(model, x, y);
    if (!button) return false;
    // A discard is remembered before the stop goes out, so the recording sees both together.
    if (*button == VideoPanelButton::Discard) model.discard = true;
    return true;
}
