#pragma once
// Where everything on the overlay goes, as data: the toolbar's buttons and placement, and the scene that the
// painter draws (bright area, border, handles, size label, hint line, toolbar). All sizes are given for 96 DPI and
// scaled by the DPI of the monitor nearest a reference point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "overlay/overlay_model.h"

// s = DPI / 96 (1 when the DPI is unknown). px truncates toward zero, rounded rounds halves away from zero.
struct OverlayScale {
    double s = 1.0;
    int32_t px(double size) const;
    int32_t rounded(double size) const;
};
OverlayScale overlay_scale(uint32_t dpi);
OverlayScale overlay_scale_at(const OverlayEnv& env, OverlayPoint point);

// Rebuilds toolbar: the buttons of the mode in a row under the selection, above it when there is no room below,
// else inside its bottom edge. Empty without a selection and while a rectangle is drawn, moved or resized.
void layout_overlay_toolbar(OverlayModel& model, const OverlayEnv& env);

// The hint line of the mode in the current UI language.
std::string_view overlay_hint_text(CaptureMode mode);

// "{width} × {height}".
std::string overlay_size_text(const ScreenRect& rect);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb OVERLAY_ACCENT{0, 150, 155};
inline constexpr Rgb OVERLAY_WHITE{255, 255, 255};

// A rounded rectangle (corner = ellipse width and height) with optional outline and, when text is set, the text
// drawn over the whole box on one line, centred or left-aligned and vertically centred.
struct SceneBox {
    ScreenRect rect;
    int32_t corner = 0;
    Rgb fill;
    std::optional<Rgb> outline;  // one pixel; none: no outline
    friend bool operator==(const SceneBox&, const SceneBox&) = default;
};
struct SceneText {
    ScreenRect rect;
    std::string text;  // UTF-8
    OverlayFont font;
    Rgb color;
    bool centred = true;  // false: left-aligned, vertically centred
    friend bool operator==(const SceneText&, const SceneText&) = default;
};

struct SceneHandle {
    ScreenRect outer;  // accent
    ScreenRect inner;  // white
    friend bool operator==(const SceneHandle&, const SceneHandle&) = default;
};

struct SceneButton {
    SceneBox box;
    SceneText glyph;
    std::optional<SceneText> label;
    friend bool operator==(const SceneButton&, const SceneButton&) = default;
};

struct SceneToolbar {
    SceneBox shadow;
    SceneBox frame;
    std::vector<SceneButton> buttons;
    friend bool operator==(const SceneToolbar&, const SceneToolbar&) = default;
};

// One frame of the overlay in client coordinates (screen coordinates minus the screen's top-left), in drawing
// order: dimmed screen everywhere, bright, border, handles, size label, hint, toolbar.
struct OverlayScene {
    std::optional<ScreenRect> bright;  // copied from the undimmed grab
    std::vector<ScreenRect> border;    // four bands around bright, in OVERLAY_ACCENT
    std::vector<SceneHandle> handles;
    std::optional<SceneBox> size_box;
    std::optional<SceneText> size_text;
    std::optional<SceneBox> hint_box;
    std::optional<SceneText> hint_text;
    std::optional<SceneToolbar> toolbar;
};

// env.text_extent measures the size label and the hint.
OverlayScene overlay_scene(const OverlayModel& model, const OverlayEnv& env);

// Where the window must be painted again when it shows after instead of before: for each part that differs (the
// bright area with its border, each handle, the size label, the hint line, the toolbar with its shadow), the
// rectangle it covered and the one it covers now. Empty when nothing changed. Client coordinates.
std::vector<ScreenRect> overlay_scene_damage(const OverlayScene& before, const OverlayScene& after);
