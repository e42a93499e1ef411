// A scrollable window for the end-to-end test of the scrolling capture: at the position given on the command
// line it shows the known page (scroll_page.h) with its header and footer fixed and the content between them
// scrolled by SCROLL_ROWS_PER_NOTCH rows per wheel notch, stopping at both ends as a list view does. The title
// carries the current offset ("offset 123"), so a test can see whether the content moved. With "other" it is
// instead another program's window that does not scroll: OTHER_WINDOW_ROWS rows of its own known pattern.
// Usage: e2e_scroll_target.exe <left> <top> [other]
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "scroll_page.h"

namespace {

using namespace e2e;

struct Target {
    std::vector<uint8_t> bgra;  // the page as GDI takes it
    std::vector<uint8_t> other_bgra;
    int units = 0;  // wheel units turned towards the user since the top
    int offset() const { return units * SCROLL_ROWS_PER_NOTCH / 120; }
};

Target TARGET;

std::vector<uint8_t> bgra_from_rgb(const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> bgra;
    for (size_t i = 0; i < rgb.size(); i += 3) bgra.insert(bgra.end(), {rgb[i + 2], rgb[i + 1], rgb[i], 0});
    return bgra;
}

void paint_bgra_rows(HDC dc, const std::vector<uint8_t>& bgra, int to_y, int from_row, int count) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = SCROLL_PAGE_WIDTH;
    info.bmiHeader.biHeight = -count;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const uint8_t* rows = bgra.data() + static_cast<size_t>(from_row) * SCROLL_PAGE_WIDTH * 4;
    SetDIBitsToDevice(dc, 0, to_y, SCROLL_PAGE_WIDTH, count, 0, 0, 0, count, rows, &info, DIB_RGB_COLORS);
}

void paint_rows(HDC dc, int to_y, int from_row, int count) { paint_bgra_rows(dc, TARGET.bgra, to_y, from_row, count); }

void show_offset(HWND hwnd) { SetWindowTextW(hwnd, (L"offset " + std::to_wstring(TARGET.offset())).c_str()); }

LRESULT CALLBACK target_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            paint_rows(dc, 0, 0, SCROLL_HEADER_ROWS);
            paint_rows(dc, SCROLL_HEADER_ROWS, SCROLL_HEADER_ROWS + TARGET.offset(), SCROLL_BAND_ROWS);
            paint_rows(dc, SCROLL_HEADER_ROWS + SCROLL_BAND_ROWS, SCROLL_HEADER_ROWS + SCROLL_CONTENT_ROWS,
                       SCROLL_FOOTER_ROWS);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_MOUSEWHEEL: {
            // A turn towards the user (negative) moves the content up, towards the page's end.
            const int max_units = (SCROLL_MAX_OFFSET * 120 + SCROLL_ROWS_PER_NOTCH - 1) / SCROLL_ROWS_PER_NOTCH;
            TARGET.units = std::clamp(TARGET.units - GET_WHEEL_DELTA_WPARAM(wparam), 0, max_units);
            show_offset(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            UpdateWindow(hwnd);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK other_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            paint_bgra_rows(dc, TARGET.other_bgra, 0, 0, OTHER_WINDOW_ROWS);
            EndPaint(hwnd, &paint);
            return 0;
        }
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int left = argc > 1 ? std::atoi(argv[1]) : 300;
    const int top = argc > 2 ? std::atoi(argv[2]) : 200;
    const bool other = argc > 3 && std::string(argv[3]) == "other";
    TARGET.bgra = bgra_from_rgb(scroll_page_rgb());
    TARGET.other_bgra = bgra_from_rgb(other_window_rgb());

    WNDCLASSW wc{};
    wc.lpfnWndProc = other ? other_proc : target_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = other ? OTHER_WINDOW_CLASS : SCROLL_TARGET_CLASS;
    RegisterClassW(&wc);
    // A popup without border: its window rectangle is its client area, which a click in the overlay selects.
    const HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, other ? L"other" : L"offset 0", WS_POPUP | WS_VISIBLE, left,
                        top, SCROLL_PAGE_WIDTH, other ? OTHER_WINDOW_ROWS : SCROLL_VIEW_HEIGHT, nullptr, nullptr,
                        GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return 1;
    // The scrollable window keeps the foreground: the other one only stands beside it, as another program does.
    if (!other) SetForegroundWindow(hwnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
