#pragma once
// The scrolling capture's decisions as plain code: the loop that turns the wheel, grabs, stitches and decides
// when to stop, the counters behind those decisions, and the panel's layout and texts. Everything the loop asks
// of the system (the screen, the pointer, the wheel, the clock, the panel) comes in through ScrollIo, which the
// Windows build binds to the real thing (scroll_capture.cpp) and tests bind to fakes.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_types.h"
#include "images/rgba_bitmap.h"
#include "stitch/stitcher.h"

// Only the panel moves it away from Running; the loop reads it and never writes it.
enum class ScrollRun : uint8_t {
    Cancel = 0,   // cancel button or Esc: throw away what was taken
    Finish = 1,   // Done button or Enter: keep what was taken
    Running = 2,  // the loop goes on
};

enum class ScrollPanelButton : uint8_t { Done = 0, Cancel = 1 };

inline constexpr int32_t WHEEL_NOTCH = 120;  // wheel units of one notch
inline constexpr int32_t MIN_WHEEL_STEP = 30;
// An image taller than this ends the capture; it keeps the rows stitched up to then.
inline constexpr uint64_t MAX_SCROLL_ROWS = 39'999;
inline constexpr uint32_t UNMOVED_LIMIT = 2;  // a third Unmoved since the last match ends the capture
inline constexpr uint32_t FAILURE_LIMIT = 4;  // a fifth NoMatch since the last match ends it

inline constexpr uint32_t SETTLE_MS = 300;         // after the pointer moved into the area, before the first grab
inline constexpr uint32_t AFTER_WHEEL_MS = 70;     // for the scrolled window to repaint
inline constexpr uint32_t PAUSED_POLL_MS = 120;    // while the pointer is outside the area
inline constexpr uint32_t STABLE_GRAB_MS = 45;     // between the grabs of one stable frame
inline constexpr uint32_t STABLE_GRAB_TRIES = 14;  // regrabs before an unsteady screen is taken as it is

// The loop's own counters. Only a match resets failures and unmoved.
struct ScrollCounters {
    int32_t step = WHEEL_NOTCH;  // wheel units per step
    uint32_t failures = 0;       // NoMatch frames since the last match
    uint32_t unmoved = 0;        // Unmoved frames since the last match
    friend bool operator==(const ScrollCounters&, const ScrollCounters&) = default;
};

enum class ScrollNext : uint8_t {
    Continue,    // the next pass
    ScrollBack,  // turn the wheel back by back_units, let it settle, drop that frame; then the next pass
    Stop,        // leave the loop and keep the image
};

struct ScrollStep {
    ScrollCounters counters;
    ScrollNext next = ScrollNext::Continue;
    int32_t back_units = 0;  // for ScrollBack: the step that overshot
    friend bool operator==(const ScrollStep&, const ScrollStep&) = default;
};

// What one stitcher outcome does to the counters. scrolling_rows are the rows that move with the wheel: the
// stitcher's band between header and footer, which the next step aims to move by about six tenths.
ScrollStep scroll_step(const ScrollCounters& counters, const StitchOutcome& outcome, uint32_t scrolling_rows);

// The system as the loop sees it. Every member is required.
struct ScrollIo {
    std::function<std::vector<uint8_t>()> grab;     // the area once, BGRA rows as the stitcher takes them
    std::function<void(uint32_t ms)> wait;          // serves the thread's messages meanwhile
    std::function<bool()> pointer_inside;           // the pointer is in the area now
    std::function<void(int32_t delta)> send_wheel;  // negative turns the content up, as towards the user
    std::function<ScrollRun()> run;
    std::function<void(bool paused)> show_paused;
    std::function<void(uint64_t rows)> show_rows;
};

// Whether one more step, which adds at most a frame, keeps an image of rows so far within MAX_DECODED_PIXELS.
bool scroll_image_may_grow(uint64_t rows, uint32_t width, uint32_t frame_height);

// Grabs until two grabs in a row are equal, 45 ms apart, at most 15 grabs; then the last one.
std::vector<uint8_t> grab_until_stable(const ScrollIo& io);

// The whole capture after the windows are up and the pointer is in the middle of the area: the first frame,
// then wheel step, grab and stitch until the content stops moving, frames keep failing to match, the image
// passes MAX_SCROLL_ROWS or may not grow any more (scroll_image_may_grow), or the panel ends it. The stitcher to
// finish, or none when the panel cancelled (or the first grab was not width x height, which only a grab without
// memory gives). The stitcher's output is reserved for the tallest image the loop lets it reach and holds its rows
// as pixels says.
std::optional<Stitcher> run_scroll_loop(uint32_t width, uint32_t height, const ScrollIo& io,
                                        StitchPixels pixels = StitchPixels::AsGrabbed);

// The stitched image as opaque RGBA: taken over as it is from a stitcher that made it so, else blue and red
// swapped in place and every alpha set to 255.
RgbaBitmap scroll_image(Stitcher&& stitcher);

// --- The two windows ------------------------------------------------------------------------------------------

// Sizes are given for 96 DPI and multiplied by scale = DPI / 96 (1 when the DPI cannot be read).
float scroll_scale(uint32_t dpi);
// ⌊size * scale⌋ in 32-bit floats: truncated toward zero, NaN 0, out of range the nearest 32-bit limit.
int32_t scaled_px(float size, float scale);
// size * scale rounded, halves away from zero.
int32_t scaled_rounded(float size, float scale);

// The teal border drawn round the area, outside it: border width round(3 s).
ScreenRect scroll_frame_rect(const ScreenRect& area, float scale);

struct PanelSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t margin = 0;
};
PanelSize scroll_panel_size(float scale);

// The first monitor that holds the area's centre, else the virtual screen.
ScreenRect scroll_panel_monitor(const std::vector<MonitorRect>& monitors, const ScreenRect& area,
                                const ScreenRect& virtual_screen);

// The panel's top-left corner: centred under the area, else above it, else inside its bottom edge; kept a margin
// inside the monitor. On a monitor narrower than the panel and two margins it starts at the monitor's left edge.
struct PanelOrigin {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const PanelOrigin&, const PanelOrigin&) = default;
};
PanelOrigin scroll_panel_origin(const ScreenRect& area, const ScreenRect& monitor, const PanelSize& size);

// Everything the panel paints, in client coordinates of a width x height panel.
struct ScrollPanelLayout {
    int32_t outline_corner = 0;
    ScreenRect dot;
    int32_t dot_corner = 0;
    ScreenRect text;
    int32_t text_height_px = 0;  // "Segoe UI", weight 400
    ScreenRect done;
    ScreenRect cancel;
    int32_t button_corner = 0;
    int32_t done_label_height_px = 0;    // "Segoe UI", weight 600
    int32_t cancel_glyph_height_px = 0;  // the icon font, weight 400
};
ScrollPanelLayout scroll_panel_layout(int32_t width, int32_t height, float scale);

// Done when done holds the point, else Cancel when cancel does, else none.
std::optional<ScrollPanelButton> scroll_panel_button_at(const ScreenRect& done, const ScreenRect& cancel, int32_t x,
                                                        int32_t y);

// The panel's status line in the current UI language: the paused hint, or the rows so far.
std::string scroll_status_text(bool paused, uint64_t rows);

// value in decimal with separator before every third digit from the right: 1234 with "," is "1,234".
std::string digits_grouped(uint64_t value, char separator);

inline constexpr char32_t CANCEL_GLYPH = 0xE711;
