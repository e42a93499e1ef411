// One editor frame's CPU time with the canvas under load: a 3840 × 40000 capture, 200 items and a move in
// progress, headless (ImGui without GL, textures as counted ids): App::logic, App::ui (the whole main window with
// the canvas) and the draw lists ImGui builds. Then the frames after 50 texts appear at once, whose previews the
// budget spreads out. The program's folders point into the temporary folder.
//
//   cmake -S . -B build/native-rel -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/native-rel --target canvas_bench && build/native-rel/bin/canvas_bench [frames]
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
#include <vector>

#include "app/app.h"
#include "app/canvas.h"
#include "app/canvas_view.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "render/font.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
    std::vector<double> ms;
    void print(const char* name) const {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        double sum = 0;
        for (double v : sorted) sum += v;
        std::printf("%-34s frames %4zu  mean %7.3f ms  median %7.3f ms  p95 %7.3f ms  max %7.3f ms\n", name,
                    sorted.size(), sum / sorted.size(), sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100],
                    sorted.back());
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
        ctx.host.start_detached = [](std::function<void()>) {};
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

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    use_test_font();
    std::printf("annotation font: %s\n", annot_font() ? "DejaVu Sans" : "none");
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DeltaTime = 1.0f / 60;

    constexpr uint32_t W = 3840, H = 40000;
    Bench bench;
    build_ui_fonts(1.0f);
    bench.app = App::create(bench.ctx, false, {});
    App& app = *bench.app;
    {
        auto image = std::make_shared<RgbaBitmap>();
        image->width = W;
        image->height = H;
        image->pixels.assign(size_t{W} * H * 4, 200);
        std::vector<Item> items;
        for (int i = 0; i < 200; ++i) items.push_back(make_item(i, W, 6000));
        // The second item lies where the view starts, for the move.
        items[1].kind = Rect{{300, 300, 600, 500}, false};
        open_document(app, bench.ctx, std::nullopt, "bench", std::move(image), std::move(items));
    }
    app.tool = Tool::Select;
    // Previews built and the window's layout settled before timing.
    for (int i = 0; i < 100; ++i) bench.frame(ImVec2(-1, -1), false);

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
    const ImDrawData* data = ImGui::GetDrawData();
    int commands = 0;
    for (int i = 0; i < data->CmdListsCount; ++i) commands += data->CmdLists[i]->CmdBuffer.Size;
    std::printf("image %u x %u, %zu items, %zu tiles, zoom %.3f, move in progress: %s\n", W, H,
                app.document->items.size(), app.document->tiles.size(), app.zoom, dragging ? "yes" : "no");
    moving.print("frame with a move in progress");
    std::printf("draw list: %d vertices, %d indices, %d commands\n", data->TotalVtxCount, data->TotalIdxCount,
                commands);
    bench.frame(grab, false);

    // 50 new texts at once: the budget spreads their previews over frames.
    for (int i = 0; i < 50; ++i)
        app.document->items.push_back(new_item(
            Text{{100.0f + (i % 10) * 300, 200.0f + (i / 10) * 80}, "New text " + std::to_string(i), 28, i % 2 == 0},
            Color{30, 136, 229, 255}, 0));
    Stats burst;
    for (int i = 0; i < 30; ++i) burst.ms.push_back(bench.frame(ImVec2(-1, -1), false));
    burst.print("frames after 50 new texts");
    size_t previews = app.document->previews.size();
    std::printf("previews cached: %zu\n", previews);
    bench.app.reset();
    ImGui::DestroyContext();
    return 0;
}
