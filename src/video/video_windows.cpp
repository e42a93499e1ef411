/*
 * Creates the two recording windows with Win32, paints them from the scenes that the panel model
 * computes, and turns mouse messages into hover changes and stop requests. The window procedures
 * find their data through VIDEO_PANEL_STATE, which open_video_windows sets before it creates a
 * window and close_video_windows clears after destroying both, so the state and its model have to
 * live that long. Changes to the model reach the screen by invalidation: the WM_PAINT that follows
 * reads the model afresh.
 */
#include "video/video_windows.h"

#include <windowsx.h>

#include "capture/screen_grab.h"
#include "overlay/overlay_paint.h"
#include "video/video_flags.h"

namespace {

using OwnedBrush = Owned<HBRUSH, DeleteObject>;  // CreateSolidBrush
using OwnedPen = Owned<HPEN, DeleteObject>;      // CreatePen
using OwnedRegion = Owned<HRGN, DeleteObject>;   // CreateRoundRectRgn

// A COLORREF holds red in its lowest byte, so VIDEO_RED {229, 57, 53} becomes 0x003539E5.
COLORREF colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

RECT win_rect(const ScreenRect& r) { return {r.left, r.top, r.right, r.bottom}; }

void draw_text(HDC dc, const SceneText& text, UINT format) {
    const OwnedFont font = create_overlay_font(text.font);
    gdi_draw_text(dc, font.get(), text.text, win_rect(text.rect), colorref(text.color), format);
}

// DT_VCENTER takes effect only together with DT_SINGLELINE, so both formats carry the pair.
constexpr UINT CENTRED = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr UINT LEFT_ALIGNED = DT_VCENTER | DT_SINGLELINE;

void draw_button(HDC dc, const SceneButton& button) {
    gdi_draw_box(dc, button.box);
    gdi_draw_icon(dc, button.glyph.font, button.glyph.text, button.label ? button.label->text : "",
                  win_rect(button.glyph.rect), colorref(button.glyph.color), CENTRED);
    if (button.label) draw_text(dc, *button.label, button.label->centred ? CENTRED : LEFT_ALIGNED);
}

SIZE client_size(HWND hwnd) {
    // Zeroed first, so a failed GetClientRect yields a size of 0 x 0 instead of stray values.
    RECT client{};
    GetClientRect(hwnd, &client);
    return {client.right - client.left, client.bottom - client.top};
}

void register_class(const wchar_t* name, WNDPROC procedure, HCURSOR cursor) {
    // The background brush stays null, so Windows erases nothing before a paint; each paint
    // function has to cover the whole client area itself.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = cursor;
    wc.lpszClassName = name;
    RegisterClassExW(&wc);  // fails from the second recording on: already registered
}

HWND create_frame(const VideoWindowsLayout& layout) {
    register_class(VIDEO_FRAME_CLASS, video_frame_wnd_proc, nullptr);
    const ScreenRect& r = layout.frame;
    // WS_EX_TRANSPARENT with WS_EX_LAYERED: the pointer goes through to whatever is being recorded.
    const HWND hwnd =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
                        VIDEO_FRAME_CLASS, L"", WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                        nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    // A layered window stays invisible until its attributes are set, so this has to come before it
    // is of use. With LWA_COLORKEY alone the alpha argument 0 is ignored, and exactly the pixels
    // painted in the key colour become see-through.
    SetLayeredWindowAttributes(hwnd, colorref(VIDEO_COLOUR_KEY), 0, LWA_COLORKEY);
    // The countdown circle sits over the recorded area, so the window has to be kept out of screen
    // captures.
    SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    return hwnd;
}

HWND create_panel(const VideoWindowsLayout& layout) {
    register_class(VIDEO_PANEL_CLASS, video_panel_wnd_proc, LoadCursorW(nullptr, IDC_ARROW));
    const ScreenRect& r = layout.panel;
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    // Unlike the frame it has no WS_EX_TRANSPARENT, because it must receive the mouse.
    // WS_EX_NOACTIVATE keeps a click on it from taking the foreground away from the application
    // being recorded.
    const HWND hwnd =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, VIDEO_PANEL_CLASS, L"Lumiwren", WS_POPUP,
                        r.left, r.top, width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    // The region's right and bottom are exclusive; one more pixel keeps the last column and row.
    OwnedRegion region(CreateRoundRectRgn(0, 0, width + 1, height + 1, layout.panel_corner, layout.panel_corner));
    // From a successful SetWindowRgn on the window owns the region.
    if (region && SetWindowRgn(hwnd, region.get(), FALSE)) (void)region.release();
    // The panel can lie inside the recorded area when there is no room below or above it; this
    // keeps it out of captures there too.
    SetWindowDisplayAffinity(hwnd, WDA_EXCLUDEFROMCAPTURE);
    return hwnd;
}

// The frame paints straight into the window: it changes a few times in a whole recording.
void paint_frame(HWND hwnd, const VideoPanelModel* model) {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        const SIZE size = client_size(hwnd);
        const VideoFrameScene scene = video_frame_scene(model, size.cx, size.cy);
        // The border is what remains of this full fill once the inside is painted over: at 200 x
        // 100 with a border of 4, the key colour covers x 4 to 196 and y 4 to 96.
        gdi_fill_rect(dc, {0, 0, size.cx, size.cy}, scene.colour);
        gdi_fill_rect(dc, {scene.border, scene.border, size.cx - scene.border, size.cy - scene.border},
                      VIDEO_COLOUR_KEY);
        if (scene.bubble) {
            const CountdownBubble& bubble = *scene.bubble;
            const int32_t d = bubble.rect.right - bubble.rect.left;
            // A corner as large as the square's side rounds the box into a circle.
            gdi_draw_box(dc, {.rect = bubble.rect, .corner = d, .fill = BUBBLE_FILL, .outline = std::nullopt});
            draw_text(dc, {.rect = bubble.rect, .text = bubble.text, .font = bubble.font, .color = {255, 255, 255}},
                      CENTRED);
        }
    }
    EndPaint(hwnd, &ps);
}

void paint_panel(HWND hwnd, VideoPanelModel& model) {
    PAINTSTRUCT ps;
    const HDC target = BeginPaint(hwnd, &ps);
    if (target) {
        const SIZE size = client_size(hwnd);
        // Laying out during the paint stores the button rectangles in the model, so the pointer is
        // tested against the buttons as they were last painted.
        const VideoPanelScene scene = layout_video_panel(model, size.cx, size.cy);
        // A back buffer, so the elapsed time never flickers as it changes.
        const MemDc back = create_dib_dc(std::max<int32_t>(size.cx, 1), std::max<int32_t>(size.cy, 1));
        const HDC dc = back.dc();
        // The rounded background does not reach the corners of the buffer; this fill gives them a
        // defined colour before the whole buffer is copied.
        gdi_fill_rect(dc, {0, 0, size.cx, size.cy}, {255, 255, 255});
        gdi_draw_box(dc, scene.background);
        gdi_draw_box(dc, scene.dot);
        // Text wider than its rectangle ends in an ellipsis, so it does not run into the stop
        // button.
        draw_text(dc, scene.status, LEFT_ALIGNED | DT_END_ELLIPSIS);
        if (scene.discard) draw_button(dc, *scene.discard);
        if (scene.stop) draw_button(dc, *scene.stop);
        BitBlt(target, 0, 0, size.cx, size.cy, dc, 0, 0, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

void on_mouse_move(HWND hwnd, VideoPanelModel& model, LPARAM lparam) {
    const auto button = video_panel_button_at(model, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
    // Moves that stay on the same button end here, without a repaint.
    if (!video_panel_hover(model, button)) return;
    InvalidateRect(hwnd, nullptr, FALSE);
    // TrackMouseEvent delivers a single WM_MOUSELEAVE and then has to be asked again. Asking at
    // each change means that a hovered button always has a leave message pending; without it, a
    // pointer that goes straight from a button off the panel would leave the button highlighted.
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = hwnd;
    TrackMouseEvent(&track);
}

}  // namespace

void open_video_windows(VideoPanelState& state, const VideoWindowsLayout& layout) {
    // Has to come first: CreateWindowExW already calls the window procedures before it returns. If
    // one window cannot be created its handle stays null, and the other is still shown.
    VIDEO_PANEL_STATE = &state;
    state.frame_hwnd = create_frame(layout);
    state.panel_hwnd = create_panel(layout);
    if (state.frame_hwnd) ShowWindow(state.frame_hwnd, SW_SHOWNOACTIVATE);
    if (state.panel_hwnd) ShowWindow(state.panel_hwnd, SW_SHOWNOACTIVATE);
}

void repaint_video_windows(const VideoPanelState& state) {
    // Only marks the windows as dirty; the painting happens when the thread next serves its
    // messages. FALSE skips the erase, as the paints cover everything.
    if (state.panel_hwnd) InvalidateRect(state.panel_hwnd, nullptr, FALSE);
    if (state.frame_hwnd) InvalidateRect(state.frame_hwnd, nullptr, FALSE);
}

void close_video_windows(VideoPanelState& state) {
    // DestroyWindow sends WM_NCDESTROY before it returns, and the procedures then clear their
    // handle through VIDEO_PANEL_STATE, so that pointer is reset last. Windows lets only the
    // thread that created a window destroy it. A second call finds null handles and destroys
    // nothing.
    if (state.panel_hwnd) DestroyWindow(state.panel_hwnd);
    if (state.frame_hwnd) DestroyWindow(state.frame_hwnd);
    state.panel_hwnd = nullptr;
    state.frame_hwnd = nullptr;
    VIDEO_PANEL_STATE = nullptr;
}

LRESULT CALLBACK video_frame_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const VideoPanelState* state = VIDEO_PANEL_STATE;
    switch (message) {
        case WM_NCHITTEST: return HTTRANSPARENT;
        // Without a state the frame still paints, with the default scene that video_frame_scene
        // returns for a null model.
        case WM_PAINT: paint_frame(hwnd, state ? state->model : nullptr); return 0;
        case WM_NCDESTROY:
            if (VIDEO_PANEL_STATE && VIDEO_PANEL_STATE->frame_hwnd == hwnd) VIDEO_PANEL_STATE->frame_hwnd = nullptr;
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

LRESULT CALLBACK video_panel_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    VideoPanelState* state = VIDEO_PANEL_STATE;
    // panel_hwnd is still null while CreateWindowExW runs, so messages sent during creation pass
    // this test. Once it is set, a different window of this class gets default handling only.
    if (!state || !state->model || (state->panel_hwnd && state->panel_hwnd != hwnd))
        return DefWindowProcW(hwnd, message, wparam, lparam);
    VideoPanelModel& model = *state->model;
    switch (message) {
        case WM_ERASEBKGND: return 1;  // every paint covers the whole panel
        // The click does not activate the panel but is still delivered, so WM_LBUTTONUP arrives.
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_MOUSEMOVE: on_mouse_move(hwnd, model, lparam); return 0;
        case WM_MOUSELEAVE:
            if (video_panel_hover(model, std::nullopt)) InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case WM_LBUTTONUP:
            // Only asks for the stop; the windows stay open after the click.
            if (video_panel_click(model, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam))) request_stop_recording();
            return 0;
        case WM_PAINT: paint_panel(hwnd, model); return 0;
        // Cleared so that repaint_video_windows and close_video_windows skip a window that is
        // already gone.
        case WM_NCDESTROY: state->panel_hwnd = nullptr; break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
