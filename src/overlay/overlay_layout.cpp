/*
 * Works out what the overlay shows and where, and draws nothing itself. layout_overlay_toolbar
 * writes the placed buttons into model.toolbar, and overlay_scene only reads them, so the layout
 * has to run again after a change of selection, drag or mode and before the next scene is built.
 * Text sizes and DPI come in through the callbacks of OverlayEnv, either of which may be missing.
 * All placing happens in screen coordinates, and the last step of overlay_scene shifts the result
 * to client coordinates. overlay_scene_damage compares two finished scenes, so the areas it
 * returns for repainting are client coordinates as well.
 */
#include "overlay/overlay_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/utf.h"
#include "settings/json_text.h"
#include "base/ui_lang.h"

namespace {

constexpr Rgb LABEL_FILL{24, 26, 30};
constexpr Rgb HINT_OUTLINE{70, 74, 80};
constexpr Rgb HINT_INK{240, 242, 245};
constexpr Rgb SHADOW_FILL{10, 10, 12};
constexpr Rgb FRAME_OUTLINE{222, 224, 229};
constexpr Rgb ACCENT_HOVERED{0, 128, 133};
constexpr Rgb BUTTON_INK{35, 38, 43};
constexpr Rgb BUTTON_HOVERED{232, 234, 238};
constexpr Rgb CANCEL_HOVERED{251, 233, 233};
constexpr Rgb CANCEL_INK_HOVERED{198, 40, 40};

// icon_substitutes has signs for GLYPH_RECORD and GLYPH_CANCEL only; for the other four it offers
// the first letter of the button's label. The cancel button has no label, so it depends on its
// sign.
constexpr char32_t GLYPH_EDIT = 0xE70F;
constexpr char32_t GLYPH_COPY = 0xE8C8;
constexpr char32_t GLYPH_SAVE = 0xE74E;
constexpr char32_t GLYPH_SCROLL = 0xE74B;
constexpr char32_t GLYPH_RECORD = 0xE714;
constexpr char32_t GLYPH_CANCEL = 0xE711;

// The sum is formed in 64 bits, so two large coordinates cannot overflow. The division truncates
// towards zero: (0, 5) gives 2 and (-5, 0) gives -2.
int32_t middle(int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); }

OverlayTextExtent measure(const OverlayEnv& env, std::string_view text, const OverlayFont& font) {
    return env.text_extent ? env.text_extent(text, font) : OverlayTextExtent{};
}

// The first monitor in list order that contains the point; a point in a gap between monitors gets
// the whole screen. The result refers into the model, so it must not outlive a change to
// model.monitors.
const MonitorRect& monitor_or_screen(const OverlayModel& model, OverlayPoint point) {
    for (const MonitorRect& m : model.monitors)
        if (rect_contains(m, point.x, point.y)) return m;
    return model.screen;
}

// The order here is the order on screen, left to right, with the cancel button last and without a
// label. In screenshot mode a default_action other than Edit or Copy leaves no button primary.
std::vector<OverlayButton> buttons_of_mode(const OverlayModel& model) {
    const OverlayButton cancel{.glyph = GLYPH_CANCEL, .result = OverlayResult::Cancel};
    switch (model.mode) {
        case CaptureMode::Screenshot:
            return {{.glyph = GLYPH_EDIT,
                     .label = std::string(tr("Bearbeiten", "Edit")),
                     .result = OverlayResult::Edit,
                     .primary = model.default_action == OverlayResult::Edit},
                    {.glyph = GLYPH_COPY,
                     .label = std::string(tr("Kopieren", "Copy")),
                     .result = OverlayResult::Copy,
                     .primary = model.default_action == OverlayResult::Copy},
                    {.glyph = GLYPH_SAVE, .label = std::string(tr("Speichern", "Save")), .result = OverlayResult::Save},
                    cancel};
        case CaptureMode::Scrolling:
            return {{.glyph = GLYPH_SCROLL,
                     .label = std::string(tr("Scrollen starten", "Start scrolling")),
                     .result = OverlayResult::StartScrolling,
                     .primary = true},
                    cancel};
        default:
            return {{.glyph = GLYPH_RECORD,
                     .label = std::string(tr("Aufnahme starten", "Start recording")),
                     .result = OverlayResult::StartRecording,
                     .primary = true},
                    cancel};
    }
}

struct ButtonColors {
    Rgb fill, ink;
};

ButtonColors button_colors(const OverlayButton& button, bool hovered) {
    // Primary is tested first, so the accent colours win over those of the other cases.
    if (button.primary) return {hovered ? ACCENT_HOVERED : OVERLAY_ACCENT, OVERLAY_WHITE};
    if (button.result == OverlayResult::Cancel)
        return hovered ? ButtonColors{CANCEL_HOVERED, CANCEL_INK_HOVERED} : ButtonColors{OVERLAY_WHITE, BUTTON_INK};
    return {hovered ? BUTTON_HOVERED : OVERLAY_WHITE, BUTTON_INK};
}

// Everything is placed in screen coordinates first; the scene is handed out in the window's client coordinates.
struct ToClient {
    // The screen position of the client area's origin. With dx = -1920, a left edge at -1900
    // becomes 20.
    int32_t dx, dy;
    ScreenRect operator()(const ScreenRect& r) const { return {r.left - dx, r.top - dy, r.right - dx, r.bottom - dy}; }
};

// Four bands of thickness t just outside r, so the border covers no pixel of the area itself. Top
// and bottom bands include the corners, so no two bands overlap: {100, 100, 300, 200} with t = 2
// gives {98, 98, 302, 100} on top and {98, 100, 100, 200} on the left.
void add_border(OverlayScene& scene, const ScreenRect& r, int32_t t) {
    scene.border = {{r.left - t, r.top - t, r.right + t, r.top},
                    {r.left - t, r.bottom, r.right + t, r.bottom + t},
                    {r.left - t, r.top, r.left, r.bottom},
                    {r.right, r.top, r.right + t, r.bottom}};
}

void add_handles(OverlayScene& scene, const ScreenRect& selection, const OverlayScale& scale) {
    // The outer square is 2k + 1 pixels wide, which puts the handle point on its middle pixel. At
    // scale 1, k is 5 and the inset 2 (1.5 rounded up), so an 11 px square holds a 7 px one. The
    // minimum inset of 1 keeps a visible rim at small scales.
    const int32_t k = scale.rounded(5);
    const int32_t inset = std::max(scale.rounded(1.5), 1);
    for (const OverlayPoint p : selection_handle_points(selection)) {
        const ScreenRect outer{p.x - k, p.y - k, p.x + k + 1, p.y + k + 1};
        scene.handles.push_back(
            {outer, {outer.left + inset, outer.top + inset, outer.right - inset, outer.bottom - inset}});
    }
}

void add_size_label(OverlayScene& scene, const OverlayModel& model, const OverlayEnv& env, const ScreenRect& r,
                    const OverlayScale& scale) {
    const OverlayFont font{.height_px = scale.px(13), .weight = 600};
    std::string text = overlay_size_text(r);
    const OverlayTextExtent extent = measure(env, text, font);
    const int32_t w = extent.width + 2 * scale.px(8), h = extent.height + 2 * scale.px(4);
    // Sits 6 px above the rectangle, flush with its left edge. A 60 x 16 text at scale 1 makes a
    // 76 x 24 box, so a rectangle whose top is 30 px below the screen's top still has room above
    // it, and one at 29 px does not.
    ScreenRect box{r.left, r.top - scale.px(6) - h, r.left + w, r.top - scale.px(6)};
    // No room above the rectangle: inside its top-left corner instead.
    if (box.top < model.screen.top) {
        box = {r.left + scale.px(6), r.top + scale.px(6), r.left + scale.px(6) + w, r.top + scale.px(6) + h};
    }
    scene.size_box = SceneBox{.rect = box, .corner = scale.px(8), .fill = LABEL_FILL};
    scene.size_text = SceneText{.rect = box, .text = std::move(text), .font = font, .color = OVERLAY_WHITE};
}

void add_hint(OverlayScene& scene, const OverlayModel& model, const OverlayEnv& env, const OverlayScale& scale) {
    // The hint goes to the monitor under the cursor. The caller took the scale at the cursor too,
    // as nothing is selected while the hint shows.
    const MonitorRect& monitor = monitor_or_screen(model, model.cursor);
    const OverlayFont font{.height_px = scale.px(14), .weight = 400};
    std::string text(overlay_hint_text(model.mode));
    const OverlayTextExtent extent = measure(env, text, font);
    const int32_t w = extent.width + scale.px(32), h = extent.height + scale.px(16);
    const int32_t left = monitor.left + (monitor.right - monitor.left - w) / 2;
    const int32_t top = monitor.top + scale.px(24);
    const ScreenRect box{left, top, left + w, top + h};
    scene.hint_box = SceneBox{.rect = box, .corner = scale.px(12), .fill = LABEL_FILL, .outline = HINT_OUTLINE};
    scene.hint_text = SceneText{.rect = box, .text = std::move(text), .font = font, .color = HINT_INK};
}

// Needs a non-empty toolbar, since front() and back() are undefined on an empty vector;
// overlay_scene checks that first.
SceneToolbar toolbar_scene(const OverlayModel& model, const OverlayScale& scale) {
    const ScreenRect& first = model.toolbar.front().rect;
    const ScreenRect& last = model.toolbar.back().rect;
    // The same padding as in layout_overlay_toolbar, so the frame fills exactly the space reserved
    // there. Change both together.
    const int32_t pad = scale.px(5);
    const ScreenRect frame{first.left - pad, first.top - pad, last.right + pad, last.bottom + pad};
    // The shadow is the frame moved by fixed, unscaled pixels: it shows 1 px at the right and 3 px
    // at the bottom.
    SceneToolbar toolbar{
        .shadow = {.rect = {frame.left + 1, frame.top + 2, frame.right + 1, frame.bottom + 3},
                   .corner = scale.px(14),
                   .fill = SHADOW_FILL},
        .frame = {.rect = frame, .corner = scale.px(14), .fill = OVERLAY_WHITE, .outline = FRAME_OUTLINE},
    };
    for (size_t i = 0; i < model.toolbar.size(); ++i) {
        const OverlayButton& button = model.toolbar[i];
        const ButtonColors colors = button_colors(button, model.hovered_button == i);
        const ScreenRect& r = button.rect;
        // The 12 px inset and 16 px glyph width repeat the terms of the button's width in
        // layout_overlay_toolbar; a change in one place needs the same change in the other.
        const ScreenRect strip{r.left + scale.px(12), r.top, r.left + scale.px(12) + scale.px(16), r.bottom};
        SceneButton scene_button{
            .box = {.rect = r, .corner = scale.px(10), .fill = colors.fill},
            .glyph = {.rect = strip,
                      .text = utf8_from_code_point(button.glyph),
                      .font = {.icon = true, .height_px = scale.px(16), .weight = 400},
                      .color = colors.ink},
        };
        if (!button.label.empty()) {
            // Starts 7 px after the glyph and runs to the button's right edge. Labels are measured
            // at weight 400, so a primary label, drawn at 600, can use the right padding for its
            // extra width.
            scene_button.label = SceneText{.rect = {strip.right + scale.px(7), r.top, r.right, r.bottom},
                                           .text = button.label,
                                           .font = {.height_px = scale.px(14), .weight = button.primary ? 600 : 400},
                                           .color = colors.ink,
                                           .centred = false};
        }
        toolbar.buttons.push_back(std::move(scene_button));
    }
    return toolbar;
}

// Has to shift each rectangle in the scene exactly once. A new scene member with a rectangle needs
// a line here, or it is drawn off its place whenever the screen's origin is not (0, 0).
void move_to_client(OverlayScene& scene, const ToClient& client) {
    if (scene.bright) scene.bright = client(*scene.bright);
    for (ScreenRect& band : scene.border) band = client(band);
    for (SceneHandle& handle : scene.handles) handle = {client(handle.outer), client(handle.inner)};
    for (auto* box : {&scene.size_box, &scene.hint_box})
        if (*box) (*box)->rect = client((*box)->rect);
    for (auto* text : {&scene.size_text, &scene.hint_text})
        if (*text) (*text)->rect = client((*text)->rect);
    if (scene.toolbar) {
        scene.toolbar->shadow.rect = client(scene.toolbar->shadow.rect);
        scene.toolbar->frame.rect = client(scene.toolbar->frame.rect);
        for (SceneButton& button : scene.toolbar->buttons) {
            button.box.rect = client(button.box.rect);
            button.glyph.rect = client(button.glyph.rect);
            if (button.label) button.label->rect = client(button.label->rect);
        }
    }
}

}  // namespace

// Truncates, where rounded() goes to the nearest pixel: 13 at scale 1.5 is 19.5, giving 19 here
// and 20 there. Sums of parts differ from a scaled sum, too: at 1.25, 2 * px(6) is 14 but px(12)
// is 15. Lengths that must match have to be built from the same calls.
int32_t OverlayScale::px(double size) const { return static_cast<int32_t>(size * s); }

int32_t OverlayScale::rounded(double size) const { return static_cast<int32_t>(std::round(size * s)); }

// 96 DPI is scale 1, so 144 gives 1.5. A DPI of 0 stands for unknown and counts as scale 1;
// overlay_scale_at passes it when there is no dpi_at callback.
OverlayScale overlay_scale(uint32_t dpi) { return {dpi == 0 ? 1.0 : dpi / 96.0}; }

OverlayScale overlay_scale_at(const OverlayEnv& env, OverlayPoint point) {
    return overlay_scale(env.dpi_at ? env.dpi_at(point) : 0);
}

void layout_overlay_toolbar(OverlayModel& model, const OverlayEnv& env) {
    // Cleared before the early return, so a selection that is gone or still being shaped leaves no
    // old buttons behind.
    model.toolbar.clear();
    if (!model.selection || is_shaping(model.drag)) return;
    const ScreenRect& sel = *model.selection;
    const OverlayScale scale = overlay_scale_at(env, {middle(sel.left, sel.right), sel.bottom});

    std::vector<OverlayButton> buttons = buttons_of_mode(model);
    const OverlayFont label_font{.height_px = scale.px(14), .weight = 400};
    std::vector<int32_t> widths;
    for (const OverlayButton& button : buttons) {
        // Padding on both sides plus the glyph. At scale 1 that is 40 px; a 100 px label makes
        // 147, and the button without a label gets 38.
        const int32_t base = 2 * scale.px(12) + scale.px(16);
        widths.push_back(button.label.empty() ? base - scale.px(2)
                                              : base + measure(env, button.label, label_font).width + scale.px(7));
    }

    const int32_t h = scale.px(34), gap = scale.px(4), pad = scale.px(5), margin = scale.px(10);
    // Each mode has at least two buttons, so size() - 1 cannot wrap. Widths of 147 and 38 give 10
    // + 4 + 185 = 199 at scale 1.
    int32_t total_w = 2 * pad + gap * static_cast<int32_t>(buttons.size() - 1);
    for (int32_t w : widths) total_w += w;
    const int32_t total_h = h + 2 * pad;

    // The selection's centre decides, so a selection across two monitors keeps its toolbar on one
    // of them.
    const MonitorRect& area = monitor_or_screen(model, {middle(sel.left, sel.right), middle(sel.top, sel.bottom)});
    // Centred under the selection, then pushed into the area: with an area of 0 to 1920, a width
    // of 199 and a centre at 1900, 1801 becomes 1711. std::clamp is undefined when the upper bound
    // is below the lower one, so the inner max raises it for a toolbar wider than the area, which
    // then starts at the left margin.
    const int32_t x = std::clamp(middle(sel.left, sel.right) - total_w / 2, area.left + margin,
                                 std::max(area.right - total_w - margin, area.left + margin));
    int32_t y = sel.bottom - margin - total_h;  // inside the selection, at its bottom edge
    // Below the selection is preferred, then above, then inside. At scale 1 the toolbar is 44 px
    // high, so on an area from 0 to 1080 it fits below down to a selection bottom of 1016, and
    // above from a selection top of 64. A selection of the full height gets y = 1026.
    if (sel.bottom + margin + total_h <= area.bottom - margin) {
        y = sel.bottom + margin;
    } else if (sel.top - total_h - margin >= area.top + margin) {
        y = sel.top - total_h - margin;
    }

    int32_t left = x + pad;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].rect = {left, y + pad, left + widths[i], y + pad + h};
        left += widths[i] + gap;
    }
    // hovered_button is an index into this list and is not adjusted here.
    model.toolbar = std::move(buttons);
}

// add_hint measures the text as a single string and sets no limit on the box width, so a longer
// text widens the box.
std::string_view overlay_hint_text(CaptureMode mode) {
    switch (mode) {
        case CaptureMode::Screenshot:
            return tr(
                "Bereich aufziehen oder Fenster anklicken  ·  Strg: Fensterteil  ·  Alt: ohne Einrasten  ·  "
                "Esc: Abbrechen",
                "Drag an area or click a window  ·  Ctrl: window part  ·  Alt: no snapping  ·  Esc: cancel");
        case CaptureMode::Scrolling:
            return tr(
                "Scrolling-Screenshot: scrollbaren Bereich anklicken oder aufziehen  ·  Strg: ganzes Fenster  ·  "
                "Esc: Abbrechen",
                "Scrolling screenshot: click or drag the scrollable area  ·  Ctrl: whole window  ·  Esc: cancel");
        default:
            return tr("Video: Bereich aufziehen oder Fenster anklicken  ·  Strg: Fensterteil  ·  Esc: Abbrechen",
                      "Video: drag an area or click a window  ·  Ctrl: window part  ·  Esc: cancel");
    }
}

std::string overlay_size_text(const ScreenRect& rect) {
    // Widened before subtracting, so coordinates far apart cannot overflow. A left of -1920 and a
    // right of 0 give a width of 1920.
    return std::to_string(int64_t{rect.right} - rect.left) + " × " + std::to_string(int64_t{rect.bottom} - rect.top);
}

OverlayScene overlay_scene(const OverlayModel& model, const OverlayEnv& env) {
    OverlayScene scene;
    const auto* draw = std::get_if<DragNewRect>(&model.drag);
    // A press that has not moved yet does not count as drawing: the selection or hovered area
    // stays lit until the drag moves.
    const bool drawing = draw && draw->moved;
    // With a selection this is the point layout_overlay_toolbar takes its scale from. Another
    // point could lie on a monitor with a different DPI, and glyphs and padding would no longer
    // fit the button rectangles.
    const OverlayPoint reference =
        model.selection ? OverlayPoint{middle(model.selection->left, model.selection->right), model.selection->bottom}
                        : model.cursor;
    const OverlayScale scale = overlay_scale_at(env, reference);

    if (drawing) {
        scene.bright = rect_from_points(draw->anchor, snap_point(model, env, model.cursor));
    } else if (model.selection) {
        scene.bright = model.selection;
    } else {
        scene.bright = model.hovered;
    }
    if (scene.bright) {
        const bool chosen = drawing || model.selection;
        // A merely hovered area gets the thicker border: at scale 1.5 it is 5 px against 3 px for
        // a chosen one.
        add_border(scene, *scene.bright, chosen ? std::max(scale.rounded(2), 1) : scale.rounded(3));
        // Tests draw, not drawing, so the handles disappear as soon as a new rectangle is begun,
        // before it has moved.
        if (model.selection && !draw) add_handles(scene, *model.selection, scale);
        add_size_label(scene, model, env, *scene.bright, scale);
    }
    if (!model.selection && !drawing) add_hint(scene, model, env, scale);
    if (!model.toolbar.empty()) scene.toolbar = toolbar_scene(model, scale);
    // Must stay last: the steps above compare with monitor and screen edges, which are in screen
    // coordinates.
    move_to_client(scene, {model.screen.left, model.screen.top});
    return scene;
}

namespace {

// The smallest rectangle around both. An empty one still counts with its coordinates: {0, 0, 0, 0}
// and {100, 100, 200, 200} give {0, 0, 200, 200}.
ScreenRect hull(const ScreenRect& a, const ScreenRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// One pixel more on every side: a box's outline pen and the text's overhang stay inside what is repainted.
void add_grown(std::vector<ScreenRect>& out, const ScreenRect& r) {
    // Empty rectangles are dropped before growing, as one of zero width would otherwise come out 2
    // px wide.
    if (r.left >= r.right || r.top >= r.bottom) return;
    out.push_back({r.left - 1, r.top - 1, r.right + 1, r.bottom + 1});
}

// The border lies outside the bright area, so its bands are joined in. {100, 100, 300, 200} with a
// 2 px border becomes {98, 98, 302, 202}, then {97, 97, 303, 203} after growing.
void add_bright(std::vector<ScreenRect>& out, const OverlayScene& scene) {
    if (!scene.bright) return;
    ScreenRect covered = *scene.bright;
    for (const ScreenRect& band : scene.border) covered = hull(covered, band);
    add_grown(out, covered);
}

void add_labelled(std::vector<ScreenRect>& out, const std::optional<SceneBox>& box,
                  const std::optional<SceneText>& text) {
    if (box && text) return add_grown(out, hull(box->rect, text->rect));
    if (box) add_grown(out, box->rect);
    if (text) add_grown(out, text->rect);
}

void add_toolbar(std::vector<ScreenRect>& out, const std::optional<SceneToolbar>& toolbar) {
    if (!toolbar) return;
    // The shadow reaches beyond the frame at the right and bottom, so the frame alone would leave
    // a strip of it unpainted.
    ScreenRect covered = hull(toolbar->shadow.rect, toolbar->frame.rect);
    for (const SceneButton& button : toolbar->buttons) covered = hull(covered, button.box.rect);
    add_grown(out, covered);
}

}  // namespace

// Each part that differs adds its old place, to be erased, and its new place, to be drawn. Equal
// scenes give an empty list; the rectangles may overlap. Both scenes must share the same screen
// origin, or their client coordinates cannot be compared.
std::vector<ScreenRect> overlay_scene_damage(const OverlayScene& before, const OverlayScene& after) {
    std::vector<ScreenRect> damage;
    // The border is compared as well, because choosing the hovered area changes its thickness
    // while the bright area stays the same.
    if (before.bright != after.bright || before.border != after.border) {
        add_bright(damage, before);
        add_bright(damage, after);
    }
    if (before.handles != after.handles) {
        // Each handle apart: together they would span the whole selection.
        for (const SceneHandle& handle : before.handles) add_grown(damage, handle.outer);
        // The outer square is enough, as the inner one lies within it.
        for (const SceneHandle& handle : after.handles) add_grown(damage, handle.outer);
    }
    // The text can change while its box stays the same, for example when one digit replaces
    // another of equal width.
    if (before.size_box != after.size_box || before.size_text != after.size_text) {
        add_labelled(damage, before.size_box, before.size_text);
        add_labelled(damage, after.size_box, after.size_text);
    }
    if (before.hint_box != after.hint_box || before.hint_text != after.hint_text) {
        add_labelled(damage, before.hint_box, before.hint_text);
        add_labelled(damage, after.hint_box, after.hint_text);
    }
    // A new hovered button changes only colours, yet the whole toolbar is repainted as one
    // rectangle.
    if (before.toolbar != after.toolbar) {
        add_toolbar(damage, before.toolbar);
        add_toolbar(damage, after.toolbar);
    }
    return damage;
}
