#include "video/screen_frames.h"

#include <windows.h>

#include <memory>

#include "capture/screen_grab.h"
#include "base/ui_lang.h"

namespace {

// SRCCOPY | CAPTUREBLT: without CAPTUREBLT layered windows (menus, tooltips) are missing from the frames.
constexpr DWORD COPY_WITH_LAYERED = SRCCOPY | CAPTUREBLT;

struct ScreenSurface {
    ScreenRect rect;
    VideoFormat format;
    MemDc surface;
    const uint8_t* bits = nullptr;
};

// The bits of the bitmap that is really selected into the surface, asked of GDI itself: a section that could
// not be made leaves a plain bitmap (or none) there, and that has no memory of ours to read.
const uint8_t* dib_section_bits(HDC dc) {
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return nullptr;
    return static_cast<const uint8_t*>(section.dsBm.bmBits);
}

struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ~ScreenDc() {
        if (dc) ReleaseDC(nullptr, dc);
    }
    ScreenDc() = default;
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
};

// The cursor's position scales with the frame, its size does not. Any failure leaves the frame without it.
void draw_cursor(const ScreenSurface& s) {
    CURSORINFO cursor{};
    cursor.cbSize = sizeof(cursor);
    if (!GetCursorInfo(&cursor) || !cursor.hCursor || !(cursor.flags & CURSOR_SHOWING)) return;
    ICONINFO icon{};
    if (!GetIconInfo(cursor.hCursor, &icon)) return;
    const float fx = static_cast<float>(s.format.width) / static_cast<float>(s.format.source_width);
    const float fy = static_cast<float>(s.format.height) / static_cast<float>(s.format.source_height);
    const int32_t x = truncate_to_i32(static_cast<float>(cursor.ptScreenPos.x - s.rect.left) * fx) -
                      static_cast<int32_t>(icon.xHotspot);
    const int32_t y = truncate_to_i32(static_cast<float>(cursor.ptScreenPos.y - s.rect.top) * fy) -
                      static_cast<int32_t>(icon.yHotspot);
    DrawIconEx(s.surface.dc(), x, y, cursor.hCursor, 0, 0, 0, nullptr, DI_NORMAL);
    // GetIconInfo hands out copies of both bitmaps; a monochrome cursor has no colour one.
    if (icon.hbmMask) DeleteObject(icon.hbmMask);
    if (icon.hbmColor) DeleteObject(icon.hbmColor);
}

std::span<const uint8_t> grab_frame(ScreenSurface& s) {
    {
        const ScreenDc screen;
        const HDC dc = s.surface.dc();
        const int32_t w = s.format.source_width, h = s.format.source_height;
        if (s.format.same_size()) {
            BitBlt(dc, 0, 0, w, h, screen.dc, s.rect.left, s.rect.top, COPY_WITH_LAYERED);
        } else {
            SetStretchBltMode(dc, HALFTONE);
            StretchBlt(dc, 0, 0, static_cast<int>(s.format.width), static_cast<int>(s.format.height), screen.dc,
                       s.rect.left, s.rect.top, w, h, COPY_WITH_LAYERED);
        }
    }
    draw_cursor(s);
    // GDI may still hold drawing in its batch; the encoder reads the section's memory directly.
    GdiFlush();
    return {s.bits, static_cast<size_t>(s.format.frame_bytes())};
}

}  // namespace

std::string no_surface_text() {
    return std::string(tr("Die Bildfl\u00e4che f\u00fcr die Aufnahme konnte nicht angelegt werden.",
                          "The drawing surface for the recording could not be created."));
}

Result<FrameSource> create_screen_frames(const ScreenRect& rect, const VideoFormat& format) {
    auto s = std::make_shared<ScreenSurface>();
    s->rect = rect;
    s->format = format;
    s->surface = create_dib_dc(static_cast<int32_t>(format.width), static_cast<int32_t>(format.height));
    s->bits = s->surface.dc() ? dib_section_bits(s->surface.dc()) : nullptr;
    if (!s->bits) return Result<FrameSource>::failure(no_surface_text());
    return Result<FrameSource>::success(FrameSource{.grab = [s] { return grab_frame(*s); }});
}
