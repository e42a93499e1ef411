/*
 * Puts a window of known colours on the screen for the capture tests. TestWindow registers the
 * window class on first use and creates the window, whose procedure fills the quadrants on
 * WM_PAINT. The thread that made the window must then call pump_messages_for, because queued
 * messages are handled only there.
 */
#pragma once
#include <windows.h>

#include <array>

// A top-level popup painted in four solid quadrants (top-left, top-right, bottom-left, bottom-right), so a grab
// shows both its colours and its orientation.
struct QuadrantColours {
    // The order must match parts in quadrant_window_proc, which pairs colours and rectangles by
    // index.
    std::array<COLORREF, 4> colours{RGB(200, 40, 90), RGB(10, 220, 30), RGB(30, 60, 250), RGB(250, 250, 5)};
};

inline LRESULT CALLBACK quadrant_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        RECT client;
        GetClientRect(hwnd, &client);
        // With an odd size the right and bottom parts get the extra pixel: a width of 81 splits
        // into 40 and 41.
        const LONG mid_x = client.right / 2, mid_y = client.bottom / 2;
        const QuadrantColours quadrants;
        const RECT parts[4] = {{0, 0, mid_x, mid_y},
                               {mid_x, 0, client.right, mid_y},
                               {0, mid_y, mid_x, client.bottom},
                               {mid_x, mid_y, client.right, client.bottom}};
        for (int i = 0; i < 4; ++i) {
            HBRUSH brush = CreateSolidBrush(quadrants.colours[i]);
            FillRect(dc, &parts[i], brush);
            DeleteObject(brush);
        }
        // BeginPaint and EndPaint must be paired. BeginPaint also validates the window, without
        // which WM_PAINT would keep coming.
        EndPaint(hwnd, &paint);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

// Handles every queued message for about ms milliseconds, so windows get mapped and painted.
inline void pump_messages_for(DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    // Runs at least once, so even ms = 0 handles what is already queued.
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount64() < end);
}

class TestWindow {
public:
    // A popup without a frame has a client area as large as rect, so the colours fill all of it.
    // WS_EX_TOPMOST keeps ordinary windows from covering it. With WS_CHILD, rect is relative to
    // the parent's client area.
    TestWindow(RECT rect, DWORD ex_style = WS_EX_TOPMOST | WS_EX_TOOLWINDOW, DWORD style = WS_POPUP | WS_VISIBLE,
               HWND parent = nullptr) {
        // Registered once per process, since registering the same class name again would fail.
        static const ATOM CLASS = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = quadrant_window_proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"LumiwrenTest.Quadrants";
            return RegisterClassW(&wc);
        }();
        hwnd_ = CreateWindowExW(ex_style, MAKEINTATOM(CLASS), L"test", style, rect.left, rect.top,
                                rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    ~TestWindow() {
        if (hwnd_) DestroyWindow(hwnd_);
    }
    HWND get() const { return hwnd_; }

private:
    HWND hwnd_ = nullptr;
};
