// Times render_items on a 4K screenshot-like image against ImageMagick drawing the same shapes on the same pixels,
// then the box blur at two radii and one very long pen stroke. Run by hand on a release build:
//   render_bench [convert-command] [font-file]
// ImageMagick's time includes its start-up and reading the raw pixels; its run without any drawing is reported
// too, so its drawing alone can be told apart. Nothing is subtracted from either side.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "images/png.h"
#include "render/blur.h"
#include "render/raster.h"
#include "render/render_items.h"
#include "screenshot_image.h"
#include "settings/system.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double median_time(int runs, F run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(seconds_since(start));
    }
    return median(times);
}

std::string hex(Color c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
    return text;
}

// The same shapes as items and as ImageMagick drawing commands.
struct Scene {
    std::vector<Item> items;
    std::string mvg;
};

Scene mixed_scene(uint32_t width, uint32_t height, bool with_text) {
    std::mt19937 random(7);
    auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    auto colour = [&](uint8_t alpha) {
        return Color{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random() % 256),
                     static_cast<uint8_t>(random() % 256), alpha};
    };
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    Scene scene;
    std::ostringstream mvg;
    auto stroke_style = [&](Color c, float width_px, const char* cap, const char* join) {
        mvg << "push graphic-context\nstroke '" << hex(c) << "' stroke-width " << width_px
            << " fill none stroke-linecap " << cap << " stroke-linejoin " << join << " stroke-miterlimit 4\n";
    };
    for (int i = 0; i < 100; ++i) {
        const int kind = i % 10;
        const float x = uniform(100, w - 400), y = uniform(100, h - 300);
        const Color c = colour(255);
        if (kind < 2) {  // pen: a random walk of 300 points
            Pen pen;
            float px = x, py = y;
            stroke_style(c, 6, "round", "round");
            mvg << "polyline";
            for (int k = 0; k < 300; ++k) {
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
            const float head = std::fmin(3.2f * 6 + 9, 0.6f * len), ux = dx / len, uy = dy / len;
            const float qx = b.x - head * ux, qy = b.y - head * uy, half = 0.55f * head;
            stroke_style(c, 6, "round", "round");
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
            mvg << "ellipse " << (box.x0 + box.x1) / 2 << ',' << (box.y0 + box.y1) / 2 << ' ' << (box.x1 - box.x0) / 2
                << ',' << (box.y1 - box.y0) / 2 << " 0,360\npop graphic-context\n";
        } else if (kind == 7) {  // cover
            const Box box{x, y, x + uniform(40, 300), y + uniform(20, 120)};
            scene.items.push_back(Item{Cover{box}, c, 0, 0});
            mvg << "push graphic-context\nstroke none fill '" << hex(c) << "' rectangle " << box.x0 << ',' << box.y0
                << ' ' << box.x1 - 1 << ',' << box.y1 - 1 << "\npop graphic-context\n";
        } else if (kind == 8) {  // translucent marker
            Pen pen{{}, true};
            stroke_style(Color{c.r, c.g, c.b, 120}, 24, "square", "round");
            mvg << "polyline";
            for (int k = 0; k < 40; ++k) {
                const Point p{x + static_cast<float>(k) * 6, y + 20 * std::sin(static_cast<float>(k) * 0.3f)};
                pen.points.push_back(p);
                mvg << ' ' << p.x << ',' << p.y;
            }
            mvg << "\npop graphic-context\n";
            scene.items.push_back(Item{std::move(pen), Color{c.r, c.g, c.b, 120}, 24, 0});
        } else if (with_text) {  // text box
            scene.items.push_back(Item{Text{{x, y}, "Text 12345", 28, true}, c, 0, 0});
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
    scene.mvg = mvg.str();
    return scene;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string convert = argc > 1 ? argv[1] : "convert";
    const std::string font = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    constexpr uint32_t WIDTH = 3840, HEIGHT = 2160;
    constexpr int RUNS = 5;
    const RgbaBitmap image = make_screenshot_image(WIDTH, HEIGHT);

    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lw-render-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "Fonts");
    // The annotation font comes from WINDIR\Fonts: give it the same face ImageMagick draws with.
    std::filesystem::copy_file(font, folder / "Fonts" / "segoeui.ttf", error);
    const bool with_text = !error;
    setenv("WINDIR", folder.c_str(), 1);

    const Scene scene = mixed_scene(WIDTH, HEIGHT, with_text);
    const double ours = median_time(RUNS, [&] { (void)render_items(image, scene.items, 1.0f); });

    // ImageMagick reads the drawing from an MVG file whose first primitive draws the screenshot (Debian's policy
    // forbids "-draw @file"); the pixels go in as uncompressed PAM and come out raw.
    const std::filesystem::path raw = folder / "pixels.rgba", base = folder / "base.pam", mvg = folder / "scene.mvg",
                                out = folder / "out.rgba";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    auto run = [](const std::string& command) {
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
    };
    const std::string size = std::to_string(WIDTH) + "x" + std::to_string(HEIGHT);
    run(convert + " -size " + size + " -depth 8 rgba:" + raw.string() + " pam:" + base.string());
    const std::string header = "viewbox 0 0 " + std::to_string(WIDTH) + " " + std::to_string(HEIGHT) +
                               "\nimage copy 0,0 " + std::to_string(WIDTH) + "," + std::to_string(HEIGHT) + " '" +
                               base.string() + "'\nfont '" + font + "'\n";
    const std::string draw = convert + " mvg:" + mvg.string() + " -depth 8 rgba:" + out.string();
    std::ofstream(mvg) << header;
    const double their_io = median_time(RUNS, [&] { run(draw); });
    std::ofstream(mvg) << header << scene.mvg;
    const double theirs = median_time(RUNS, [&] { run(draw); });
    // LW_BENCH_OUT=<folder>: both results as PNG, to look at side by side.
    if (const auto keep = env_path("LW_BENCH_OUT")) {
        (void)write_png(*keep / "ours.png", render_items(image, scene.items, 1.0f));
        run(convert + " -size " + size + " -depth 8 rgba:" + out.string() + " " + (*keep / "imagemagick.png").string());
    }

    // Blur: the same 1000 × 1000 region at two radii.
    Pixmap pixmap = *premultiplied_pixmap(image);
    const double blur_small = median_time(RUNS, [&] { blur_region(pixmap.pixels, WIDTH, 100, 100, 1000, 1000, 2); });
    const double blur_large = median_time(RUNS, [&] { blur_region(pixmap.pixels, WIDTH, 100, 100, 1000, 1000, 50); });

    // One pen stroke of 100 000 points wandering over the whole image, plain and as a translucent marker.
    std::mt19937 random(11);
    Pen walk;
    float x = 1900, y = 1000;
    for (int i = 0; i < 100000; ++i) {
        x = std::clamp(x + std::uniform_real_distribution<float>(-12, 12)(random), 0.0f, float{WIDTH});
        y = std::clamp(y + std::uniform_real_distribution<float>(-12, 12)(random), 0.0f, float{HEIGHT});
        walk.points.push_back({x, y});
    }
    const std::vector<Item> pen{Item{walk, Color{200, 30, 30, 255}, 6, 0}};
    Pen marker = walk;
    marker.marker = true;
    const std::vector<Item> highlight{Item{marker, Color{255, 220, 0, 120}, 24, 0}};
    const double pen_time = median_time(3, [&] { (void)render_items(image, pen, 1.0f); });
    const double marker_time = median_time(3, [&] { (void)render_items(image, highlight, 1.0f); });
    std::ostringstream polyline;
    polyline << "stroke '#c81e1eff' stroke-width 6 fill none stroke-linecap round stroke-linejoin round polyline";
    for (const Point& p : walk.points) polyline << ' ' << p.x << ',' << p.y;
    std::ofstream(mvg) << header << polyline.str() << "\n";
    const double their_pen = median_time(3, [&] { run(draw); });

    std::printf("image                 %u x %u, median of %d runs\n", WIDTH, HEIGHT, RUNS);
    std::printf("100 mixed items       %8.1f ms   (%s)\n", ours * 1e3,
                with_text ? "with 10 text boxes" : "no font: no text");
    std::printf("ImageMagick, same     %8.1f ms   (%.1f ms of it reading and writing the pixels)\n", theirs * 1e3,
                their_io * 1e3);
    std::printf("ours / ImageMagick    %8.2f      (target <= 2)\n", ours / theirs);
    std::printf("blur 1000², r = 2     %8.1f ms\n", blur_small * 1e3);
    std::printf("blur 1000², r = 50    %8.1f ms   ratio %.2f (target near 1)\n", blur_large * 1e3,
                blur_large / blur_small);
    std::printf("pen, 100 000 points   %8.1f ms   (marker, width 24: %.1f ms)\n", pen_time * 1e3, marker_time * 1e3);
    std::printf("ImageMagick, same pen %8.1f ms   (of it %.1f ms reading and writing)\n", their_pen * 1e3,
                their_io * 1e3);
    std::filesystem::remove_all(folder, error);
    return 0;
}
