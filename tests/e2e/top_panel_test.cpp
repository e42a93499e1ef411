// The main window's top panel as a user sees and works it, with a capture open: its picture at the widths where
// the bar steps down, with the tools whose options differ and with an item selected, in English and German,
// against pictures kept in the sources; and a tool and a colour chosen with the mouse, then a stroke drawn, as
// the entry's annotation file keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "annotation/annotation_file.h"
#include "harness.h"
#include "images/png.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD STEP_TIMEOUT_MS = 8000;
constexpr uint32_t IMAGE_W = 420, IMAGE_H = 300;
// The top panel with a margin below it, where an open drop-down or a covered toolbar would show.
constexpr uint32_t PANEL_SHOT_H = 64;
const std::string ENTRY_ID = "20250101-120000-000";
constexpr uint8_t ACCENT[3] = {0, 150, 155};  // the active tool's fill
constexpr Color BLUE{30, 136, 229, 255};      // a pen swatch that is not the default colour

// Pixels where a channel differs by more than tolerance; every pixel when the sizes differ.
size_t differing_pixels(const RgbaBitmap& a, const RgbaBitmap& b, int tolerance) {
    if (a.width != b.width || a.height != b.height) return size_t{std::max(a.width, b.width)} * a.height;
    size_t count = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance) {
                ++count;
                break;
            }
    return count;
}

bool is_color(const uint8_t* p, const uint8_t (&rgb)[3]) { return p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2]; }

class TopPanel : public ::testing::Test {
protected:
    void start(const char* settings_json) {
        history_ = dirs_.localappdata / "Lumiwren" / "Verlauf";
        fs::create_directories(history_);
        fs::create_directories(dirs_.appdata / "Lumiwren");
        if (settings_json) {
            std::FILE* file = _wfopen((dirs_.appdata / "Lumiwren" / "settings.json").c_str(), L"wb");
            ASSERT_TRUE(file);
            std::fputs(settings_json, file);
            std::fclose(file);
        }
        RgbaBitmap image{IMAGE_W, IMAGE_H, {}};
        for (uint32_t i = 0; i < IMAGE_W * IMAGE_H; ++i) image.pixels.insert(image.pixels.end(), {236, 238, 240, 255});
        ASSERT_TRUE(write_png(history_ / (ENTRY_ID + ".png"), image).ok());
        Launched launched = launch({}, dirs_);
        ASSERT_TRUE(launched.ok()) << launched.error;
        process_ = std::move(launched.process);
        ASSERT_TRUE(wait_until([&] { return (main_ = visible_window(MAIN_CLASS)) != nullptr; }, START_TIMEOUT_MS))
            << "the main window never showed";
        SetForegroundWindow(main_);
        pump_for(800);
    }

    // The client area made width × 760, the pointer parked where it hovers nothing of the panel.
    void set_width(int width) {
        RECT outer{0, 0, width, 760};
        AdjustWindowRectEx(&outer, DWORD(GetWindowLongW(main_, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongW(main_, GWL_EXSTYLE)));
        // At the screen's left so that the widest fits on it, below where the first start's notice shows.
        SetWindowPos(main_, nullptr, 20, 220, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(wait_until([&] { return client_size(main_).cx == width; }, STEP_TIMEOUT_MS));
        mouse(client_point(width - 20, 740));
        pump_for(500);  // the bar learns a new step's width over a frame or two
    }

    POINT client_point(LONG x, LONG y) const {
        POINT point{x, y};
        ClientToScreen(main_, &point);
        return point;
    }
    POINT canvas_centre() const {
        const SIZE size = client_size(main_);
        return client_point(size.cx / 2, size.cy / 2 + 30);
    }

    void mouse(POINT at, DWORD flags = 0) {
        ASSERT_TRUE(send_inputs({mouse_input(at, flags)}));
        pump_for(60);
    }
    void click(POINT at) {
        mouse(at);
        mouse(at, MOUSEEVENTF_LEFTDOWN);
        mouse(at, MOUSEEVENTF_LEFTUP);
        pump_for(150);
    }
    void drag(POINT from, POINT to) {
        mouse(from);
        mouse(from, MOUSEEVENTF_LEFTDOWN);
        for (int i = 1; i <= 6; ++i) mouse(POINT{from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
        mouse(to, MOUSEEVENTF_LEFTUP);
        pump_for(150);
    }
    void key(WORD vk) {
        ASSERT_TRUE(send_inputs({key_input(vk, false), key_input(vk, true)}));
        pump_for(150);
    }

    // The client area's top rows as they show on the screen.
    std::optional<RgbaBitmap> panel_on_screen(const std::string& name) {
        const Shot shot = screenshot_png(name);
        if (!shot.ok()) return std::nullopt;
        const std::optional<RgbaBitmap> screen = read_png_file(shot.path);
        const RECT desk = virtual_screen();
        const POINT origin = client_point(0, 0);
        const uint32_t x0 = uint32_t(origin.x - desk.left), y0 = uint32_t(origin.y - desk.top);
        const uint32_t w = uint32_t(client_size(main_).cx);
        if (!screen || x0 + w > screen->width || y0 + PANEL_SHOT_H > screen->height) return std::nullopt;
        RgbaBitmap out{w, PANEL_SHOT_H, std::vector<uint8_t>(size_t{w} * PANEL_SHOT_H * 4)};
        for (uint32_t y = 0; y < PANEL_SHOT_H; ++y)
            std::copy_n(&screen->pixels[((size_t{y0} + y) * screen->width + x0) * 4], size_t{w} * 4,
                        &out.pixels[size_t{y} * w * 4]);
        return out;
    }

    // The panel against tests/data/ui/<name>.png; this run's picture goes to e2e-shots for a person to look at
    // and, after a deliberate change of the look, to copy over the kept one.
    void expect_panel_as_kept(const std::string& name) {
        SCOPED_TRACE(name);
        const std::optional<RgbaBitmap> shown = panel_on_screen("top-panel");
        ASSERT_TRUE(shown);
        const fs::path actual_path = build_dir() / "e2e-shots" / (name + ".actual.png");
        ASSERT_TRUE(write_png(actual_path, *shown).ok());
        const fs::path kept_path = fs::path(LW_UI_DATA_DIR) / (name + ".png");
        const std::optional<RgbaBitmap> kept = read_png_file(kept_path);
        ASSERT_TRUE(kept) << "no picture at " << kept_path.string() << "; this run's is " << actual_path.string();
        // Anti-aliased edges may differ by a few levels; a control missing, moved, recoloured or relabelled may not.
        EXPECT_LE(differing_pixels(*shown, *kept, 48), size_t{shown->width} * shown->height / 200)
            << "compare " << actual_path.string() << " with " << kept_path.string();
    }

    // Screen pixels of the panel's rows that have the given colour.
    std::vector<POINT> panel_pixels(const uint8_t (&rgb)[3]) {
        std::vector<POINT> found;
        const std::optional<RgbaBitmap> shown = panel_on_screen("top-panel");
        EXPECT_TRUE(shown);
        if (!shown) return found;
        const POINT origin = client_point(0, 0);
        for (uint32_t y = 0; y < shown->height; ++y)
            for (uint32_t x = 0; x < shown->width; ++x)
                if (is_color(&shown->pixels[(size_t{y} * shown->width + x) * 4], rgb))
                    found.push_back(POINT{origin.x + LONG(x), origin.y + LONG(y)});
        return found;
    }

    TempDirs dirs_;
    fs::path history_;
    std::optional<Process> process_;
    HWND main_ = nullptr;
};

TEST_F(TopPanel, EnglishAtEveryStepToolAndSelectionAsKept) {
    ASSERT_NO_FATAL_FAILURE(start(nullptr));
    key('P');
    // 1800 shows the widest step, with labels and the slider; the rest are where the bar steps down.
    for (int width : {1800, 1180, 900, 760, 720}) {
        ASSERT_NO_FATAL_FAILURE(set_width(width));
        expect_panel_as_kept("top-panel-" + std::to_string(width) + "-en-pen");
    }
    ASSERT_NO_FATAL_FAILURE(set_width(1180));
    for (auto [letter, tool] : {std::pair{'T', "text"}, {'B', "blur"}, {'C', "crop"}}) {
        key(WORD(letter));
        mouse(client_point(1160, 740));
        pump_for(300);
        expect_panel_as_kept(std::string("top-panel-1180-en-") + tool);
    }
    // An arrow drawn, then selected: its options show with Bake in and Delete.
    key('A');
    const POINT c = canvas_centre();
    drag(POINT{c.x - 100, c.y - 40}, POINT{c.x + 100, c.y + 40});
    key('V');
    click(c);
    for (int width : {1180, 720}) {
        ASSERT_NO_FATAL_FAILURE(set_width(width));
        expect_panel_as_kept("top-panel-" + std::to_string(width) + "-en-selected");
    }
}

TEST_F(TopPanel, GermanAsKept) {
    ASSERT_NO_FATAL_FAILURE(start(R"({"lang": "De"})"));
    key('P');
    ASSERT_NO_FATAL_FAILURE(set_width(1180));
    expect_panel_as_kept("top-panel-1180-de-pen");
    // The tools whose options carry words.
    for (auto [letter, tool] : {std::pair{'B', "blur"}, {'C', "crop"}}) {
        key(WORD(letter));
        mouse(client_point(1160, 740));
        pump_for(300);
        expect_panel_as_kept(std::string("top-panel-1180-de-") + tool);
    }
    // The narrowest window with an item selected: "Colour and size" stays within the bar.
    key('A');
    const POINT c = canvas_centre();
    drag(POINT{c.x - 100, c.y - 40}, POINT{c.x + 100, c.y + 40});
    key('V');
    click(c);
    ASSERT_NO_FATAL_FAILURE(set_width(720));
    expect_panel_as_kept("top-panel-720-de-selected");
}

// The Pen button found where the panel paints the active tool's fill when P chose it, then clicked with Arrow
// active; a swatch found by its colour and clicked; the stroke drawn keeps that colour and the pen's width.
TEST_F(TopPanel, ClickedToolAndSwatchDrawTheirColourAndWidth) {
    ASSERT_NO_FATAL_FAILURE(start(nullptr));
    ASSERT_NO_FATAL_FAILURE(set_width(1180));
    key('P');
    mouse(client_point(1160, 740));
    pump_for(300);
    const std::vector<POINT> pen_fill = panel_pixels(ACCENT);
    key('A');
    mouse(client_point(1160, 740));
    pump_for(300);
    const std::vector<POINT> arrow_fill = panel_pixels(ACCENT);
    // The pen button: accent pixels only while the pen is active, left of the arrow's button.
    LONG arrow_left = LONG_MAX;
    for (POINT p : arrow_fill)
        if (std::find_if(pen_fill.begin(), pen_fill.end(), [&](POINT q) { return q.x == p.x && q.y == p.y; }) ==
            pen_fill.end())
            arrow_left = std::min(arrow_left, p.x);
    long sx = 0, sy = 0, n = 0;
    for (POINT p : pen_fill)
        if (p.x < arrow_left && std::find_if(arrow_fill.begin(), arrow_fill.end(),
                                             [&](POINT q) { return q.x == p.x && q.y == p.y; }) == arrow_fill.end()) {
            sx += p.x, sy += p.y, ++n;
        }
    ASSERT_GT(n, 100) << "no button took the accent fill when P chose the pen";
    click(POINT{LONG(sx / n), LONG(sy / n)});
    mouse(client_point(1160, 740));
    pump_for(300);

    // The kind of the item drawn below is what proves the tool button's click.
    const uint8_t blue[3] = {BLUE.r, BLUE.g, BLUE.b};
    const std::vector<POINT> swatch = panel_pixels(blue);
    ASSERT_GT(swatch.size(), 40u) << "no blue swatch in the panel";
    sx = sy = 0;
    for (POINT p : swatch) sx += p.x, sy += p.y;
    click(POINT{LONG(sx / long(swatch.size())), LONG(sy / long(swatch.size()))});

    const POINT c = canvas_centre();
    drag(POINT{c.x - 80, c.y - 30}, POINT{c.x + 80, c.y + 30});
    const fs::path json = history_ / (ENTRY_ID + ".json");
    std::vector<Item> items;
    ASSERT_TRUE(wait_until(
        [&] {
            const std::optional<std::string> text = read_file(json);
            if (text) items = decode_item_list(*text);
            return !items.empty();
        },
        STEP_TIMEOUT_MS))
        << "the entry's annotation file was not written";
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Pen>(items[0].kind));
    if (const auto* pen = std::get_if<Pen>(&items[0].kind)) {
        EXPECT_FALSE(pen->marker);
    }
    EXPECT_EQ(items[0].color, BLUE);
    EXPECT_EQ(items[0].width, 6.0f);  // the pen's width a first start gives
}

}  // namespace
