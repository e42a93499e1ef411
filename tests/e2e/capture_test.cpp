// A screenshot as a user takes one: Print Screen, a drag or a click over the frozen screen, a key for the action;
// observed from outside through the clipboard, the history folder and the windows that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "images/png.h"
#include "tray/tray_command.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr DWORD OVERLAY_TIMEOUT_MS = 5000;
// How long a key that must start nothing is given to start something anyway.
constexpr DWORD NOTHING_HAPPENS_MS = 1500;

// The test window, in screen coordinates; away from the screen's edges, so no selection inside it snaps to them.
constexpr RECT PATTERN_RECT{300, 200, 812, 584};
// Grey behind everything, so the dimmed parts of the overlay can be told from black.
constexpr COLORREF BACKDROP = RGB(200, 200, 200);
constexpr int BACKDROP_DIMMED = 200 * 115 / 255;

// Every pixel of the pattern differs from every other, so a crop shows where it was cut.
std::array<uint8_t, 3> pattern_rgb(int x, int y) {
    return {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(100 + (x >> 8) * 32 + (y >> 8) * 8)};
}

// What the pattern shows in rect (screen coordinates), as a screenshot of it must hold it.
RgbaBitmap pattern_crop(const RECT& rect) {
    RgbaBitmap image{static_cast<uint32_t>(rect.right - rect.left), static_cast<uint32_t>(rect.bottom - rect.top), {}};
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const auto [r, g, b] = pattern_rgb(x, y);
            image.pixels.insert(image.pixels.end(), {r, g, b, 255});
        }
    return image;
}

// --- Windows of the test process -----------------------------------------------------------------------------

struct PaintedWindow {
    std::vector<uint8_t> bgra;  // client pixels, top-down; empty for a solid backdrop
    int width = 0, height = 0;
};

LRESULT CALLBACK painted_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wparam, lparam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    const auto* window = reinterpret_cast<const PaintedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (window && !window->bgra.empty()) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = window->width;
        info.bmiHeader.biHeight = -window->height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, window->width, window->height, 0, 0, 0, window->height, window->bgra.data(), &info,
                          DIB_RGB_COLORS);
    } else {
        Owned<HBRUSH, DeleteObject> brush{CreateSolidBrush(BACKDROP)};
        FillRect(dc, &paint.rcPaint, brush.get());
    }
    EndPaint(hwnd, &paint);
    return 0;
}

// A popup of the test process: the pattern at PATTERN_RECT (topmost) or the grey backdrop over the whole screen.
class ScreenWindow {
public:
    ScreenWindow(RECT rect, bool pattern) {
        static const ATOM CLASS = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = painted_window_proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"LumiwrenTest.Painted";
            return RegisterClassW(&wc);
        }();
        painted_.width = rect.right - rect.left;
        painted_.height = rect.bottom - rect.top;
        if (pattern) {
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x) {
                    const auto [r, g, b] = pattern_rgb(x, y);
                    painted_.bgra.insert(painted_.bgra.end(), {b, g, r, 0});
                }
        }
        hwnd_ = CreateWindowExW(pattern ? WS_EX_TOPMOST | WS_EX_TOOLWINDOW : WS_EX_TOOLWINDOW, MAKEINTATOM(CLASS),
                                L"capture test", WS_POPUP, rect.left, rect.top, painted_.width, painted_.height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&painted_));
        ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
        UpdateWindow(hwnd_);
    }
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;
    ~ScreenWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    HWND get() const { return hwnd_; }

private:
    PaintedWindow painted_;
    HWND hwnd_ = nullptr;
};

// --- Input as a user gives it ----------------------------------------------------------------------------------

void click(POINT at) {
    ASSERT_TRUE(send_mouse(at));
    pump_for(150);  // the overlay's hovered rectangle follows the move (and its 80 ms timer)
    ASSERT_TRUE(send_inputs({mouse_input(at, MOUSEEVENTF_LEFTDOWN), mouse_input(at, MOUSEEVENTF_LEFTUP)}));
    pump_for(100);
}

void press(WORD vk, UINT modifiers = 0) {
    ASSERT_TRUE(send_key_chord(vk, modifiers));
    pump_for(100);
}

// --- What can be seen from outside ------------------------------------------------------------------------------

HWND visible_overlay() {
    HWND overlay = FindWindowW(OVERLAY_CLASS.c_str(), nullptr);
    return overlay && IsWindowVisible(overlay) ? overlay : nullptr;
}

HWND wait_overlay(DWORD timeout_ms = OVERLAY_TIMEOUT_MS) {
    HWND overlay = nullptr;
    (void)wait_until([&] { return (overlay = visible_overlay()) != nullptr; }, timeout_ms);
    return overlay;
}

bool wait_overlay_gone(DWORD timeout_ms = OVERLAY_TIMEOUT_MS) {
    return wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, timeout_ms);
}

// The first difference, or empty when the images are equal.
std::string image_difference(const RgbaBitmap& actual, const RgbaBitmap& expected) {
    if (actual.width != expected.width || actual.height != expected.height)
        return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + " instead of " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
        if (actual.pixels[i] == expected.pixels[i]) continue;
        const size_t pixel = i / 4;
        return "pixel " + std::to_string(pixel % actual.width) + "," + std::to_string(pixel / actual.width) +
               " channel " + std::to_string(i % 4) + " is " + std::to_string(actual.pixels[i]) + " instead of " +
               std::to_string(expected.pixels[i]);
    }
    return {};
}

struct ProcessWindows {
    DWORD process = 0;
    std::vector<HWND> windows;
};

// Every top-level window of the process, visible or not.
std::vector<HWND> windows_of(DWORD process) {
    ProcessWindows found{process, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* into = reinterpret_cast<ProcessWindows*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == into->process) into->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

double milliseconds_since(LARGE_INTEGER start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// --- The fixture: Lumiwren running in the background, the pattern on screen ----------------------------------

class CaptureRun : public testing::Test {
protected:
    void SetUp() override {
        launched = launch({L"--background"}, dirs);
        ASSERT_TRUE(launched.ok()) << launched.error;
        ASSERT_TRUE(wait_until(
            [&] {
                tray = FindWindowW(TRAY_CLASS.c_str(), nullptr);
                DWORD owner = 0;
                if (tray) GetWindowThreadProcessId(tray, &owner);
                return tray && owner == process().id();
            },
            START_TIMEOUT_MS))
            << "no tray window of the started process";
        EXPECT_TRUE(empty_clipboard());
        ASSERT_TRUE(send_mouse(OUTSIDE_PATTERN));
        // The keyboard thread installs its hook on its own; give it the moment it takes.
        pump_for(500);
    }

    const Process& process() const { return *launched.process; }
    fs::path history_dir() const { return dirs.localappdata / L"Lumiwren" / L"Verlauf"; }

    std::set<std::string> history_ids() const { return history_entry_ids(history_dir()); }
    std::optional<std::string> wait_new_entry(const std::set<std::string>& before) const {
        return wait_new_history_entry(history_dir(), before);
    }

    // Print Screen, and the overlay over the whole virtual screen.
    HWND open_overlay() {
        if (!send_key_chord(VK_SNAPSHOT)) return nullptr;
        HWND overlay = wait_overlay();
        if (!overlay) return nullptr;
        pump_for(150);  // its first paint
        return overlay;
    }

    void expect_region_copied_and_stored(const RECT& region, const std::set<std::string>& history_before) {
        const RgbaBitmap expected = pattern_crop(region);
        std::optional<RgbaBitmap> copied = wait_clipboard_png();
        ASSERT_TRUE(copied) << "no PNG on the clipboard";
        EXPECT_EQ(image_difference(*copied, expected), "");

        std::optional<std::string> id = wait_new_entry(history_before);
        ASSERT_TRUE(id) << "no new history entry with image and thumbnail";
        std::optional<RgbaBitmap> stored = read_png_file(history_dir() / (*id + ".png"));
        ASSERT_TRUE(stored) << *id << ".png cannot be read";
        EXPECT_EQ(image_difference(*stored, expected), "");
        EXPECT_TRUE(read_png_file(history_dir() / (*id + ".thumb.png"))) << *id << ".thumb.png cannot be read";
    }

    static constexpr POINT OUTSIDE_PATTERN{100, 100};
    static constexpr POINT INSIDE_PATTERN{500, 400};

    TempDirs dirs;  // declared first, so it outlives the process
    ScreenWindow backdrop{virtual_screen(), false};
    ScreenWindow pattern{PATTERN_RECT, true};
    Launched launched;
    HWND tray = nullptr;
};

TEST_F(CaptureRun, DragAndCtrlCCopiesAndStoresTheRegion) {
    ASSERT_TRUE(send_mouse(INSIDE_PATTERN));  // the pattern is hovered and bright, the backdrop dimmed
    HDC screen = GetDC(nullptr);
    LARGE_INTEGER pressed;
    QueryPerformanceCounter(&pressed);
    ASSERT_TRUE(send_key_chord(VK_SNAPSHOT));
    HWND overlay = wait_overlay();
    const double shown_ms = milliseconds_since(pressed);
    ASSERT_NE(overlay, nullptr) << "Print Screen opened no overlay";
    // The first paint has reached the screen once the backdrop shows dimmed.
    const bool painted =
        wait_until([&] { return GetPixel(screen, 50, 50) == RGB(BACKDROP_DIMMED, BACKDROP_DIMMED, BACKDROP_DIMMED); },
                   OVERLAY_TIMEOUT_MS);
    const double painted_ms = milliseconds_since(pressed);
    ReleaseDC(nullptr, screen);
    const RECT screen_rect = virtual_screen();
    std::printf("benchmark: Print Screen to overlay visible %.1f ms, first paint on screen %.1f ms (%ld x %ld)\n",
                shown_ms, painted ? painted_ms : -1.0, screen_rect.right - screen_rect.left,
                screen_rect.bottom - screen_rect.top);
    EXPECT_TRUE(painted) << "the overlay never showed the dimmed screen";

    RECT overlay_rect{};
    GetWindowRect(overlay, &overlay_rect);
    EXPECT_TRUE(EqualRect(&overlay_rect, &screen_rect)) << "the overlay does not cover the virtual screen";

    const std::set<std::string> before = history_ids();
    const RECT region{350, 250, 650, 450};
    ASSERT_TRUE(drag({region.left, region.top}, {region.right, region.bottom}));
    pump_for(300);
    Shot shot = screenshot_png("capture_overlay_selection");
    EXPECT_TRUE(shot.ok()) << shot.error;

    press('C', MOD_CONTROL);
    EXPECT_TRUE(wait_overlay_gone());
    expect_region_copied_and_stored(region, before);
}

TEST_F(CaptureRun, EscWritesNothing) {
    ASSERT_NE(open_overlay(), nullptr);
    ASSERT_TRUE(drag({350, 250}, {650, 450}));
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_overlay_gone());
    pump_for(1000);  // time for a worker that should not exist
    EXPECT_TRUE(history_ids().empty());
    EXPECT_FALSE(clipboard_png());
}

TEST_F(CaptureRun, ClickOnAWindowSelectsExactlyItsRectangle) {
    const std::set<std::string> before = history_ids();
    ASSERT_NE(open_overlay(), nullptr);
    click(INSIDE_PATTERN);
    press('C', MOD_CONTROL);
    ASSERT_TRUE(wait_overlay_gone());
    expect_region_copied_and_stored(PATTERN_RECT, before);
}

// Enter takes the hovered window, the second Enter the default action: Edit, which with copy_after_capture (on
// by default) copies too.
TEST_F(CaptureRun, EnterEnterTakesTheDefaultAction) {
    const std::set<std::string> before = history_ids();
    ASSERT_TRUE(send_mouse(INSIDE_PATTERN));
    ASSERT_NE(open_overlay(), nullptr);
    press(VK_RETURN);
    press(VK_RETURN);
    ASSERT_TRUE(wait_overlay_gone());
    expect_region_copied_and_stored(PATTERN_RECT, before);
}

// The first press is released only after its overlay opened, as a person's press usually is.
TEST_F(CaptureRun, TwoPressesInARowEachStartARun) {
    ASSERT_TRUE(send_inputs({key_input(VK_SNAPSHOT, false)}));
    ASSERT_NE(wait_overlay(), nullptr) << "first press";
    ASSERT_TRUE(send_inputs({key_input(VK_SNAPSHOT, true)}));
    pump_for(100);
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_overlay_gone());

    ASSERT_NE(open_overlay(), nullptr) << "second press";
    press(VK_ESCAPE);
    EXPECT_TRUE(wait_overlay_gone());
}

TEST_F(CaptureRun, CtrlPrintScreenWithCtrlReleasedFirstStartsNothing) {
    // The hook is live: a plain press opens an overlay.
    ASSERT_NE(open_overlay(), nullptr);
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_overlay_gone());

    ASSERT_TRUE(send_inputs({key_input(VK_LCONTROL, false), key_input(VK_SNAPSHOT, false), key_input(VK_LCONTROL, true),
                             key_input(VK_SNAPSHOT, true)}));
    EXPECT_FALSE(wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) != nullptr; }, NOTHING_HAPPENS_MS));
}

// WM_CLOSE from another program (or End task): the run ends as a cancel, and the next press starts a new one,
// which it could not while the run counted as active or the hook still forwarded keys to the closed overlay.
TEST_F(CaptureRun, OverlayClosedFromOutsideEndsTheRun) {
    HWND overlay = open_overlay();
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(post_message(overlay, WM_CLOSE));
    ASSERT_TRUE(wait_overlay_gone());

    ASSERT_NE(open_overlay(), nullptr) << "no run after the closed one";
    press(VK_ESCAPE);
    EXPECT_TRUE(wait_overlay_gone());
    EXPECT_TRUE(history_ids().empty());
}

TEST_F(CaptureRun, SecondInstanceWithCaptureOpensTheOverlay) {
    Launched second = launch({L"--capture"}, dirs);
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_EQ(wait_exit(*second.process, 5000), std::optional<DWORD>(0));
    HWND overlay = wait_overlay();
    ASSERT_NE(overlay, nullptr);
    DWORD owner = 0;
    GetWindowThreadProcessId(overlay, &owner);
    EXPECT_EQ(owner, process().id());
    press(VK_ESCAPE);
    ASSERT_TRUE(wait_overlay_gone());

    Launched background = launch({L"--background"}, dirs);
    ASSERT_TRUE(background.ok()) << background.error;
    EXPECT_EQ(wait_exit(*background.process, 5000), std::optional<DWORD>(0));
    EXPECT_FALSE(wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) != nullptr; }, NOTHING_HAPPENS_MS));
}

TEST_F(CaptureRun, TrayQuitEndsTheProcessWithinThreeSeconds) {
    const ULONGLONG posted = GetTickCount64();
    ASSERT_TRUE(post_message(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(TrayCommand::Quit)));
    // The watchdog ends the process 3 s after the command at the latest; a little for Wine to tear it down.
    std::optional<DWORD> code = wait_exit(process(), 3500);
    ASSERT_TRUE(code) << "still running 3.5 s after Quit";
    std::printf("quit: the process ended %llu ms after the command\n", GetTickCount64() - posted);
}

TEST_F(CaptureRun, TrayShowEditorShowsTheMainWindow) {
    HWND main_window = find_window(L"Lumiwren.Main", L"Lumiwren", START_TIMEOUT_MS);
    ASSERT_NE(main_window, nullptr);
    ASSERT_TRUE(wait_until([&] { return !IsWindowVisible(main_window); }, START_TIMEOUT_MS))
        << "the main window of a --background start stays visible";
    ASSERT_TRUE(post_message(tray, WM_TRAY_COMMAND, static_cast<WPARAM>(TrayCommand::ShowEditor)));
    EXPECT_TRUE(wait_until([&] { return IsWindowVisible(main_window) != FALSE; }, 5000));
}

TEST_F(CaptureRun, FiftyRunsLeaveNothingBehind) {
    auto one_run = [&](int run) {
        ASSERT_NE(open_overlay(), nullptr) << "run " << run;
        ASSERT_TRUE(drag({350 + run % 7, 250}, {650, 450 - run % 5}));
        if (run % 2 == 0) {
            press(VK_ESCAPE);
        } else {
            press('C', MOD_CONTROL);
        }
        ASSERT_TRUE(wait_overlay_gone()) << "run " << run;
    };
    // Two runs first: the overlay's class, cursors and fonts that stay for the life of the process.
    for (int run = 0; run < 2; ++run) one_run(run);
    pump_for(500);
    const size_t windows_before = windows_of(process().id()).size();
    const DWORD gdi_before = GetGuiResources(process().handle(), GR_GDIOBJECTS);
    const DWORD user_before = GetGuiResources(process().handle(), GR_USEROBJECTS);

    for (int run = 2; run < 52; ++run) {
        one_run(run);
        if (HasFatalFailure()) return;
    }
    pump_for(1500);  // the last workers finish their files

    EXPECT_EQ(FindWindowW(OVERLAY_CLASS.c_str(), nullptr), nullptr);
    EXPECT_EQ(windows_of(process().id()).size(), windows_before);
    const DWORD gdi_after = GetGuiResources(process().handle(), GR_GDIOBJECTS);
    const DWORD user_after = GetGuiResources(process().handle(), GR_USEROBJECTS);
    std::printf("50 runs: GDI objects %lu -> %lu, USER objects %lu -> %lu, %zu history entries\n", gdi_before,
                gdi_after, user_before, user_after, history_ids().size());
    if (on_wine() && gdi_before == 0 && user_before == 0) {
        std::printf("GetGuiResources counts nothing under Wine; the object counts are not checked here\n");
        return;
    }
    // A few objects may come and go with the clipboard and the system's own caches; a leak grows with the runs.
    EXPECT_LE(gdi_after, gdi_before + 5);
    EXPECT_LE(user_after, user_before + 5);
}

}  // namespace
