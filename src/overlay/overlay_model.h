#pragma once
// The selection overlay's rules as plain data: what a press, a pointer move, a release, a key or a timer tick does
// to the selection, what a click would select, and which cursor shape shows. The window procedure feeds messages
// in and paints what comes out; whatever the rules must ask the system (DPI, modifier keys held now, child
// windows, text widths) comes through OverlayEnv, so tests answer it with fakes.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "capture/capture_types.h"
#include "settings/settings.h"

// Open while the overlay runs; any other value ends it.
enum class OverlayResult : uint8_t {
    Edit = 0,
    Copy = 1,
    Save = 2,
    StartScrolling = 3,
    StartRecording = 4,
    Cancel = 5,
    Open = 0xFF,
};

struct OverlayPoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const OverlayPoint&, const OverlayPoint&) = default;
};

// The pointer interaction in progress.
struct DragNone {
    friend bool operator==(const DragNone&, const DragNone&) = default;
};
// A press outside the selection; anchor is the snapped press point.
struct DragNewRect {
    bool moved = false;
    OverlayPoint anchor;
    friend bool operator==(const DragNewRect&, const DragNewRect&) = default;
};
// A press inside the selection.
struct DragMove {
    OverlayPoint press;
    ScreenRect start;
    friend bool operator==(const DragMove&, const DragMove&) = default;
};
// A press on one of the selection's handles (0 to 7).
struct DragResize {
    int handle = 0;
    ScreenRect start;
    friend bool operator==(const DragResize&, const DragResize&) = default;
};
// A press on a toolbar button; the button acts only when the release lands on a button with the same result.
struct DragToolbarPressed {
    OverlayResult result = OverlayResult::Cancel;
    friend bool operator==(const DragToolbarPressed&, const DragToolbarPressed&) = default;
};
using OverlayDrag = std::variant<DragNone, DragNewRect, DragMove, DragResize, DragToolbarPressed>;

// A font the overlay draws with: the UI face ("Segoe UI") or the icon font, a character height in pixels.
struct OverlayFont {
    bool icon = false;
    int32_t height_px = 0;
    int32_t weight = 400;
    friend bool operator==(const OverlayFont&, const OverlayFont&) = default;
};

struct OverlayTextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

struct OverlayButton {
    ScreenRect rect;     // screen coordinates
    char32_t glyph = 0;  // one character of the icon font
    std::string label;   // UTF-8, in the UI language of the layout; empty for the cancel button
    OverlayResult result = OverlayResult::Cancel;
    bool primary = false;  // accent colours and a semibold caption
};

// What the rules ask the system. An unset function answers "unknown" or "no": DPI 0 (read as 96), no key held,
// no child window, text without extent.
struct OverlayEnv {
    // Effective DPI of the monitor nearest the point; 0 when it cannot be read.
    std::function<uint32_t(OverlayPoint)> dpi_at;
    // Held at this moment (read when the rule needs it, not when the message was sent).
    std::function<bool()> alt_down;
    std::function<bool()> ctrl_down;
    // The visible, enabled, non-transparent child of window at a screen point, one level down; none when there is
    // none. A window may answer with itself, which ends a descent.
    std::function<std::optional<ChildWindow>(uintptr_t window, OverlayPoint point)> child_at;
    std::function<OverlayTextExtent(std::string_view text, const OverlayFont& font)> text_extent;
};

// The portable part of one open overlay. Screen coordinates throughout; rectangles are right and bottom exclusive.
struct OverlayModel {
    std::vector<WindowRect> windows;      // selectable windows in Z order, topmost first
    std::vector<MonitorRect> monitors;    // in the system's enumeration order
    std::vector<int32_t> snap_x;          // left and right of every window in list order, then of every monitor
    std::vector<int32_t> snap_y;          // top and bottom likewise
    ScreenRect screen;                    // the virtual screen, and the window's own position and size
    OverlayPoint cursor;                  // last pointer position
    std::optional<ScreenRect> selection;  // may lie partly or wholly outside screen after arrow keys
    std::optional<ScreenRect> hovered;    // what a click would select
    OverlayDrag drag;
    std::vector<OverlayButton> toolbar;
    std::optional<size_t> hovered_button;  // index into toolbar
    bool window_snap = true;
    CaptureMode mode = CaptureMode::Screenshot;
    OverlayResult default_action = OverlayResult::Copy;  // Enter and double-click in screenshot mode
    OverlayResult result = OverlayResult::Open;
};

// What the window procedure must do after an input besides what the model changed.
struct OverlayEffect {
    bool repaint = false;
    bool release_capture = false;
};

enum class OverlayCursor : uint8_t { Cross, Hand, SizeAll, SizeNwse, SizeNs, SizeNesw, SizeWe };

// Virtual keys the overlay acts on (the values Windows uses).
inline constexpr uint32_t OVERLAY_VK_ENTER = 0x0D;
inline constexpr uint32_t OVERLAY_VK_ESCAPE = 0x1B;
inline constexpr uint32_t OVERLAY_VK_LEFT = 0x25;
inline constexpr uint32_t OVERLAY_VK_UP = 0x26;
inline constexpr uint32_t OVERLAY_VK_RIGHT = 0x27;
inline constexpr uint32_t OVERLAY_VK_DOWN = 0x28;

// The model as it opens: snap edges from the lists, no selection, nothing hovered yet (the caller sets cursor and
// runs update_hovered_window once the window exists). Reads window_snap and open_editor_after_capture.
OverlayModel make_overlay_model(ScreenRect screen, std::vector<WindowRect> windows, std::vector<MonitorRect> monitors,
                                CaptureMode mode, const Settings& settings);

// Normalised: left and top the smaller coordinates, right and bottom the larger.
ScreenRect rect_from_points(OverlayPoint a, OverlayPoint b);

// Handle points clockwise from the top-left corner: 0 top-left, 1 top-middle, 2 top-right, 3 right-middle,
// 4 bottom-right, 5 bottom-middle, 6 bottom-left, 7 left-middle.
std::array<OverlayPoint, 8> selection_handle_points(const ScreenRect& selection);

// Each coordinate moves to the nearest edge closer than 10 pixels at 96 DPI (scaled), the earlier edge on a tie;
// unchanged with snapping off or Alt held.
OverlayPoint snap_point(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point);

// Recomputes hovered from cursor: the topmost window there (or, with the part modifier, its smallest child of at
// least 80 x 60 found by descending up to 12 levels), clipped to the screen; else the monitor; else the screen.
void update_hovered_window(OverlayModel& model, const OverlayEnv& env);

// The first handle (0 to 7) whose square of side 2Z + 1 around its point holds the point; none without selection.
std::optional<int> hit_selection_handle(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point);

// The first toolbar button under the point; never while a rectangle is drawn, moved or resized.
std::optional<size_t> toolbar_button_at(const OverlayModel& model, OverlayPoint point);
bool over_toolbar_button(const OverlayModel& model, OverlayPoint point);

// Inputs, one per window message. Points are screen coordinates.
OverlayEffect overlay_mouse_down(OverlayModel& model, const OverlayEnv& env, OverlayPoint point);
OverlayEffect overlay_mouse_move(OverlayModel& model, const OverlayEnv& env, OverlayPoint point);
OverlayEffect overlay_mouse_up(OverlayModel& model, const OverlayEnv& env, OverlayPoint point);
OverlayEffect overlay_double_click(OverlayModel& model, const OverlayEnv& env, OverlayPoint point);
OverlayEffect overlay_right_button_up(OverlayModel& model);
OverlayEffect overlay_timer_tick(OverlayModel& model, const OverlayEnv& env);
// modifier_bits as WM_OVERLAY_KEY carries them: OVERLAY_KEY_CTRL, OVERLAY_KEY_SHIFT, OVERLAY_KEY_ALT.
OverlayEffect overlay_key_action(OverlayModel& model, const OverlayEnv& env, uint32_t vk, uint32_t modifier_bits);

OverlayCursor overlay_cursor(const OverlayModel& model, const OverlayEnv& env, OverlayPoint point);

// True while a rectangle is being drawn, moved or resized (the toolbar is hidden then).
bool is_shaping(const OverlayDrag& drag);
