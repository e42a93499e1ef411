#pragma once
// The cached preview textures of Blur, Text, Callout and Image items, made by the export's own renderer so the
// canvas shows what Copy and Save give.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "annotation/item.h"
#include "app/app.h"

// Longest side of any preview texture, as for the image tiles.
inline constexpr uint32_t MAX_PREVIEW_SIDE = 4096;
// Previews built per frame at most; the rest follow in the next frames.
inline constexpr int PREVIEW_BUDGET = 3;

// Document.previews keeps, under this id that no item has, the text editor's font atlas texture (canvas.cpp), so
// that it goes with the document.
inline constexpr uint64_t EDITOR_FONT_TEXTURE_ID = 0;

// SipHash-1-3 with both keys 0.
uint64_t siphash13(std::span<const uint8_t> bytes);
// SipHash with its keys and round counts (2 and 4 for the original).
uint64_t siphash(std::span<const uint8_t> bytes, uint64_t k0, uint64_t k1, int compression_rounds, int final_rounds);

// The look of the item that its preview depends on; none for the kinds without a preview. A blur hashes its
// edges as its cut takes them (min edges down, max edges up to whole pixels), so preview and cut always agree.
std::optional<uint64_t> preview_fingerprint(const Item& item);

// A blur's pixel rectangle: outward to whole pixels, clamped into the image; none when it is empty.
struct BlurCut {
    uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const BlurCut&) const = default;
};
std::optional<BlurCut> blur_cut(const Box& rect, uint32_t image_width, uint32_t image_height);

// The picture of a preview and where it lies in image pixels; the picture may be smaller than the rectangle when
// it had to be reduced to MAX_PREVIEW_SIDE.
struct PreviewImage {
    RgbaBitmap pixels;  // straight alpha
    FRect rect;
};
// None when nothing can be shown (a blur outside the image, a stored picture that cannot be had, no memory).
std::optional<PreviewImage> build_preview_image(const Item& item, const RgbaBitmap& base);

// The largest size within MAX_PREVIEW_SIDE on both sides with the aspect of width × height, at least 1 × 1.
std::pair<uint32_t, uint32_t> bounded_preview_size(uint32_t width, uint32_t height);

// Brings Document.previews up to date: drops the entries of items that are gone and rebuilds at most
// PREVIEW_BUDGET stale ones, asking for another frame while more remain. Never touches the text being typed.
void build_previews(App& app, AppContext& ctx);
