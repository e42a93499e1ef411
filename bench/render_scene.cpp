/*
 * Builds each scene in two forms at once: items for render_items and ImageMagick drawing text with
 * the same geometry. The numbers come from generators with fixed seeds, so separate processes that
 * pass the same arguments get the same scene. The mixed scene writes one shape at a time to a
 * stream, and DrawParts packs whole shapes into parts; the pen scene cuts its own parts as
 * polylines that share end points. Adding, removing or reordering a random draw changes the shapes
 * after it.
 */
#include "render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

namespace {

// Linux caps one argument at 128 KB; parts stay well below.
constexpr size_t PART_BYTES = 96 * 1024;

// Packs texts into parts of up to PART_BYTES without splitting one, so a shape's push and pop stay
// in the same part. A single text longer than the limit still goes out whole. The last part is
// stored only once close is called.
struct DrawParts {
    std::vector<std::string>& out;
    std::string head;
    std::string current;
    void add(const std::string& text) {
        if (!current.empty() && current.size() + text.size() > PART_BYTES) close();
        // Each part opens with head again, so text drawn in a later part still names its font.
        if (current.empty()) current = head;
        current += text;
    }
    void close() {
        // A part that holds just the head draws nothing and is dropped. The clear then gives the
        // moved-from string the known empty state that add tests for.
        if (current.size() > head.size()) out.push_back(std::move(current));
        current.clear();
    }
};

std::string hex(Color c) {
    char text[16];
    // Alpha comes last: Color{255, 220, 0, 120} gives #ffdc0078, nine characters and the
    // terminator.
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

}  // namespace

Scene mixed_scene(uint32_t width, uint32_t height, const std::string& font) {
    // The choice also shifts the random sequence: a text box draws no further numbers, while the
    // cover that replaces it draws two. Scenes with and without a font therefore differ from the
    // eleventh item on, and both processes must agree on having one.
    const bool with_text = !font.empty();
    std::mt19937 random(7);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto colour = [&](uint8_t alpha) {
        // Braces evaluate left to right, so red, green and blue take their numbers in a fixed
        // order; function arguments would not guarantee that.
        return Color{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256),
                     static_cast<uint8_t>(random() % 256), alpha};
    };
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Scene scene;
    std::ostringstream mvg;
    DrawParts parts{scene.mvg, with_text ? "font '" + font + "'\n" : ""};
    auto stroke_style = [&](Color c, float width_px, const char* cap, const char* join) {
        // Opens a graphic context that the caller must close with a pop after its shape, or the
        // style would carry over to the next one.
        mvg << "push graphic-context\nstroke '" << hex(c) << "' stroke-width " << width_px
            << " fill none stroke-linecap " << cap << " stroke-linejoin " << join << " stroke-miterlimit 4\n";
    };
    for (int i = 0; i < 100; ++i) {
        // Hands over the shape written in the previous round, so the first call passes an empty
        // text and the last shape is added after the loop.
        parts.add(mvg.str());
        mvg.str("");
        const int kind = i % 10;
        // The ranges need a width of at least 500 and a height of at least 400, or the lower bound
        // would exceed the upper one.
        const float x = uniform(100, w - 400), y = uniform(100, h - 300);
        const Color c = colour(255);
        if (kind < 2) {  // pen: a random walk of 300 points
            Pen pen;
            float px = x, py = y;
            stroke_style(c, 6, "round", "round");
            mvg << "polyline";
            for (int k = 0; k < 300; ++k) {
                // Steps average +1 in x, so the stroke drifts right by about 300 pixels instead of
                // staying in one knot.
                px += uniform(-6, 8);
                py += uniform(-6, 6);
                pen.points.push_back({px, py});
                mvg << ' ' << px << ',' << py;
            }
            mvg << "\npop graphic-context\n";
            scene.items.push_back(Item{std::move(pen), c, 6, 0});
        } else if (kind == 2) {  // arrow: shaft and head as the renderer builds them
            const Point a{x, y}, b{x + uniform(50, 300), y + uniform(-100, 200)};
            scene.items.push_back(Item{Arrow{a, b}, c, 6, 0});
            const float dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            // The shaft spans at least about 50 pixels in x, so len is not zero. It also makes 0.6
            // * len at least about 30, so the head length is the other operand, 3.2 * 6 + 9 =
            // 28.2.
            const float head = std::fmin(3.2f * 6 + 9, 0.6f * len), ux = dx / len, uy = dy / len;
            const float qx = b.x - head * ux, qy = b.y - head * uy, half = 0.55f * head;
            stroke_style(c, 6, "round", "round");
            // The line stops 0.7 of the head length before the tip, about 19.7 of 28.2 pixels, so
            // its round cap is hidden inside the triangle.
            mvg << "line " << a.x << ',' << a.y << ' ' << b.x - 0.7f * head * ux << ',' << b.y - 0.7f * head * uy
                << "\nstroke-width 3 fill '" << hex(c) << "' polygon " << b.x << ',' << b.y << ' ' << qx - half * uy
                << ',' << qy + half * ux << ' ' << qx + half * uy << ',' << qy - half * ux << "\npop graphic-context\n";
        } else if (kind == 3 || kind == 4) {  // rectangle, every second one rounded
            const Box box{x, y, x + uniform(40, 400), y + uniform(40, 250)};
            const bool rounded = kind == 4;
            scene.items.push_back(Item{Rect{box, rounded}, c, 4, 0});
            stroke_style(c, 4, "round", rounded ? "round" : "miter");
            if (rounded)
                mvg << "roundrectangle " << box.x0 << ',' << box.y0 << ' ' << box.x1 << ',' << box.y1 << " 18,18\n";
            else mvg << "rectangle " << box.x0 << ',' << box.y0 << ' ' << box.x1 << ',' << box.y1 << "\n";
            mvg << "pop graphic-context\n";
        } else if (kind == 5 || kind == 6) {  // ellipse
            const Box box{x, y, x + uniform(40, 400), y + uniform(40, 250)};
            scene.items.push_back(Item{Ellipse{box}, c, 5, 0});
            stroke_style(c, 5, "round", "round");
            // ImageMagick takes centre and radii: a box from 100 to 300 in x gives centre 200 and
            // radius 100.
            mvg << "ellipse " << (box.x0 + box.x1) / 2 << ',' << (box.y0 + box.y1) / 2 << ' ' << (box.x1 - box.x0) / 2
                << ',' << (box.y1 - box.y0) / 2 << " 0,360\npop graphic-context\n";
        } else if (kind == 7) {  // cover
            const Box box{x, y, x + uniform(40, 300), y + uniform(20, 120)};
            scene.items.push_back(Item{Cover{box}, c, 0, 0});
            // ImageMagick fills up to and including the second corner, hence the 1 taken off: a
            // box from 100 to 140 is drawn from 100 to 139, 40 pixels wide.
            mvg << "push graphic-context\nstroke none fill '" << hex(c) << "' rectangle " << box.x0 << ',' << box.y0
                << ' ' << box.x1 - 1 << ',' << box.y1 - 1 << "\npop graphic-context\n";
        } else if (kind == 8) {  // translucent marker
            Pen pen{{}, true};
            stroke_style(Color{c.r, c.g, c.b, 120}, 24, "square", "round");
            mvg << "polyline";
            for (int k = 0; k < 40; ++k) {
                // The wave uses no random numbers: 40 points 6 pixels apart span 234 pixels, with
                // a period of about 21 points.
                const Point p{x + static_cast<float>(k) * 6, y + 20 * std::sin(static_cast<float>(k) * 0.3f)};
                pen.points.push_back(p);
                mvg << ' ' << p.x << ',' << p.y;
            }
            mvg << "\npop graphic-context\n";
            scene.items.push_back(Item{std::move(pen), Color{c.r, c.g, c.b, 120}, 24, 0});
        } else if (with_text) {  // text box
            scene.items.push_back(Item{Text{{x, y}, "Text 12345", 28, true}, c, 0, 0});
            // The outline is inset by 1.25, half its stroke width, so the stroke's outer edge
            // falls on x and y.
            mvg << "push graphic-context\nstroke '" << hex(c) << "' stroke-width 2.5 fill white roundrectangle "
                << x + 1.25f << ',' << y + 1.25f << ' ' << x + 170 << ',' << y + 48 << " 10,10\nstroke none fill '"
                << hex(c) << "' font-size 28 text " << x + 12.6f << ',' << y + 36
                << " 'Text 12345'\npop graphic-context\n";
        } else {
            const Box box{x, y, x + uniform(40, 300), y + uniform(20, 120)};
            scene.items.push_back(Item{Cover{box}, c, 0, 0});
            mvg << "push graphic-context\nstroke none fill '" << hex(c) << "' rectangle " << box.x0 << ',' << box.y0
                << ' ' << box.x1 - 1 << ',' << box.y1 - 1 << "\npop graphic-context\n";
        }
    }
    parts.add(mvg.str());
    parts.close();
    return scene;
}

Scene pen_walk_scene(uint32_t width, uint32_t height, bool marker) {
    std::mt19937 random(11);
    Pen walk;
    walk.marker = marker;
    float x = static_cast<float>(width) / 2, y = static_cast<float>(height) / 2;
    for (int i = 0; i < 100000; ++i) {
        // Clamping holds the walk at the border instead of letting it leave the image. The seed
        // does not depend on marker, so both variants follow the same path.
        x = std::clamp(x + std::uniform_real_distribution<float>(-12, 12)(random), 0.0f, static_cast<float>(width));
        y = std::clamp(y + std::uniform_real_distribution<float>(-12, 12)(random), 0.0f, static_cast<float>(height));
        walk.points.push_back({x, y});
    }
    const Color color = marker ? Color{255, 220, 0, 120} : Color{200, 30, 30, 255};
    const float stroke = marker ? 24.0f : 6.0f;
    Scene scene;
    constexpr size_t POINTS_PER_POLYLINE = 4000;
    // The condition needs a second point after first, so no polyline of a single point is made.
    // 100 000 points give 25 polylines.
    for (size_t first = 0; first + 1 < walk.points.size(); first += POINTS_PER_POLYLINE) {
        std::ostringstream mvg;
        mvg << "stroke '" << hex(color) << "' stroke-width " << stroke << " fill none stroke-linecap "
            << (marker ? "square" : "round") << " stroke-linejoin round polyline";
        // The end point is included and starts the next polyline too, which closes the gap between
        // them: 0 to 4000, then 4000 to 8000. At roughly 16 characters a point, a part is about 64
        // KB.
        const size_t last = std::min(first + POINTS_PER_POLYLINE, walk.points.size() - 1);
        for (size_t k = first; k <= last; ++k) mvg << ' ' << walk.points[k].x << ',' << walk.points[k].y;
        scene.mvg.push_back(mvg.str() + "\n");
    }
    // The walk is moved only here, after the loop above has read its points.
    scene.items.push_back(Item{std::move(walk), color, stroke, 0});
    return scene;
}
