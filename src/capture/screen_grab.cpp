#include "capture/screen_grab.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "capture/screen_grab_model.h"

namespace {

// GetDC(nullptr) is released, never deleted.
struct ScreenDc {
    HDC dc = GetDC(nullptr);
    ScreenDc() = default;
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (dc) ReleaseDC(nullptr, dc);
    }
};

// At 32 bits a row is width * 4 bytes, already a multiple of the four-byte alignment GDI demands.
// Rows therefore carry no padding, and whole buffers can be copied with a single memcpy.
BITMAPINFO top_down_32bit_info(int32_t width, int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // negative: rows from top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

constexpr size_t MAX_KEPT_SURFACES = 3;
// Only the tray thread captures; another thread that kept surfaces would hold its own.
thread_local std::vector<MemDc> KEPT_SURFACES;

}  // namespace

// Clearing previous_ in the source makes its later deselect a no-op, and null bits_ makes its
// byte_count 0.
MemDc::MemDc(MemDc&& other) noexcept
    : dc_(std::move(other.dc_)),
      bitmap_(std::move(other.bitmap_)),
      previous_(std::exchange(other.previous_, nullptr)),
      bits_(std::exchange(other.bits_, nullptr)),
      width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)) {}

MemDc& MemDc::operator=(MemDc&& other) noexcept {
    if (this != &other) {
        // The old bitmap must leave the old context while both still exist; then the bitmap is
        // replaced before the context, the same order as in destruction.
        deselect();
        bitmap_ = std::move(other.bitmap_);
        dc_ = std::move(other.dc_);
        previous_ = std::exchange(other.previous_, nullptr);
        bits_ = std::exchange(other.bits_, nullptr);
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
    }
    return *this;
}

MemDc::~MemDc() { deselect(); }

// A bitmap still selected into a DC cannot be deleted.
void MemDc::deselect() {
    if (dc_ && previous_) SelectObject(dc_.get(), previous_);
    previous_ = nullptr;
}

MemDc create_dib_dc(int32_t width, int32_t height, std::span<const uint8_t> pixels) {
    MemDc surface;
    surface.width_ = width < 1 ? 1 : width;
    surface.height_ = height < 1 ? 1 : height;
    ScreenDc screen;
    const BITMAPINFO info = top_down_32bit_info(surface.width_, surface.height_);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section && bits) {
        surface.bitmap_.reset(section);
        surface.bits_ = static_cast<uint8_t*>(bits);
        // A fresh section is zero: only the given bytes need copying.
        const uint64_t fill = surface_fill_bytes(surface.width_, surface.height_, pixels.size());
        if (fill > 0) std::memcpy(surface.bits_, pixels.data(), static_cast<size_t>(fill));
    } else if (section) {
        DeleteObject(section);
    }
    // With a null screen.dc this still yields a context, since CreateCompatibleDC then takes the
    // current screen as its model.
    surface.dc_.reset(CreateCompatibleDC(screen.dc));
    // previous_ stays null when nothing was selected, which tells deselect that there is nothing
    // to put back.
    if (surface.dc_ && surface.bitmap_) surface.previous_ = SelectObject(surface.dc_.get(), surface.bitmap_.get());
    return surface;
}

bool blit_screen(const MemDc& target, int32_t left, int32_t top) {
    if (!target.dc() || !target.bitmap()) return false;
    ScreenDc screen;
    if (!screen.dc) return false;
    // Without CAPTUREBLT, layered windows (menus, tooltips, the colour-keyed capture frames) are missing.
    const bool ok =
        BitBlt(target.dc(), 0, 0, target.width(), target.height(), screen.dc, left, top, SRCCOPY | CAPTUREBLT) != 0;
    // The DIB's memory is read directly next; GDI may still be batching.
    GdiFlush();
    return ok;
}

ScreenGrab grab_screen_rect(const ScreenRect& rect) {
    ScreenGrab grab;
    try {
        grab = blank_screen_grab(rect);
    } catch (const std::bad_alloc&) {
        grab = blank_screen_grab({rect.left, rect.top, rect.left + 1, rect.top + 1});
        return grab;
    }
    const MemDc surface = create_dib_dc(grab.width, grab.height);
    // The surface was made with the grab's own width and height, so byte_count equals
    // pixels.size(). A true result also implies non-null bits, because bitmap_ and bits_ are only
    // set together.
    if (blit_screen(surface, grab.left, grab.top))
        std::memcpy(grab.pixels.data(), surface.bits(), static_cast<size_t>(surface.byte_count()));
    return grab;
}

MemDc take_kept_surface(int32_t width, int32_t height) {
    width = std::max(width, 1), height = std::max(height, 1);
    const auto kept = std::ranges::find_if(KEPT_SURFACES, [&](const MemDc& surface) {
        return surface.width() == width && surface.height() == height;
    });
    if (kept == KEPT_SURFACES.end()) return create_dib_dc(width, height);
    MemDc surface = std::move(*kept);
    KEPT_SURFACES.erase(kept);
    return surface;
}

void keep_surface(MemDc surface) {
    if (!surface.bits()) return;  // nothing worth keeping
    std::erase_if(KEPT_SURFACES, [&](const MemDc& kept) {
        return kept.width() != surface.width() || kept.height() != surface.height();
    });
    if (KEPT_SURFACES.size() >= MAX_KEPT_SURFACES) return;
    try {
        KEPT_SURFACES.push_back(std::move(surface));
    } catch (const std::bad_alloc&) {
        // Not kept: the next capture makes a new one.
    }
}

MemDc grab_screen_surface(const ScreenRect& rect) {
    // 64-bit, as an inverted rectangle near the limits must not overflow; take_kept_surface raises sizes below 1.
    const auto side = [](int32_t low, int32_t high) {
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{high} - low, 1, INT32_MAX));
    };
    MemDc surface = take_kept_surface(side(rect.left, rect.right), side(rect.top, rect.bottom));
    // A kept surface still shows the last capture; a refused copy must show black, as a fresh section would.
    if (!blit_screen(surface, rect.left, rect.top) && surface.bits())
        std::memset(surface.bits(), 0, static_cast<size_t>(surface.byte_count()));
    return surface;
}

ScreenRect virtual_screen_rect() {
    const int32_t left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int32_t top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // The metrics give a size, not an edge: with left -1920 and a width of 3840, right becomes
    // 1920.
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}
