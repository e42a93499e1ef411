#include "render/text.h"

#include <cmath>
#include <optional>
#include <unordered_map>

#include "render/font.h"
#include "render/raster.h"
#include "render/shapes.h"

namespace {

// The next code point of UTF-8 text; a byte that does not start a valid sequence stands for U+FFFD.
char32_t next_code_point(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3
    // A9 becomes (0x03 << 6) | 0x29 = U+00E9.
    char32_t value = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Skips the lead alone, so the byte that broke the sequence is decoded afresh: C3 41
            // gives U+FFFD and then "A".
            ++i;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // Two-byte forms need no check here, because their leads start at 0xC2 and the overlong C0 and
    // C1 are refused above.
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += length;
    return value;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

float pixel_scale(const TextFont& font, float size) {
    // Pixels per font unit. An ascender of 800 and a descender of -200 at size 20 give 0.02.
    return size / static_cast<float>(font.ascender - font.descender);
}

// Walks the glyphs of one line: per character the glyph and its pen position, kerning applied.
template <class F>
float walk_line(const TextFont& font, std::string_view line, float s, F at_glyph) {
    float x = 0.0f;
    bool has_previous = false;
    uint32_t previous = 0;
    for (size_t i = 0; i < line.size();) {
        const uint32_t glyph = font.glyph_index(next_code_point(line, i));
        // Kerning moves the pen before the callback sees it, so the reported position is final.
        // The flag marks the first glyph, as 0 may itself be a glyph index.
        if (has_previous) x += s * static_cast<float>(font.kerning(previous, glyph));
        at_glyph(glyph, x);
        x += s * static_cast<float>(font.advance(glyph));
        previous = glyph;
        has_previous = true;
    }
    return x;
}

TextLayout layout_with(const TextFont* font, std::string_view utf8, float size) {
    if (!font) return TextLayout{{}, 0.0f, 1.2f * size};
    const float s = pixel_scale(*font, size);
    TextLayout layout{{}, 0.0f, size + s * static_cast<float>(font->line_gap)};
    size_t start = 0;
    // Runs at least once, so with a font an empty text has one line of width 0, and "a\n" has two
    // lines.
    while (true) {
        const size_t end = utf8.find('\n', start);
        const std::string_view line =
            utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const float width = walk_line(*font, line, s, [](uint32_t, float) {});
        layout.lines.push_back(TextLine{std::string(line), width});
        layout.width = std::fmax(layout.width, width);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return layout;
}

uint32_t box_side(float length) {
    const float side = std::ceil(length);
    // NaN fails this comparison as well and gives 1. The upper bound below is needed because
    // casting a float of 2^32 or more to uint32_t is undefined.
    if (!(side >= 1.0f)) return 1;
    if (side >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(side);
}

RgbaBitmap transparent_pixel() { return RgbaBitmap{1, 1, {0, 0, 0, 0}}; }

// Text drawn a few pixels high (a long text shrunk to fit a preview) has thousands of glyphs in each of which the
// outline costs far more than the handful of pixels it covers. Below this size each glyph is drawn once per
// quarter-pixel position into a small mask and then copied; the quarter pixel is below what the eye can tell at
// that size, and larger text keeps its exact positions.
constexpr float TINY_TEXT_PX = 4.0f;

class TinyGlyphs {
public:
    TinyGlyphs(const TextFont& font, float s, Color color, float scaled_size)
        : font_(font), s_(s), color_(color), on_(scaled_size < TINY_TEXT_PX),
          margin_(static_cast<int64_t>(std::ceil(scaled_size)) + 2) {}

    // False when the text is not tiny; then the caller draws the glyph itself.
    bool draw(Pixmap& target, uint32_t glyph, double x, double baseline) {
        if (!on_) return false;
        const double fx = std::floor(x * 4.0 + 0.5) / 4.0, fy = std::floor(baseline * 4.0 + 0.5) / 4.0;
        const int64_t ix = static_cast<int64_t>(std::floor(fx)), iy = static_cast<int64_t>(std::floor(fy));
        const auto qx = static_cast<uint8_t>((fx - static_cast<double>(ix)) * 4.0);
        const auto qy = static_cast<uint8_t>((fy - static_cast<double>(iy)) * 4.0);
        const uint64_t key = uint64_t{glyph} << 4 | uint64_t{qx} << 2 | qy;
        auto found = masks_.find(key);
        if (found == masks_.end()) found = masks_.emplace(key, mask(glyph, qx, qy)).first;
        if (found->second) draw_pixmap(target, *found->second, ix - margin_, iy - margin_);
        return true;
    }

private:
    std::optional<Pixmap> mask(uint32_t glyph, uint8_t qx, uint8_t qy) const {
        const std::optional<Path> outline = font_.outline(glyph);
        if (!outline) return std::nullopt;
        const auto side = static_cast<uint32_t>(4 * margin_);
        std::optional<Pixmap> mask = new_pixmap(side, side);
        if (!mask) return std::nullopt;
        const double at_x = static_cast<double>(margin_) + qx / 4.0, at_y = static_cast<double>(margin_) + qy / 4.0;
        fill_path(*mask, *outline, Paint{color_}, Transform{s_, -s_, at_x, at_y});
        return mask;
    }

    const TextFont& font_;
    float s_;
    Color color_;
    bool on_;
    int64_t margin_;
    std::unordered_map<uint64_t, std::optional<Pixmap>> masks_;
};

}  // namespace

TextLayout layout_text(std::string_view utf8, float size) { return layout_with(annot_font(), utf8, size); }

TextExtent measure_text(std::string_view utf8, float size) {
    const TextLayout layout = layout_text(utf8, size);
    return {layout.width, static_cast<uint32_t>(layout.lines.size()), layout.line_height};
}

RgbaBitmap rasterize_text(std::string_view utf8, float size, Color color, const TextStyle& style, float scale) {
    const BoxSize box = text_box_size(utf8, size, style.box != TextStyle::Plain, measure_text);
    const uint32_t width = box_side(box.width * scale), height = box_side(box.height * scale);
    return rasterize_text_part(utf8, size, color, style, scale, TextPart{0, 0, width, height});
}

TextPart text_box_pixels(std::string_view utf8, float size, const TextStyle& style, float scale) {
    const BoxSize box = text_box_size(utf8, size, style.box != TextStyle::Plain, measure_text);
    return TextPart{0, 0, box_side(box.width * scale), box_side(box.height * scale)};
}

RgbaBitmap rasterize_text_part(std::string_view utf8, float size, Color color, const TextStyle& style, float scale,
                               const TextPart& part) {
    const bool plain = style.box == TextStyle::Plain;
    const TextPart whole = text_box_pixels(utf8, size, style, scale);
    if (part.width == 0 || part.height == 0 || part.width > MAX_PIXMAP_WIDTH ||
        uint64_t{part.width} * part.height > MAX_TEXT_BOX_PIXELS)
        return transparent_pixel();
    std::optional<Pixmap> pixmap = new_pixmap(part.width, part.height);
    if (!pixmap) return transparent_pixel();
    // Box coordinates to the part's pixels.
    const double ox = -static_cast<double>(part.x), oy = -static_cast<double>(part.y);
    const Transform to_part{1.0, 1.0, ox, oy};

    const BoxSize padding = text_box_padding(size, !plain);
    const float width_f = static_cast<float>(whole.width), height_f = static_cast<float>(whole.height);
    const float radius = std::fmin(std::fmin(0.35f * size * scale, width_f / 2.0f), height_f / 2.0f);
    if (style.box == TextStyle::Boxed) {
        const float b = std::fmax(0.09f * size, 2.0f) * scale;
        if (auto path = rounded_rect_path(b / 2.0f, b / 2.0f, width_f - b / 2.0f, height_f - b / 2.0f, radius)) {
            fill_path(*pixmap, *path, Paint{Color{255, 255, 255, 255}}, to_part);
            stroke_path(*pixmap, *path, StrokeStyle{b, LineCap::Butt, LineJoin::Miter, 4.0f}, Paint{color}, to_part);
        }
    } else if (style.box == TextStyle::Filled) {
        if (auto path = rounded_rect_path(0.0f, 0.0f, width_f, height_f, radius))
            fill_path(*pixmap, *path, Paint{style.fill}, to_part);
    }

    if (const TextFont* font = annot_font()) {
        const float scaled_size = size * scale;
        const float s = pixel_scale(*font, scaled_size);
        const double line_height = scaled_size + s * static_cast<float>(font->line_gap);
        const double px = padding.width * scale + ox, py = padding.height * scale + oy;
        const double ascent = s * static_cast<double>(font->ascender);
        // Ink may stand out of a glyph's advance and of the line by up to about an em (accents, swashes).
        const double reach = static_cast<double>(scaled_size) + 2.0;
        const double right = static_cast<double>(part.width), bottom = static_cast<double>(part.height);
        TinyGlyphs tiny(*font, s, color, scaled_size);
        size_t start = 0;
        for (size_t n = 0;; ++n) {
            const size_t end = utf8.find('\n', start);
            const std::string_view line =
                utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            const double baseline = py + static_cast<double>(n) * line_height + ascent;
            if (baseline - ascent - reach > bottom) break;  // this line and all after it lie below the part
            if (baseline + line_height + reach >= 0.0) {
                // The glyphs of one line in order; those left of the part are walked but not drawn, and the walk
                // ends where the line leaves it on the right.
                float x = 0.0f;
                bool has_previous = false;
                uint32_t previous = 0;
                for (size_t i = 0; i < line.size();) {
                    const uint32_t glyph = font->glyph_index(next_code_point(line, i));
                    if (has_previous) x += s * static_cast<float>(font->kerning(previous, glyph));
                    const float advance = s * static_cast<float>(font->advance(glyph));
                    const double at = px + static_cast<double>(x);
                    if (at - reach > right) break;
                    if (at + advance + reach >= 0.0) {
                        // Each glyph is blended on its own, so overlapping glyphs blend one after the other.
                        if (!tiny.draw(*pixmap, glyph, at, baseline)) {
                            if (auto outline = font->outline(glyph))
                                fill_path(*pixmap, *outline, Paint{color}, Transform{s, -s, at, baseline});
                        }
                    }
                    x += advance;
                    previous = glyph;
                    has_previous = true;
                }
            }
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }
    return unpremultiply_to_image(std::move(*pixmap));
}

Color callout_text_color(Color fill) {
    // Yellow (255, 255, 0) has luma 225.9 and gets dark text, green (0, 255, 0) has 149.7 and gets
    // white. The fill's alpha plays no part.
    const float luma = 0.299f * fill.r + 0.587f * fill.g + 0.114f * fill.b;
    return luma > 170.0f ? Color{33, 33, 33, 255} : Color{255, 255, 255, 255};
}

bool is_blank_text(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        // Bytes decoded as U+FFFD are not white space, so malformed text counts as not blank.
        if (!is_white_space(next_code_point(utf8, i))) return false;
    }
    return true;
}
