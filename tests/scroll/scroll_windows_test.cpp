// Under Wine: the message pump and the two windows of a scrolling capture, with real messages and real pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "capture/screen_grab.h"
#include "capture/window_list.h"
#include "hook/hook_mode.h"
#include "scroll/pump_messages.h"
#include "scroll/scroll_panel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returned as fractional milliseconds, so a wait of 149.6 ms is compared as 149.6 and not cut to
// 149.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// WM_APP and above is the range for private messages, so neither the system nor a standard control
// sends this number by itself.
constexpr UINT WM_TEST_PING = WM_APP + 77;

// A null finish_on_ping means only count. Otherwise it points to a state owned by the test, which
// must outlive the window.
struct Recorder {
    int pings = 0;
    ScrollPanelState* finish_on_ping = nullptr;
};

LRESULT CALLBACK recorder_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_TEST_PING) {
        // Messages sent during CreateWindowExW arrive before the pointer is stored. They take the
        // DefWindowProcW path below, so only a ping needs the pointer, and pings must be posted
        // after construction.
        auto* recorder = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        ++recorder->pings;
        if (recorder->finish_on_ping) recorder->finish_on_ping->run = ScrollRun::Finish;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A message-only window of this thread that counts WM_TEST_PING.
class RecorderWindow {
public:
    RecorderWindow() {
        // A class name can be registered once per process and module. The static runs the
        // registration for the first window, and later windows reuse its atom.
        static const ATOM CLASS = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = recorder_proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LumiwrenTest.Recorder";
            return RegisterClassW(&wc);
        }();
        // HWND_MESSAGE makes a window that is never shown and gets no broadcasts, so it cannot
        // disturb the pixels or the foreground window.
        hwnd = CreateWindowExW(0, MAKEINTATOM(CLASS), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        // The window keeps the address of this object's member, so the object has to stay where it
        // was built.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&recorder));
    }
    ~RecorderWindow() { DestroyWindow(hwnd); }
    // A copy would hold the same handle and destroy the window twice, while the window would still
    // count into the first object's recorder.
    RecorderWindow(const RecorderWindow&) = delete;
    RecorderWindow& operator=(const RecorderWindow&) = delete;
    Recorder recorder;
    HWND hwnd = nullptr;
};

TEST(PumpMessages, WaitsTheWholeTimeWhileServingMessages) {
    RecorderWindow window;
    // Posted before the wait starts, so the pump finds it at once. It must serve it and still wait
    // out the rest of the 150 ms.
    PostMessageW(window.hwnd, WM_TEST_PING, 0, 0);
    const auto start = Clock::now();
    pump_messages_for(150);
    // One millisecond of slack for rounding between the pump's clock and this one.
    EXPECT_GE(ms_since(start), 149.0);
    EXPECT_EQ(window.recorder.pings, 1);
}

TEST(PumpMessages, QuitEndsTheWaitAndStaysQueued) {
    // Taking WM_QUIT out of the queue uses it up, so the pump has to post it again for the outer
    // message loop. The exit code 7 shows that its value survives this too.
    PostQuitMessage(7);
    const auto start = Clock::now();
    pump_messages_for(3000);
    EXPECT_LT(ms_since(start), 1000.0);
    MSG msg;
    // PM_REMOVE also clears the queue, since a WM_QUIT left behind would cut short the waits of
    // later tests on this thread.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST(PumpMessages, DoneOnThePanelEndsTheWait) {
    ScrollPanelState state;
    // The pump is given no state, only a time, so this global is how it learns of the finish. It
    // points to a local and must be reset before the test returns.
    SCROLL_PANEL_STATE = &state;
    RecorderWindow window;
    window.recorder.finish_on_ping = &state;
    SetTimer(window.hwnd, 1, 100, nullptr);  // unrelated messages keep coming: they must not end the wait
    PostMessageW(window.hwnd, WM_TEST_PING, 0, 0);
    const auto start = Clock::now();
    pump_messages_for(3000);
    EXPECT_LT(ms_since(start), 1000.0);
    KillTimer(window.hwnd, 1);
    SCROLL_PANEL_STATE = nullptr;
}

// GDI's BGRA at a screen point as COLORREF.
COLORREF screen_colour(int32_t x, int32_t y) {
    // Right and bottom are exclusive, so this grabs one pixel and its blue, green and red bytes
    // come first in the buffer.
    const ScreenGrab grab = grab_screen_rect({x, y, x + 1, y + 1});
    return RGB(grab.pixels[2], grab.pixels[1], grab.pixels[0]);
}

class ScrollWindowsTest : public testing::Test {
protected:
    // Starts away from the screen's edge, so the border pixel at left - 1 = 299 can still be
    // grabbed.
    static constexpr ScreenRect AREA{300, 200, 700, 500};
    // Runs after the members are built, so the windows exist but are unpainted. Without this wait
    // the tests would read pixels and button rectangles that are not there yet.
    void SetUp() override { pump_messages_for(300); }  // first paints
    ScrollPanelState state;
    // Declared after state because it takes a reference to it. Members are destroyed in reverse,
    // so the windows go first.
    ScrollWindows windows{state, AREA};
};

TEST_F(ScrollWindowsTest, FrameRoundTheAreaPanelUnderIt) {
    ASSERT_NE(state.frame_hwnd, nullptr);
    ASSERT_NE(state.panel_hwnd, nullptr);
    EXPECT_EQ(SCROLL_PANEL_STATE, &state);
    RECT frame{}, panel{};
    GetWindowRect(state.frame_hwnd, &frame);
    GetWindowRect(state.panel_hwnd, &panel);
    const ScreenRect frame_expected = scroll_frame_rect(AREA, state.scale);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((ScreenRect{frame.left, frame.top, frame.right, frame.bottom}), frame_expected);
    const PanelOrigin origin = scroll_panel_origin(
        AREA, scroll_panel_monitor(list_monitors(), AREA, virtual_screen_rect()), scroll_panel_size(state.scale));
    EXPECT_EQ(panel.left, origin.x);
    EXPECT_EQ(panel.top, origin.y);
    EXPECT_FALSE(GetForegroundWindow() == state.panel_hwnd || GetForegroundWindow() == state.frame_hwnd);

    // The teal border outside the area; inside it the colour key shows what lies below, never magenta.
    EXPECT_EQ(screen_colour(AREA.left - 1, AREA.top + 100), RGB(0, 150, 155));
    EXPECT_NE(screen_colour(AREA.left + 100, AREA.top + 100), RGB(255, 0, 255));

    // Copied before close(), so the checks below do not depend on what close() leaves in state.
    const HWND frame_hwnd = state.frame_hwnd, panel_hwnd = state.panel_hwnd;
    windows.close();
    EXPECT_EQ(SCROLL_PANEL_STATE, nullptr);
    EXPECT_FALSE(IsWindow(frame_hwnd));
    EXPECT_FALSE(IsWindow(panel_hwnd));
    // With a null title any window of the class matches, so one left over from an earlier test
    // would be found as well.
    EXPECT_EQ(FindWindowW(SCROLL_PANEL_CLASS, nullptr), nullptr);
    EXPECT_EQ(FindWindowW(SCROLL_FRAME_CLASS, nullptr), nullptr);
}

TEST_F(ScrollWindowsTest, DotTurnsOrangeWhilePaused) {
    RECT panel{};
    GetWindowRect(state.panel_hwnd, &panel);
    const ScrollPanelLayout layout =
        scroll_panel_layout(panel.right - panel.left, panel.bottom - panel.top, state.scale);
    // The layout counts from the window's top left corner, so adding the window's screen position
    // gives a screen point.
    const int32_t x = panel.left + (layout.dot.left + layout.dot.right) / 2;
    const int32_t y = panel.top + (layout.dot.top + layout.dot.bottom) / 2;
    EXPECT_EQ(screen_colour(x, y), RGB(0, 150, 155));
    state.paused = true;
    // Changing the flag paints nothing by itself. This marks the panel as dirty, and the pump then
    // delivers the WM_PAINT.
    InvalidateRect(state.panel_hwnd, nullptr, FALSE);
    pump_messages_for(200);
    EXPECT_EQ(screen_colour(x, y), RGB(251, 140, 0));
    // The buttons as painted are what the pointer messages test.
    EXPECT_EQ(state.done_rect, layout.done);
    EXPECT_EQ(state.cancel_rect, layout.cancel);
}

TEST_F(ScrollWindowsTest, KeysAndButtonsSetTheRunLastOneWins) {
    const HWND panel = state.panel_hwnd;
    // Sent within the same thread, so the window procedure has finished when the call returns and
    // no pumping is needed. A key without a meaning leaves the run as it was.
    SendMessageW(panel, WM_OVERLAY_KEY, 'A', 0);
    EXPECT_EQ(state.run, ScrollRun::Running);
    SendMessageW(panel, WM_OVERLAY_KEY, VK_RETURN, 0);
    EXPECT_EQ(state.run, ScrollRun::Finish);
    SendMessageW(panel, WM_OVERLAY_KEY, VK_ESCAPE, 0);
    EXPECT_EQ(state.run, ScrollRun::Cancel);

    const ScreenRect done = state.done_rect;
    SendMessageW(panel, WM_MOUSEMOVE, 0, MAKELPARAM(done.left + 1, done.top + 1));
    EXPECT_EQ(state.hovered, ScrollPanelButton::Done);
    // The run is still Cancel from the Escape above, so a press that acted too early would show up
    // as Finish here.
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(done.left + 1, done.top + 1));
    EXPECT_EQ(state.run, ScrollRun::Cancel) << "a press alone decides nothing";
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(done.left + 1, done.top + 1));
    EXPECT_EQ(state.run, ScrollRun::Finish);
    SendMessageW(panel, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(state.hovered, std::nullopt);
    // MA_NOACTIVATE lets the click through to the panel without making it the active window.
    EXPECT_EQ(SendMessageW(panel, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATE);
}

}  // namespace
