// Times persisting the open history entry of a 3840 × 2160 screenshot with 100 items: the GUI thread's part of
// save_current_item (the frame that persists) and the background writer's part (PNG, annotation file, thumbnail),
// with the image unchanged and changed. Run by hand: persist_bench. Writes into a temporary LOCALAPPDATA.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/persist.h"
#include "history/history.h"
#include "screenshot_image.h"

namespace {

using Clock = std::chrono::steady_clock;
// Odd, so that print's times[size / 2] is the true middle value: index 3 of 7.
constexpr int RUNS = 7;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The fixed seed gives each run of the bench the same items. The kinds go round by i % 7, so 100
// items make 15 arrows, 15 rectangles and 14 of each other kind.
std::vector<Item> hundred_items() {
    std::mt19937 random(7);
    // The ranges keep the boxes inside the 3840 x 2160 image: at most 3700 + 140 = 3840 across and
    // 2000 + 140 = 2140 down.
    std::uniform_real_distribution<float> x(0, 3700), y(0, 2000), d(20, 140);
    std::vector<Item> items;
    for (int i = 0; i < 100; ++i) {
        // Four draws for every item, in this order, even where the kind ignores w and h; an item's
        // place therefore doesn't depend on the kinds before it.
        const float x0 = x(random), y0 = y(random), w = d(random), h = d(random);
        const Color color{230, 40, 40, 255};
        switch (i % 7) {
            case 0: items.push_back(new_item(Arrow{{x0, y0}, {x0 + w, y0 + h}}, color, 6)); break;
            // As 7 is odd, the flag alternates from one rectangle to the next: false for i = 1,
            // true for 8, false for 15.
            case 1: items.push_back(new_item(Rect{{x0, y0, x0 + w, y0 + h}, i % 2 == 0}, color, 4)); break;
            case 2: items.push_back(new_item(Ellipse{{x0, y0, x0 + w, y0 + h}}, color, 4)); break;
            case 3: {
                Pen pen;
                // A sawtooth of 40 points: y climbs 0, 4, 8, 12, 16 and drops back, while x covers
                // 39 * 3 = 117 pixels.
                for (int k = 0; k < 40; ++k) pen.points.push_back({x0 + float(k) * 3, y0 + float(k % 5) * 4});
                items.push_back(new_item(std::move(pen), color, 5));
                break;
            }
            case 4:
                items.push_back(new_item(Text{{x0, y0}, "Hinweis " + std::to_string(i), 28, i % 2 == 0}, color, 3));
                break;
            case 5: items.push_back(new_item(Cover{{x0, y0, x0 + w, y0 + h}}, {30, 30, 30, 255}, 1)); break;
            default: items.push_back(new_item(Blur{{x0, y0, x0 + w, y0 + h}, 12}, color, 1)); break;
        }
    }
    return items;
}

struct Timing {
    std::vector<double> gui, writer;
};

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty,
// because front and back are read.
void print(const char* name, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("  %-28s min %7.2f  median %7.2f  max %7.2f ms\n", name, times.front(), times[times.size() / 2],
                times.back());
}

}  // namespace

int main() {
    const std::filesystem::path local =
        std::filesystem::temp_directory_path() / ("lw-persist-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(local);
    // Has to come before the first history call, so that the entry is written under the temporary
    // folder.
    setenv("LOCALAPPDATA", local.c_str(), 1);

    AppContext ctx;
    uintptr_t next_texture = 1;
    ctx.textures.upload = [&](const std::string&, uint32_t, uint32_t, const uint8_t*, bool) {
        return reinterpret_cast<ImTextureID>(next_texture++);
    };
    ctx.textures.release = [](ImTextureID) {};
    ctx.request_repaint = [](std::chrono::nanoseconds) {};

    const SharedBitmap image = std::make_shared<const RgbaBitmap>(make_screenshot_image(3840, 2160));
    const HistoryId id = "20250314-093005-042";
    // Written once outside the timing, so that every timed save updates an entry that already
    // exists.
    if (!save_history_entry(id, *image, 50).ok()) {
        std::fprintf(stderr, "cannot write the history entry\n");
        return 1;
    }
    App app;
    Document doc;
    doc.title = "bench";
    doc.image = image;
    doc.history_id = id;
    doc.items = hundred_items();
    app.document = std::move(doc);

    std::printf(
        "save_current_item, 3840 x 2160 entry with 100 items, %d runs: the GUI thread's time in the call "
        "(the persisting frame) and the writer's time until the files are written\n",
        RUNS);
    for (const bool image_changed : {false, true}) {
        Timing timing;
        for (int run = 0; run < RUNS; ++run) {
            // A fresh bitmap each run, as a crop or bake would make, so the image is really written every time.
            if (image_changed) app.document->image = std::make_shared<const RgbaBitmap>(*image);
            app.document->image_changed = image_changed;
            // Set again before each run, so that every call finds a document with something to
            // save.
            app.document->dirty = true;
            const auto start = Clock::now();
            save_current_item(app, ctx);
            timing.gui.push_back(ms_since(start));
            // The second clock starts once the call has returned, so work the writer did during
            // the call is missing from its figure.
            const auto written = Clock::now();
            // Waiting here also keeps one run's writes from overlapping the next run's call. After
            // a timeout the run still counts, with about 60000 ms.
            if (!wait_for_entry_writes(app, std::chrono::seconds(60))) std::fprintf(stderr, "writer timed out\n");
            timing.writer.push_back(ms_since(written));
            // Called after both clocks were read, so its cost is in neither figure.
            collect_written_thumbnails(app, ctx);
        }
        std::printf("image %s:\n", image_changed ? "changed" : "unchanged");
        print("GUI thread (frame)", timing.gui);
        print("writer thread", timing.writer);
    }
    // Drops the document and the rest of the app's state before the folder it was saved to is
    // deleted.
    app = App{};
    std::error_code ignored;
    std::filesystem::remove_all(local, ignored);
    return 0;
}
