#pragma once
// GDI painting of the overlay scene, and the text routines that every capture window draws its texts with.
#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "capture/screen_grab.h"
#include "overlay/overlay_layout.h"
#include "winsys/owned.h"

using OwnedFont = Owned<HFONT, DeleteObject>;  // CreateFontW

// UTF-8 text drawn with DrawTextW in format plus DT_NOPREFIX (an ampersand stays an ampersand), transparent
// background. Leaves the DC's background mode and text colour as set; the previous font is selected back.
void gdi_draw_text(HDC dc, HFONT font, std::string_view text, RECT rect, COLORREF colour, UINT format);

// One icon of the icon font (icon: its one character, UTF-8) drawn like gdi_draw_text. Where the icon font lacks
// it (GetGlyphIndicesW finds no glyph), the first of icon_substitutes(icon, label) that the interface font has,
// at the same height and weight in the same rectangle, so no button changes its size.
void gdi_draw_icon(HDC dc, const OverlayFont& font, std::string_view icon, std::string_view label, RECT rect,
                   COLORREF colour, UINT format);

// The extent of UTF-8 text in font on dc.
SIZE gdi_text_extent(HDC dc, HFONT font, std::string_view text);

void gdi_fill_rect(HDC dc, const ScreenRect& rect, Rgb colour);
// A rounded box with its fill and, when it has one, a one-pixel outline.
void gdi_draw_box(HDC dc, const SceneBox& box);

// "Segoe Fluent Icons" when the Windows fonts folder holds SegoeIcons.ttf, else "Segoe MDL2 Assets". Looked up at
// every call.
std::wstring icon_font_face();

// CreateFontW of "Segoe UI" (or the icon font) with the character height, ClearType quality.
OwnedFont create_overlay_font(const OverlayFont& font);

// Draws the scene within areas (client rectangles: the dimmed image, the bright area from the grab, then the
// shapes) into back, then copies those areas of the back buffer to target, so the window never shows a half-drawn
// frame and a paint costs what it repaints, not the whole screen. Without back, straight into target.
void paint_overlay_scene(const OverlayScene& scene, HDC target, std::span<const ScreenRect> areas, const MemDc& grab,
                         const MemDc& dim, const MemDc* back);
