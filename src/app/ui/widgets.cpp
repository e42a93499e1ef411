/*
 * Supplies the labels, buttons, rows and drop-downs that the bars and pages are built from. A
 * label is a list of runs; layout_label chooses their fonts, replaces missing icons and measures
 * them, and the buttons take their size from the result before drawing it. Positions come from a
 * Row, whose cursor row_place moves on for each item, rather than from ImGui's own line layout. An
 * anchored popup keeps its state in the storage of the window that opens it, where its begin and
 * end functions share it across frames.
 */
#include "app/ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "app/fonts.h"
#include "base/utf.h"
#include "settings/hotkey_names.h"

namespace {

// Icons and their stand-ins are all in the Basic Multilingual Plane.
std::string utf8_of_bmp(char32_t code_point) { return code_point <= 0xFFFF ? utf8_from_code_point(code_point) : ""; }

// One icon's replacements: each character of symbols is a candidate of its own, and ascii is the
// last resort that needs no check against the font.
struct Substitute {
    char32_t icon;
    std::u32string_view symbols;  // tried in order
    std::string_view ascii;
};

// Readable stand-ins for the icon font's private-use glyphs (missing under Wine or on a stripped Windows).
constexpr Substitute SUBSTITUTES[] = {
    {0xE700, U"\u2261", "="},        // menu
    {0xE70D, U"\u2304\u25BE", "v"},  // chevron down: hide the strip
    {0xE70E, U"\u2303\u25B4", "^"},  // chevron up: show the strip
    {0xE712, U"\u2026", "..."},      // more
    {0xE713, U"\u2699", "*"},        // settings
    {0xE714, U"\u25B6", "V"},        // video
    {0xE71F, U"\u2212", "-"},        // zoom out
    {0xE722, U"\u25C9", "S"},        // screenshot
    {0xE72A, U"\u2192", "A"},        // arrow
    {0xE72E, U"\u2913\u21D3", "B"},  // bake in
    {0xE739, U"\u25A1", "R"},        // box
    {0xE73B, U"\u25A0", "D"},        // cover
    {0xE73E, U"\u2713", "OK"},       // apply
    {0xE74D, U"\u2715\u00D7", "x"},  // delete
    {0xE74E, U"\u2193", "S"},        // save
    {0xE765, U"\u2328", "K"},        // keyboard
    {0xE76D, U"\u270E", "P"},        // pen
    {0xE7A6, U"\u21B7", ">"},        // redo
    {0xE7A7, U"\u21B6", "<"},        // undo
    {0xE7A8, U"\u2317#", "C"},       // crop
    {0xE7E6, U"\u2592", "M"},        // highlight
    {0xE7E8, U"\u23FB\u2715", "Q"},  // power: quit
    {0xE8A3, U"+", "+"},             // zoom in
    {0xE8B0, U"\u2196", "V"},        // select
    {0xE8C8, U"\u2750", "C"},        // copy
    {0xE8CB, U"\u2195", "S"},        // scrolling
    {0xE8D2, U"T", "T"},             // text
    {0xE90A, U"\u25AD", "H"},        // callout
    {0xE946, U"\u2139", "i"},        // info
    {0xE9A6, U"\u2922\u25A3", "F"},  // fit
    {0xEA3A, U"\u25CB", "E"},        // round box
    {0xEB42, U"\u2591", "B"},        // blur
};

// Falls back to ImGui's current font, so callers may use the result without a null check.
ImFont* font_of(FontFamily family, float size_pt) {
    ImFont* font = ui_font(family, size_pt);
    return font ? font : ImGui::GetFont();
}

DrawnRun drawn_text(ImFont* font, std::string text, ImU32 color, float leading_px) {
    DrawnRun run;
    run.font = font;
    run.size_px = font->FontSize;
    // Measured before the text is moved into the run, on one line without wrapping.
    run.size = font->CalcTextSizeA(run.size_px, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    run.text = std::move(text);
    run.color = color;
    run.leading_px = leading_px;
    return run;
}

}  // namespace

// Fills each "{}" with the next value: "{} ({})" with "Record video" and "F9" gives "Record video
// (F9)". Placeholders left over when the values run out stay as they are, and surplus values are
// ignored. Inserted text is not searched again, so a "{}" inside a value does no harm.
std::string fill_template(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string out;
    auto value = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && value != values.end()) {
            out += *value++;
            // Skips the closing brace; the loop's own step passes the opening one.
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

std::string icon_substitute(char32_t icon, std::string_view label, const std::function<bool(char32_t)>& font_has) {
    for (const Substitute& s : SUBSTITUTES) {
        if (s.icon != icon) continue;
        for (char32_t symbol : s.symbols)
            if (font_has(symbol)) return utf8_of_bmp(symbol);
        return std::string(s.ascii);
    }
    if (const char32_t first = first_code_point(label); first && font_has(first)) return utf8_of_bmp(first);
    return "\u00B7";
}

// Tries ever longer beginnings with the ellipsis attached and keeps the last that fits. If every
// character and the ellipsis measure 1, "Screenshot" in a width of 5 becomes "Scre…". Where not
// even one character fits, the ellipsis alone is returned, though it may be wider than max_width.
std::string ellipsize(std::string_view text, float max_width, const std::function<float(std::string_view)>& measure) {
    if (measure(text) <= max_width) return std::string(text);
    static constexpr std::string_view ELLIPSIS = "\u2026";
    size_t best = 0;
    for (size_t cut = 1; cut <= text.size(); ++cut) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character; a cut before one would split it.
        if (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) continue;
        std::string candidate(text.substr(0, cut));
        candidate += ELLIPSIS;
        if (measure(candidate) > max_width) break;
        best = cut;
    }
    return std::string(text.substr(0, best)) + std::string(ELLIPSIS);
}

RichLabel icon_label(std::string_view icon, std::string_view text, ImU32 color) {
    RichLabel label;
    label.runs.push_back(LabelRun{std::string(icon), FontFamily::Icons, ICON_PT, color, 0, nullptr});
    if (!text.empty())
        label.runs.push_back(
            LabelRun{std::string(text), FontFamily::Proportional, LABEL_PT, color, ICON_TEXT_GAP_PT, nullptr});
    return label;
}

RichLabel text_label(std::string_view text, ImU32 color) {
    return RichLabel{{LabelRun{std::string(text), FontFamily::Proportional, LABEL_PT, color, 0, nullptr}}};
}

RichLabel heading_text(std::string_view text) {
    return RichLabel{{LabelRun{std::string(text), FontFamily::Strong, HEADING_PT, TEXT_COLOR, 0, nullptr}}};
}

// Turns the runs into pixels, in order and one for one, so label_size and draw_label work from the
// same measurements. An image becomes a square of size_pt, and an icon the icon font lacks becomes
// text in the proportional font.
std::vector<DrawnRun> layout_label(const RichLabel& label) {
    std::vector<DrawnRun> runs;
    for (const LabelRun& run : label.runs) {
        const float leading = pt(run.leading_pt);
        if (run.image) {
            DrawnRun image;
            image.image = run.image;
            image.size = ImVec2(pt(run.size_pt), pt(run.size_pt));
            image.color = run.color;
            image.leading_px = leading;
            runs.push_back(image);
        } else if (run.family == FontFamily::Icons &&
                   !has_icon_glyph(static_cast<ImWchar>(first_code_point(run.text)))) {
            ImFont* font = font_of(FontFamily::Proportional, run.size_pt);
            const std::string_view text_after = label.runs.size() > 1 ? std::string_view(label.runs[1].text) : "";
            std::string substitute = icon_substitute(first_code_point(run.text), text_after, [font](char32_t c) {
                // The range is checked first because ImWchar may have just 16 bits, and a larger
                // code point would be cut down to some other character.
                return c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
            });
            runs.push_back(drawn_text(font, std::move(substitute), run.color, leading));
        } else {
            runs.push_back(drawn_text(font_of(run.family, run.size_pt), run.text, run.color, leading));
        }
    }
    return runs;
}

// Widths add up, including the leading space of the first run, while the height is that of the
// tallest run. No runs give 0 by 0.
ImVec2 label_size(const std::vector<DrawnRun>& runs) {
    ImVec2 size(0, 0);
    for (const DrawnRun& run : runs) {
        size.x += run.leading_px + run.size.x;
        size.y = std::max(size.y, run.size.y);
    }
    return size;
}

void draw_label(ImDrawList* draw, const std::vector<DrawnRun>& runs, float left, float centre_y) {
    float x = left;
    for (const DrawnRun& run : runs) {
        x += run.leading_px;
        // Only the drawing position is rounded to whole pixels, for sharp glyphs; x itself keeps
        // its fraction, so rounding errors do not add up over the runs.
        const ImVec2 at(std::round(x), std::round(centre_y - run.size.y * 0.5f));
        // GetColorU32 applies the style's alpha, which fades the label inside BeginDisabled.
        const ImU32 color = ImGui::GetColorU32(run.color);
        if (run.image) {
            draw->AddImage(run.image, at, ImVec2(at.x + run.size.x, at.y + run.size.y), ImVec2(0, 0), ImVec2(1, 1),
                           color);
        } else {
            draw->AddText(run.font, run.size_px, at, color, run.text.data(), run.text.data() + run.text.size());
        }
        x += run.size.x;
    }
}

Row begin_row(ImVec2 origin, float height, float spacing, bool right_to_left) {
    Row row;
    row.start = origin.x;
    row.top = origin.y;
    row.height = height;
    row.spacing = spacing;
    row.right_to_left = right_to_left;
    row.cursor = origin.x;
    return row;
}

// Moves the cursor to the item's far edge and returns its top-left corner, centred in the row's
// height. With a spacing of 6, two 32 px items from 0 land at 0 and 38; right to left from 500
// they land at 468 and 430. The first item gets no spacing, but it does get any pending space.
ImVec2 row_place(Row& row, ImVec2 size) {
    const float gap = (row.empty ? 0.0f : row.spacing) + row.pending_space;
    row.pending_space = 0;
    row.empty = false;
    const float y = row.top + std::round((row.height - size.y) * 0.5f);
    if (row.right_to_left) {
        row.cursor -= gap + size.x;
        return ImVec2(row.cursor, y);
    }
    const float x = row.cursor + gap;
    row.cursor = x + size.x;
    return ImVec2(x, y);
}

// The amount waits until the next item is placed, and several calls add up. Space after the last
// item therefore never counts in row_width.
void row_space(Row& row, float amount) { row.pending_space += amount; }

// The absolute value serves both directions, as a right-to-left cursor ends up left of the start.
float row_width(const Row& row) { return std::abs(row.cursor - row.start); }

// The content with the frame padding around it, but never less than the minimum, which is given in
// points while the content is already in pixels.
ImVec2 button_size(const std::vector<DrawnRun>& runs, ImVec2 min_size_pt) {
    const ImVec2 content = label_size(runs);
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    return ImVec2(std::max(content.x + 2 * padding.x, pt(min_size_pt.x)),
                  std::max(content.y + 2 * padding.y, pt(min_size_pt.y)));
}

// The other buttons here all go through this one. It lays out the label first, since the size
// decides the place in the row, then lets an invisible ImGui button handle the mouse and paints
// fill, border and label over the same rectangle. The id must be unique within the current ImGui
// id scope.
bool rich_button(Row& row, const char* id, const RichLabel& content, const ButtonLook& look) {
    const std::vector<DrawnRun> runs = layout_label(content);
    const ImVec2 size = button_size(runs, look.min_size);
    const ImVec2 at = row_place(row, size);
    ImGui::SetCursorScreenPos(at);
    ImGui::BeginDisabled(!look.enabled);
    const bool released = ImGui::InvisibleButton(id, size);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    // A release after a drag is no click.
    const bool clicked = released && !ImGui::IsMouseDragPastThreshold(ImGuiMouseButton_Left);
    const ImGuiStyle& style = ImGui::GetStyle();
    ImU32 fill;
    if (look.fill) {
        fill = ImGui::GetColorU32(*look.fill);
        // A given fill stays the same under the mouse unless it is fully transparent; then the
        // usual hover and pressed colours show.
        if (((*look.fill >> IM_COL32_A_SHIFT) & 0xFF) == 0 && (hovered || held))
            fill = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : ImGuiCol_ButtonHovered);
    } else {
        // Selected wins over pressed, and pressed over hovered.
        fill = ImGui::GetColorU32(look.selected ? ImGuiCol_Header
                                  : held        ? ImGuiCol_ButtonActive
                                  : hovered     ? ImGuiCol_ButtonHovered
                                                : ImGuiCol_Button);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 max(at.x + size.x, at.y + size.y);
    draw->AddRectFilled(at, max, fill, style.FrameRounding);
    if (style.FrameBorderSize > 0)
        draw->AddRect(at, max, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding, 0, style.FrameBorderSize);
    const ImVec2 content_size = label_size(runs);
    draw_label(draw, runs, at.x + (size.x - content_size.x) * 0.5f, at.y + size.y * 0.5f);
    // Must come while the invisible button is still the last item, because item_tooltip asks about
    // that one.
    if (!look.tooltip.empty()) item_tooltip(look.tooltip);
    ImGui::EndDisabled();
    return clicked && look.enabled;
}

bool icon_button(Row& row, const char* id, std::string_view icon, std::string_view tooltip, bool enabled) {
    return rich_button(row, id, icon_label(icon, "", TEXT_COLOR), ButtonLook{{}, {32, 30}, enabled, false, tooltip});
}

bool accent_button(Row& row, const char* id, std::string_view icon, std::string_view text, ImVec2 min_size_pt,
                   std::string_view tooltip) {
    return rich_button(row, id, icon_label(icon, text, WHITE), ButtonLook{ACCENT, min_size_pt, true, false, tooltip});
}

// The row's spacing comes on top of the 4 pt on each side: with 6 pt spacing the neighbours are 10
// + 1 + 10 = 21 pt apart.
void add_separator(Row& row) {
    row_space(row, pt(4));
    const ImVec2 size = pt(1, 22);
    const ImVec2 at = row_place(row, size);
    ImGui::GetWindowDrawList()->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y),
                                              ImGui::GetColorU32(BORDER_COLOR));
    row_space(row, pt(4));
}

// Only takes up room in the row and paints; it submits no ImGui item, so the last item stays the
// one before it.
void row_text(Row& row, std::string_view text, ImU32 color) {
    const std::vector<DrawnRun> runs = layout_label(text_label(text, color));
    const ImVec2 size = label_size(runs);
    const ImVec2 at = row_place(row, size);
    draw_label(ImGui::GetWindowDrawList(), runs, at.x, at.y + size.y * 0.5f);
}

void label_item(const RichLabel& label) {
    const std::vector<DrawnRun> runs = layout_label(label);
    const ImVec2 size = label_size(runs);
    // Read before Dummy, which reserves the space and moves the cursor on.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    draw_label(ImGui::GetWindowDrawList(), runs, at.x, at.y + size.y * 0.5f);
}

std::string ellipsize_in(std::string_view text, float max_width, ImFont* font) {
    return ellipsize(text, max_width, [font](std::string_view s) {
        return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, s.data(), s.data() + s.size()).x;
    });
}

void item_tooltip(std::string_view text) {
    // The flag lets disabled buttons explain themselves too. The text goes in as an argument with
    // its length, as a string_view need not end in a null character and a percent sign in it must
    // not be read as a format.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

namespace {

// Where the size of an anchored popup is kept: its window's own storage would be gone while it is closed.
ImGuiID popup_size_key(ImGuiID popup) { return popup + 3; }

}  // namespace

// Shifts the rectangle left and up just as far as needed. In an area from 0 to 1000, a width of
// 200 wanted at 900 moves to 800, while a width of 1200 starts at 0 and runs over the right edge.
ImVec2 place_inside(ImVec2 wanted, ImVec2 size, ImVec2 area_min, ImVec2 area_max) {
    // A popup larger than the area keeps its top-left corner inside, where its content starts.
    const float x = std::max(area_min.x, std::min(wanted.x, area_max.x - size.x));
    const float y = std::max(area_min.y, std::min(wanted.y, area_max.y - size.y));
    return ImVec2(x, y);
}

// Call it every frame straight after the button, not only on a click: it tracks the open state and
// reads the last item's rectangle. Only when it returns true may the content follow, closed by
// end_anchored_popup. The popup's id plus 1 to 4 serve as storage keys for the open flag, the
// swallow flag, the width and the height.
bool begin_anchored_popup(const char* popup_id, bool clicked) {
    const ImGuiID id = ImGui::GetID(popup_id);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID open_key = id + 1, swallow_key = id + 2;
    // The popup closed on this mouse-down: the release over the button must not open it again.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) storage->SetBool(swallow_key, storage->GetBool(open_key));
    if (clicked) {
        if (!storage->GetBool(swallow_key) && !ImGui::IsPopupOpen(id, 0)) ImGui::OpenPopupEx(id);
        // The mark holds for one click only, so the next press on the button opens the popup
        // again.
        storage->SetBool(swallow_key, false);
    }
    // Under the button, moved left and up as far as the size its content needed last frame asks. ImGui shows an
    // auto-sized popup only from its second frame, so that size is already known when it is first seen.
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 wanted(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y);
    const ImGuiID size_key = popup_size_key(id);
    // Before the first measurement the size is 0 by 0, which leaves the wanted place unchanged as
    // long as it lies inside the viewport.
    const ImVec2 size(storage->GetFloat(size_key, 0), storage->GetFloat(size_key + 1, 0));
    const ImVec2 area_max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    ImGui::SetNextWindowPos(place_inside(wanted, size, viewport->Pos, area_max));
    const bool open = ImGui::BeginPopupEx(id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    // Stored at the end, so that on a mouse-down the check above still finds the state of the
    // frame before.
    storage->SetBool(open_key, open);
    return open;
}

// Call it while the popup is still the current window, after all of its content: the measurements
// are read from that window, and EndPopup makes another one current.
void end_anchored_popup() {
    ImGuiWindow* popup = ImGui::GetCurrentWindow();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The size ImGui's auto-fit gives the popup next frame: its content as laid out now, the padding around it.
    const ImVec2 content(std::max(popup->DC.CursorMaxPos.x, popup->DC.IdealMaxPos.x) - popup->DC.CursorStartPos.x,
                         std::max(popup->DC.CursorMaxPos.y, popup->DC.IdealMaxPos.y) - popup->DC.CursorStartPos.y);
    const ImVec2 size(std::max(std::ceil(content.x) + 2 * popup->WindowPadding.x, style.WindowMinSize.x),
                      std::max(std::ceil(content.y) + 2 * popup->WindowPadding.y, style.WindowMinSize.y));
    // Kept by the window that opened the popup, where begin_anchored_popup looks for it.
    ImGuiWindow* owner = popup->ParentWindow;
    // PopupId is the id that begin_anchored_popup opened the popup with, so both functions arrive
    // at the same key.
    const ImGuiID size_key = popup_size_key(popup->PopupId);
    ImGui::EndPopup();
    if (!owner) return;
    owner->StateStorage.SetFloat(size_key, size.x);
    owner->StateStorage.SetFloat(size_key + 1, size.y);
}
