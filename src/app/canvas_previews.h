#pragma once
// The cached preview textures of Blur, Text, Callout and Image items, made by the export's own renderer so the
// canvas shows what Copy and Save give.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "annotation/item.h"
#include "annotation/text_measure.h"
#include "app/app.h"
#include "app/app_context.h"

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

// Where a blur's picture is painted, in image pixels, and the part of the texture shown there. At rest (the
// item's cut is the entry's) that is the entry as built; a stale picture follows the item's rectangle, moved and
// stretched with it, and is cut off at the image's edges as a built one would be.
struct PreviewPlacement {
    FRect rect;
    ImVec2 uv_min{0.0f, 0.0f}, uv_max{1.0f, 1.0f};
};
std::optional<PreviewPlacement> blur_preview_placement(const PreviewEntry& entry, const Box& rect, uint32_t image_width,
                                                       uint32_t image_height);

// A blur's picture made off the GUI thread; the worker fills it once and asks for a frame.
struct PreviewJob {
    uint64_t fingerprint = 0;
    Box made_for;
    std::mutex mutex;
    bool done = false;                   // under mutex
    std::optional<PreviewImage> result;  // under mutex; none: nothing to show
};

// A way for workers to ask for a frame that the document switches off when it goes, so that a late worker
// never calls into a window that is gone.
struct RepaintLine {
    std::mutex mutex;
    std::function<void(std::chrono::nanoseconds)> request;  // under mutex
    void ask();
};

// What the canvas keeps of one item until its look changes.
struct ItemFacts {
    std::optional<Item> look;  // the item as its fingerprint was taken
    uint64_t fingerprint = 0;
    std::optional<uint64_t> failed;   // a fingerprint whose build gave nothing: not tried again
    std::shared_ptr<PreviewJob> job;  // the blur being made, if any
    uint64_t seen = 0;                // the frame that last found the item in the document
};

// Blurs made at once at most; more would only share the same cores (each blur takes several).
inline constexpr size_t MAX_BLUR_JOBS = 2;

// Document.canvas_cache: the facts of the items that have a preview, and the blurs being made.
struct CanvasCache {
    std::unordered_map<uint64_t, ItemFacts> items;
    size_t jobs = 0;  // items with a job
    uint64_t frame = 0;
    std::weak_ptr<const RgbaBitmap> base;  // the image the blurs were made from
    std::shared_ptr<RepaintLine> repaint = std::make_shared<RepaintLine>();
    ~CanvasCache();
};

// The item's fingerprint, taken again only when a field it depends on changed since the last call.
std::optional<uint64_t> cached_fingerprint(ItemFacts& facts, const Item& item);

// measure_text, with the answers for the texts seen last kept per thread: bounds, hit tests and painting ask
// for every text in every frame, and laying a text out takes the font's lock for each glyph.
TextExtent cached_measure_text(std::string_view utf8, float size);

// Brings Document.previews up to date: drops the entries of items that are gone and rebuilds stale ones, at most
// PREVIEW_BUDGET textures a frame, asking for another frame while more remain. A build that gives nothing is
// remembered and not tried again until the item or the base image changes. Blurs are made off the GUI thread
// (through AppHost::start_detached) and not while the pointer moves or resizes them; their last picture follows
// them meanwhile. Never touches the text being typed.
void build_previews(App& app, AppContext& ctx);
