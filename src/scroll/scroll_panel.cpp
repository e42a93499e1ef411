/*
 * Creates, paints and destroys the border and the panel of a scrolling capture, and turns clicks
 * and keys on the panel into the run value that the capture loop reads. ScrollWindows publishes
 * its state through SCROLL_PANEL_STATE before it creates the windows, because the window
 * procedures find the state only there. Painting the panel also stores the button rectangles, and
 * later pointer messages are tested against them. A hover change only updates the state and
 * invalidates the window; the next WM_PAINT draws it.
 */
#include "scroll/scroll_panel.h"

#include <shellscalingapi.h>
#include <windowsx.h>

#include <string>

#include "capture/screen_grab.h"
#include "capture/window_list.h"
#include "hook/hook_mode.h"
#include "overlay/overlay_paint.h"
#include "base/ui_lang.h"
#include "base/utf.h"
#include "winsys/owned.h"

namespace {

using OwnedBrush = Owned<HBRUSH, DeleteObject>;  // CreateSolidBrush
using OwnedPen = Owned<HPEN, DeleteObject>;      // CreatePen

constexpr COLORREF ACCENT = RGB(0, 150, 155);
constexpr COLORREF ACCENT_HOVERED = RGB(0, 128, 133);
constexpr COLORREF PAUSED_DOT = RGB(251, 140, 0);
// Has to differ from ACCENT: the frame window keys out pixels of exactly this colour, so a border
// of the same colour would vanish with the interior.
constexpr COLORREF COLOR_KEY = RGB(255, 0, 255);
constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF OUTLINE = RGB(205, 208, 214);
constexpr COLORREF TEXT = RGB(35, 38, 43);
constexpr COLORREF CANCEL_HOVERED_FILL = RGB(251, 233, 233);
constexpr COLORREF CANCEL_HOVERED_GLYPH = RGB(198, 40, 40);

RECT win_rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void fill(HDC dc, const RECT& rect, COLORREF colour) {
    const OwnedBrush brush(CreateSolidBrush(colour));
    FillRect(dc, &rect, brush.get());
}

// RoundRect always outlines with the selected pen; a PS_NULL pen leaves the shape without one.
void round_box(HDC dc, const ScreenRect& r, int32_t corner, COLORREF fill_colour, std::optional<COLORREF> outline) {
    const OwnedBrush brush(CreateSolidBrush(fill_colour));
    const OwnedPen pen(outline ? CreatePen(PS_SOLID, 1, *outline) : CreatePen(PS_NULL, 0, 0));
    const HGDIOBJ old_brush = SelectObject(dc, brush.get());
    const HGDIOBJ old_pen = SelectObject(dc, pen.get());
    // RoundRect takes the width and height of the corner ellipse, so a corner of 16 gives a radius
    // of 8.
    RoundRect(dc, r.left, r.top, r.right, r.bottom, corner, corner);
    // The old objects go back in before brush and pen are destroyed at the end of the function;
    // DeleteObject fails on an object still selected into a DC, and it would leak.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

// Draws everything into an off-screen bitmap and copies it to the window in one BitBlt, so a
// repaint on each hover or row change doesn't flicker.
void paint_panel(HWND hwnd, ScrollPanelState& state) {
    PAINTSTRUCT paint;
    const HDC target = BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    const int32_t width = client.right, height = client.bottom;
    const MemDc back = create_dib_dc(width, height);
    const HDC dc = back.dc();
    const ScrollPanelLayout layout = scroll_panel_layout(width, height, state.scale);

    // round_box leaves the pixels outside its rounded corners untouched, so the whole bitmap gets
    // a defined colour first.
    fill(dc, client, WHITE);
    round_box(dc, {0, 0, width, height}, layout.outline_corner, WHITE, OUTLINE);
    round_box(dc, layout.dot, layout.dot_corner, state.paused ? PAUSED_DOT : ACCENT, std::nullopt);
    {
        const OwnedFont font = create_overlay_font({false, layout.text_height_px, 400});
        gdi_draw_text(dc, font.get(), scroll_status_text(state.paused, state.rows), win_rect(layout.text), TEXT,
                      DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    constexpr UINT CENTRED = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    const bool cancel_hovered = state.hovered == ScrollPanelButton::Cancel;
    round_box(dc, layout.cancel, layout.button_corner, cancel_hovered ? CANCEL_HOVERED_FILL : WHITE, std::nullopt);
    gdi_draw_icon(dc, {true, layout.cancel_glyph_height_px, 400}, utf8_from_code_point(CANCEL_GLYPH), "", win_rect(layout.cancel),
                  cancel_hovered ? CANCEL_HOVERED_GLYPH : TEXT, CENTRED);
    const bool done_hovered = state.hovered == ScrollPanelButton::Done;
    round_box(dc, layout.done, layout.button_corner, done_hovered ? ACCENT_HOVERED : ACCENT, std::nullopt);
    {
        const OwnedFont font = create_overlay_font({false, layout.done_label_height_px, 600});
        gdi_draw_text(dc, font.get(), tr("Fertig", "Done"), win_rect(layout.done), WHITE, CENTRED);
    }
    // Kept from the same layout that was just drawn, so hit tests agree with what the user sees.
    state.done_rect = layout.done;
    state.cancel_rect = layout.cancel;

    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    EndPaint(hwnd, &paint);
}

void on_panel_mouse_move(HWND hwnd, ScrollPanelState& state, LPARAM lparam) {
    const std::optional<ScrollPanelButton> under =
        scroll_panel_button_at(state.done_rect, state.cancel_rect, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    // Moves within one button, or within the space around the buttons, end here and cause no
    // repaint.
    if (under == state.hovered) return;
    state.hovered = under;
    InvalidateRect(hwnd, nullptr, FALSE);
    // A TME_LEAVE request is used up once WM_MOUSELEAVE is posted. That message empties hovered,
    // so coming back onto a button counts as a change and requests it again. Without it a button
    // would stay highlighted after the pointer left the panel.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    TrackMouseEvent(&track);
}

// Release, not press, decides; there is no mouse capture.
void on_panel_button_up(ScrollPanelState& state, LPARAM lparam) {
    const std::optional<ScrollPanelButton> under =
        scroll_panel_button_at(state.done_rect, state.cancel_rect, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    // A release outside both buttons leaves run as it was, so the capture goes on.
    if (under == ScrollPanelButton::Done) state.run = ScrollRun::Finish;
    if (under == ScrollPanelButton::Cancel) state.run = ScrollRun::Cancel;
}

// The virtual key arrives in the wParam of WM_OVERLAY_KEY, since a panel that never has the focus
// gets no WM_KEYDOWN. Other keys change nothing.
void on_panel_key(ScrollPanelState& state, WPARAM vk) {
    if (vk == VK_RETURN) state.run = ScrollRun::Finish;
    if (vk == VK_ESCAPE) state.run = ScrollRun::Cancel;
}

// The monitor under the bottom middle of the area decides the scale; MonitorFromPoint never returns null with
// MONITOR_DEFAULTTONEAREST, but GetDpiForMonitor can fail.
float scale_for_area(const ScreenRect& area) {
    const HMONITOR monitor = MonitorFromPoint({(area.left + area.right) / 2, area.bottom}, MONITOR_DEFAULTTONEAREST);
    UINT dpi_x = 0, dpi_y = 0;
    // A failed query becomes DPI 0, for which scroll_scale gives 1. A monitor at 144 DPI gives
    // 1.5.
    if (!monitor || GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y) != S_OK) dpi_x = 0;
    return scroll_scale(dpi_x);
}

// The background brush stays null, so Windows erases nothing and each window paints its whole
// client area itself.
void register_class(const wchar_t* name, WNDPROC procedure, HCURSOR cursor) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassW(&wc);  // fails harmlessly from the second capture on: the class stays registered
}

HWND create_frame(const ScreenRect& area, float scale) {
    register_class(SCROLL_FRAME_CLASS, scroll_frame_wnd_proc, nullptr);
    const ScreenRect r = scroll_frame_rect(area, scale);
    const HWND hwnd =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                        SCROLL_FRAME_CLASS, L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    // Magenta inside the border becomes see-through, so the area itself shows and is grabbed unchanged.
    SetLayeredWindowAttributes(hwnd, COLOR_KEY, 0, LWA_COLORKEY);
    SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    return hwnd;
}

HWND create_panel(const ScreenRect& area, float scale) {
    register_class(SCROLL_PANEL_CLASS, scroll_panel_wnd_proc, LoadCursorW(nullptr, IDC_ARROW));
    const PanelSize size = scroll_panel_size(scale);
    const ScreenRect monitor = scroll_panel_monitor(list_monitors(), area, virtual_screen_rect());
    const PanelOrigin origin = scroll_panel_origin(area, monitor, size);
    const HWND hwnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, SCROLL_PANEL_CLASS,
                                      L"Lumiwren", WS_POPUP, origin.x, origin.y, size.width, size.height, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    // The corner grows with the scale: 16 at 96 DPI, 24 at 144. The region below is one pixel
    // larger each way because it leaves out its right and bottom edges.
    const int32_t corner = scaled_px(16.0f, scale);
    // The window owns the region from here on (also when SetWindowRgn fails, the region is ours to delete).
    if (HRGN region = CreateRoundRectRgn(0, 0, size.width + 1, size.height + 1, corner, corner);
        region && !SetWindowRgn(hwnd, region, TRUE)) {
        DeleteObject(region);
    }
    // The panel can lie inside the area when there is no room below or above it; without this it
    // would appear in the grabbed frames.
    SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    return hwnd;
}

}  // namespace

// The scale comes first, since both window sizes and the painting depend on it. state is held by
// reference and must outlive this object.
ScrollWindows::ScrollWindows(ScrollPanelState& state, const ScreenRect& area) : state_(state) {
    state_.scale = scale_for_area(area);
    SCROLL_PANEL_STATE = &state_;
    state_.frame_hwnd = create_frame(area, state_.scale);
    state_.panel_hwnd = create_panel(area, state_.scale);
    if (state_.frame_hwnd) ShowWindow(state_.frame_hwnd, SW_SHOWNOACTIVATE);
    if (state_.panel_hwnd) ShowWindow(state_.panel_hwnd, SW_SHOWNOACTIVATE);
}

void ScrollWindows::close() {
    // Makes a second call do nothing, such as the destructor's after an explicit close().
    if (SCROLL_PANEL_STATE != &state_) return;
    if (state_.panel_hwnd) DestroyWindow(state_.panel_hwnd);
    if (state_.frame_hwnd) DestroyWindow(state_.frame_hwnd);
    state_.panel_hwnd = nullptr;
    state_.frame_hwnd = nullptr;
    // Cleared last, so that messages sent during DestroyWindow still find the state.
    SCROLL_PANEL_STATE = nullptr;
}

LRESULT CALLBACK scroll_frame_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCHITTEST: return HTTRANSPARENT;  // every click passes through the border
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            RECT client{};
            GetClientRect(hwnd, &client);
            // The same rounding as the border width of scroll_frame_rect, so the see-through part
            // matches the area: at scale 1.5, 4.5 rounds to 5 pixels.
            const int32_t border = SCROLL_PANEL_STATE ? scaled_rounded(3.0f, SCROLL_PANEL_STATE->scale) : 3;
            fill(dc, client, ACCENT);
            fill(dc, {border, border, client.right - border, client.bottom - border}, COLOR_KEY);
            EndPaint(hwnd, &paint);
            return 0;
        }
        default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}

LRESULT CALLBACK scroll_panel_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    ScrollPanelState* state = SCROLL_PANEL_STATE;
    // Without a published state there is nothing to draw or change, so default handling applies.
    if (!state) return DefWindowProcW(hwnd, message, wparam, lparam);
    switch (message) {
        case WM_ERASEBKGND: return 1;  // the paint covers everything
        // The click still reaches the panel, but the scrolled window stays active.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_MOUSEMOVE: on_panel_mouse_move(hwnd, *state, lparam); return 0;
        case WM_MOUSELEAVE:
            state->hovered.reset();
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP: on_panel_button_up(*state, lparam); return 0;
        case WM_OVERLAY_KEY: on_panel_key(*state, wparam); return 0;
        case WM_PAINT: paint_panel(hwnd, *state); return 0;
        default: return DefWindowProcW(hwnd, message, wparam, lparam);
    }
}
