// The canvas as a user works it: with a capture of a known pattern open, items drawn, typed, moved and resized
// with the mouse and keyboard through SendInput, undone and redone, and the image cropped. After each step the
// clipboard of Ctrl+C must hold exactly what the renderer makes of the entry's image and of the items the entry
// autosaved, so the canvas's edits are checked through the files a user keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "annotation/annotation_file.h"
#include "harness.h"
#include "history/thumbnail.h"
#include "images/png.h"
#include "render/render_items.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD STEP_TIMEOUT_MS = 8000;
constexpr uint32_t PATTERN_W = 420, PATTERN_H = 300;
const std::string ENTRY_ID = "20250101-120000-000";

// Every pixel differs from its neighbours, so a shifted or cropped image shows where it went.
RgbaBitmap pattern() {
    RgbaBitmap image{PATTERN_W, PATTERN_H, {}};
    for (uint32_t y = 0; y < PATTERN_H; ++y)
        for (uint32_t x = 0; x < PATTERN_W; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                     static_cast<uint8_t>(100 + (x >> 8) * 60), 255});
    return image;
}

// Pixels where a channel differs by more than tolerance, outside the box skipped.
size_t differing_pixels(const RgbaBitmap& a, const RgbaBitmap& b, int tolerance, std::optional<Box> skip = {}) {
    if (a.width != b.width || a.height != b.height) return SIZE_MAX;
    size_t count = 0;
    for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            if (skip && x + 1 > skip->x0 && x < skip->x1 && y + 1 > skip->y0 && y < skip->y1) continue;
            const size_t i = (size_t{y} * a.width + x) * 4;
            for (size_t c = 0; c < 4; ++c)
                if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > tolerance) {
                    ++count;
                    break;
                }
        }
    return count;
}

class CanvasEditor : public ::testing::Test {
protected:
    void SetUp() override {
        history_ = dirs_.localappdata / "Lumiwren" / "Verlauf";
        fs::create_directories(history_);
        ASSERT_TRUE(write_png(history_ / (ENTRY_ID + ".png"), pattern()).ok());
        Launched launched = launch({}, dirs_);
        ASSERT_TRUE(launched.ok()) << launched.error;
        process_ = std::move(launched.process);
        ASSERT_TRUE(wait_until([&] { return (main_ = visible_window(MAIN_CLASS)) != nullptr; }, START_TIMEOUT_MS))
            << "the main window never showed";
        SetForegroundWindow(main_);
        pump_for(800);
        ASSERT_NO_FATAL_FAILURE(find_image());
    }

    // The image's top-left pixel on the screen, which is pattern pixel (px, py) after a crop: the canvas shows it
    // at 100 % (it fits), centred.
    void find_image(uint32_t px = 0, uint32_t py = 0) {
        const Shot shot = screenshot_png("canvas-start");
        ASSERT_TRUE(shot.ok()) << shot.error;
        const std::optional<RgbaBitmap> screen = read_png_file(shot.path);
        ASSERT_TRUE(screen);
        const RgbaBitmap p = pattern();
        const RECT desk = virtual_screen();
        for (uint32_t y = 0; y + 2 < screen->height; ++y)
            for (uint32_t x = 0; x + 2 < screen->width; ++x) {
                auto at = [&](uint32_t dx, uint32_t dy, uint32_t qx, uint32_t qy) {
                    const uint8_t* s = &screen->pixels[((size_t{y} + dy) * screen->width + x + dx) * 4];
                    const uint8_t* q = &p.pixels[(size_t{qy} * p.width + qx) * 4];
                    return s[0] == q[0] && s[1] == q[1] && s[2] == q[2];
                };
                if (at(0, 0, px, py) && at(1, 0, px + 1, py) && at(0, 1, px, py + 1) && at(2, 2, px + 2, py + 2)) {
                    origin_ = POINT{desk.left + LONG(x), desk.top + LONG(y)};
                    return;
                }
            }
        FAIL() << "the pattern is not on the screen";
    }

    POINT screen_point(float x, float y) const {
        return POINT{origin_.x + LONG(std::lround(x)), origin_.y + LONG(std::lround(y))};
    }

    void mouse(POINT at, DWORD flags = 0) {
        ASSERT_TRUE(send_inputs({mouse_input(at, flags)}));
        pump_for(60);
    }
    // A drag in image pixels, in small steps so that each frame sees a move.
    void drag(float x0, float y0, float x1, float y1) {
        mouse(screen_point(x0, y0));
        mouse(screen_point(x0, y0), MOUSEEVENTF_LEFTDOWN);
        for (int i = 1; i <= 6; ++i) mouse(screen_point(x0 + (x1 - x0) * i / 6.0f, y0 + (y1 - y0) * i / 6.0f));
        mouse(screen_point(x1, y1), MOUSEEVENTF_LEFTUP);
        pump_for(100);
    }
    void click(float x, float y) {
        mouse(screen_point(x, y));
        mouse(screen_point(x, y), MOUSEEVENTF_LEFTDOWN);
        mouse(screen_point(x, y), MOUSEEVENTF_LEFTUP);
        pump_for(100);
    }
    // The editor reads Ctrl and Shift as they are in the frame that sees the key, so a modifier is held over
    // frames of its own rather than sent in one burst with the key.
    void key(WORD vk, UINT modifiers = 0) {
        std::vector<WORD> held;
        if (modifiers & MOD_CONTROL) held.push_back(VK_CONTROL);
        if (modifiers & MOD_SHIFT) held.push_back(VK_SHIFT);
        for (WORD m : held) ASSERT_TRUE(send_inputs({key_input(m, false)}));
        pump_for(held.empty() ? 0 : 120);
        ASSERT_TRUE(send_inputs({key_input(vk, false), key_input(vk, true)}));
        pump_for(120);
        for (auto m = held.rbegin(); m != held.rend(); ++m) ASSERT_TRUE(send_inputs({key_input(*m, true)}));
        pump_for(held.empty() ? 0 : 120);
    }

    // Waits for the entry's annotation file to change, then checks Ctrl+C against the renderer over the entry's
    // files; returns the items.
    std::vector<Item> check_step(const char* step, size_t item_count) {
        const fs::path json = history_ / (ENTRY_ID + ".json");
        std::optional<std::string> text;
        const bool written = wait_until(
            [&] {
                text = read_file(json);
                return text && *text != last_json_;
            },
            STEP_TIMEOUT_MS);
        EXPECT_TRUE(written) << step << ": the annotation file was not written";
        if (!written) return {};
        last_json_ = *text;
        std::vector<Item> items = decode_item_list(*text);
        EXPECT_EQ(items.size(), item_count) << step;
        pump_for(300);  // a rewritten image follows its annotation file within the same write
        const std::optional<RgbaBitmap> base = read_png_file(history_ / (ENTRY_ID + ".png"));
        EXPECT_TRUE(base) << step;
        if (!base) return items;
        EXPECT_TRUE(empty_clipboard());
        key('C', MOD_CONTROL);
        std::optional<RgbaBitmap> copied;
        EXPECT_TRUE(wait_until([&] { return (copied = clipboard_png()).has_value(); }, STEP_TIMEOUT_MS))
            << step << ": nothing was copied";
        if (!copied) return items;
        const RgbaBitmap expected = render_items(*base, items, 1.0f);
        EXPECT_EQ(differing_pixels(*copied, expected, 0), 0u) << step;
        return items;
    }

    // The screen's pixels of the image's area, w × h from its top-left corner.
    std::optional<RgbaBitmap> image_on_screen(const std::string& name, uint32_t w, uint32_t h) {
        const Shot shot = screenshot_png(name);
        if (!shot.ok()) return std::nullopt;
        const std::optional<RgbaBitmap> screen = read_png_file(shot.path);
        const RECT desk = virtual_screen();
        const uint32_t x0 = uint32_t(origin_.x - desk.left), y0 = uint32_t(origin_.y - desk.top);
        if (!screen || x0 + w > screen->width || y0 + h > screen->height) return std::nullopt;
        RgbaBitmap out{w, h, std::vector<uint8_t>(size_t{w} * h * 4)};
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(&screen->pixels[((size_t{y0} + y) * screen->width + x0) * 4], size_t{w} * 4,
                        &out.pixels[size_t{y} * w * 4]);
        return out;
    }

    TempDirs dirs_;
    fs::path history_;
    std::optional<Process> process_;
    HWND main_ = nullptr;
    POINT origin_{};
    std::string last_json_;
};

TEST_F(CanvasEditor, DrawTypeMoveResizeUndoRedoAndCropAsTheRendererDoes) {
    key('A');
    drag(40, 40, 180, 120);
    std::vector<Item> items = check_step("arrow", 1);
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<Arrow>(items[0].kind));
    EXPECT_EQ(std::get<Arrow>(items[0].kind).a, (Point{40, 40}));

    key('R');
    drag(220, 50, 320, 150);
    items = check_step("box", 2);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(std::get<Rect>(items[1].kind).rect, (Box{220, 50, 320, 150}));

    key('T');
    click(60, 220);
    key('H', MOD_SHIFT);
    key('I');
    (void)screenshot_png("canvas-typing");  // for a person to compare with the typed text's preview
    key(VK_ESCAPE);
    items = check_step("text", 3);
    (void)screenshot_png("canvas-typed");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<Text>(items[2].kind).text, "Hi");

    // Select moves the box by its inside, then resizes it by its bottom-right handle.
    key('V');
    drag(270, 100, 280, 120);
    items = check_step("move", 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<Rect>(items[1].kind).rect, (Box{230, 70, 330, 170}));
    const std::string moved_json = last_json_;
    drag(330, 170, 360, 190);
    items = check_step("resize", 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<Rect>(items[1].kind).rect, (Box{230, 70, 360, 190}));
    const std::string resized_json = last_json_;

    key('Z', MOD_CONTROL);
    check_step("undo", 3);
    EXPECT_EQ(last_json_, moved_json);
    key('Y', MOD_CONTROL);
    check_step("redo", 3);
    EXPECT_EQ(last_json_, resized_json);

    // Crop: the frame's top-left handle dragged in by (20, 10), then Enter.
    key('C');
    drag(0, 0, 20, 10);
    key(VK_RETURN);
    items = check_step("crop", 3);
    const std::optional<RgbaBitmap> cropped = read_png_file(history_ / (ENTRY_ID + ".png"));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->width, PATTERN_W - 20);
    EXPECT_EQ(cropped->height, PATTERN_H - 10);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(std::get<Arrow>(items[0].kind).a, (Point{20, 30}));
}

// Every kind of item drawn with its tool, then the canvas as it shows on screen against the picture kept in the
// sources: the previews come from the export's renderer, so the screen looks like the export within the
// anti-aliasing of the vector shapes.
TEST_F(CanvasEditor, EveryKindOfItemOnScreen) {
    key('A');
    drag(20, 20, 120, 70);
    key('R');
    drag(140, 20, 230, 90);
    key('E');
    drag(250, 20, 400, 90);
    key('P');
    drag(20, 120, 120, 160);
    key('M');
    drag(20, 180, 140, 180);
    key('D');
    drag(150, 120, 220, 160);
    key('B');
    drag(240, 110, 400, 170);
    key('T');
    click(40, 230);
    key('H', MOD_SHIFT);
    key('I');
    key(VK_ESCAPE);
    key('H');
    drag(300, 200, 330, 250);
    key('O', MOD_SHIFT);
    key('K', MOD_SHIFT);
    key(VK_ESCAPE);
    key('V');
    click(410, 290);  // nothing selected, so no selection outline shows
    const std::vector<Item> items = check_step("every kind", 9);
    const std::optional<RgbaBitmap> shown = image_on_screen("canvas-every-kind", PATTERN_W, PATTERN_H);
    ASSERT_TRUE(shown);
    const fs::path golden_path = fs::path(LW_CANVAS_DATA_DIR) / "every_kind_on_screen.png";
    const std::optional<RgbaBitmap> golden = read_png_file(golden_path);
    const fs::path actual_path = build_dir() / "e2e-shots" / "every_kind_on_screen.actual.png";
    ASSERT_TRUE(write_png(actual_path, *shown).ok());
    ASSERT_TRUE(golden) << "no picture at " << golden_path.string() << "; this run's is " << actual_path.string();
    // Anti-aliased edges may differ by a few levels; a shape missing, moved or recoloured may not.
    EXPECT_LE(differing_pixels(*shown, *golden, 48), size_t{PATTERN_W} * PATTERN_H / 200)
        << "compare " << actual_path.string();
    // And the screen shows the export: far pixels only along the vector shapes' edges.
    const std::optional<RgbaBitmap> base = read_png_file(history_ / (ENTRY_ID + ".png"));
    ASSERT_TRUE(base);
    const RgbaBitmap exported = render_items(*base, items, 1.0f);
    const fs::path exported_path = build_dir() / "e2e-shots" / "every_kind_exported.png";
    ASSERT_TRUE(write_png(exported_path, exported).ok());
    // Except the highlighter stroke: the export multiplies it into the image with square ends, the screen
    // painter lays a translucent stroke over it.
    std::optional<Box> marker;
    for (const Item& item : items)
        if (const auto* pen = std::get_if<Pen>(&item.kind); pen && pen->marker) {
            const Box b = item_bounds(item, measure_without_font);
            marker = Box{b.x0 - item.width, b.y0 - item.width, b.x1 + item.width, b.y1 + item.width};
        }
    EXPECT_TRUE(marker);
    EXPECT_LE(differing_pixels(*shown, exported, 64, marker), size_t{PATTERN_W} * PATTERN_H / 100)
        << "compare " << actual_path.string() << " with " << exported_path.string();
}

// Blurs dragged on the margin beside the image have nothing to show; the text typed after them shows all the
// same, as the export has it.
TEST_F(CanvasEditor, BlursBesideTheImageDoNotHideALaterText) {
    key('B');
    for (int i = 0; i < 3; ++i) drag(-90, 20.0f + 60 * i, -20, 60.0f + 60 * i);
    key('T');
    click(60, 220);
    key('H', MOD_SHIFT);
    key('I');
    key(VK_ESCAPE);
    key('V');
    click(410, 290);
    const std::vector<Item> items = check_step("three blurs beside, then a text", 4);
    ASSERT_EQ(items.size(), 4u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::holds_alternative<Blur>(items[i].kind)) << i;
    pump_for(300);
    const std::optional<RgbaBitmap> shown = image_on_screen("canvas-blurs-beside", PATTERN_W, PATTERN_H);
    ASSERT_TRUE(shown);
    const std::optional<RgbaBitmap> base = read_png_file(history_ / (ENTRY_ID + ".png"));
    ASSERT_TRUE(base);
    const RgbaBitmap exported = render_items(*base, items, 1.0f);
    const size_t text_pixels = differing_pixels(exported, *base, 48);
    EXPECT_GT(text_pixels, 100u) << "the text should change the picture";
    // A hidden text would leave the screen as the bare image; its edges may differ by the texture's filtering.
    EXPECT_GE(differing_pixels(*shown, *base, 48), text_pixels / 2) << "the text is not on screen";
    EXPECT_LE(differing_pixels(*shown, exported, 64), text_pixels / 4) << "the text is not on screen as exported";
}

}  // namespace

namespace {

// The entry's files agree when its thumbnail is what the program renders of its image and its items: a crop, a
// bake or an undo of a bake cut short between two of its files leaves a thumbnail of another image or of other
// items (a baked arrow drawn once more as an item differs at its anti-aliased edges). Empty when they agree.
std::string entry_disagreement(const fs::path& history) {
    const std::optional<RgbaBitmap> image = read_png_file(history / (ENTRY_ID + ".png"));
    if (!image) return "no image";
    const std::optional<RgbaBitmap> thumb = read_png_file(history / (ENTRY_ID + ".thumb.png"));
    if (!thumb) return {};  // not saved by the editor yet
    std::vector<Item> items;
    if (const std::optional<std::string> json = read_file(history / (ENTRY_ID + ".json"))) {
        const std::optional<std::vector<Item>> parsed = parse_item_list(*json);
        if (!parsed) return "an annotation file that cannot be read";
        items = *parsed;
    }
    const RgbaBitmap small = make_thumbnail(*image);
    const RgbaBitmap expected = render_items(small, items, float(small.width) / float(image->width));
    if (differing_pixels(*thumb, expected, 0) == 0) return {};
    return "a thumbnail of " + std::to_string(thumb->width) + " × " + std::to_string(thumb->height) +
           " that is not the image of " + std::to_string(image->width) + " × " + std::to_string(image->height) +
           " with its " + std::to_string(items.size()) + " items";
}

// Whether the program is writing the entry right now, or has just replaced one of its files: a new name beside the
// entry's (a temporary or staged file, a record of a pending change) or a file whose size or time changed.
struct FolderLook {
    std::vector<std::pair<std::wstring, std::pair<uintmax_t, fs::file_time_type>>> files;
    bool operator==(const FolderLook&) const = default;
};

FolderLook look_at(const fs::path& history) {
    FolderLook look;
    std::error_code error;
    for (fs::directory_iterator it(history, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        look.files.push_back({it->path().filename().wstring(),
                              {fs::file_size(it->path(), ignored), fs::last_write_time(it->path(), ignored)}});
    }
    std::sort(look.files.begin(), look.files.end());
    return look;
}

}  // namespace

// The program is killed again and again in the middle of the autosave of an arrow, its bake (Ctrl+B), the undo
// of the bake (Ctrl+Z) and a crop: the test watches the history folder and kills the moment the write shows, or
// a few milliseconds later. After every kill the next start finds the entry wholly old or wholly new.
TEST_F(CanvasEditor, AKillDuringAutosaveLeavesTheEntryWholeOldOrNew) {
    std::mt19937 random(2027);
    int kills_in_a_write = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::optional<RgbaBitmap> before = read_png_file(history_ / (ENTRY_ID + ".png"));
        ASSERT_TRUE(before);
        // The steps of this round; the kill comes during the write that follows the last of them.
        const int kill_after = std::uniform_int_distribution<int>(0, 3)(random);
        const DWORD late_ms = DWORD(std::uniform_int_distribution<int>(0, 12)(random));
        bool killed_in_write = false;
        const auto step = [&](int index, const std::function<void()>& act) {
            if (index > kill_after) return;
            const FolderLook quiet = look_at(history_);
            act();
            if (index < kill_after) {
                pump_for(1600);
                return;
            }
            const DWORD until = GetTickCount() + 4000;
            while (GetTickCount() < until && look_at(history_) == quiet) Sleep(0);
            killed_in_write = GetTickCount() < until;
            Sleep(late_ms);
        };
        const float cx = float(before->width) / 2.0f, cy = float(before->height) / 2.0f;
        step(0, [&] {
            key('A');
            drag(cx - 60, cy - 40, cx + 60, cy + 40);
        });
        step(1, [&] { key('B', MOD_CONTROL); });
        step(2, [&] { key('Z', MOD_CONTROL); });
        step(3, [&] {
            key('C');
            drag(0, 0, 20, 10);
            key(VK_RETURN);
        });
        process_->terminate();
        process_.reset();
        kills_in_a_write += killed_in_write;

        // The next start settles what the kill left; only then are the files the entry's.
        Launched launched = launch({}, dirs_);
        ASSERT_TRUE(launched.ok()) << launched.error;
        process_ = std::move(launched.process);
        ASSERT_TRUE(wait_until([&] { return (main_ = visible_window(MAIN_CLASS)) != nullptr; }, START_TIMEOUT_MS));
        SetForegroundWindow(main_);
        pump_for(800);
        const std::string disagreement = entry_disagreement(history_);
        ASSERT_EQ(disagreement, "") << "after a kill " << late_ms << " ms into the write after step " << kill_after;
        const std::optional<RgbaBitmap> after = read_png_file(history_ / (ENTRY_ID + ".png"));
        ASSERT_TRUE(after);
        if (after->width < 200) break;  // cropped far enough
        // The image's top-left pixel is the pattern's where the crops left it.
        ASSERT_NO_FATAL_FAILURE(find_image(PATTERN_W - after->width, PATTERN_H - after->height));
    }
    EXPECT_GT(kills_in_a_write, 8) << "the kills did not meet the writes";
}
