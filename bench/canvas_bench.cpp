// One editor frame's CPU time with the canvas under load, headless (ImGui without GL, textures as counted ids):
// App::logic, App::ui (the whole main window with the canvas) and the draw lists ImGui builds. The captures are
// opaque, as every screen capture is.
//   - a 3840 × 40000 capture, 200 items and a move in progress; then the frames after 50 texts appear at once,
//     whose previews the budget spreads out;
//   - a blur moved and then resized on a 3840 × 2160 screenshot, at four sizes up to the whole image, how long
//     its preview takes to make by itself, and how long after the release the exact preview is on screen;
//   - 10 000 items over a 3840 × 40000 capture fitted to the window, so that a twentieth of them is visible,
//     with the pointer moving over the canvas.
// Background jobs run on threads of their own, as in the program. The program's folders point into the
// temporary folder.
//
//   cmake -S . -B build/native-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/native-rel --target canvas_bench && build/native-rel/bin/canvas_bench [frames [case]]
#include <imgui.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/canvas.h"
#include "app/canvas_view.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "app/canvas_previews.h"
#include "render/font.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    std::vector<double> ms;
    void print(const char* name) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted) sum += v;
        std::printf("%-40s frames %4zu  min %7.3f  median %7.3f  mean %7.3f  p95 %7.3f  max %7.3f ms\n", name,
                    sorted.size(), sorted.front(), sorted[sorted.size() / 2], sum / sorted.size(),
                    sorted[sorted.size() * 95 / 100], sorted.back());
    }
};

// The annotation font from the system's DejaVu, so texts rasterise as they would on Windows.
void use_test_font() {
    const std::filesystem::path font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::filesystem::path windir = std::filesystem::temp_directory_path() / "lw-canvas-bench";
    std::error_code ignored;
    std::filesystem::create_directories(windir / "Fonts", ignored);
    std::filesystem::copy_file(font, windir / "Fonts" / "segoeui.ttf",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    setenv("WINDIR", windir.c_str(), 1);
    setenv("APPDATA", (windir / "appdata").c_str(), 1);
    setenv("LOCALAPPDATA", (windir / "localappdata").c_str(), 1);
}

Item make_item(int i, uint32_t width, uint32_t height) {
    const float x = static_cast<float>((i * 397) % (width - 400)) + 50;
    const float y = static_cast<float>((i * 1931) % (height - 400)) + 50;
    const Color red{229, 57, 53, 255};
    switch (i % 8) {
        case 0: return new_item(Arrow{{x, y}, {x + 200, y + 90}}, red, 6);
        case 1: return new_item(Rect{{x, y, x + 300, y + 160}, i % 16 == 1}, red, 6);
        case 2: return new_item(Ellipse{{x, y, x + 260, y + 140}}, red, 6);
        case 3: {
            Pen pen;
            for (int k = 0; k < 60; ++k)
                pen.points.push_back({x + k * 4.0f, y + 20.0f * std::sin(static_cast<float>(k) * 0.3f)});
            return new_item(std::move(pen), red, 6);
        }
        case 4: return new_item(Text{{x, y}, "Annotation " + std::to_string(i), 28, true}, red, 0);
        case 5: return new_item(Callout{{x, y}, {x - 80, y - 60}, "Callout " + std::to_string(i), 24}, red, 0);
        case 6: return new_item(Cover{{x, y, x + 200, y + 60}}, Color{20, 20, 20, 255}, 6);
        default: return new_item(Blur{{x, y, x + 240, y + 120}, 10}, red, 6);
    }
}

struct Bench {
    uintptr_t next_texture = 1;
    AppContext ctx;
    std::unique_ptr<App> app;

    Bench() {
        ctx.input.pixels_per_point = 1;
        ctx.input.inner_width = 1180;
        ctx.input.inner_height = 760;
        ctx.input.monitor_size = std::pair{1920.0f, 1080.0f};
        ctx.textures.upload = [this](const std::string&, uint32_t, uint32_t, const uint8_t*, bool) {
            return reinterpret_cast<ImTextureID>(next_texture++);
        };
        ctx.textures.release = [](ImTextureID) {};
        ctx.host.start_detached = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    }

    // App::logic, App::ui, then ImGui's render: the CPU side of one frame.
    double frame(ImVec2 mouse, bool down) {
        const auto start = Clock::now();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1180, 760);
        io.MousePos = mouse;
        io.MouseDown[0] = down;
        ctx.input.time_s += 1.0 / 60;
        if (ui_fonts_need_rebuild(1.0f)) build_ui_fonts(1.0f);
        ImGui::NewFrame();
        app->logic(ctx);
        app->ui(ctx);
        ImGui::Render();
        ctx.commands.clear();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
};

SharedBitmap opaque_image(uint32_t width, uint32_t height) {
    auto image = std::make_shared<RgbaBitmap>();
    image->width = width;
    image->height = height;
    image->pixels.assign(size_t{width} * height * 4, 200);
    for (size_t i = 3; i < image->pixels.size(); i += 4) image->pixels[i] = 255;
    return image;
}

// The main window's layout settled and every preview built before timing.
void settle(Bench& bench) {
    for (int i = 0; i < 100; ++i) bench.frame(ImVec2(-1, -1), false);
}

void print_draw_list() {
    const ImDrawData* data = ImGui::GetDrawData();
    int commands = 0;
    for (int i = 0; i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
    std::printf("  draw list: %d vertices, %d indices, %d commands\n", data->TotalVtxCount, data->TotalIdxCount,
                commands);
}

void tall_capture(Bench& bench, int frames) {
    constexpr uint32_t W = 3840, H = 40000;
    App& app = *bench.app;
    std::vector<Item> items;
    for (int i = 0; i < 200; ++i) items.push_back(make_item(i, W, 6000));
    // The second item lies where the view starts, for the move.
    items[1].kind = Rect{{300, 300, 600, 500}, false};
    open_document(app, bench.ctx, std::nullopt, "bench", opaque_image(W, H), std::move(items));
    app.tool = Tool::Select;
    settle(bench);

    const ViewTransform view = view_transform(app);
    const ImVec2 grab = view.to_screen({450, 400});
    bench.frame(grab, false);
    bench.frame(grab, true);
    Stats moving;
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i % 120);
        moving.ms.push_back(bench.frame(ImVec2(grab.x + t, grab.y + t * 0.5f), true));
    }
    const bool dragging = std::holds_alternative<DragState::Moving>(app.drag.state);
    std::printf("image %u x %u, %zu items, %zu tiles, zoom %.3f, move in progress: %s\n", W, H,
                app.document->items.size(), app.document->tiles.size(), app.zoom, dragging ? "yes" : "no");
    moving.print("frame with a move in progress");
    print_draw_list();
    bench.frame(grab, false);

    // 50 new texts at once: the budget spreads their previews over frames.
    for (int i = 0; i < 50; ++i)
        app.document->items.push_back(new_item(
            Text{{100.0f + (i % 10) * 300, 200.0f + (i / 10) * 80}, "New text " + std::to_string(i), 28, i % 2 == 0},
            Color{30, 136, 229, 255}, 0));
    Stats burst;
    for (int i = 0; i < 30; ++i) burst.ms.push_back(bench.frame(ImVec2(-1, -1), false));
    burst.print("frames after 50 new texts");
    std::printf("  previews cached: %zu\n", app.document->previews.size());
}

bool preview_is_exact(const App& app, const Item& item) {
    const auto found = app.document->previews.find(item.id);
    return found != app.document->previews.end() && found->second.fingerprint == preview_fingerprint(item);
}

// A blur of the given size on a 4K screenshot, moved by its inside, then resized by its bottom-right handle.
void blur_drag(Bench& bench, const SharedBitmap& screenshot, float w, float h, int frames) {
    App& app = *bench.app;
    const float x0 = (3840 - w) / 2, y0 = (2160 - h) / 2;
    open_document(app, bench.ctx, std::nullopt, "bench", screenshot,
                  {new_item(Blur{{x0, y0, x0 + w, y0 + h}, 12}, Color{229, 57, 53, 255}, 6)});
    app.tool = Tool::Select;
    settle(bench);
    const ViewTransform view = view_transform(app);
    char name[96];
    Stats made;
    for (int i = 0; i < 7; ++i) {
        const auto start = Clock::now();
        (void)build_preview_image(app.document->items[0], *screenshot);
        made.ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::snprintf(name, sizeof name, "blur %.0f x %.0f preview made", w, h);
    made.print(name);

    auto run = [&](ImVec2 grab, const char* what, bool select_first) {
        if (select_first) {
            bench.frame(grab, false);
            bench.frame(grab, true);
            bench.frame(grab, false);
            settle(bench);
        }
        bench.frame(grab, false);
        bench.frame(grab, true);
        Stats drag;
        for (int i = 0; i < frames; ++i) {
            // Back and forth over 40 points, a step of one or two points a frame as a hand moves.
            const float t = static_cast<float>(i % 40 < 20 ? i % 40 : 40 - i % 40) * 2.0f;
            drag.ms.push_back(bench.frame(ImVec2(grab.x + t, grab.y + t * 0.5f), true));
        }
        const auto released = Clock::now();
        Stats after;
        after.ms.push_back(bench.frame(ImVec2(grab.x, grab.y), false));
        int waited = 1;
        while (!preview_is_exact(app, app.document->items[0]) && waited < 2000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            after.ms.push_back(bench.frame(ImVec2(grab.x, grab.y), false));
            ++waited;
        }
        const double exact_ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
        std::snprintf(name, sizeof name, "blur %.0f x %.0f %s", w, h, what);
        drag.print(name);
        std::snprintf(name, sizeof name, "  after the release");
        after.print(name);
        std::printf("  exact preview on screen %.1f ms after the release, %d frames%s\n", exact_ms, waited,
                    preview_is_exact(app, app.document->items[0]) ? "" : " (never)");
    };
    run(view.to_screen({x0 + w / 2, y0 + h / 2}), "moved", true);
    const Blur& blur = std::get<Blur>(app.document->items[0].kind);
    run(view_transform(app).to_screen({blur.rect.x1, blur.rect.y1}), "resized", false);
}

void many_items(Bench& bench, int frames) {
    constexpr uint32_t W = 3840, H = 40000;
    App& app = *bench.app;
    std::vector<Item> items;
    for (int i = 0; i < 10000; ++i) items.push_back(make_item(i, W, H));
    open_document(app, bench.ctx, std::nullopt, "bench", opaque_image(W, H), std::move(items));
    app.tool = Tool::Select;
    // Every preview of the 10 000 items built before timing, at the budget's pace.
    for (int i = 0; i < 3000; ++i) bench.frame(ImVec2(-1, -1), false);
    settle(bench);
    const ViewTransform view = view_transform(app);
    const Point top = view.to_image(ImVec2(app.canvas_rect.min_x, app.canvas_rect.min_y));
    const Point bottom = view.to_image(ImVec2(app.canvas_rect.max_x, app.canvas_rect.max_y));
    size_t visible = 0;
    for (const Item& item : app.document->items) {
        const Box b = item_bounds(item, measure_without_font);
        if (b.y1 >= top.y && b.y0 <= bottom.y) ++visible;
    }
    std::printf("image %u x %u, %zu items, zoom %.3f, about %zu items in view, %zu previews\n", W, H,
                app.document->items.size(), app.zoom, visible, app.document->previews.size());
    Stats idle, hover;
    for (int i = 0; i < frames; ++i) idle.ms.push_back(bench.frame(ImVec2(-1, -1), false));
    const ImVec2 c{(app.canvas_rect.min_x + app.canvas_rect.max_x) / 2,
                   (app.canvas_rect.min_y + app.canvas_rect.max_y) / 2};
    for (int i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i % 100);
        hover.ms.push_back(bench.frame(ImVec2(c.x - 200 + 4 * t, c.y - 100 + 2 * t), false));
    }
    idle.print("10 000 items, nothing changes");
    hover.print("10 000 items, pointer moving over them");
    print_draw_list();
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    // One case alone, for a profiler: tall, blur or many.
    const std::string only = argc > 2 ? argv[2] : "";
    auto runs = [&only](const char* name) { return only.empty() || only == name; };
    use_test_font();
    std::printf("annotation font: %s\n", annot_font() ? "DejaVu Sans" : "none");
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60;

    Bench bench;
    build_ui_fonts(1.0f);
    bench.app = App::create(bench.ctx, false, {});
    if (runs("tall")) tall_capture(bench, frames);
    if (runs("blur")) {
        auto screenshot = std::make_shared<RgbaBitmap>(make_screenshot_image(3840, 2160));
        for (const auto& [w, h] :
             {std::pair{1000.0f, 1000.0f}, {1600.0f, 900.0f}, {3000.0f, 1800.0f}, {3840.0f, 2160.0f}})
            blur_drag(bench, screenshot, w, h, std::min(frames, 120));
    }
    if (runs("many")) many_items(bench, frames);
    bench.app.reset();
    ImGui::DestroyContext();
    return 0;
}
