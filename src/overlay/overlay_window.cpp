#include "overlay/overlay_window.h"

#include <windowsx.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "capture/window_list.h"
#include "hook/hook_mode.h"
#include "overlay/overlay_dim.h"
#include "overlay/overlay_layout.h"
#include "overlay/overlay_paint.h"

namespace {

bool key_down_now(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

uint32_t dpi_at(OverlayPoint point) {
    const HMONITOR monitor = MonitorFromPoint({point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    UINT dpi_x = 0, dpi_y = 0;
    if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) != S_OK) return 0;
    return dpi_x;
}

OverlayEnv make_env(const OverlayState* state) {
    return {
        .dpi_at = dpi_at,
        .alt_down = [] { return key_down_now(VK_MENU); },
        .ctrl_down = [] { return key_down_now(VK_CONTROL); },
        .child_at = [](uintptr_t window, OverlayPoint p) { return child_window_at(window, p.x, p.y); },
        .text_extent =
            [state](std::string_view text, const OverlayFont& font) {
                const OwnedFont gdi_font = create_overlay_font(font);
                const SIZE size = gdi_text_extent(state->grab_dc.dc(), gdi_font.get(), text);
                return OverlayTextExtent{size.cx, size.cy};
            },
    };
}

void register_overlay_class() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;  // double-click confirms the selection
    wc.lpfnWndProc = overlay_wnd_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_CROSS);
    wc.lpszClassName = OVERLAY_CLASS_NAME;
    // Fails from the second run on (already registered), which is fine.
    RegisterClassExW(&wc);
}

// Client coordinates are signed 16-bit (negative off the left or top edge while captured); the window's top-left
// is the screen's, so adding it gives screen coordinates.
OverlayPoint point_from_lparam(const OverlayState& state, LPARAM lparam) {
    return {GET_X_LPARAM(lparam) + state.model.screen.left, GET_Y_LPARAM(lparam) + state.model.screen.top};
}

// Only the parts of the scene that changed are invalidated: a full-screen paint at 4K costs more than a frame.
void apply(OverlayState& state, OverlayEffect effect) {
    if (effect.release_capture) ReleaseCapture();
    if (!effect.repaint || !state.hwnd) return;
    OverlayScene scene = overlay_scene(state.model, state.env);
    for (const ScreenRect& r : overlay_scene_damage(state.shown, scene)) {
        const RECT rect{r.left, r.top, r.right, r.bottom};
        InvalidateRect(state.hwnd, &rect, FALSE);
    }
    state.shown = std::move(scene);
}

// A region of more rectangles than this is painted as its bounding box: each rectangle costs two BitBlts.
constexpr DWORD MAX_PAINT_RECTS = 16;

// The rectangles of the window's update region, read before BeginPaint empties it; none when it cannot be read.
std::vector<ScreenRect> update_areas(HWND hwnd) {
    std::vector<ScreenRect> areas;
    const Owned<HRGN, DeleteObject> region(CreateRectRgn(0, 0, 0, 0));
    if (!region || GetUpdateRgn(hwnd, region.get(), FALSE) <= NULLREGION) return areas;
    const DWORD bytes = GetRegionData(region.get(), 0, nullptr);
    if (bytes < sizeof(RGNDATAHEADER)) return areas;
    std::vector<RECT> buffer(bytes / sizeof(RECT) + 1);  // RECT-aligned room for the header and the list
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region.get(), bytes, data) == 0) return areas;
    const RECT& bound = data->rdh.rcBound;
    if (data->rdh.nCount > MAX_PAINT_RECTS) return {{bound.left, bound.top, bound.right, bound.bottom}};
    const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
    for (DWORD i = 0; i < data->rdh.nCount; ++i)
        areas.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
    return areas;
}

LPCWSTR system_cursor(OverlayCursor cursor) {
    switch (cursor) {
        case OverlayCursor::Hand: return IDC_HAND;
        case OverlayCursor::SizeAll: return IDC_SIZEALL;
        case OverlayCursor::SizeNwse: return IDC_SIZENWSE;
        case OverlayCursor::SizeNs: return IDC_SIZENS;
        case OverlayCursor::SizeNesw: return IDC_SIZENESW;
        case OverlayCursor::SizeWe: return IDC_SIZEWE;
        case OverlayCursor::Cross: break;
    }
    return IDC_CROSS;
}

void on_paint(OverlayState& state, HWND hwnd) {
    std::vector<ScreenRect> areas = update_areas(hwnd);
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(hwnd, &ps)) {
        if (areas.empty()) areas.push_back({ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
        const int32_t width = state.grab_dc.width(), height = state.grab_dc.height();
        // The first paint covers the whole window, which shows nothing yet, so there is no earlier frame to tear
        // from; drawn straight into it, it saves copying the whole screen twice through a back buffer.
        const bool whole = std::ranges::any_of(areas, [&](const ScreenRect& a) {
            return a.left <= 0 && a.top <= 0 && a.right >= width && a.bottom >= height;
        });
        if (!whole && !state.back_dc.bitmap()) state.back_dc = take_kept_surface(width, height);
        paint_overlay_scene(state.shown, dc, areas, state.grab_dc, state.dim_dc, whole ? nullptr : &state.back_dc);
    }
    EndPaint(hwnd, &ps);
}

void on_set_cursor(const OverlayState& state) {
    // WM_SETCURSOR comes before the WM_MOUSEMOVE of the same move, so the last stored position may be stale.
    POINT p{state.model.cursor.x, state.model.cursor.y};
    GetCursorPos(&p);
    SetCursor(LoadCursorW(nullptr, system_cursor(overlay_cursor(state.model, state.env, {p.x, p.y}))));
}

void on_destroy(OverlayState& state) {
    // Closed from outside (End task, a WM_CLOSE from another program): the run must still end, as a cancel.
    if (state.model.result == OverlayResult::Open) state.model.result = OverlayResult::Cancel;
}

}  // namespace

OverlayState::~OverlayState() {
    keep_surface(std::move(grab_dc));
    keep_surface(std::move(dim_dc));
    keep_surface(std::move(back_dc));
}

std::unique_ptr<OverlayState> make_overlay_state(MemDc grab, std::vector<WindowRect> windows,
                                                 std::vector<MonitorRect> monitors, ScreenRect screen, CaptureMode mode,
                                                 const Settings& settings) {
    auto state = std::make_unique<OverlayState>();
    // The grab's own section is the bright surface, and the dimmed one is filled straight in its section's
    // memory: the screen is copied once by the BitBlt and read once by the dim pass.
    state->dim_dc = take_kept_surface(grab.width(), grab.height());
    if (grab.bits() && state->dim_dc.bits())
        dim_bgra_pixels(grab.bits(), state->dim_dc.bits(), static_cast<size_t>(grab.byte_count()));
    state->grab_dc = std::move(grab);
    state->model = make_overlay_model(screen, std::move(windows), std::move(monitors), mode, settings);
    state->env = make_env(state.get());
    return state;
}

bool open_overlay_window(OverlayState& state) {
    register_overlay_class();
    OVERLAY_STATE = &state;
    const ScreenRect& s = state.model.screen;
    const HWND hwnd =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, OVERLAY_CLASS_NAME, L"Lumiwren", WS_POPUP, s.left, s.top,
                        s.right - s.left, s.bottom - s.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        OVERLAY_STATE = nullptr;
        return false;
    }
    state.hwnd = hwnd;
    POINT p{};
    GetCursorPos(&p);  // a failure leaves 0, 0
    state.model.cursor = {p.x, p.y};
    update_hovered_window(state.model, state.env);
    // Showing the window invalidates all of it; from then on only what changes.
    state.shown = overlay_scene(state.model, state.env);
    return true;
}

void show_overlay_window(const OverlayState& state) {
    ShowWindow(state.hwnd, SW_SHOW);
    SetWindowPos(state.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetTimer(state.hwnd, OVERLAY_TIMER, OVERLAY_TIMER_MS, nullptr);
}

void run_overlay_loop(OverlayState& state) {
    MSG msg;
    while (state.model.result == OverlayResult::Open) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The tray thread's own loop must see the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            state.model.result = OverlayResult::Cancel;
            break;
        }
        if (got == -1) {  // only for invalid arguments; leaving beats spinning
            state.model.result = OverlayResult::Cancel;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void close_overlay_window(OverlayState& state) {
    if (state.hwnd) DestroyWindow(state.hwnd);
    state.hwnd = nullptr;
    OVERLAY_STATE = nullptr;
}

LRESULT CALLBACK overlay_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    OverlayState* state = OVERLAY_STATE;
    if (!state || (state->hwnd && state->hwnd != hwnd)) return DefWindowProcW(hwnd, message, wparam, lparam);
    OverlayModel& model = state->model;
    const OverlayEnv& env = state->env;
    switch (message) {
        case WM_ACTIVATE:
        case WM_DPICHANGED: return 0;  // keeps its size over the whole virtual screen
        case WM_ERASEBKGND: return 1;  // every paint covers all that it was asked to
        case WM_PAINT: on_paint(*state, hwnd); return 0;
        case WM_SETCURSOR: on_set_cursor(*state); return TRUE;
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE) apply(*state, overlay_key_action(model, env, OVERLAY_VK_ESCAPE, 0));
            return 0;
        case WM_OVERLAY_KEY:
            apply(*state, overlay_key_action(model, env, static_cast<uint32_t>(wparam), static_cast<uint32_t>(lparam)));
            return 0;
        case WM_TIMER: apply(*state, overlay_timer_tick(model, env)); return 0;
        case WM_MOUSEMOVE: apply(*state, overlay_mouse_move(model, env, point_from_lparam(*state, lparam))); return 0;
        case WM_LBUTTONDOWN:
            SetCapture(hwnd);
            apply(*state, overlay_mouse_down(model, env, point_from_lparam(*state, lparam)));
            return 0;
        case WM_LBUTTONUP:
            ReleaseCapture();
            apply(*state, overlay_mouse_up(model, env, point_from_lparam(*state, lparam)));
            return 0;
        case WM_LBUTTONDBLCLK:
            apply(*state, overlay_double_click(model, env, point_from_lparam(*state, lparam)));
            return 0;
        case WM_RBUTTONUP: apply(*state, overlay_right_button_up(model)); return 0;
        case WM_CLOSE:
            // The capture run destroys the window once it has read the result.
            if (model.result == OverlayResult::Open) model.result = OverlayResult::Cancel;
            return 0;
        case WM_DESTROY: on_destroy(*state); break;
        case WM_NCDESTROY: state->hwnd = nullptr; break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
