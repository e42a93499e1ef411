// Times the document commands a user waits for in one frame: opening a 3840 x 40000 scrolling capture (cut into
// tiles) and a 10000 x 9000 image (tiles copied out), and Save as PNG of a 4K screenshot with 100 annotations.
// Run by hand on a release build: documents_bench. Each figure is the median of its runs.
//
// Textures go to a stand-in that copies each tile once, as a driver upload reads every pixel; the GL upload
// itself is not part of the figure.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/commands.h"
#include "app/documents.h"
#include "render/render_items.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;

double median_ms(int runs, const std::function<void()>& run) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        run();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::vector<Item> hundred_items(uint32_t width, uint32_t height) {
    std::vector<Item> items;
    for (int i = 0; i < 100; ++i) {
        const float x = static_cast<float>((i * 97) % (width - 300)), y = static_cast<float>((i * 53) % (height - 200));
        const Color red{220, 40, 40, 255};
        switch (i % 5) {
            case 0: items.push_back(new_item(Rect{{x, y, x + 240, y + 120}, i % 2 == 0}, red, 6)); break;
            case 1: items.push_back(new_item(Arrow{{x, y}, {x + 200, y + 150}}, red, 6)); break;
            case 2: items.push_back(new_item(Ellipse{{x, y, x + 180, y + 90}}, red, 4)); break;
            case 3:
                items.push_back(
                    new_item(Pen{{{x, y}, {x + 50, y + 30}, {x + 120, y + 10}, {x + 200, y + 80}}, false}, red, 6));
                break;
            default: items.push_back(new_item(Cover{{x, y, x + 100, y + 40}}, Color{30, 30, 30, 255}, 0)); break;
        }
    }
    return items;
}

}  // namespace

int main() {
    std::vector<uint8_t> sink(size_t{4096} * 4096 * 4);
    AppContext ctx;
    uintptr_t next = 1;
    ctx.textures.upload = [&](const std::string&, uint32_t w, uint32_t h, const uint8_t* rgba, bool) {
        std::memcpy(sink.data(), rgba, size_t{w} * h * 4);
        return reinterpret_cast<ImTextureID>(next++);
    };
    ctx.textures.release = [](ImTextureID) {};

    {
        const SharedBitmap tall = std::make_shared<const RgbaBitmap>(make_screenshot_image(3840, 40000));
        App app;
        const double ms = median_ms(7, [&] { open_document(app, ctx, std::nullopt, "tall", tall, {}); });
        std::printf("open_document 3840 x 40000 (%zu tiles): %.1f ms\n", app.document->tiles.size(), ms);
    }
    {
        const SharedBitmap wide = std::make_shared<const RgbaBitmap>(make_screenshot_image(10000, 9000));
        App app;
        const double ms = median_ms(7, [&] { open_document(app, ctx, std::nullopt, "wide", wide, {}); });
        std::printf("open_document 10000 x 9000 (%zu tiles): %.1f ms\n", app.document->tiles.size(), ms);
    }
    {
        const std::filesystem::path target = std::filesystem::temp_directory_path() / "lw-documents-bench.png";
        ctx.host.save_dialog = [&](std::string_view, const std::optional<std::filesystem::path>&) {
            return std::optional<std::filesystem::path>(target);
        };
        App app;
        open_document(app, ctx, std::nullopt, "4k",
                      std::make_shared<const RgbaBitmap>(make_screenshot_image(3840, 2160)), hundred_items(3840, 2160));
        const double render_ms = median_ms(7, [&] {
            volatile uint32_t w = render_items(*app.document->image, app.document->items, 1.0f).width;
            (void)w;
        });
        const double ms = median_ms(7, [&] { save_image_as(app, ctx); });
        std::printf("save_image_as 3840 x 2160, 100 items, PNG: %.1f ms, of which render_items %.1f ms (%s)\n", ms,
                    render_ms, app.error_message ? app.error_message->c_str() : app.status.c_str());
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    return 0;
}
