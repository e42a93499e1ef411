/*
 * Draws the options for the current tool or the selected item and carries each change back.
 * options_bar_ui picks the tool, and its controls show the item's own value or, with no item, the
 * stored setting. Apart from the crop buttons, a change travels as an OptionChange through
 * apply_change, which writes the setting and then edits the selected item. app.option_drag_item
 * remembers which item a held mouse button is changing, so a whole drag makes one undo step; it
 * has to be cleared between drags.
 */
#include "app/ui/options_bar.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "app/canvas_crop.h"
#include "app/commands.h"
#include "app/documents.h"
#include "app/undo.h"
#include "settings/ui_lang.h"

namespace {

constexpr float DRAG_BOX_WIDTH_PT = 62;
constexpr float SLIDER_WIDTH_PT = 120;

// The one value a control of this kind edits on this item, when the item has that field.
std::optional<float> item_value(const Item* item, OptionControl control) {
    if (!item) return std::nullopt;
    switch (control) {
        case OptionControl::HighlightWidth:
        // Width belongs to the item itself, so it is returned for whatever kind the item is; the
        // other values exist only in certain kinds.
        case OptionControl::StrokeWidth: return item->width;
        case OptionControl::FontSize:
            if (const auto* t = std::get_if<Text>(&item->kind)) return t->size;
            if (const auto* c = std::get_if<Callout>(&item->kind)) return c->size;
            return std::nullopt;
        case OptionControl::BlurStrength:
            if (const auto* b = std::get_if<Blur>(&item->kind)) return b->strength;
            return std::nullopt;
        // Colour and the on/off options have no float to show; their controls read the item
        // directly.
        default: return std::nullopt;
    }
}

// The setting is written even when an item is selected, so the last choice also becomes the stored
// default. A held mouse button marks the change as part of a drag; a swatch click arrives on
// release, so it normally gets its own undo step.
void apply_change(App& app, AppContext& ctx, const OptionChange& change) {
    write_option_setting(app.settings, change);
    edit_selected_item(app, ctx, change, ImGui::IsAnyMouseDown());
}

void swatch_row(Row& row, App& app, AppContext& ctx, PaletteKind kind, const Item* item) {
    const std::span<const PaletteColor> palette = palette_colors(kind);
    const uint64_t setting = kind == PaletteKind::Highlight ? app.settings.hl_color
                             : kind == PaletteKind::Cover   ? app.settings.cover_color
                                                            : app.settings.color;
    // The item's colour goes in beside the stored index because an item keeps a colour, not a
    // palette position. The result is compared with the loop index, so a value past the palette's
    // end would ring no swatch.
    const uint64_t shown = shown_swatch(palette, item ? std::optional(item->color) : std::nullopt, setting);
    // The row is shared with the controls that follow, so its spacing is put back after the
    // tighter swatches.
    const float saved_spacing = row.spacing;
    row.spacing = pt(1);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    for (size_t i = 0; i < palette.size(); ++i) {
        const ImVec2 size = pt(22, 26);
        const ImVec2 at = row_place(row, size);
        ImGui::SetCursorScreenPos(at);
        ImGui::PushID(static_cast<int>(i));
        // InvisibleButton reports a click on release, even after the pointer has wandered. The
        // threshold test drops such a press; it still answers on the release frame, when
        // IsMouseDragging is already false because the button is up.
        const bool clicked =
            ImGui::InvisibleButton("swatch", size) && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
        // Refers to the item submitted last, so it must be read before another widget is added.
        const bool hovered = ImGui::IsItemHovered();
        ImGui::PopID();
        const ImVec2 c(at.x + size.x * 0.5f, at.y + size.y * 0.5f);
        // The ring is 2 pt wide at radius 9.5, so its inner edge lies at 8.5 and leaves a 2 pt gap
        // around the 6.5 pt disc.
        if (i == shown) draw->AddCircle(c, pt(9.5f), ImGui::GetColorU32(ACCENT), 0, pt(2));
        else if (hovered) draw->AddCircle(c, pt(9.5f), ImGui::GetColorU32(MUTED_TEXT), 0, pt(1));
        const Color color = palette[i].color;
        draw->AddCircleFilled(c, pt(6.5f), ImGui::GetColorU32(IM_COL32(color.r, color.g, color.b, color.a)));
        draw->AddCircle(c, pt(6.5f), ImGui::GetColorU32(IM_COL32(0, 0, 0, 45)), 0, pt(1));
        item_tooltip(tr(palette[i].name_de, palette[i].name_en));
        // Sends the position, not the colour: the setting stores the index, and
        // apply_option_to_item looks the colour up in the same palette.
        if (clicked) apply_change(app, ctx, OptionChange{OptionControl::Swatch, kind, i, 0, false});
    }
    row.spacing = saved_spacing;
}

// The drag box with " px" and, in the wide form, the 120 pt logarithmic slider after it.
std::optional<float> slider_row(Row& row, bool wide, float value, const SliderRowSetup& setup) {
    const float x = setup.base * dpi_scale(system_dpi());
    const SliderRange range = slider_range(x, setup.divisor, setup.minimum);
    const std::string_view tooltip = tr(setup.tooltip_de, setup.tooltip_en);
    std::optional<float> result;
    const float frame_height = ImGui::GetFrameHeight();

    // Only the displayed number is clamped. A stored value outside the range stays as it is until
    // the user moves a control, because result is set only on a change.
    float box = shown_value(value, range.box_min, range.box_max);
    ImGui::SetCursorScreenPos(row_place(row, ImVec2(pt(DRAG_BOX_WIDTH_PT), frame_height)));
    ImGui::SetNextItemWidth(pt(DRAG_BOX_WIDTH_PT));
    // Per point of pointer movement: ImGui's units are points here (see pt).
    const float speed = setup.step >= 1 ? 0.3f : 0.1f;
    // AlwaysClamp also covers numbers typed into the box, which ImGui otherwise lets past the
    // limits. The fixed ids here work because a tool draws at most one slider row; a second would
    // need its own PushID.
    if (ImGui::DragFloat("##box", &box, speed, range.box_min, range.box_max, setup.step >= 1 ? "%.0f px" : "%.1f px",
                         ImGuiSliderFlags_AlwaysClamp))
        result = box;
    item_tooltip(tooltip);

    if (wide) {
        // Starts from the box's new value if it changed in this frame, so the two controls agree
        // at once.
        float slider = shown_value(result.value_or(value), range.slider_min, range.slider_max);
        ImGui::SetCursorScreenPos(row_place(row, ImVec2(pt(SLIDER_WIDTH_PT), frame_height)));
        ImGui::SetNextItemWidth(pt(SLIDER_WIDTH_PT));
        // The empty format hides the number the box already shows. NoRoundToFormat leaves rounding
        // to snap_to_step, which knows the real step.
        if (ImGui::SliderFloat("##slider", &slider, range.slider_min, range.slider_max, "",
                               ImGuiSliderFlags_Logarithmic | ImGuiSliderFlags_NoRoundToFormat))
            result = snap_to_step(slider, range.slider_min, range.slider_max, setup.step);
        item_tooltip(tooltip);
    }
    // Empty when neither control moved, which tells the caller to write nothing.
    return result;
}

bool toggle_button(Row& row, const char* id, const RichLabel& content, bool selected, std::string_view tooltip) {
    return rich_button(row, id, content, ButtonLook{std::nullopt, {32, 26}, true, selected, tooltip});
}

// These buttons act on app.crop_frame and the document directly, not through apply_change, since a
// crop is neither a setting nor an item's property.
void crop_controls(Row& row, App& app, AppContext& ctx) {
    row_text(row, crop_size_label(app), MUTED_TEXT);
    if (accent_button(row, "crop-apply", "\uE73E", tr("Zuschneiden", "Crop"), {32, 26},
                      tr("Zuschnitt übernehmen (Enter)", "Apply crop (Enter)")))
        crop_to_selection(app, ctx);
    if (rich_button(row, "crop-reset", text_label(tr("Zurücksetzen", "Reset"), TEXT_COLOR),
                    ButtonLook{std::nullopt,
                               {32, 26},
                               true,
                               false,
                               tr("Rahmen wieder auf das ganze Bild (Esc)", "Frame back to the whole image (Esc)")})) {
        // Without an image the frame is still set, but with no area, and crop_size_label then
        // shows 0 × 0 px.
        if (app.document && app.document->image)
            app.crop_frame = FRect{0, 0, static_cast<float>(app.document->image->width),
                                   static_cast<float>(app.document->image->height)};
        else app.crop_frame = FRect{0, 0, 0, 0};
    }
}

}  // namespace

// The order decides: the crop tool beats a selection, and a selection beats the active tool. With
// the pen active and a text item selected, the bar shows text options, so that edits fit the item
// they will change.
std::optional<Tool> options_tool(const App& app) {
    if (app.tool == Tool::Crop) return Tool::Crop;
    if (const Item* item = selected_item(app)) {
        return std::visit(
            [](const auto& kind) -> std::optional<Tool> {
                using K = std::decay_t<decltype(kind)>;
                // Marker strokes and pen strokes are the same item kind; only this flag separates
                // their palettes and width settings.
                if constexpr (std::is_same_v<K, Pen>) return kind.marker ? Tool::Highlight : Tool::Pen;
                else if constexpr (std::is_same_v<K, Arrow>) return Tool::Arrow;
                else if constexpr (std::is_same_v<K, Rect>) return Tool::Rect;
                else if constexpr (std::is_same_v<K, Ellipse>) return Tool::Ellipse;
                else if constexpr (std::is_same_v<K, Cover>) return Tool::Cover;
                else if constexpr (std::is_same_v<K, Blur>) return Tool::Blur;
                else if constexpr (std::is_same_v<K, Text>) return Tool::Text;
                else if constexpr (std::is_same_v<K, Callout>) return Tool::Callout;
                else return std::nullopt;  // a pasted image has no options
            },
            item->kind);
    }
    if (app.tool == Tool::Select) return std::nullopt;
    return app.tool;
}

// The pointer leads into the document's item list, so it must not be kept across anything that may
// change that list. An id that no longer matches an item gives null, just like no selection.
const Item* selected_item(const App& app) {
    if (!app.selected || !app.document) return nullptr;
    for (const Item& item : app.document->items)
        if (item.id == *app.selected) return &item;
    return nullptr;
}

PaletteKind palette_of(Tool tool) {
    if (tool == Tool::Highlight) return PaletteKind::Highlight;
    if (tool == Tool::Cover) return PaletteKind::Cover;
    return PaletteKind::Pen;
}

// An unknown dpi of 0 counts as 96, and the scale never drops below 1: 144 gives 1.5, 72 gives 1.
float dpi_scale(uint32_t dpi) {
    if (dpi == 0) dpi = 96;
    return std::max(static_cast<float>(dpi) / 96.0f, 1.0f);
}

SliderRange slider_range(float x, float divisor, float minimum) {
    // The slider's ends are chosen so that x is their geometric mean, which a logarithmic slider
    // shows at its middle. With x 6, divisor 4 and minimum 1, lo is 1.5 and hi is 36 / 1.5 = 24,
    // while the box runs from 1 to 48. lo must be above zero because it divides, and a minimum
    // above x would put hi below lo, which std::clamp does not allow.
    const float lo = std::max(x / divisor, minimum);
    const float hi = x * x / lo;
    return SliderRange{minimum, 2 * hi, lo, hi};
}

float shown_value(float value, float lo, float hi) {
    // Every comparison with NaN is false, so std::clamp would hand it straight through to the
    // widget.
    if (std::isnan(value)) return lo;
    return std::clamp(value, lo, hi);
}

float snap_to_step(float value, float lo, float hi, double step) {
    // Written as a negation so that a NaN step is caught together with zero and negative ones.
    if (!(step > 0)) return value;
    const double k = std::round((static_cast<double>(value) - lo) / step);
    return std::clamp(static_cast<float>(lo + k * step), lo, hi);
}

std::array<float, 5> blur_steps(uint32_t dpi) {
    const float s = 0.5f * dpi_scale(dpi);
    std::array<float, 5> steps{};
    // The floor of 1 comes before rounding, so no step falls below one. At 144 dpi s is 0.75, and
    // a base of 6 would give 4.5, rounded to 5.
    for (size_t i = 0; i < steps.size(); ++i) steps[i] = std::round(std::max(s * BLUR_STEP_BASES[i], 1.0f));
    return steps;
}

size_t nearest_blur_step(const std::array<float, 5>& steps, float strength) {
    size_t best = 0;
    float best_distance = std::abs(steps[0] - strength);
    for (size_t i = 1; i < steps.size(); ++i) {
        const float distance = std::abs(steps[i] - strength);
        // The strict comparison lets the lower step win a tie: between 4 and 8, a strength of 6
        // picks 4. A NaN strength never compares as nearer and leaves step 0.
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

std::string crop_size_label(const App& app) {
    float w = 0, h = 0;
    if (app.crop_frame && app.document && app.document->image) {
        // With an image at hand the label uses crop_result_size instead of the frame's raw extent,
        // which may be fractional.
        const auto [kept_w, kept_h] =
            crop_result_size(*app.crop_frame, app.document->image->width, app.document->image->height);
        return fill_template("{} × {} px", {std::to_string(kept_w), std::to_string(kept_h)});
    }
    // Fallbacks without that pair: the frame's own extent, with abs so that swapped corners still
    // give a positive size, or else the whole image. With neither, both numbers stay 0.
    if (app.crop_frame) {
        w = std::abs(app.crop_frame->max_x - app.crop_frame->min_x);
        h = std::abs(app.crop_frame->max_y - app.crop_frame->min_y);
    } else if (app.document && app.document->image) {
        w = static_cast<float>(app.document->image->width);
        h = static_cast<float>(app.document->image->height);
    }
    const auto whole = [](float v) {
        // Converting infinity or NaN to an integer is undefined, so those print as 0.
        if (!std::isfinite(v)) return std::string("0");
        return std::to_string(static_cast<long long>(std::round(v)));
    };
    return fill_template("{} × {} px", {whole(w), whole(h)});
}

void write_option_setting(Settings& settings, const OptionChange& change) {
    switch (change.control) {
        case OptionControl::Swatch:
            if (change.palette == PaletteKind::Highlight) settings.hl_color = change.index;
            else if (change.palette == PaletteKind::Cover) settings.cover_color = change.index;
            else settings.color = change.index;
            break;
        // Marker and stroke widths are separate settings, although on an item both end up in the
        // same width field.
        case OptionControl::HighlightWidth: settings.hl_width = change.value; break;
        case OptionControl::StrokeWidth: settings.width = change.value; break;
        case OptionControl::FontSize: settings.text_size = change.value; break;
        case OptionControl::Box: settings.text_boxed = change.flag; break;
        case OptionControl::Rounded: settings.rounded = change.flag; break;
        case OptionControl::BlurStrength: settings.blur = change.value; break;
    }
}

void apply_option_to_item(Item& item, const OptionChange& change) {
    switch (change.control) {
        case OptionControl::Swatch: {
            const std::span<const PaletteColor> palette = palette_colors(change.palette);
            // An index past the palette leaves the colour alone; edit_selected_item then sees an
            // unchanged item and records nothing.
            if (change.index < palette.size()) item.color = palette[change.index].color;
            break;
        }
        case OptionControl::HighlightWidth:
        case OptionControl::StrokeWidth: item.width = change.value; break;
        case OptionControl::FontSize:
            // get_if returns null for other kinds, so an option the item does not have changes
            // nothing.
            if (auto* t = std::get_if<Text>(&item.kind)) t->size = change.value;
            if (auto* c = std::get_if<Callout>(&item.kind)) c->size = change.value;
            break;
        case OptionControl::Box:
            if (auto* t = std::get_if<Text>(&item.kind)) t->boxed = change.flag;
            break;
        case OptionControl::Rounded:
            if (auto* r = std::get_if<Rect>(&item.kind)) r->rounded = change.flag;
            break;
        case OptionControl::BlurStrength:
            if (auto* b = std::get_if<Blur>(&item.kind)) b->strength = change.value;
            break;
    }
}

void edit_selected_item(App& app, const AppContext& ctx, const OptionChange& change, bool button_held) {
    const Item* current = selected_item(app);
    if (!current) return;
    // The id outlives the pointer and is what finds the item again after push_undo.
    const uint64_t id = current->id;
    Item edited = *current;
    apply_option_to_item(edited, change);
    // Leaving before push_undo keeps undo steps that would restore an identical state out of the
    // history.
    if (edited == *current) return;
    if (button_held) {
        // Dragging item 7 from width 4 through 5 to 6 pushes once, at the first change, when
        // option_drag_item is still empty. The second change finds 7 there and skips the push, so
        // a single undo returns to 4.
        if (app.option_drag_item != id) push_undo(app);
        app.option_drag_item = id;
    } else {
        // With no button held, as with keyboard input, each change is its own undo step, taken
        // before the item is replaced.
        push_undo(app);
        app.option_drag_item.reset();
    }
    // push_undo copies the list: find the item again rather than keep a pointer across it.
    for (Item& item : app.document->items)
        if (item.id == id) item = std::move(edited);
    mark_dirty(app, ctx);
}

// After this, the next change starts a new undo step even if the button is still held.
void forget_option_drag(App& app) { app.option_drag_item.reset(); }

// Ends the drag once the button is up or the selection has moved to another item. It has to run
// between two drags on the same item, or the second would join the first one's undo step.
void settle_option_drag(App& app, bool button_held) {
    if (!button_held || app.option_drag_item != app.selected) app.option_drag_item.reset();
}

void options_bar_ui(Row& row, App& app, AppContext& ctx) {
    const std::optional<Tool> tool = options_tool(app);
    if (!tool) return;
    // A copy: a change below replaces the item in the list.
    const Item* found = selected_item(app);
    // Controls drawn after a change in the same frame still show this copy's values; the edited
    // item appears in the next frame.
    const std::optional<Item> item = found ? std::optional(*found) : std::nullopt;
    const Item* shown = item ? &*item : nullptr;
    add_separator(row);
    ImGui::PushID("options");
    const bool wide = app.wide_options;
    const auto width_row = [&](OptionControl control, const SliderRowSetup& setup, float setting) {
        // The item's value takes precedence; the setting fills in when nothing is selected.
        const float value = item_value(shown, control).value_or(setting);
        if (auto changed = slider_row(row, wide, value, setup))
            apply_change(app, ctx, OptionChange{control, PaletteKind::Pen, 0, *changed, false});
    };
    switch (*tool) {
        case Tool::Highlight:
            swatch_row(row, app, ctx, PaletteKind::Highlight, shown);
            width_row(OptionControl::HighlightWidth, HIGHLIGHT_WIDTH_ROW, app.settings.hl_width);
            break;
        case Tool::Pen:
        case Tool::Arrow:
        case Tool::Ellipse:
        case Tool::Rect:
            swatch_row(row, app, ctx, PaletteKind::Pen, shown);
            width_row(OptionControl::StrokeWidth, STROKE_WIDTH_ROW, app.settings.width);
            if (*tool == Tool::Rect) {
                const auto* rect = shown ? std::get_if<Rect>(&shown->kind) : nullptr;
                // Same precedence as the widths. The button sends the opposite of what it shows,
                // so the item and the setting both receive the new state even if they differed
                // before.
                const bool rounded = rect ? rect->rounded : app.settings.rounded;
                if (toggle_button(row, "rounded", text_label(tr("Abgerundet", "Rounded"), TEXT_COLOR), rounded,
                                  tr("Abgerundete Ecken", "Rounded corners")))
                    apply_change(app, ctx, OptionChange{OptionControl::Rounded, PaletteKind::Pen, 0, 0, !rounded});
            }
            break;
        case Tool::Text:
        case Tool::Callout:
            swatch_row(row, app, ctx, PaletteKind::Pen, shown);
            width_row(OptionControl::FontSize, FONT_SIZE_ROW, app.settings.text_size);
            if (*tool == Tool::Text) {
                const auto* text = shown ? std::get_if<Text>(&shown->kind) : nullptr;
                const bool boxed = text ? text->boxed : app.settings.text_boxed;
                if (toggle_button(
                        row, "boxed", icon_label("\uE739", "Box", TEXT_COLOR), boxed,
                        tr("Text in weißer Box mit farbigem Rahmen", "Text in a white box with a coloured border")))
                    apply_change(app, ctx, OptionChange{OptionControl::Box, PaletteKind::Pen, 0, 0, !boxed});
            }
            break;
        case Tool::Cover: swatch_row(row, app, ctx, PaletteKind::Cover, shown); break;
        case Tool::Blur: {
            row_text(row, tr("Stärke", "Strength"), MUTED_TEXT);
            const std::array<float, 5> steps = blur_steps(system_dpi());
            const float strength = item_value(shown, OptionControl::BlurStrength).value_or(app.settings.blur);
            // The stored strength is a pixel amount, not a step number, and the steps vary with
            // the dpi, so the slider sits at the nearest one. A strength between two steps is kept
            // until the slider is moved.
            int step = static_cast<int>(nearest_blur_step(steps, strength));
            ImGui::SetCursorScreenPos(row_place(row, ImVec2(pt(SLIDER_WIDTH_PT), ImGui::GetFrameHeight())));
            ImGui::SetNextItemWidth(pt(SLIDER_WIDTH_PT));
            const bool changed = ImGui::SliderInt("##blur", &step, 0, 4, "", ImGuiSliderFlags_AlwaysClamp);
            item_tooltip(tr("Stärke (5 Stufen)", "Strength (5 steps)"));
            if (changed)
                apply_change(app, ctx,
                             OptionChange{OptionControl::BlurStrength, PaletteKind::Pen, 0,
                                          steps[static_cast<size_t>(std::clamp(step, 0, 4))], false});
            break;
        }
        case Tool::Crop: crop_controls(row, app, ctx); break;
        // options_tool never returns Select; the case only completes the switch.
        case Tool::Select: break;
    }
    // Each case leaves by break and the early return comes before PushID, so the id stack stays
    // balanced.
    ImGui::PopID();
}
