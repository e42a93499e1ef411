// A scrolling screenshot as a user takes one: Shift+Print Screen, a click on the scrollable window, Enter; the
// program turns the wheel itself until the page ends. Observed from outside: the scroll panel, the test window's
// offset and the history entry, which must be the whole known page with its header and footer once.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "images/png.h"
#include "scroll_page.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD WINDOW_TIMEOUT_MS = 5000;
const std::wstring PANEL_CLASS = L"Lumiwren.ScrollPanel";
const std::wstring FRAME_CLASS = L"Lumiwren.ScrollFrame";

// Where the test window shows the page; away from the screen's edges, with room for the panel below.
constexpr POINT TARGET_AT{300, 200};
constexpr RECT TARGET_RECT{TARGET_AT.x, TARGET_AT.y, TARGET_AT.x + SCROLL_PAGE_WIDTH, TARGET_AT.y + SCROLL_VIEW_HEIGHT};
constexpr POINT TARGET_MIDDLE{(TARGET_RECT.left + TARGET_RECT.right) / 2, (TARGET_RECT.top + TARGET_RECT.bottom) / 2};
constexpr POINT OUTSIDE{100, 100};
// Where the test clicks: inside the window but off its middle, so the capture's own move to the middle shows.
constexpr POINT TARGET_CLICK{TARGET_MIDDLE.x + 60, TARGET_MIDDLE.y + 40};

bool send_mouse(POINT at, DWORD flags = 0) {
    INPUT input = mouse_input(at, flags);
    return SendInput(1, &input, sizeof(INPUT)) == 1;
}

bool mouse_to(POINT point) {
    if (!send_mouse(point)) return false;
    POINT now{};
    return wait_until([&] { return GetCursorPos(&now) && now.x == point.x && now.y == point.y; }, 2000);
}

// A press at from, a move in steps to to, a release there: what a drag with the mouse sends.
bool drag(POINT from, POINT to) {
    if (!mouse_to(from)) return false;
    pump_for(50);
    if (!send_mouse(from, MOUSEEVENTF_LEFTDOWN)) return false;
    pump_for(50);
    for (int step = 1; step <= 4; ++step) {
        if (!mouse_to({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4})) return false;
        pump_for(20);
    }
    if (!send_mouse(to, MOUSEEVENTF_LEFTUP)) return false;
    pump_for(100);
    return true;
}

std::optional<int> target_offset(HWND target) {
    wchar_t title[64]{};
    if (GetWindowTextW(target, title, 64) <= 0) return std::nullopt;
    const std::wstring text = title;
    if (!text.starts_with(L"offset ")) return std::nullopt;
    return std::stoi(text.substr(7));
}

// The test window in its own process, as the window of another program that the capture scrolls; with other,
// the window that does not scroll.
std::optional<Process> start_scroll_target(POINT at = TARGET_AT, bool other = false) {
    const fs::path exe = program_path().parent_path() / L"e2e_scroll_target.exe";
    std::wstring command = L"\"" + exe.wstring() + L"\" " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                           (other ? L" other" : L"");
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return std::nullopt;
    CloseHandle(info.hThread);
    return Process(OwnedHandle(info.hProcess), info.dwProcessId);
}

void append_rgb_rows(RgbaBitmap& image, const std::vector<uint8_t>& rgb) {
    for (size_t i = 0; i < rgb.size(); i += 3)
        image.pixels.insert(image.pixels.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    image.height += static_cast<uint32_t>(rgb.size() / (size_t{image.width} * 3));
}

RgbaBitmap known_page() {
    RgbaBitmap page{SCROLL_PAGE_WIDTH, 0, {}};
    append_rgb_rows(page, scroll_page_rgb());
    return page;
}

// The first difference, or empty when the images are equal; for a shorter or taller image also the first row
// that differs, which tells a missing header or footer from a joint in the wrong place.
std::string image_difference(const RgbaBitmap& actual, const RgbaBitmap& expected) {
    const size_t row_bytes = size_t{expected.width} * 4;
    std::string size;
    if (actual.width != expected.width || actual.height != expected.height)
        size = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height) + "; ";
    if (actual.width != expected.width) return size;
    for (uint32_t y = 0; y < std::min(actual.height, expected.height); ++y)
        if (!std::equal(actual.pixels.begin() + y * row_bytes, actual.pixels.begin() + (y + 1) * row_bytes,
                        expected.pixels.begin() + y * row_bytes))
            return size + "row " + std::to_string(y) + " differs";
    return size;
}

class ScrollCapture : public testing::Test {
protected:
    void SetUp() override {
        launched = launch({L"--background"}, dirs);
        ASSERT_TRUE(launched.ok()) << launched.error;
        ASSERT_TRUE(wait_until(
            [&] {
                HWND tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
                DWORD owner = 0;
                if (tray) GetWindowThreadProcessId(tray, &owner);
                return tray && owner == launched.process->id();
            },
            START_TIMEOUT_MS))
            << "no tray window of the started process";
        target_process = start_scroll_target();
        ASSERT_TRUE(target_process) << "e2e_scroll_target.exe did not start";
        target = find_window(SCROLL_TARGET_CLASS, L"", WINDOW_TIMEOUT_MS);
        ASSERT_NE(target, nullptr) << "the scroll target shows no window";
        ASSERT_TRUE(mouse_to(OUTSIDE));
        pump_for(500);  // the keyboard thread's hook, the target's first paint
    }

    fs::path history_dir() const { return dirs.localappdata / L"Lumiwren" / L"Verlauf"; }

    std::set<std::string> history_ids() const {
        std::set<std::string> ids;
        std::error_code ignored;
        for (fs::directory_iterator it(history_dir(), ignored), end; it != end; it.increment(ignored)) {
            const std::string name = it->path().filename().string();
            if (name.ends_with(".png") && !name.ends_with(".thumb.png")) ids.insert(name.substr(0, name.size() - 4));
        }
        return ids;
    }

    std::optional<std::string> wait_new_entry(DWORD timeout_ms) {
        std::optional<std::string> found;
        (void)wait_until(
            [&] {
                for (const std::string& id : history_ids()) {
                    std::error_code ignored;
                    if (fs::exists(history_dir() / (id + ".thumb.png"), ignored)) found = id;
                }
                return found.has_value();
            },
            timeout_ms);
        return found;
    }

    // Shift+Print Screen, a click on the test window (which selects exactly its rectangle) or a drag over region
    // when one is given, Enter.
    HWND start_scrolling(std::optional<RECT> region = std::nullopt) {
        if (!send_key_chord(VK_SNAPSHOT, MOD_SHIFT)) return nullptr;
        if (!wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, WINDOW_TIMEOUT_MS)) return nullptr;
        pump_for(150);
        if (region) {
            if (!drag({region->left, region->top}, {region->right, region->bottom})) return nullptr;
        } else {
            if (!mouse_to(TARGET_CLICK)) return nullptr;
            pump_for(150);  // the overlay's hovered rectangle follows the pointer
            if (!send_mouse(TARGET_CLICK, MOUSEEVENTF_LEFTDOWN) || !send_mouse(TARGET_CLICK, MOUSEEVENTF_LEFTUP))
                return nullptr;
        }
        pump_for(150);
        if (!send_key_chord(VK_RETURN)) return nullptr;
        HWND panel = nullptr;
        (void)wait_until([&] { return (panel = visible_window(PANEL_CLASS)) != nullptr; }, WINDOW_TIMEOUT_MS);
        return panel;
    }

    // A region of the scrollable window and the other window's rows right above or below it: the capture ends at
    // the page's end and keeps the other window's rows once, where they stand, around every row of the page.
    void capture_beside_other_window(bool above) {
        const POINT other_at{TARGET_RECT.left, above ? TARGET_RECT.top - OTHER_WINDOW_ROWS : TARGET_RECT.bottom};
        other_process = start_scroll_target(other_at, true);
        ASSERT_TRUE(other_process) << "e2e_scroll_target.exe other did not start";
        ASSERT_NE(find_window(OTHER_WINDOW_CLASS, L"", WINDOW_TIMEOUT_MS), nullptr) << "no other window";
        pump_for(300);
        const RECT region{TARGET_RECT.left, TARGET_RECT.top - (above ? OTHER_WINDOW_ROWS : 0), TARGET_RECT.right,
                          TARGET_RECT.bottom + (above ? 0 : OTHER_WINDOW_ROWS)};
        ASSERT_NE(start_scrolling(region), nullptr) << "no scroll panel";
        ASSERT_TRUE(wait_until([] { return FindWindowW(PANEL_CLASS.c_str(), nullptr) == nullptr; }, 90000))
            << "the capture never ended; the target is at " << target_offset(target).value_or(-1);
        EXPECT_EQ(target_offset(target), std::optional<int>(SCROLL_MAX_OFFSET)) << "the capture ended early";

        std::optional<std::string> id = wait_new_entry(10000);
        ASSERT_TRUE(id) << "no history entry";
        std::optional<RgbaBitmap> stored = read_png_file(history_dir() / (*id + ".png"));
        ASSERT_TRUE(stored) << *id << ".png cannot be read";
        RgbaBitmap expected{SCROLL_PAGE_WIDTH, 0, {}};
        if (above) append_rgb_rows(expected, other_window_rgb());
        append_rgb_rows(expected, scroll_page_rgb());
        if (!above) append_rgb_rows(expected, other_window_rgb());
        EXPECT_EQ(image_difference(*stored, expected), "");
    }

    TempDirs dirs;  // declared first, so it outlives the processes
    Launched launched;
    std::optional<Process> target_process;
    std::optional<Process> other_process;
    HWND target = nullptr;
};

TEST_F(ScrollCapture, JoinsTheWholePageWithHeaderAndFooterOnce) {
    HWND panel = start_scrolling();
    ASSERT_NE(panel, nullptr) << "no scroll panel";
    // The capture puts the pointer in the middle of the area and waits 300 ms; taking the pointer out then
    // pauses it before the first wheel step.
    POINT now{};
    ASSERT_TRUE(wait_until([&] { return GetCursorPos(&now) && now.x == TARGET_MIDDLE.x && now.y == TARGET_MIDDLE.y; },
                           WINDOW_TIMEOUT_MS))
        << "the pointer was not moved to the middle of the area";
    ASSERT_TRUE(mouse_to(OUTSIDE));
    pump_for(700);
    EXPECT_EQ(target_offset(target), std::optional<int>(0)) << "scrolled while the pointer was outside";
    Shot paused = screenshot_png("scroll_panel_paused");
    EXPECT_TRUE(paused.ok()) << paused.error;

    const ULONGLONG resumed = GetTickCount64();
    ASSERT_TRUE(mouse_to(TARGET_MIDDLE));
    ASSERT_TRUE(wait_until([&] { return target_offset(target).value_or(0) > 0; }, 3000)) << "never scrolled";
    Shot running = screenshot_png("scroll_panel_running");
    EXPECT_TRUE(running.ok()) << running.error;

    // The page's end: three frames without movement end the capture by itself; the panel shows the final height
    // meanwhile.
    if (wait_until([&] { return target_offset(target) == SCROLL_MAX_OFFSET; }, 30000) &&
        FindWindowW(PANEL_CLASS.c_str(), nullptr)) {
        Shot at_end = screenshot_png("scroll_panel_at_end");
        EXPECT_TRUE(at_end.ok()) << at_end.error;
    }
    ASSERT_TRUE(wait_until([] { return FindWindowW(PANEL_CLASS.c_str(), nullptr) == nullptr; }, 60000))
        << "the capture never ended; the target is at " << target_offset(target).value_or(-1);
    const ULONGLONG ended = GetTickCount64();
    EXPECT_TRUE(wait_until([] { return FindWindowW(FRAME_CLASS.c_str(), nullptr) == nullptr; }, 2000));
    EXPECT_EQ(target_offset(target), std::optional<int>(SCROLL_MAX_OFFSET));

    std::optional<std::string> id = wait_new_entry(10000);
    ASSERT_TRUE(id) << "no history entry";
    std::optional<RgbaBitmap> stored = read_png_file(history_dir() / (*id + ".png"));
    ASSERT_TRUE(stored) << *id << ".png cannot be read";
    EXPECT_EQ(image_difference(*stored, known_page()), "");
    std::printf("scrolling capture of %d rows: %llu ms from the resumed pointer to the end\n", SCROLL_PAGE_ROWS,
                ended - resumed);
}

TEST_F(ScrollCapture, OtherWindowAboveComesOnceAboveThePage) { capture_beside_other_window(true); }

TEST_F(ScrollCapture, OtherWindowBelowComesOnceBelowThePage) { capture_beside_other_window(false); }

TEST_F(ScrollCapture, EscThrowsEverythingAway) {
    HWND panel = start_scrolling();
    ASSERT_NE(panel, nullptr) << "no scroll panel";
    ASSERT_TRUE(wait_until([&] { return target_offset(target).value_or(0) > 0; }, 3000)) << "never scrolled";
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
    ASSERT_TRUE(wait_until([] { return FindWindowW(PANEL_CLASS.c_str(), nullptr) == nullptr; }, 5000));
    EXPECT_TRUE(wait_until([] { return FindWindowW(FRAME_CLASS.c_str(), nullptr) == nullptr; }, 2000));
    pump_for(1500);  // time for a worker that should not exist
    EXPECT_TRUE(history_ids().empty());

    // The hook is back to matching hotkeys: the next Shift+Print Screen opens a new overlay.
    ASSERT_TRUE(send_key_chord(VK_SNAPSHOT, MOD_SHIFT));
    EXPECT_TRUE(wait_until([] { return visible_window(OVERLAY_CLASS) != nullptr; }, WINDOW_TIMEOUT_MS));
    ASSERT_TRUE(send_key_chord(VK_ESCAPE));
}

}  // namespace
