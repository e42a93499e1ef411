#include "render/raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Limits of FreeType that shape the code below:
// - An FT_Outline holds at most 32767 points and contours (its counts are shorts), so a long stroke is stroked in
//   chunks whose coverage is united (max) in a mask and composited once.
// - FT_Outline_Render rejects an outline whose control box leaves ±2^24 in 26.6 units (±262144 pixels), and FT_Pos
//   is a 32-bit long on Windows. Shapes are drawn in tiles whose origin becomes (0, 0), and a path reaching far out
//   is cut to the tile plus the stroke's reach first, so every coordinate handed over stays small.
// - FT_Span.x is a short: tiles are at most TILE_WIDTH pixels wide. They are less tall, which bounds the coverage
//   mask of a long stroke over a tall scrolling capture.
// ---------------------------------------------------------------------------------------------------------------
constexpr int64_t TILE_WIDTH = 16384;
constexpr int64_t TILE_HEIGHT = 4096;
constexpr double GUARD = 131072.0;  // tile-local coordinates beyond this are cut first
constexpr unsigned MAX_OUTLINE_POINTS = 32000;
constexpr double MAX_STROKE_REACH = 65536.0;  // radius × miter factor, so a cut stroke stays inside the guard
// Segments stroked as one chunk. FreeType's rasteriser keeps its cells in a small fixed pool and, when a band
// overflows it, halves the band and walks the whole outline again; small chunks keep that linear. Measured on a
// 100 000-point random-walk pen on a 4K image: 0.42 s of CPU with 32 or 64 segments per chunk, 0.7 s with 256,
// 0.9 s with 1024.
constexpr size_t CHUNK_SEGMENTS = 64;

struct Vec {
    double x = 0.0;
    double y = 0.0;
};

bool operator==(Vec a, Vec b) { return a.x == b.x && a.y == b.y; }

struct Segment {
    Vec c1, c2, p1;  // c1, c2 only for cubics
    bool cubic = false;
};

struct Contour {
    Vec start;
    std::vector<Segment> segments;
    bool closed = false;
};

Vec segment_start(const Contour& contour, size_t index) {
    return index == 0 ? contour.start : contour.segments[index - 1].p1;
}

Vec apply(const Transform& t, PathPoint p) { return {t.sx * p.x + t.tx, t.sy * p.y + t.ty}; }

std::vector<Contour> device_contours(const Path& path, const Transform& transform) {
    std::vector<Contour> contours;
    Vec current{transform.tx, transform.ty};
    bool open = false;
    size_t next = 0;
    auto ensure_open = [&] {
        if (!open) {
            contours.push_back(Contour{current, {}, false});
            open = true;
        }
    };
    for (PathVerb verb : path.verbs) {
        const size_t needed = verb == PathVerb::Cubic ? 3 : verb == PathVerb::Close ? 0 : 1;
        if (next + needed > path.points.size()) break;  // verbs without their points: the rest is not drawn
        switch (verb) {
            case PathVerb::Move:
                current = apply(transform, path.points[next++]);
                if (open && contours.back().segments.empty()) contours.pop_back();
                open = false;
                ensure_open();
                break;
            case PathVerb::Line:
                ensure_open();
                current = apply(transform, path.points[next++]);
                contours.back().segments.push_back({{}, {}, current, false});
                break;
            case PathVerb::Cubic: {
                ensure_open();
                const Vec c1 = apply(transform, path.points[next]);
                const Vec c2 = apply(transform, path.points[next + 1]);
                current = apply(transform, path.points[next + 2]);
                next += 3;
                contours.back().segments.push_back({c1, c2, current, true});
                break;
            }
            case PathVerb::Close:
                if (open) {
                    Contour& contour = contours.back();
                    // The closing edge is made explicit, so a closed contour always ends where it starts.
                    if (!contour.segments.empty() && !(current == contour.start)) {
                        contour.segments.push_back({{}, {}, contour.start, false});
                    }
                    contour.closed = true;
                    current = contour.start;
                    open = false;
                }
                break;
        }
    }
    std::erase_if(contours, [](const Contour& c) { return c.segments.empty(); });
    // A transform can overflow finite points; such a shape cannot be placed, so it is not drawn.
    auto finite = [](Vec p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    for (const Contour& c : contours) {
        bool ok = finite(c.start);
        for (const Segment& s : c.segments) ok = ok && finite(s.p1) && (!s.cubic || (finite(s.c1) && finite(s.c2)));
        if (!ok) return {};
    }
    return contours;
}

// Half-open pixel rectangle.
struct PixelBox {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Bounds of every point (control points included) grown by reach, cut to the pixmap.
PixelBox covered_pixels(const std::vector<Contour>& contours, double reach, const Pixmap& target) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    auto add = [&](Vec p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const Contour& contour : contours) {
        add(contour.start);
        for (const Segment& s : contour.segments) {
            if (s.cubic) {
                add(s.c1);
                add(s.c2);
            }
            add(s.p1);
        }
    }
    auto clamp_to = [](double v, int64_t high) {
        if (!(v > 0.0)) return int64_t{0};
        return v >= static_cast<double>(high) ? high : static_cast<int64_t>(v);
    };
    const PixelBox box{
        clamp_to(std::floor(x0 - reach) - 1, target.width), clamp_to(std::floor(y0 - reach) - 1, target.height),
        clamp_to(std::ceil(x1 + reach) + 1, target.width), clamp_to(std::ceil(y1 + reach) + 1, target.height)};
    return box;
}

// ---------------------------------------------------------------------------------------------------------------
// Cutting far-reaching paths to the guard rectangle. Rare (a point hundreds of thousands of pixels away), so
// curves are flattened first.
// ---------------------------------------------------------------------------------------------------------------

void flatten_into(std::vector<Vec>& out, Vec p0, const Segment& s) {
    if (!s.cubic) {
        out.push_back(s.p1);
        return;
    }
    const double hull = std::hypot(s.c1.x - p0.x, s.c1.y - p0.y) + std::hypot(s.c2.x - s.c1.x, s.c2.y - s.c1.y) +
                        std::hypot(s.p1.x - s.c2.x, s.p1.y - s.c2.y);
    const int steps = static_cast<int>(std::clamp(std::ceil(std::sqrt(hull * 2.0)), 1.0, 4096.0));
    for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps, u = 1.0 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        out.push_back(
            {a * p0.x + b * s.c1.x + c * s.c2.x + d * s.p1.x, a * p0.y + b * s.c1.y + c * s.c2.y + d * s.p1.y});
    }
}

std::vector<Vec> flattened(const Contour& contour) {
    std::vector<Vec> points{contour.start};
    for (size_t i = 0; i < contour.segments.size(); ++i)
        flatten_into(points, segment_start(contour, i), contour.segments[i]);
    return points;
}

struct ClipBox {
    double x0, y0, x1, y1;
    bool contains(Vec p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

Contour polyline_contour(const std::vector<Vec>& points, bool closed) {
    Contour contour{points.front(), {}, closed};
    for (size_t i = 1; i < points.size(); ++i) contour.segments.push_back({{}, {}, points[i], false});
    return contour;
}

// Sutherland-Hodgman against each side in turn; it keeps the winding number of every point inside the box.
std::vector<Contour> clip_for_fill(const std::vector<Contour>& contours, const ClipBox& box) {
    std::vector<Contour> result;
    for (const Contour& contour : contours) {
        std::vector<Vec> polygon = flattened(contour);
        for (int side = 0; side < 4 && !polygon.empty(); ++side) {
            auto inside = [&](Vec p) {
                switch (side) {
                    case 0: return p.x >= box.x0;
                    case 1: return p.x <= box.x1;
                    case 2: return p.y >= box.y0;
                    default: return p.y <= box.y1;
                }
            };
            auto crossing = [&](Vec a, Vec b) {
                const double t = side < 2 ? ((side == 0 ? box.x0 : box.x1) - a.x) / (b.x - a.x)
                                          : ((side == 2 ? box.y0 : box.y1) - a.y) / (b.y - a.y);
                Vec p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                if (side < 2) p.x = side == 0 ? box.x0 : box.x1;
                else p.y = side == 2 ? box.y0 : box.y1;
                return p;
            };
            std::vector<Vec> next;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const Vec a = polygon[i], b = polygon[(i + 1) % polygon.size()];
                if (inside(a)) {
                    next.push_back(a);
                    if (!inside(b)) next.push_back(crossing(a, b));
                } else if (inside(b)) {
                    next.push_back(crossing(a, b));
                }
            }
            polygon = std::move(next);
        }
        if (polygon.size() >= 3) result.push_back(polyline_contour(polygon, true));
    }
    return result;
}

// Each contour as the polyline chunks inside the box (Liang-Barsky per segment). The new ends lie on the box,
// farther from the tile than the stroke reaches, so their caps never show. A closed contour that leaves the box
// is opened at a point outside it, so no visible join is lost.
std::vector<Contour> clip_for_stroke(const std::vector<Contour>& contours, const ClipBox& box) {
    std::vector<Contour> result;
    for (const Contour& contour : contours) {
        std::vector<Vec> points = flattened(contour);
        if (contour.closed) points.push_back(contour.start);
        const bool all_inside = std::all_of(points.begin(), points.end(), [&](Vec p) { return box.contains(p); });
        if (all_inside) {
            if (contour.closed) points.pop_back();
            result.push_back(polyline_contour(points, contour.closed));
            continue;
        }
        if (contour.closed) {
            points.pop_back();
            const auto outside = std::find_if(points.begin(), points.end(), [&](Vec p) { return !box.contains(p); });
            std::rotate(points.begin(), outside, points.end());
            points.push_back(points.front());
        }
        std::vector<Vec> chunk;
        auto flush = [&] {
            if (chunk.size() >= 2) result.push_back(polyline_contour(chunk, false));
            chunk.clear();
        };
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const Vec a = points[i], b = points[i + 1];
            double t0 = 0.0, t1 = 1.0;
            const double dx = b.x - a.x, dy = b.y - a.y;
            const double p[4] = {-dx, dx, -dy, dy};
            const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
            bool visible = true;
            for (int k = 0; k < 4 && visible; ++k) {
                if (p[k] == 0.0) {
                    if (q[k] < 0.0) visible = false;
                } else {
                    const double t = q[k] / p[k];
                    if (p[k] < 0.0) t0 = std::max(t0, t);
                    else t1 = std::min(t1, t);
                    if (t0 > t1) visible = false;
                }
            }
            if (!visible) {
                flush();
                continue;
            }
            const Vec from{a.x + t0 * dx, a.y + t0 * dy}, to{a.x + t1 * dx, a.y + t1 * dy};
            if (chunk.empty() || !(chunk.back() == from)) {
                flush();
                chunk.push_back(from);
            }
            chunk.push_back(to);
            if (t1 < 1.0) flush();
        }
        flush();
    }
    return result;
}

// ---------------------------------------------------------------------------------------------------------------
// FreeType
// ---------------------------------------------------------------------------------------------------------------

// A FreeType library borrowed for one fill or stroke. FreeType objects must not be used by two threads at once,
// and setting one up for every shape would cost more than many of the shapes themselves, so finished ones wait in a
// pool for the next shape of any thread. Not a thread_local owner: with MinGW its destructor, run at thread exit,
// called into a library whose state was no longer valid, and every thread that drew crashed as it ended.
class BorrowedLibrary {
public:
    BorrowedLibrary() {
        Pool& pool = the_pool();
        {
            std::lock_guard lock(pool.mutex);
            if (!pool.idle.empty()) {
                library_ = pool.idle.back();
                pool.idle.pop_back();
                return;
            }
        }
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~BorrowedLibrary() {
        if (!library_) return;
        Pool& pool = the_pool();
        std::lock_guard lock(pool.mutex);
        try {
            pool.idle.push_back(library_);
        } catch (...) {
            FT_Done_FreeType(library_);
        }
    }
    BorrowedLibrary(const BorrowedLibrary&) = delete;
    BorrowedLibrary& operator=(const BorrowedLibrary&) = delete;
    FT_Library get() const { return library_; }

private:
    struct Pool {
        std::mutex mutex;
        std::vector<FT_Library> idle;
    };
    // Never destroyed: a thread may still draw while the process ends, and the system reclaims the libraries.
    static Pool& the_pool() {
        static Pool* pool = new Pool;
        return *pool;
    }
    FT_Library library_ = nullptr;
};

struct StrokerOwner {
    FT_Stroker stroker = nullptr;
    explicit StrokerOwner(FT_Library library) {
        if (FT_Stroker_New(library, &stroker) != 0) stroker = nullptr;
    }
    ~StrokerOwner() {
        if (stroker) FT_Stroker_Done(stroker);
    }
    StrokerOwner(const StrokerOwner&) = delete;
    StrokerOwner& operator=(const StrokerOwner&) = delete;
};

// An FT_Outline over vectors we own.
struct OutlineData {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contour_ends;

    FT_Outline view() {
        FT_Outline outline{};
        outline.n_contours = static_cast<short>(contour_ends.size());
        outline.n_points = static_cast<short>(points.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = contour_ends.data();
        outline.flags = FT_OUTLINE_NONE;  // non-zero winding
        return outline;
    }
    void add(FT_Vector p, char tag) {
        points.push_back(p);
        tags.push_back(tag);
    }
    void end_contour() {
        if (contour_ends.empty() ? !points.empty() : contour_ends.back() + 1 < static_cast<int>(points.size())) {
            contour_ends.push_back(static_cast<short>(points.size() - 1));
        }
    }
};

FT_Pos to_26_6(double v) { return static_cast<FT_Pos>(std::llround(v * 64.0)); }
FT_Vector to_ft(Vec p) { return {to_26_6(p.x), to_26_6(p.y)}; }
bool operator==(FT_Vector a, FT_Vector b) { return a.x == b.x && a.y == b.y; }

// A contour in 26.6 units with the segments that vanish at that precision dropped.
struct FtContour {
    FT_Vector start{};
    std::vector<FT_Vector> c1, c2, p1;
    std::vector<bool> cubic;
    bool closed = false;
    size_t size() const { return p1.size(); }
    FT_Vector start_of(size_t i) const { return i == 0 ? start : p1[i - 1]; }
};

FtContour ft_contour(const Contour& contour) {
    FtContour out;
    out.start = to_ft(contour.start);
    out.closed = contour.closed;
    FT_Vector at = out.start;
    for (const Segment& s : contour.segments) {
        const FT_Vector c1 = to_ft(s.c1), c2 = to_ft(s.c2), p1 = to_ft(s.p1);
        if (p1 == at && (!s.cubic || (c1 == at && c2 == at))) continue;
        out.c1.push_back(c1);
        out.c2.push_back(c2);
        out.p1.push_back(p1);
        out.cubic.push_back(s.cubic);
        at = p1;
    }
    // A closed contour whose last segment returns to the start already has its closing edge.
    return out;
}

OutlineData fill_outline(const std::vector<FtContour>& contours) {
    OutlineData data;
    for (const FtContour& c : contours) {
        if (c.size() == 0) continue;
        data.add(c.start, FT_CURVE_TAG_ON);
        for (size_t i = 0; i < c.size(); ++i) {
            const bool closing = i + 1 == c.size() && c.p1[i] == c.start;
            if (c.cubic[i]) {
                data.add(c.c1[i], FT_CURVE_TAG_CUBIC);
                data.add(c.c2[i], FT_CURVE_TAG_CUBIC);
            }
            // The contour closes by itself; a last point equal to the first would only add a zero-length edge,
            // unless it ends a curve.
            if (!closing || c.cubic[i]) data.add(c.p1[i], FT_CURVE_TAG_ON);
        }
        data.end_contour();
    }
    return data;
}

// Span sinks get (row, x, length, coverage) in tile coordinates.
template <class Sink>
void span_trampoline(int y, int count, const FT_Span* spans, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    for (int i = 0; i < count; ++i) sink(y, spans[i].x, spans[i].len, spans[i].coverage);
}

// Renders the outline clipped to [0, w) × [0, h), anti-aliased (gray spans) or aliased (pixel centres, no dropout
// control), handing coverage spans to the sink.
template <class Sink>
void render_outline(FT_Library library, OutlineData& data, int64_t w, int64_t h, bool anti_alias, Sink& sink) {
    if (data.points.empty() || data.points.size() > 32767 || data.contour_ends.size() > 32767) return;
    FT_Outline outline = data.view();
    if (anti_alias) {
        FT_Raster_Params params{};
        params.source = &outline;
        params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
        params.gray_spans = &span_trampoline<Sink>;
        params.user = &sink;
        params.clip_box = {0, 0, static_cast<FT_Pos>(w), static_cast<FT_Pos>(h)};
        FT_Outline_Render(library, &outline, &params);
        return;
    }
    // The monochrome rasteriser only writes bitmaps: render the outline's own pixel box into one.
    FT_BBox cbox;
    FT_Outline_Get_CBox(&outline, &cbox);
    const int64_t bx0 = std::max<int64_t>(0, (cbox.xMin >> 6) - 1), by0 = std::max<int64_t>(0, (cbox.yMin >> 6) - 1);
    const int64_t bx1 = std::min<int64_t>(w, ((cbox.xMax + 63) >> 6) + 1),
                  by1 = std::min<int64_t>(h, ((cbox.yMax + 63) >> 6) + 1);
    if (bx0 >= bx1 || by0 >= by1) return;
    const int64_t bw = bx1 - bx0, bh = by1 - by0, pitch = (bw + 7) / 8;
    std::vector<unsigned char> bits(static_cast<size_t>(pitch * bh), 0);
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(bh);
    bitmap.width = static_cast<unsigned>(bw);
    // A negative pitch makes the first row in memory the one at y = 0 of the outline, i.e. our top row.
    bitmap.pitch = -static_cast<int>(pitch);
    bitmap.buffer = bits.data();
    bitmap.num_grays = 2;
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    FT_Outline_Translate(&outline, -bx0 * 64, -by0 * 64);
    outline.flags |= FT_OUTLINE_IGNORE_DROPOUTS;
    const FT_Error error = FT_Outline_Get_Bitmap(library, &outline, &bitmap);
    FT_Outline_Translate(&outline, bx0 * 64, by0 * 64);
    if (error) return;
    for (int64_t row = 0; row < bh; ++row) {
        const unsigned char* line = bits.data() + row * pitch;
        int64_t run = -1;
        for (int64_t x = 0; x <= bw; ++x) {
            const bool on = x < bw && (line[x >> 3] & (0x80 >> (x & 7)));
            if (on && run < 0) run = x;
            if (!on && run >= 0) {
                sink(static_cast<int>(by0 + row), static_cast<int>(bx0 + run), static_cast<int>(x - run), 255);
                run = -1;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Blending onto premultiplied pixels
// ---------------------------------------------------------------------------------------------------------------

// Source-over of one solid colour at every coverage: out = src × f + dst × (1 − alpha × f), with the products
// kept in 15 fractional bits so that full coverage of an opaque colour gives the colour exactly.
struct SourceOverTable {
    uint32_t src[256][4];
    uint32_t keep[256];
    bool opaque;
    uint8_t solid[4];

    explicit SourceOverTable(Color color) {
        const double a = color.a / 255.0;
        const double pm[4] = {color.r * a, color.g * a, color.b * a, static_cast<double>(color.a)};
        for (int k = 0; k < 256; ++k) {
            const double f = k / 255.0;
            for (int c = 0; c < 4; ++c) src[k][c] = static_cast<uint32_t>(std::lround(pm[c] * f * 32768.0));
            keep[k] = static_cast<uint32_t>(std::lround((1.0 - a * f) * 32768.0));
        }
        opaque = color.a == 255;
        for (int c = 0; c < 4; ++c)
            solid[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (src[255][c] + 16384) >> 15));
    }
    void blend(uint8_t* px, uint8_t coverage) const {
        const uint32_t* s = src[coverage];
        const uint32_t k = keep[coverage];
        for (int c = 0; c < 4; ++c)
            px[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (s[c] + px[c] * k + 16384) >> 15));
    }
    void blend_run(uint8_t* px, int64_t count, uint8_t coverage) const {
        if (coverage == 255 && opaque) {
            for (int64_t i = 0; i < count; ++i) std::memcpy(px + i * 4, solid, 4);
            return;
        }
        for (int64_t i = 0; i < count; ++i) blend(px + i * 4, coverage);
    }
};

// Multiply on premultiplied pixels: out = s × (1 − da) + d × (1 − sa) + s × d per colour channel, source-over for
// alpha, with the source scaled by the coverage (the same as mixing the full result with dst by the coverage).
struct MultiplyBlend {
    double pm[4];
    explicit MultiplyBlend(Color color) {
        const double a = color.a / 255.0;
        pm[0] = color.r / 255.0 * a;
        pm[1] = color.g / 255.0 * a;
        pm[2] = color.b / 255.0 * a;
        pm[3] = a;
    }
    void blend(uint8_t* px, uint8_t coverage) const {
        const double f = coverage / 255.0;
        const double sa = pm[3] * f, da = px[3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double s = pm[c] * f, d = px[c] / 255.0;
            px[c] = static_cast<uint8_t>(
                std::lround(std::clamp(s * (1.0 - da) + d * (1.0 - sa) + s * d, 0.0, 1.0) * 255.0));
        }
        px[3] = static_cast<uint8_t>(std::lround(std::clamp(sa + da - sa * da, 0.0, 1.0) * 255.0));
    }
    void blend_run(uint8_t* px, int64_t count, uint8_t coverage) const {
        for (int64_t i = 0; i < count; ++i) blend(px + i * 4, coverage);
    }
};

template <class Blend>
struct CompositeSink {
    Pixmap& target;
    const Blend& blend;
    int64_t x0, y0;  // tile origin
    void operator()(int y, int x, int len, uint8_t coverage) const {
        if (coverage == 0 || len <= 0) return;
        uint8_t* row =
            target.pixels.data() + (static_cast<size_t>(y0 + y) * target.width + static_cast<size_t>(x0 + x)) * 4;
        blend.blend_run(row, len, coverage);
    }
};

// United coverage of several chunks over one box (tile coordinates).
struct CoverageMask {
    PixelBox box;
    std::vector<uint8_t> coverage;
    void operator()(int y, int x, int len, uint8_t value) {
        const int64_t row = y - box.y0;
        if (row < 0 || row >= box.y1 - box.y0) return;
        const int64_t from = std::max<int64_t>(x, box.x0), to = std::min<int64_t>(int64_t{x} + len, box.x1);
        uint8_t* line = coverage.data() + row * (box.x1 - box.x0);
        for (int64_t i = from; i < to; ++i) line[i - box.x0] = std::max(line[i - box.x0], value);
    }
};

template <class Blend>
void composite_mask(Pixmap& target, const CoverageMask& mask, const Blend& blend, int64_t x0, int64_t y0) {
    const int64_t w = mask.box.x1 - mask.box.x0;
    for (int64_t row = 0; row < mask.box.y1 - mask.box.y0; ++row) {
        const uint8_t* line = mask.coverage.data() + row * w;
        uint8_t* px =
            target.pixels.data() +
            (static_cast<size_t>(y0 + mask.box.y0 + row) * target.width + static_cast<size_t>(x0 + mask.box.x0)) * 4;
        for (int64_t i = 0; i < w;) {
            const uint8_t value = line[i];
            int64_t j = i + 1;
            while (j < w && line[j] == value) ++j;
            if (value) blend.blend_run(px + i * 4, j - i, value);
            i = j;
        }
    }
}

// Every tile of the box, each with its origin.
template <class F>
void for_each_tile(const PixelBox& box, F draw) {
    for (int64_t ty = box.y0; ty < box.y1; ty += TILE_HEIGHT) {
        for (int64_t tx = box.x0; tx < box.x1; tx += TILE_WIDTH) {
            draw(PixelBox{tx, ty, std::min(tx + TILE_WIDTH, box.x1), std::min(ty + TILE_HEIGHT, box.y1)});
        }
    }
}

std::vector<Contour> translated(std::vector<Contour> contours, double dx, double dy, bool& far) {
    far = false;
    auto move = [&](Vec& p) {
        p.x -= dx;
        p.y -= dy;
        if (std::abs(p.x) > GUARD || std::abs(p.y) > GUARD) far = true;
    };
    for (Contour& c : contours) {
        move(c.start);
        for (Segment& s : c.segments) {
            if (s.cubic) {
                move(s.c1);
                move(s.c2);
            }
            move(s.p1);
        }
    }
    return contours;
}

template <class Blend>
void fill_contours(Pixmap& target, const std::vector<Contour>& contours, bool anti_alias, const Blend& blend) {
    const BorrowedLibrary borrowed;
    FT_Library library = borrowed.get();
    if (!library) return;
    const PixelBox box = covered_pixels(contours, 0.0, target);
    if (box.empty()) return;
    for_each_tile(box, [&](const PixelBox& tile) {
        bool far = false;
        std::vector<Contour> local =
            translated(contours, static_cast<double>(tile.x0), static_cast<double>(tile.y0), far);
        const int64_t w = tile.x1 - tile.x0, h = tile.y1 - tile.y0;
        if (far) local = clip_for_fill(local, ClipBox{-2.0, -2.0, w + 2.0, h + 2.0});
        std::vector<FtContour> ft;
        for (const Contour& c : local) ft.push_back(ft_contour(c));
        OutlineData data = fill_outline(ft);
        CompositeSink<Blend> sink{target, blend, tile.x0, tile.y0};
        render_outline(library, data, w, h, anti_alias, sink);
    });
}

// ---------------------------------------------------------------------------------------------------------------
// Strokes
// ---------------------------------------------------------------------------------------------------------------

FT_Stroker_LineCap ft_cap(LineCap cap) {
    switch (cap) {
        case LineCap::Butt: return FT_STROKER_LINECAP_BUTT;
        case LineCap::Round: return FT_STROKER_LINECAP_ROUND;
        case LineCap::Square: return FT_STROKER_LINECAP_SQUARE;
    }
    return FT_STROKER_LINECAP_ROUND;
}

FT_Stroker_LineJoin ft_join(LineJoin join) {
    switch (join) {
        // The fixed kind bevels a join whose miter would exceed the limit, as the usual miter limit does.
        case LineJoin::Miter: return FT_STROKER_LINEJOIN_MITER_FIXED;
        case LineJoin::Round: return FT_STROKER_LINEJOIN_ROUND;
        case LineJoin::Bevel: return FT_STROKER_LINEJOIN_BEVEL;
    }
    return FT_STROKER_LINEJOIN_ROUND;
}

Vec from_ft(FT_Vector p) { return {p.x / 64.0, p.y / 64.0}; }

// A circle as four cubic quarter arcs (k = 0.5522847498), one fill contour in 26.6 units.
void add_circle(OutlineData& data, Vec centre, double r) {
    constexpr double K = 0.5522847498;
    auto at = [&](double a, double b) { return to_ft({centre.x + r * a, centre.y + r * b}); };
    const double arcs[4][6] = {
        {1, K, K, 1, 0, 1}, {-K, 1, -1, K, -1, 0}, {-1, -K, -K, -1, 0, -1}, {K, -1, 1, -K, 1, 0}};
    data.add(at(1, 0), FT_CURVE_TAG_ON);
    for (int i = 0; i < 4; ++i) {
        data.add(at(arcs[i][0], arcs[i][1]), FT_CURVE_TAG_CUBIC);
        data.add(at(arcs[i][2], arcs[i][3]), FT_CURVE_TAG_CUBIC);
        if (i < 3) data.add(at(arcs[i][4], arcs[i][5]), FT_CURVE_TAG_ON);
    }
    data.end_contour();
}

// Rectangle from `back` to `ahead` along u, ±r across, as one fill contour.
void add_box(OutlineData& data, Vec centre, Vec u, double back, double ahead, double r) {
    const Vec v{-u.y, u.x};
    auto at = [&](double a, double b) { return to_ft({centre.x + a * u.x + b * v.x, centre.y + a * u.y + b * v.y}); };
    data.add(at(-back, -r), FT_CURVE_TAG_ON);
    data.add(at(ahead, -r), FT_CURVE_TAG_ON);
    data.add(at(ahead, r), FT_CURVE_TAG_ON);
    data.add(at(-back, r), FT_CURVE_TAG_ON);
    data.end_contour();
}

Vec unit(Vec d) {
    const double length = std::hypot(d.x, d.y);
    return length > 0.0 ? Vec{d.x / length, d.y / length} : Vec{1.0, 0.0};
}

Vec reversed(Vec d) { return {-d.x, -d.y}; }

Vec towards(FT_Vector from, FT_Vector to) { return unit({(to.x - from.x) / 64.0, (to.y - from.y) / 64.0}); }

// Direction of travel where segment i starts, and where it ends.
Vec start_tangent(const FtContour& c, size_t i) {
    const FT_Vector p0 = c.start_of(i);
    if (c.cubic[i]) {
        for (FT_Vector q : {c.c1[i], c.c2[i]}) {
            if (!(q == p0)) return towards(p0, q);
        }
    }
    return towards(p0, c.p1[i]);
}

Vec end_tangent(const FtContour& c, size_t i) {
    const FT_Vector p1 = c.p1[i];
    if (c.cubic[i]) {
        for (FT_Vector q : {c.c2[i], c.c1[i]}) {
            if (!(q == p1)) return towards(q, p1);
        }
    }
    return towards(c.start_of(i), p1);
}

// Twice the signed area of the outline's polygon of points (curves taken by their control points).
double signed_area(const OutlineData& data) {
    double area = 0.0;
    size_t first = 0;
    for (short end : data.contour_ends) {
        const auto last = static_cast<size_t>(end);
        for (size_t i = first; i <= last; ++i) {
            const FT_Vector a = data.points[i], b = data.points[i == last ? first : i + 1];
            area += static_cast<double>(a.x) * static_cast<double>(b.y) -
                    static_cast<double>(b.x) * static_cast<double>(a.y);
        }
        first = last + 1;
    }
    return area;
}

// Adds the cap beyond an end point of a butt-ended chunk as a further contour of its outline, turning the same
// way as the stroker's contours so the two add up where they meet instead of cancelling. The cap reaches a pixel
// back into the stroke, a little narrower than it, so no pixel on the butt line is covered by halves only.
void add_cap(OutlineData& data, LineCap cap, Vec end, Vec out, double r) {
    if (cap == LineCap::Butt) return;
    const Vec v{-out.y, out.x};
    const double inset = std::min(1.0, r / 2.0), back = std::min(1.0, r);
    std::vector<std::pair<FT_Vector, char>> shape;
    auto at = [&](double a, double b, char tag = FT_CURVE_TAG_ON) {
        shape.push_back({to_ft({end.x + a * out.x + b * v.x, end.y + a * out.y + b * v.y}), tag});
    };
    at(-back, -(r - inset));
    at(0, -(r - inset));
    at(0, -r);
    if (cap == LineCap::Square) {
        at(r, -r);
        at(r, r);
    } else {
        constexpr double K = 0.5522847498;
        at(K * r, -r, FT_CURVE_TAG_CUBIC);
        at(r, -K * r, FT_CURVE_TAG_CUBIC);
        at(r, 0);
        at(r, K * r, FT_CURVE_TAG_CUBIC);
        at(K * r, r, FT_CURVE_TAG_CUBIC);
    }
    at(0, r);
    at(0, r - inset);
    at(-back, r - inset);
    OutlineData cap_data;
    for (const auto& [p, tag] : shape) cap_data.add(p, tag);
    cap_data.end_contour();
    const bool same_turn = (signed_area(cap_data) > 0) == (signed_area(data) > 0);
    if (!same_turn) {
        // Still a valid outline: it starts on the curve, and each cubic keeps its controls between its ends.
        std::reverse(cap_data.points.begin(), cap_data.points.end());
        std::reverse(cap_data.tags.begin(), cap_data.tags.end());
    }
    for (size_t i = 0; i < cap_data.points.size(); ++i) data.add(cap_data.points[i], cap_data.tags[i]);
    data.end_contour();
}

struct StrokeJob {
    FT_Stroker stroker;
    const StrokeStyle& style;
    FT_Fixed radius;  // 26.6
    FT_Fixed miter;   // 16.16
    double radius_px;
    FT_BBox reach_box;  // 26.6; strokes of segments wholly outside it cannot touch the tile
    std::vector<OutlineData> chunks;
};

// One segment as the stroker is fed it.
struct Step {
    FT_Vector c1{}, c2{}, p1{};
    bool cubic = false;
};

// A run of steps from a start point.
struct Run {
    FT_Vector start{};
    std::vector<Step> steps;
};

// Segments [from, to) of the contour, indices taken modulo its size (a closed contour's last chunk wraps).
void add_forward(Run& run, const FtContour& c, size_t from, size_t to) {
    const size_t n = c.size();
    if (run.steps.empty()) run.start = c.start_of(from % n);
    for (size_t k = from; k < to; ++k) {
        const size_t i = k % n;
        run.steps.push_back({c.c1[i], c.c2[i], c.p1[i], c.cubic[i]});
    }
}

bool may_touch_tile(const StrokeJob& job, const Run& run) {
    FT_Pos x0 = run.start.x, x1 = x0, y0 = run.start.y, y1 = y0;
    auto add = [&](FT_Vector p) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (const Step& step : run.steps) {
        if (step.cubic) {
            add(step.c1);
            add(step.c2);
        }
        add(step.p1);
    }
    const FT_BBox& b = job.reach_box;
    return x1 >= b.xMin && x0 <= b.xMax && y1 >= b.yMin && y0 <= b.yMax;
}

// Strokes the run as one subpath; none when its stroke would not fit one outline.
std::optional<OutlineData> stroke_run(StrokeJob& job, const Run& run, bool closed, LineCap cap) {
    FT_Stroker_Set(job.stroker, job.radius, ft_cap(cap), ft_join(job.style.join), job.miter);
    FT_Vector start = run.start;
    if (FT_Stroker_BeginSubPath(job.stroker, &start, closed ? 0 : 1) != 0) return std::nullopt;
    for (const Step& step : run.steps) {
        FT_Vector c1 = step.c1, c2 = step.c2, p1 = step.p1;
        if (step.cubic) {
            FT_Stroker_CubicTo(job.stroker, &c1, &c2, &p1);
        } else {
            FT_Stroker_LineTo(job.stroker, &p1);
        }
    }
    FT_Stroker_EndSubPath(job.stroker);
    FT_UInt points = 0, contours = 0;
    const FT_Error error = FT_Stroker_GetCounts(job.stroker, &points, &contours);
    if (error || points > MAX_OUTLINE_POINTS || contours > MAX_OUTLINE_POINTS) {
        FT_Stroker_Rewind(job.stroker);
        return std::nullopt;
    }
    OutlineData data;
    data.points.resize(points);
    data.tags.resize(points);
    data.contour_ends.resize(contours);
    FT_Outline outline = data.view();
    outline.n_points = 0;
    outline.n_contours = 0;
    FT_Stroker_Export(job.stroker, &outline);
    data.points.resize(static_cast<size_t>(outline.n_points));
    data.tags.resize(static_cast<size_t>(outline.n_points));
    data.contour_ends.resize(static_cast<size_t>(outline.n_contours));
    FT_Stroker_Rewind(job.stroker);
    return data;
}

// Chord length of segment i in pixels (of its control polygon for a cubic), enough to measure overlaps.
double segment_length(const FtContour& c, size_t i) {
    auto distance = [](FT_Vector a, FT_Vector b) {
        return std::hypot(static_cast<double>(b.x - a.x), static_cast<double>(b.y - a.y)) / 64.0;
    };
    const FT_Vector p0 = c.start_of(i);
    if (!c.cubic[i]) return distance(p0, c.p1[i]);
    return distance(p0, c.c1[i]) + distance(c.c1[i], c.c2[i]) + distance(c.c2[i], c.p1[i]);
}

void add_chunk(StrokeJob& job, const Run& run, bool closed, LineCap cap) {
    if (!may_touch_tile(job, run)) return;
    if (auto chunk = stroke_run(job, run, closed, cap)) job.chunks.push_back(std::move(*chunk));
}

// A long contour is stroked in chunks of about CHUNK_SEGMENTS segments (far below the 32767 points of an
// outline), which the caller unites in a mask. United coverage is the maximum of the chunks', exact for a pixel
// that one chunk covers as much as all of them do; so consecutive chunks overlap by more than the stroke's width
// plus a pixel either way, and every pixel near a seam lies wholly in one of them. The stroker gives one cap style
// to both ends of a subpath, so every chunk has butt ends and the first and last chunk get the real caps as extra
// contours of their own outline.
void stroke_contour(StrokeJob& job, const FtContour& c) {
    const size_t n = c.size();
    if (n == 0) return;
    if (n <= CHUNK_SEGMENTS) {
        Run whole;
        add_forward(whole, c, 0, n);
        add_chunk(job, whole, c.closed, job.style.cap);
        return;
    }
    const double overlap = 2.0 * job.radius_px + 3.0;
    std::vector<double> length(n);
    for (size_t i = 0; i < n; ++i) length[i] = segment_length(c, i);
    size_t from = 0;
    while (true) {
        // At least CHUNK_SEGMENTS segments and, where segments are tiny, twice the overlap in length.
        size_t to = std::min(from + CHUNK_SEGMENTS, n);
        double run_length = 0.0;
        for (size_t i = from; i < to; ++i) run_length += length[i];
        while (to < n && run_length < 2.0 * overlap && to - from < 4 * CHUNK_SEGMENTS) run_length += length[to++];
        const bool last = to == n;
        Run run;
        if (c.closed) {
            add_forward(run, c, from, to);
            if (last) {
                // On past the start, for the join there and the seam with the first chunk.
                double extra = 0.0;
                for (size_t i = 0; i < n && extra < overlap; ++i) {
                    add_forward(run, c, i, i + 1);
                    extra += length[i];
                }
            }
            add_chunk(job, run, false, LineCap::Butt);
        } else if (from == 0 || last) {
            add_forward(run, c, from, to);
            if (!may_touch_tile(job, run)) {
                // Neither it nor its cap can show.
            } else if (auto chunk = stroke_run(job, run, false, LineCap::Butt)) {
                if (from == 0)
                    add_cap(*chunk, job.style.cap, from_ft(c.start), reversed(start_tangent(c, 0)), job.radius_px);
                if (last) add_cap(*chunk, job.style.cap, from_ft(c.p1[n - 1]), end_tangent(c, n - 1), job.radius_px);
                job.chunks.push_back(std::move(*chunk));
            }
        } else {
            add_forward(run, c, from, to);
            add_chunk(job, run, false, LineCap::Butt);
        }
        if (last) break;
        // The next chunk starts `overlap` back along the path, and always after this one's start.
        size_t next = to;
        double back = 0.0;
        while (next > from + 1 && back < overlap) back += length[--next];
        from = next;
    }
}

// A contour whose points all coincide: the shape its caps would make, placed as a horizontal stroke's.
void stroke_dot(StrokeJob& job, const FtContour& c) {
    OutlineData dot;
    const Vec centre = from_ft(c.start);
    if (job.style.cap == LineCap::Round) add_circle(dot, centre, job.radius_px);
    if (job.style.cap == LineCap::Square)
        add_box(dot, centre, Vec{1.0, 0.0}, job.radius_px, job.radius_px, job.radius_px);
    if (!dot.points.empty()) job.chunks.push_back(std::move(dot));
}

template <class Blend>
void stroke_contours(Pixmap& target, const std::vector<Contour>& contours, const StrokeStyle& style, double radius,
                     bool anti_alias, const Blend& blend) {
    const BorrowedLibrary borrowed;
    FT_Library library = borrowed.get();
    if (!library) return;
    StrokerOwner stroker(library);
    if (!stroker.stroker) return;
    const double miter = std::clamp(static_cast<double>(style.miter_limit), 1.0, 1.0e4);
    // How far the stroke can reach beyond its path: a miter tip, a square cap's corner, or the radius.
    const double factor = style.join == LineJoin::Miter ? std::max(miter, std::sqrt(2.0)) : std::sqrt(2.0);
    radius = std::min(radius, MAX_STROKE_REACH / factor);
    const double reach = radius * factor + 2.0;
    const PixelBox box = covered_pixels(contours, reach, target);
    if (box.empty()) return;
    for_each_tile(box, [&](const PixelBox& tile) {
        bool far = false;
        std::vector<Contour> local =
            translated(contours, static_cast<double>(tile.x0), static_cast<double>(tile.y0), far);
        const int64_t w = tile.x1 - tile.x0, h = tile.y1 - tile.y0;
        if (far) local = clip_for_stroke(local, ClipBox{-reach, -reach, w + reach, h + reach});
        StrokeJob job{stroker.stroker,
                      style,
                      std::max<FT_Fixed>(1, to_26_6(radius)),
                      static_cast<FT_Fixed>(std::llround(miter * 65536.0)),
                      radius,
                      FT_BBox{to_26_6(-reach), to_26_6(-reach), to_26_6(static_cast<double>(w) + reach),
                              to_26_6(static_cast<double>(h) + reach)},
                      {}};
        for (const Contour& contour : local) {
            const FtContour c = ft_contour(contour);
            if (c.size() == 0) stroke_dot(job, c);
            else stroke_contour(job, c);
        }
        if (job.chunks.size() == 1) {
            CompositeSink<Blend> sink{target, blend, tile.x0, tile.y0};
            render_outline(library, job.chunks.front(), w, h, anti_alias, sink);
            return;
        }
        if (job.chunks.empty()) return;
        // Chunks overlap; painting each would paint the overlaps twice (a translucent marker would darken).
        const PixelBox local_box{std::max<int64_t>(0, box.x0 - tile.x0), std::max<int64_t>(0, box.y0 - tile.y0),
                                 std::min<int64_t>(w, box.x1 - tile.x0), std::min<int64_t>(h, box.y1 - tile.y0)};
        CoverageMask mask{local_box,
                          std::vector<uint8_t>(
                              static_cast<size_t>((local_box.x1 - local_box.x0) * (local_box.y1 - local_box.y0)), 0)};
        for (OutlineData& chunk : job.chunks) render_outline(library, chunk, w, h, anti_alias, mask);
        composite_mask(target, mask, blend, tile.x0, tile.y0);
    });
}

template <class F>
void with_blend(const Paint& paint, F draw) {
    if (paint.blend == BlendMode::Multiply) {
        draw(MultiplyBlend(paint.color));
    } else {
        draw(SourceOverTable(paint.color));
    }
}

}  // namespace

std::optional<Pixmap> new_pixmap(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width > MAX_PIXMAP_WIDTH) return std::nullopt;
    try {
        return Pixmap{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 0)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

void premultiply_pixels(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count * 4; i += 4) {
        const uint32_t a = p[i + 3];
        if (a == 255) continue;  // most pixels of a screenshot
        p[i] = static_cast<uint8_t>(p[i] * a / 255);
        p[i + 1] = static_cast<uint8_t>(p[i + 1] * a / 255);
        p[i + 2] = static_cast<uint8_t>(p[i + 2] * a / 255);
    }
}

void unpremultiply_pixels(uint8_t* p, size_t count) {
    for (size_t i = 0; i < count * 4; i += 4) {
        const uint8_t a = p[i + 3];
        if (a == 255) continue;
        if (a == 0) {
            std::memset(p + i, 0, 4);
            continue;
        }
        const double scale = a / 255.0;
        for (int c = 0; c < 3; ++c)
            p[i + c] = static_cast<uint8_t>(std::min(255.0, std::max(0.0, p[i + c] / scale + 0.5)));
    }
}

std::optional<Pixmap> premultiplied_pixmap(const RgbaBitmap& image) {
    if (image.width == 0 || image.height == 0 || image.width > MAX_PIXMAP_WIDTH) return std::nullopt;
    if (image.pixels.size() != size_t{image.width} * image.height * 4) return std::nullopt;
    std::optional<Pixmap> pixmap;
    try {
        pixmap = Pixmap{image.width, image.height, image.pixels};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    premultiply_pixels(pixmap->pixels.data(), pixmap->pixels.size() / 4);
    return pixmap;
}

RgbaBitmap unpremultiply_to_image(Pixmap pixmap) {
    RgbaBitmap image{pixmap.width, pixmap.height, std::move(pixmap.pixels)};
    unpremultiply_pixels(image.pixels.data(), image.pixels.size() / 4);
    return image;
}

void Path::move_to(PathPoint p) {
    verbs.push_back(PathVerb::Move);
    points.push_back(p);
}

void Path::line_to(PathPoint p) {
    verbs.push_back(PathVerb::Line);
    points.push_back(p);
}

void Path::cubic_to(PathPoint c1, PathPoint c2, PathPoint p) {
    verbs.push_back(PathVerb::Cubic);
    points.insert(points.end(), {c1, c2, p});
}

void Path::close() { verbs.push_back(PathVerb::Close); }

std::optional<Path> finished_path(Path path) {
    const bool has_segment = std::any_of(path.verbs.begin(), path.verbs.end(),
                                         [](PathVerb v) { return v == PathVerb::Line || v == PathVerb::Cubic; });
    const bool finite = std::all_of(path.points.begin(), path.points.end(),
                                    [](PathPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); });
    if (!has_segment || !finite) return std::nullopt;
    return path;
}

void fill_path(Pixmap& target, const Path& path, const Paint& paint, const Transform& transform) {
    if (target.width == 0 || target.height == 0) return;
    const std::vector<Contour> contours = device_contours(path, transform);
    if (contours.empty()) return;
    with_blend(paint, [&](const auto& blend) { fill_contours(target, contours, paint.anti_alias, blend); });
}

void stroke_path(Pixmap& target, const Path& path, const StrokeStyle& stroke, const Paint& paint,
                 const Transform& transform) {
    if (target.width == 0 || target.height == 0) return;
    const double radius = std::abs(stroke.width * transform.sx) / 2.0;
    if (!(radius > 0.0) || !std::isfinite(radius)) return;
    const std::vector<Contour> contours = device_contours(path, transform);
    if (contours.empty()) return;
    with_blend(paint,
               [&](const auto& blend) { stroke_contours(target, contours, stroke, radius, paint.anti_alias, blend); });
}

void draw_pixmap(Pixmap& target, const Pixmap& image, int64_t x, int64_t y) {
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(x + image.width, target.width),
                  y1 = std::min<int64_t>(y + image.height, target.height);
    if (x0 >= x1 || y0 >= y1) return;
    for (int64_t row = y0; row < y1; ++row) {
        const uint8_t* src =
            image.pixels.data() + (static_cast<size_t>(row - y) * image.width + static_cast<size_t>(x0 - x)) * 4;
        uint8_t* dst = target.pixels.data() + (static_cast<size_t>(row) * target.width + static_cast<size_t>(x0)) * 4;
        for (int64_t i = 0; i < x1 - x0; ++i, src += 4, dst += 4) {
            const uint32_t keep = 255 - src[3];
            if (keep == 255) continue;
            if (keep == 0) {
                std::memcpy(dst, src, 4);
                continue;
            }
            for (int c = 0; c < 4; ++c)
                dst[c] = static_cast<uint8_t>(std::min<uint32_t>(255, src[c] + (dst[c] * keep + 127) / 255));
        }
    }
}
