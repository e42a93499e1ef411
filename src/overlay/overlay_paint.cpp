/*
 * Turns an OverlayScene into pixels with GDI. paint_overlay_scene lays the dimmed and bright
 * images under the areas asked for, then draws boxes, handles and texts over them through the gdi_
 * helpers. Scene colours, rectangles and alignment become GDI types just before use. The helpers
 * cache nothing: brushes, pens and fonts are made per call, and whatever is selected into the DC
 * is selected out again before its owner deletes it, since GDI objects must not be deleted while
 * selected.
 */
#include "overlay/overlay_paint.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/utf.h"
#include "overlay/icon_glyphs.h"
#include "settings/json_text.h"
#include "base/system.h"
#include "winsys/wide_text.h"

namespace {

using OwnedBrush = Owned<HBRUSH, DeleteObject>;  // CreateSolidBrush
using OwnedPen = Owned<HPEN, DeleteObject>;      // CreatePen

// COLORREF holds red in the lowest byte: OVERLAY_ACCENT {0, 150, 155} becomes 0x009B9600.
COLORREF colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

RECT win_rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

int32_t width_of(const ScreenRect& r) { return r.right - r.left; }
int32_t height_of(const ScreenRect& r) { return r.bottom - r.top; }

// Rectangles that don't meet give an inverted result, not an empty one: left to right 0 to 10
// against 20 to 30 yields left 20, right 10. Callers must test left < right and top < bottom
// before using the size.
ScreenRect intersection(const ScreenRect& a, const ScreenRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// DT_VCENTER works only together with DT_SINGLELINE. Left alignment needs no flag, as DT_LEFT is
// 0.
UINT text_format(const SceneText& text) {
    return text.centred ? DT_CENTER | DT_VCENTER | DT_SINGLELINE : DT_VCENTER | DT_SINGLELINE;
}

void draw_text(HDC dc, const SceneText& text) {
    const OwnedFont font = create_overlay_font(text.font);
    gdi_draw_text(dc, font.get(), text.text, win_rect(text.rect), colorref(text.color), text_format(text));
}

// GDI draws a missing glyph as the font's empty box; GGI_MARK_NONEXISTING_GLYPHS tells it apart from a real one.
bool font_has_glyphs(HDC dc, HFONT font, const std::wstring& text) {
    // none_of is true for an empty list, so without this an empty string would count as drawable.
    if (text.empty()) return false;
    std::vector<WORD> indices(text.size());
    const HGDIOBJ previous = SelectObject(dc, font);
    const DWORD converted =
        GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), indices.data(), GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc, previous);
    // One missing glyph rejects the whole string, because a partly drawn substitute would show
    // empty boxes.
    return converted != GDI_ERROR && std::ranges::none_of(indices, [](WORD index) { return index == 0xFFFF; });
}

// Back to front: the frame covers part of the shadow, and each button's box must come before its
// glyph and label or it would paint over them.
void draw_toolbar(HDC dc, const SceneToolbar& toolbar) {
    gdi_draw_box(dc, toolbar.shadow);
    gdi_draw_box(dc, toolbar.frame);
    for (const SceneButton& button : toolbar.buttons) {
        gdi_draw_box(dc, button.box);
        // The conditional makes a temporary std::string, which lives until the call returns, so
        // the string_view parameter stays valid.
        gdi_draw_icon(dc, button.glyph.font, button.glyph.text, button.label ? button.label->text : "",
                      win_rect(button.glyph.rect), colorref(button.glyph.color), text_format(button.glyph));
        if (button.label) draw_text(dc, *button.label);
    }
}

}  // namespace

void gdi_draw_box(HDC dc, const SceneBox& box) {
    const OwnedBrush brush(CreateSolidBrush(colorref(box.fill)));
    // RoundRect always outlines with the selected pen; a PS_NULL pen makes the shape outline-free.
    const OwnedPen pen(box.outline ? CreatePen(PS_SOLID, 1, colorref(*box.outline)) : CreatePen(PS_NULL, 0, 0));
    const HGDIOBJ old_brush = SelectObject(dc, brush.get());
    const HGDIOBJ old_pen = SelectObject(dc, pen.get());
    RoundRect(dc, box.rect.left, box.rect.top, box.rect.right, box.rect.bottom, box.corner, box.corner);
    // The old pen and brush go back first because the owners above delete theirs when the function
    // returns.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

void gdi_fill_rect(HDC dc, const ScreenRect& r, Rgb colour) {
    const OwnedBrush brush(CreateSolidBrush(colorref(colour)));
    const RECT rect = win_rect(r);
    FillRect(dc, &rect, brush.get());
}

void gdi_draw_text(HDC dc, HFONT font, std::string_view text, RECT rect, COLORREF colour, UINT format) {
    // The UTF-16 length is passed to DrawTextW explicitly, so the text needs no terminator.
    std::wstring wide = wide_from_utf8(text);
    const HGDIOBJ previous = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &rect, format | DT_NOPREFIX);
    SelectObject(dc, previous);
}

void gdi_draw_icon(HDC dc, const OverlayFont& font, std::string_view icon, std::string_view label, RECT rect,
                   COLORREF colour, UINT format) {
    const OwnedFont icon_font = create_overlay_font(font);
    const std::wstring wide = wide_from_utf8(icon);
    if (font_has_glyphs(dc, icon_font.get(), wide)) {
        gdi_draw_text(dc, icon_font.get(), icon, rect, colour, format);
        return;
    }
    // The icon font's characters lie in the private use area, one UTF-16 unit each.
    const char32_t code_point = wide.size() == 1 ? static_cast<char32_t>(wide[0]) : 0;
    // Same height and weight as the icon font, so the substitute keeps the icon's size.
    const OwnedFont interface_font =
        create_overlay_font({.icon = false, .height_px = font.height_px, .weight = font.weight});
    const std::vector<std::string> candidates = icon_substitutes(code_point, label);
    const auto drawable = std::ranges::find_if(candidates, [&](const std::string& candidate) {
        return font_has_glyphs(dc, interface_font.get(), wide_from_utf8(candidate));
    });
    // When the interface font has none of the candidates, the last is drawn anyway. back() needs a
    // non-empty list, so icon_substitutes must return at least one entry for any code point,
    // including the 0 used when the icon isn't a single UTF-16 unit.
    gdi_draw_text(dc, interface_font.get(), drawable != candidates.end() ? *drawable : candidates.back(), rect, colour,
                  format);
}

SIZE gdi_text_extent(HDC dc, HFONT font, std::string_view text) {
    const std::wstring wide = wide_from_utf8(text);
    const HGDIOBJ previous = SelectObject(dc, font);
    // Stays 0 x 0 if the measurement fails.
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, previous);
    return size;
}

std::wstring icon_font_face() {
    std::filesystem::path windir = "C:\\Windows";
    // A WINDIR that is unset or that utf8_from_path turns down leaves the default folder in place.
    if (std::optional<std::filesystem::path> env = env_path("WINDIR"); env && utf8_from_path(*env)) windir = *env;
    // With an error_code, exists reports a failed lookup as false instead of throwing, so the
    // older font is chosen.
    std::error_code error;
    // Windows 11 ships the newer icon font; Windows 10 only has the older one with the same code points.
    return std::filesystem::exists(windir / "Fonts" / "SegoeIcons.ttf", error) ? L"Segoe Fluent Icons"
                                                                               : L"Segoe MDL2 Assets";
}

OwnedFont create_overlay_font(const OverlayFont& font) {
    const std::wstring face = font.icon ? icon_font_face() : L"Segoe UI";
    // A negative height asks for the character height rather than the cell height.
    return OwnedFont(CreateFontW(-font.height_px, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH,
                                 face.c_str()));
}

void paint_overlay_scene(const OverlayScene& scene, HDC target, std::span<const ScreenRect> areas, const MemDc& grab,
                         const MemDc& dim, const MemDc* back) {
    const HDC dc = back ? back->dc() : target;
    const ScreenRect whole{0, 0, dim.width(), dim.height()};
    std::vector<ScreenRect> painted;
    for (const ScreenRect& area : areas) {
        // Clipped to the surface, so the blits stay within the images; areas wholly outside are
        // dropped by the next line.
        const ScreenRect a = intersection(area, whole);
        if (a.left >= a.right || a.top >= a.bottom) continue;
        painted.push_back(a);
        BitBlt(dc, a.left, a.top, width_of(a), height_of(a), dim.dc(), a.left, a.top, SRCCOPY);
        if (!scene.bright) continue;
        // The bright part goes over the dimmed copy. For an area from 0, 0 to 100, 100 and a
        // bright rectangle from 50, 50 to 200, 200, the whole area is first copied dimmed, then
        // 50, 50 to 100, 100 is copied from the grab.
        const ScreenRect r = intersection(a, *scene.bright);
        if (r.left < r.right && r.top < r.bottom)
            BitBlt(dc, r.left, r.top, width_of(r), height_of(r), grab.dc(), r.left, r.top, SRCCOPY);
    }
    // Nothing visible was asked for, so the shapes are skipped too. They must wait until the loop
    // has finished, or the image of a later area would cover them.
    if (painted.empty()) return;
    // The shapes are drawn whole: a few fills and texts, and where they fall outside the areas the back buffer is
    // never copied from before those parts are painted again.
    for (const ScreenRect& band : scene.border) gdi_fill_rect(dc, band, OVERLAY_ACCENT);
    // The white inner square goes over the accent one, which leaves an accent rim.
    for (const SceneHandle& handle : scene.handles) {
        gdi_fill_rect(dc, handle.outer, OVERLAY_ACCENT);
        gdi_fill_rect(dc, handle.inner, OVERLAY_WHITE);
    }
    if (scene.size_box) gdi_draw_box(dc, *scene.size_box);
    if (scene.size_text) draw_text(dc, *scene.size_text);
    if (scene.hint_box) gdi_draw_box(dc, *scene.hint_box);
    if (scene.hint_text) draw_text(dc, *scene.hint_text);
    if (scene.toolbar) draw_toolbar(dc, *scene.toolbar);
    // Without a back buffer dc is the target itself, so the frame is already in place.
    if (!back) return;
    for (const ScreenRect& a : painted)
        BitBlt(target, a.left, a.top, width_of(a), height_of(a), dc, a.left, a.top, SRCCOPY);
}
