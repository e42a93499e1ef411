// Times Print Screen → the overlay painted on screen, for the real Lumiwren.exe beside this program, against the
// floor of what any program must do for it on the same display: one BitBlt of the screen into a DIB section, then
// a full-screen window that copies it in one BitBlt inside WM_PAINT, until that is on the screen. The two are run
// in turn, run after run, so a machine whose speed drifts moves both alike. Run by bench/overlay_paint_bench.sh
// (under Wine on a 3840 × 2160 virtual display) or by hand: overlay_paint_bench [runs]
//
// "On screen" is read back from the screen: a grey backdrop of this program's own covers the screen with a blue
// window on it. A pixel of the backdrop turns to its dimmed grey once the overlay's paint is there; the floor's
// window shows its copy moved right by a few pixels, so a pixel just inside the blue window's left edge turns grey.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "harness.h"

namespace {

using namespace e2e;

constexpr COLORREF BACKDROP = RGB(200, 200, 200);
constexpr COLORREF BACKDROP_DIMMED = RGB(200 * 115 / 255, 200 * 115 / 255, 200 * 115 / 255);
constexpr COLORREF HOVERED = RGB(60, 120, 180);
// The hovered window is shown bright, everything else dimmed: the pointer rests on a small window of ours away from
// the watched pixel.
constexpr RECT HOVERED_RECT{300, 200, 812, 584};
constexpr POINT POINTER{500, 400};
// Away from the corners, where Wine puts its own tray window when there is no task bar, and from the hovered window
// and the overlay's texts: set once the screen's size is known.
POINT WATCHED{};
// The floor's copy is moved right by FLOOR_SHIFT pixels: a plain SRCCOPY, which GDI copies fastest, that can still
// be told from the screen under it.
constexpr int FLOOR_SHIFT = 16;
constexpr POINT FLOOR_WATCHED{HOVERED_RECT.left + FLOOR_SHIFT / 2, 300};
constexpr DWORD TIMEOUT_MS = 3000;
// Runs that may fail (a paint that never reached the screen in time) before the bench gives up.
constexpr int MAX_FAILED_RUNS = 3;

double now_ms() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Polls the watched pixel every millisecond (the 20 ms of the end-to-end tests' waits would blur the figures);
// the time it first showed colour, none when it never did.
std::optional<double> wait_pixel(COLORREF colour, POINT watched = WATCHED) {
    const HDC screen = GetDC(nullptr);
    const double deadline = now_ms() + TIMEOUT_MS;
    std::optional<double> seen;
    while (now_ms() < deadline) {
        pump();
        if (GetPixel(screen, watched.x, watched.y) == colour) {
            seen = now_ms();
            break;
        }
        Sleep(1);
    }
    if (!seen)
        std::fprintf(stderr, "overlay_paint_bench: the watched pixel stayed %06lx instead of turning %06lx\n",
                     GetPixel(screen, watched.x, watched.y), colour);
    ReleaseDC(nullptr, screen);
    return seen;
}

LRESULT CALLBACK backdrop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wparam, lparam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    const Owned<HBRUSH, DeleteObject> brush{
        CreateSolidBrush(GetWindowLongPtrW(hwnd, GWLP_USERDATA) ? HOVERED : BACKDROP)};
    FillRect(dc, &paint.rcPaint, brush.get());
    EndPaint(hwnd, &paint);
    return 0;
}

HWND show_window_of(const wchar_t* class_name, WNDPROC proc, RECT rect, DWORD ex_style) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = class_name;
    RegisterClassW(&wc);  // fails harmlessly from the second window of a class on
    const HWND hwnd = CreateWindowExW(ex_style | WS_EX_TOOLWINDOW, class_name, L"overlay bench", WS_POPUP, rect.left,
                                      rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    return hwnd;
}

// --- The floor -------------------------------------------------------------------------------------------------

struct Floor {
    HDC grab = nullptr;  // the memory DC with the screen's DIB section selected
    int width = 0, height = 0;
    double paint_ms = 0;  // the BitBlt inside the last WM_PAINT
};
Floor FLOOR;

LRESULT CALLBACK floor_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wparam, lparam);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    const double start = now_ms();
    BitBlt(dc, FLOOR_SHIFT, 0, FLOOR.width - FLOOR_SHIFT, FLOOR.height, FLOOR.grab, 0, 0, SRCCOPY);
    GdiFlush();
    FLOOR.paint_ms = now_ms() - start;
    EndPaint(hwnd, &paint);
    return 0;
}

struct FloorRun {
    double grab_ms, paint_ms, total_ms;
};

std::optional<FloorRun> run_floor() {
    const HDC screen = GetDC(nullptr);
    const double start = now_ms();
    BitBlt(FLOOR.grab, 0, 0, FLOOR.width, FLOOR.height, screen, 0, 0, SRCCOPY | CAPTUREBLT);
    GdiFlush();
    const double grabbed = now_ms();
    ReleaseDC(nullptr, screen);
    const HWND window = show_window_of(L"LumiwrenBench.Floor", floor_proc, virtual_screen(), WS_EX_TOPMOST);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    const std::optional<double> shown = wait_pixel(BACKDROP, FLOOR_WATCHED);
    DestroyWindow(window);
    const bool gone = wait_pixel(HOVERED, FLOOR_WATCHED).has_value();
    if (!shown || !gone) return std::nullopt;
    return FloorRun{grabbed - start, FLOOR.paint_ms, *shown - start};
}

// --- The overlay -----------------------------------------------------------------------------------------------

std::optional<double> run_overlay() {
    const double start = now_ms();
    if (!send_key_chord(VK_SNAPSHOT)) return std::nullopt;
    const std::optional<double> painted = wait_pixel(BACKDROP_DIMMED);
    // Esc cancels: nothing is copied or stored.
    send_key_chord(VK_ESCAPE);
    const bool closed = wait_until([] { return FindWindowW(OVERLAY_CLASS.c_str(), nullptr) == nullptr; }, TIMEOUT_MS);
    const bool restored = wait_pixel(BACKDROP).has_value();
    if (!closed) std::fprintf(stderr, "overlay_paint_bench: the overlay stayed open after Esc\n");
    if (!painted || !closed || !restored) return std::nullopt;
    return *painted - start;
}

void print_spread(const char* label, std::vector<double> values, const char* unit) {
    std::sort(values.begin(), values.end());
    std::printf("%-40s %8.1f / %8.1f / %8.1f %s   (min / median / max of %zu)\n", label, values.front(),
                values[values.size() / 2], values.back(), unit, values.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const RECT screen = virtual_screen();
    FLOOR.width = screen.right - screen.left;
    FLOOR.height = screen.bottom - screen.top;
    WATCHED = {screen.left + FLOOR.width * 3 / 5, screen.top + FLOOR.height * 3 / 4};
    // The floor's section is made once, as the overlay's are kept between captures.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), FLOOR.width, -FLOOR.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HDC screen_dc = GetDC(nullptr);
    const HBITMAP section = CreateDIBSection(screen_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    FLOOR.grab = CreateCompatibleDC(screen_dc);
    ReleaseDC(nullptr, screen_dc);
    if (!section || !FLOOR.grab) {
        std::fprintf(stderr, "overlay_paint_bench: no DIB section of %d x %d\n", FLOOR.width, FLOOR.height);
        return 1;
    }
    SelectObject(FLOOR.grab, section);

    TempDirs dirs;
    const HWND backdrop = show_window_of(L"LumiwrenBench.Backdrop", backdrop_proc, screen, 0);
    const HWND hovered = show_window_of(L"LumiwrenBench.Backdrop", backdrop_proc, HOVERED_RECT, WS_EX_TOPMOST);
    SetWindowLongPtrW(hovered, GWLP_USERDATA, 1);
    for (HWND window : {backdrop, hovered}) {
        ShowWindow(window, SW_SHOWNOACTIVATE);
        UpdateWindow(window);
    }
    Launched launched = launch({L"--background"}, dirs);
    if (!launched.ok()) {
        std::fprintf(stderr, "overlay_paint_bench: %s\n", launched.error.c_str());
        return 1;
    }
    if (!find_window(TRAY_CLASS, L"", START_TIMEOUT_MS)) {
        std::fprintf(stderr, "overlay_paint_bench: no tray window\n");
        return 1;
    }
    send_inputs({mouse_input(POINTER, 0)});
    // The keyboard thread installs its hook on its own; give it the moment it takes.
    pump_for(1000);
    if (!wait_pixel(BACKDROP)) {
        std::fprintf(stderr, "overlay_paint_bench: the backdrop never showed\n");
        return 1;
    }

    // Untimed runs of each: the first captures of a process pay for loading what they need once, and under Wine the
    // first grabs of a new display may come back black.
    for (int warm_up = 0; warm_up < 2; ++warm_up) {
        (void)run_overlay();
        pump_for(200);
        (void)run_floor();
        pump_for(1000);
    }
    std::vector<double> overlay, floor_total, floor_grab, floor_paint, ratio;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        pump_for(200);
        const std::optional<double> painted = run_overlay();
        pump_for(200);
        const std::optional<FloorRun> floor = run_floor();
        if (!painted || !floor) {
            std::fprintf(stderr, "overlay_paint_bench: run %d failed (%s), left out\n", run,
                         !painted ? "overlay" : "floor");
            if (++failed > MAX_FAILED_RUNS) return 1;
            pump_for(1000);
            continue;
        }
        overlay.push_back(*painted);
        floor_total.push_back(floor->total_ms);
        floor_grab.push_back(floor->grab_ms);
        floor_paint.push_back(floor->paint_ms);
        ratio.push_back(*painted / floor->total_ms);
    }
    if (overlay.empty()) return 1;
    std::printf("overlay_paint_bench: %d x %d, alternating overlay and floor, %d runs left out\n", FLOOR.width,
                FLOOR.height, failed);
    print_spread("Print Screen -> overlay painted", overlay, "ms");
    print_spread("floor: grab + window painted on screen", floor_total, "ms");
    print_spread("  floor: BitBlt of the screen into a DIB", floor_grab, "ms");
    print_spread("  floor: BitBlt into the window", floor_paint, "ms");
    print_spread("overlay / floor", ratio, "x    (target <= 1.2)");
    return 0;
}
