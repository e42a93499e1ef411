#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "annotation/item.h"
#include "images/rgba_bitmap.h"

// The 2D vector rasteriser: paths of lines and cubic curves, filled (non-zero winding) or stroked, anti-aliased or
// not, blended source-over or multiply into a premultiplied pixmap. Coverage comes from FreeType's outline
// rasteriser and stroker; blending is ours.

// Premultiplied 8-bit RGBA, rows top to bottom, exactly width × height × 4 bytes.
struct Pixmap {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Longest pixmap row.
inline constexpr uint32_t MAX_PIXMAP_WIDTH = 536'870'911;

// A fully transparent pixmap; none for a zero width or height, a row longer than MAX_PIXMAP_WIDTH, or when the
// memory cannot be had.
std::optional<Pixmap> new_pixmap(uint32_t width, uint32_t height);

// Each colour channel c becomes floor(c × a / 255); alpha stays. None where new_pixmap gives none.
std::optional<Pixmap> premultiplied_pixmap(const RgbaBitmap& image);

// The same two conversions in place over count pixels (4 bytes each), for the parts of a pixmap that need them.
void premultiply_pixels(uint8_t* pixels, size_t count);
void unpremultiply_pixels(uint8_t* pixels, size_t count);

// Back to straight alpha: alpha 255 stays as it is, alpha 0 becomes 0, 0, 0, 0, and otherwise each colour channel
// c becomes the truncation of min(255, max(0, c / (a / 255) + 0.5)).
// Takes the pixmap's pixels over (pass a copy to keep it).
RgbaBitmap unpremultiply_to_image(Pixmap pixmap);

struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
};

enum class PathVerb : uint8_t { Move, Line, Cubic, Close };

// Move and Line take one point, Cubic three (two control points, then the end), Close none. A Line or Cubic
// without a Move first starts at (0, 0); after a Close the next segment starts where the closed contour began.
struct Path {
    std::vector<PathVerb> verbs;
    std::vector<PathPoint> points;

    void move_to(PathPoint p);
    void line_to(PathPoint p);
    void cubic_to(PathPoint c1, PathPoint c2, PathPoint p);
    void close();
};

// The path when it can be drawn: at least one segment and every coordinate finite.
std::optional<Path> finished_path(Path path);

// x' = sx × x + tx, y' = sy × y + ty.
struct Transform {
    double sx = 1.0;
    double sy = 1.0;
    double tx = 0.0;
    double ty = 0.0;
};

inline Transform scale_transform(double scale) { return {scale, scale, 0.0, 0.0}; }

enum class BlendMode : uint8_t { SourceOver, Multiply };

struct Paint {
    Color color;  // straight alpha
    bool anti_alias = true;
    BlendMode blend = BlendMode::SourceOver;
};

enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };

struct StrokeStyle {
    float width = 1.0f;  // before the transform, which scales it by sx
    LineCap cap = LineCap::Round;
    LineJoin join = LineJoin::Round;
    float miter_limit = 4.0f;  // longest miter as a multiple of the width; longer ones become bevels
};

// Fills with the non-zero winding rule. Without anti-aliasing a pixel is painted when its centre is inside.
void fill_path(Pixmap& target, const Path& path, const Paint& paint, const Transform& transform);

// Strokes the path; the stroke is one shape, so where it overlaps itself it is still painted once. A contour
// whose points all coincide draws its cap shape (a disc, a square, or nothing for butt caps).
void stroke_path(Pixmap& target, const Path& path, const StrokeStyle& stroke, const Paint& paint,
                 const Transform& transform);

// Draws a premultiplied image with its top-left pixel at (x, y), one pixel per pixel, source-over; parts outside
// the target are dropped.
void draw_pixmap(Pixmap& target, const Pixmap& image, int64_t x, int64_t y);
