#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/capture_types.h"
#include "winsys/owned.h"

// A memory device context compatible with the screen that owns a 32-bit top-down DIB section, selected into it
// for the owner's whole life. Released in a fixed order: the previous object selected back, the section deleted,
// then the context. Move-only; one thread creates, uses and releases it.
class MemDc {
public:
    MemDc() = default;
    MemDc(MemDc&& other) noexcept;
    MemDc& operator=(MemDc&& other) noexcept;
    MemDc(const MemDc&) = delete;
    MemDc& operator=(const MemDc&) = delete;
    ~MemDc();

    HDC dc() const { return dc_.get(); }
    // Null when no section could be made: painting into dc() then has no effect.
    HBITMAP bitmap() const { return bitmap_.get(); }
    // The section's pixels in the layout of ScreenGrab::pixels; null without a section. Call GdiFlush before
    // reading what GDI drew.
    uint8_t* bits() const { return bits_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint64_t byte_count() const { return bits_ ? grab_byte_count(width_, height_) : 0; }

private:
    friend MemDc create_dib_dc(int32_t width, int32_t height, std::span<const uint8_t> pixels);
    void deselect();

    // Declared in this order so the destructor deletes the section before the context.
    Owned<HDC, DeleteDC> dc_;
    Owned<HBITMAP, DeleteObject> bitmap_;
    HGDIOBJ previous_ = nullptr;
    uint8_t* bits_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// A surface of width x height (each at least 1) that starts with pixels, as many bytes as both hold, and zero
// elsewhere. Never fails: a section that cannot be made leaves bitmap() and bits() null.
MemDc create_dib_dc(int32_t width, int32_t height, std::span<const uint8_t> pixels = {});

// A surface of width x height kept by keep_surface, its pixels as they were left, or else a new one from
// create_dib_dc (zero). A fresh section pays a page fault per 4 KB at its first touch, some 15 ms for one 4K
// screen under Wine; a kept one does not. Kept surfaces belong to the thread that kept them.
MemDc take_kept_surface(int32_t width, int32_t height);

// Keeps a surface for take_kept_surface on this thread. Those of another size (the screen changed) are released,
// and never more than a capture's surfaces (the grab, its dimmed copy and a back buffer) are kept.
void keep_surface(MemDc surface);

// Copies the screen from (left, top) into the whole surface, layered windows included. False when GDI refused;
// the surface is then left as it was.
bool blit_screen(const MemDc& target, int32_t left, int32_t top);

// The screen from rect's top-left corner in a surface of rect's size (each side at least 1), a kept one when there
// is one: one BitBlt and no other copy, for a caller that paints from the grab. Never fails: a refused copy leaves
// the surface black, and a surface that cannot be made has null bits().
MemDc grab_screen_surface(const ScreenRect& rect);

// The pixels of rect as they are on the screen now (one BitBlt). Never fails: a failed copy leaves the grab
// black, and a rectangle whose pixels do not fit in memory yields a black 1 x 1 grab at (left, top).
ScreenGrab grab_screen_rect(const ScreenRect& rect);

// The virtual screen from GetSystemMetrics: the bounding rectangle of all monitors.
ScreenRect virtual_screen_rect();
