#include "winsys/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <shellscalingapi.h>
#include <shobjidl.h>

#include <GL/gl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_win32.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>

#include "base/file_read.h"
#include "base/file_write.h"
#include "winsys/focus_events.h"
#include "winsys/owned.h"
#include "winsys/window_placement.h"

// The backend's header leaves this declaration in a comment, so it has to be repeated here.
extern IMGUI_IMPL_API LRESULT ImGui_ImplWin32_WndProcHandler(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

namespace {

constexpr wchar_t WINDOW_CLASS[] = L"Lumiwren.Main";
// Private to this window; shell_request_repaint posts it to end the loop's wait.
constexpr UINT WM_SHELL_WAKE = WM_APP + 50;
constexpr UINT WM_SYSTIMER_MESSAGE = 0x0118;  // undocumented, so not in the headers
constexpr double STATE_SAVE_INTERVAL_S = 30.0;
// ImGui settles layout changes over two frames; one frame per input would leave stale hover states.
constexpr int FRAMES_PER_INPUT = 2;

using OwnedIcon = Owned<HICON, DestroyIcon>;
using OwnedGlContext = Owned<HGLRC, wglDeleteContext>;

// The steady clock does not jump when the system time is changed, so repaint times and intervals
// stay valid.
int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct ShellContext {
    const ShellOptions* options = nullptr;
    ShellApp* app = nullptr;
    std::atomic<HWND> hwnd{nullptr};
    HDC dc = nullptr;  // the window's own DC (CS_OWNDC): never released while the window lives
    OwnedGlContext gl;
    OwnedIcon big_icon, small_icon;

    FrameInput input;
    std::vector<ViewportCommand> commands;
    // Set by WM_CLOSE or a Close command; the next frame reports it to the application and clears
    // it.
    bool close_pending = false;
    // Counts for one frame: run_frame resets it at the start and reads it after applying the
    // commands.
    bool close_cancelled = false;
    bool in_size_move = false;
    bool in_frame = false;
    // False until the first frame has run; before that, Visible commands are merely noted in
    // hide_before_first_show.
    bool shown_once = false;
    bool hide_before_first_show = false;
    // Frames still to run before the loop may sleep. Requests raise it with max instead of adding
    // up, so a hundred mouse moves in the queue still cost two frames.
    int frames_wanted = 1;
    int64_t start_ns = steady_ns();
    double last_state_save_s = 0;

    // Earliest requested repaint time in steady nanoseconds; 0 = none.
    std::atomic<int64_t> repaint_at_ns{0};

    // The pointer shape the application wants over the client area this frame; none: ImGui's own.
    std::optional<ShellCursor> cursor;
    FocusEvents focus;
    // Textures released while a frame was being built: its draw data may still use them until it is rendered.
    std::vector<GLuint> retired_textures;
};

const FrameInput& shell_input(const ShellContext& ctx) { return ctx.input; }

// Queued without a lock, so call it from the loop's thread. run_frame applies the queue once logic
// and ui are done.
void shell_command(ShellContext& ctx, ViewportCommand command) { ctx.commands.push_back(command); }

// Null until create_window has finished.
void* shell_window(const ShellContext& ctx) { return ctx.hwnd.load(); }

void shell_request_repaint(ShellContext& ctx, std::chrono::nanoseconds delay) {
    const int64_t at = steady_ns() + std::max<int64_t>(delay.count(), 0);
    // Keeps the earliest request: with 500 stored, a request for 800 ends the loop at once and one
    // for 300 replaces it. A failed exchange reloads current, so the comparison runs again with
    // what another thread stored.
    int64_t current = ctx.repaint_at_ns.load();
    while ((current == 0 || at < current) && !ctx.repaint_at_ns.compare_exchange_weak(current, at)) {
    }
    // Wakes the loop so it recomputes its wait; a failed post (no window yet) is caught by the first frame.
    if (HWND hwnd = ctx.hwnd.load()) PostMessageW(hwnd, WM_SHELL_WAKE, 0, 0);
}

// Makes a texture from tightly packed RGBA rows and returns its GL name cast to a pointer, or null
// on failure. The GL context must be current on the calling thread. Premultiplying works on a
// copy, so the caller's pixels stay unchanged.
void* shell_upload_texture(ShellContext&, uint32_t width, uint32_t height, const uint8_t* rgba, bool premultiply) {
    if (width == 0 || height == 0 || !rgba) return nullptr;
    std::vector<uint8_t> premultiplied;
    if (premultiply) {
        premultiplied.assign(rgba, rgba + size_t{width} * height * 4);
        for (size_t i = 0; i < premultiplied.size(); i += 4) {
            // Adding 127 rounds to the nearest value: 201 at alpha 100 gives (20100 + 127) / 255 =
            // 79, where plain division would give 78. Alpha 255 leaves the colour as it is.
            const unsigned a = premultiplied[i + 3];
            for (size_t c = 0; c < 3; ++c)
                premultiplied[i + c] = static_cast<uint8_t>((premultiplied[i + c] * a + 127) / 255);
        }
        rgba = premultiplied.data();
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    if (texture == 0) return nullptr;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL 1.1's headers have no GL_CLAMP_TO_EDGE; the value is fixed by the standard.
    constexpr GLint CLAMP_TO_EDGE = 0x812F;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, CLAMP_TO_EDGE);
    // This is state of the whole context, so it is set here and not assumed. Rows of four-byte
    // pixels always meet it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &texture);
        return nullptr;
    }
    return reinterpret_cast<void*>(static_cast<uintptr_t>(texture));
}

void shell_release_texture(ShellContext& ctx, void* texture) {
    const auto name = static_cast<GLuint>(reinterpret_cast<uintptr_t>(texture));
    if (name == 0) return;
    if (ctx.in_frame) ctx.retired_textures.push_back(name);
    else glDeleteTextures(1, &name);
}

void shell_premultiplied_blend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

namespace {

// The two hands are our own resources (lumiwren.rc); a program built without them gets the nearest system shape.
constexpr WORD CURSOR_OPEN_HAND_ID = 201;
constexpr WORD CURSOR_GRABBING_HAND_ID = 202;

// Cursors from LoadCursor are shared: never destroyed.
HCURSOR cursor_handle(ShellCursor cursor) {
    static const HCURSOR open_hand = [] {
        HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(CURSOR_OPEN_HAND_ID));
        return own ? own : LoadCursorW(nullptr, IDC_HAND);
    }();
    static const HCURSOR grabbing_hand = [] {
        HCURSOR own = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(CURSOR_GRABBING_HAND_ID));
        return own ? own : LoadCursorW(nullptr, IDC_SIZEALL);
    }();
    switch (cursor) {
        case ShellCursor::Arrow: return LoadCursorW(nullptr, IDC_ARROW);
        case ShellCursor::Crosshair: return LoadCursorW(nullptr, IDC_CROSS);
        case ShellCursor::Move: return LoadCursorW(nullptr, IDC_SIZEALL);
        case ShellCursor::TextBeam: return LoadCursorW(nullptr, IDC_IBEAM);
        case ShellCursor::OpenHand: return open_hand;
        case ShellCursor::GrabbingHand: return grabbing_hand;
    }
    return LoadCursorW(nullptr, IDC_ARROW);
}

bool pointer_in_client_area(HWND hwnd) {
    POINT at;
    if (!hwnd || !GetCursorPos(&at) || WindowFromPoint(at) != hwnd) return false;
    return SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) == HTCLIENT;
}

}  // namespace

void shell_set_cursor(ShellContext& ctx, std::optional<ShellCursor> cursor) {
    const bool changed = cursor != ctx.cursor;
    ctx.cursor = cursor;
    // WM_SETCURSOR comes only with the next pointer move; a shape that changed under a still pointer (Space
    // pressed, a drag ended) is shown at once.
    if (changed && cursor && pointer_in_client_area(ctx.hwnd.load())) SetCursor(cursor_handle(*cursor));
}

namespace {

ShellContext* context_of(HWND hwnd) { return reinterpret_cast<ShellContext*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

float pixels_per_point(HWND hwnd) {
    const UINT dpi = GetDpiForWindow(hwnd);
    // 96 DPI is one pixel per point and 144 DPI is 1.5. A DPI of 0 means the call failed and
    // counts as unscaled.
    return dpi ? static_cast<float>(dpi) / 96.0f : 1.0f;
}

DWORD window_style() { return WS_OVERLAPPEDWINDOW; }
DWORD window_ex_style(const ShellOptions& options) {
    return WS_EX_APPWINDOW | (options.drag_and_drop ? WS_EX_ACCEPTFILES : 0);
}

// Outer window size for an inner size in points at a DPI.
SIZE outer_size(const ShellOptions& options, float width_pt, float height_pt, UINT dpi) {
    const float scale = static_cast<float>(dpi) / 96.0f;
    // Adding 0.5 rounds to whole pixels. A width of 801 points at 120 DPI is 1001.25 and becomes
    // 1001 before the frame is added.
    RECT rect{0, 0, static_cast<LONG>(width_pt * scale + 0.5f), static_cast<LONG>(height_pt * scale + 0.5f)};
    AdjustWindowRectExForDpi(&rect, window_style(), FALSE, window_ex_style(options), dpi);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

OwnedIcon icon_from_rgba(const ShellIcon& icon, int size) {
    // The copy loop indexes rgba without further checks, so its length must match the stated size
    // exactly.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != size_t{icon.width} * icon.height * 4)
        return OwnedIcon{};
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = size;
    header.bV5Height = -size;  // top-down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00ff0000;
    header.bV5GreenMask = 0x0000ff00;
    header.bV5BlueMask = 0x000000ff;
    header.bV5AlphaMask = 0xff000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    Owned<HBITMAP, DeleteObject> color{
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0)};
    ReleaseDC(nullptr, screen);
    if (!color || !bits) return OwnedIcon{};
    // Nearest-neighbour is enough here: the shell asks for the sizes Windows shows, the picture is a flat logo.
    auto* out = static_cast<uint8_t*>(bits);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer scaling keeps the index below the source size: from 64 pixels to 32, x = 31
            // reads column 62.
            const size_t sx = size_t(x) * icon.width / size, sy = size_t(y) * icon.height / size;
            const uint8_t* p = &icon.rgba[(sy * icon.width + sx) * 4];
            uint8_t* q = out + (size_t(y) * size + x) * 4;
            // RGBA becomes BGRA, the byte order that the colour masks above describe in
            // little-endian memory.
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    }
    Owned<HBITMAP, DeleteObject> mask{CreateBitmap(size, size, 1, 1, nullptr)};
    // CreateIconIndirect copies both bitmaps, so color and mask can be deleted when this function
    // returns.
    ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
    return OwnedIcon{CreateIconIndirect(&info)};
}

void load_state(const ShellContext& ctx) {
    if (ctx.options->state_file.empty()) return;
    // The window layout this program wrote itself: no bound beyond what the reader refuses.
    const FileRead read = read_whole_file(ctx.options->state_file, std::numeric_limits<uint64_t>::max());
    if (!read.ok()) return;
    ImGui::LoadIniSettingsFromMemory(read.bytes.data(), read.bytes.size());
}

// Written through a temporary name so a crash mid-write never leaves half a file behind.
void save_state(ShellContext& ctx) {
    ImGuiIO& io = ImGui::GetIO();
    // With IniFilename null, ImGui raises this flag and leaves clearing it to the program. It is
    // cleared before the write, so a failed write is not repeated until the settings change again
    // or the program closes.
    io.WantSaveIniSettings = false;
    ctx.last_state_save_s = ctx.input.time_s;
    const std::filesystem::path& path = ctx.options->state_file;
    if (path.empty()) return;
    size_t size = 0;
    const char* text = ImGui::SaveIniSettingsToMemory(&size);
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    // The settings folder: what a crashed write of ours left there goes the next time we write into it.
    remove_leftover_temporary_files(path.parent_path(), {"settings.tmp", "window.ini.tmp"});
    std::filesystem::path temporary = path;
    temporary += L".tmp";
    {
        // The inner block closes the stream before the rename, which Windows would refuse while
        // the file is open here. A failed write returns early and leaves the previous state file
        // untouched.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file.write(text, static_cast<std::streamsize>(size)) || !file.flush()) return;
    }
    std::filesystem::rename(temporary, path, ignored);
}

// Refreshes the measured part of the input; keys, edit commands and dropped files are collected by
// window_proc. Pixels are divided by the scale into points, so a width of 1800 pixels at 144 DPI
// is reported as 1200.
void update_input(ShellContext& ctx) {
    HWND hwnd = ctx.hwnd.load();
    FrameInput& input = ctx.input;
    input.time_s = static_cast<double>(steady_ns() - ctx.start_ns) / 1e9;
    input.pixels_per_point = pixels_per_point(hwnd);
    input.close_requested = ctx.close_pending;
    const float ppp = input.pixels_per_point;
    RECT client{};
    POINT origin{0, 0};
    GetClientRect(hwnd, &client);
    // Turns the client area's corner into screen coordinates, so inner_x and inner_y do not
    // include the title bar and border.
    ClientToScreen(hwnd, &origin);
    input.inner_x = static_cast<float>(origin.x) / ppp;
    input.inner_y = static_cast<float>(origin.y) / ppp;
    input.inner_width = static_cast<float>(client.right) / ppp;
    input.inner_height = static_cast<float>(client.bottom) / ppp;
    MONITORINFO monitor{sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        input.monitor_size = std::pair{static_cast<float>(monitor.rcMonitor.right - monitor.rcMonitor.left) / ppp,
                                       static_cast<float>(monitor.rcMonitor.bottom - monitor.rcMonitor.top) / ppp};
        input.monitor_x = static_cast<float>(monitor.rcMonitor.left) / ppp;
        input.monitor_y = static_cast<float>(monitor.rcMonitor.top) / ppp;
    } else input.monitor_size.reset();
}

void close_for_good(ShellContext& ctx) {
    // The application goes first, while ImGui and the GL context still exist. ExitProcess does not
    // unwind this stack, so no destructor of run_shell's locals will do leftover work.
    ctx.app->on_exit();
    save_state(ctx);
    // The other threads are never asked to stop; ending the process here is the program's normal end.
    ExitProcess(0);
}

void apply_commands(ShellContext& ctx) {
    HWND hwnd = ctx.hwnd.load();
    const float ppp = ctx.input.pixels_per_point;
    // Taken out of the context first: a command queued while these are applied waits for the next
    // frame and cannot disturb the vector being walked.
    std::vector<ViewportCommand> commands = std::move(ctx.commands);
    ctx.commands.clear();
    for (const ViewportCommand& command : commands) {
        switch (command.kind) {
            case ViewportCommandKind::Visible:
                // Before the first show the wish is only recorded, and the last one wins: hide
                // followed by show leaves the window to be shown by run_frame.
                if (!ctx.shown_once && !command.flag) ctx.hide_before_first_show = true;
                if (ctx.shown_once) ShowWindow(hwnd, command.flag ? SW_SHOW : SW_HIDE);
                else if (command.flag) ctx.hide_before_first_show = false;
                break;
            case ViewportCommandKind::Minimized:
                if (command.flag) ShowWindow(hwnd, SW_MINIMIZE);
                else if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
                break;
            case ViewportCommandKind::Focus: SetForegroundWindow(hwnd); break;
            case ViewportCommandKind::InnerSize: {
                // The command gives the client area in points, while SetWindowPos expects the
                // outer size in pixels.
                const SIZE size = outer_size(*ctx.options, command.x, command.y, GetDpiForWindow(hwnd));
                SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            }
            case ViewportCommandKind::OuterPosition:
                SetWindowPos(hwnd, nullptr, static_cast<int>(command.x * ppp), static_cast<int>(command.y * ppp), 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                break;
            case ViewportCommandKind::Close:
                // Takes the same path as WM_CLOSE: the next frame reports the request, and the
                // application can still cancel it there.
                ctx.close_pending = true;
                ctx.frames_wanted = std::max(ctx.frames_wanted, 1);
                break;
            case ViewportCommandKind::CancelClose: ctx.close_cancelled = true; break;
        }
    }
}

void run_frame(ShellContext& ctx) {
    if (ctx.in_frame) return;  // a message dispatched from inside a frame (modal dialogs) must not nest one
    ctx.in_frame = true;
    HWND hwnd = ctx.hwnd.load();
    update_input(ctx);
    const bool close_requested = ctx.close_pending;
    ctx.close_pending = false;
    ctx.close_cancelled = false;

    ImGuiIO& io = ImGui::GetIO();
    // The backend makes the font texture with its first frame; later atlases need a new one.
    if (ctx.app->before_frame(ctx) && ctx.shown_once) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplWin32_NewFrame();
    // The backend works in pixels; the application lays out in points.
    const float ppp = ctx.input.pixels_per_point;
    io.DisplaySize = ImVec2(io.DisplaySize.x / ppp, io.DisplaySize.y / ppp);
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    if (io.MousePos.x != -FLT_MAX) io.MousePos = ImVec2(io.MousePos.x / ppp, io.MousePos.y / ppp);
    ctx.focus.feed(io);
    ImGui::NewFrame();
    ctx.app->logic(ctx);
    ctx.app->ui(ctx);
    ImGui::Render();

    if (IsWindowVisible(hwnd) && !IsIconic(hwnd)) {
        RECT client{};
        GetClientRect(hwnd, &client);
        glViewport(0, 0, client.right, client.bottom);
        glClearColor(0.93f, 0.93f, 0.95f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SwapBuffers(ctx.dc);
    }
    if (!ctx.retired_textures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(ctx.retired_textures.size()), ctx.retired_textures.data());
        ctx.retired_textures.clear();
    }
    ctx.input.dropped_files.clear();
    ctx.input.key_presses.clear();
    ctx.input.edit_commands.clear();
    // The application's CancelClose is among the commands of this frame: decide only after applying them.
    apply_commands(ctx);
    const bool close_now = close_requested && !ctx.close_cancelled;
    if (!ctx.shown_once) {
        ctx.shown_once = true;
        // Shown only after the first frame, so a hidden start never flashes the window.
        if (!ctx.hide_before_first_show) ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    if (io.WantSaveIniSettings && ctx.input.time_s - ctx.last_state_save_s >= STATE_SAVE_INTERVAL_S) save_state(ctx);
    ctx.in_frame = false;
    if (close_now) close_for_good(ctx);
}

void on_drop_files(ShellContext& ctx, HDROP drop) {
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        if (length == 0) continue;
        // The reported length leaves out the terminator that the call writes, so the buffer has
        // room for one more and resize drops it again.
        std::wstring path(length + 1, L'\0');
        DragQueryFileW(drop, i, path.data(), length + 1);
        path.resize(length);
        ctx.input.dropped_files.emplace_back(path);
    }
    // Frees the memory Windows allocated for the drop; the paths have been copied by then.
    DragFinish(drop);
}

void on_min_max_info(ShellContext& ctx, HWND hwnd, MINMAXINFO* info) {
    if (ctx.options->min_width <= 0 && ctx.options->min_height <= 0) return;
    // The options give the client area in points, but Windows limits the outer size in pixels.
    const SIZE size = outer_size(*ctx.options, ctx.options->min_width, ctx.options->min_height, GetDpiForWindow(hwnd));
    info->ptMinTrackSize = POINT{size.cx, size.cy};
}

LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    ShellContext* ctx = context_of(hwnd);
    if (!ctx) return DefWindowProcW(hwnd, msg, wparam, lparam);
    // Before ImGui's handler, which would put its own arrow back: ImGui 1.86 has no crosshair and no hands.
    if (msg == WM_SETCURSOR && LOWORD(lparam) == HTCLIENT && ctx->cursor) {
        SetCursor(cursor_handle(*ctx->cursor));
        return TRUE;
    }
    if (ImGui::GetCurrentContext() && ImGui_ImplWin32_WndProcHandler(hwnd, msg, wparam, lparam)) return 1;
    switch (msg) {
        case WM_CLOSE:
            // The application decides in its next frame whether the close goes through.
            ctx->close_pending = true;
            ctx->frames_wanted = std::max(ctx->frames_wanted, 1);
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: ctx->input.key_presses.push_back(static_cast<uint32_t>(wparam)); break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ctx->focus.on_focus_message(msg == WM_SETFOCUS); break;
        case WM_APPCOMMAND:
            switch (GET_APPCOMMAND_LPARAM(lparam)) {
                case APPCOMMAND_COPY: ctx->input.edit_commands.push_back(EditCommand::Copy); return TRUE;
                case APPCOMMAND_CUT: ctx->input.edit_commands.push_back(EditCommand::Cut); return TRUE;
                case APPCOMMAND_PASTE: ctx->input.edit_commands.push_back(EditCommand::Paste); return TRUE;
                default: break;
            }
            break;
        case WM_DROPFILES: on_drop_files(*ctx, reinterpret_cast<HDROP>(wparam)); return 0;
        case WM_GETMINMAXINFO: on_min_max_info(*ctx, hwnd, reinterpret_cast<MINMAXINFO*>(lparam)); return 0;
        case WM_DPICHANGED: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_ENTERSIZEMOVE: ctx->in_size_move = true; return 0;
        case WM_EXITSIZEMOVE: ctx->in_size_move = false; return 0;
        case WM_SIZE:
            // Windows' own move/size loop starves ours; draw from here so the content follows the frame.
            if (ctx->in_size_move && wparam != SIZE_MINIMIZED) run_frame(*ctx);
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            ctx->frames_wanted = std::max(ctx->frames_wanted, 1);
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

std::string create_window(ShellContext& ctx) {
    const ShellOptions& options = *ctx.options;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (options.icon) {
        ctx.big_icon = icon_from_rgba(*options.icon, GetSystemMetrics(SM_CXICON));
        ctx.small_icon = icon_from_rgba(*options.icon, GetSystemMetrics(SM_CXSMICON));
    }
    WNDCLASSEXW wc{sizeof(wc)};
    wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = ctx.big_icon.get();
    wc.hIconSm = ctx.small_icon.get();
    wc.lpszClassName = WINDOW_CLASS;
    if (!RegisterClassExW(&wc)) return "the window class could not be registered";

    // Centred on the primary monitor, sized for that monitor's DPI, and within reach on a screen smaller than it.
    const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpi_x = 96, dpi_y = 96;
    if (FAILED(GetDpiForMonitor(primary, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) dpi_x = GetDpiForSystem();
    MONITORINFO monitor{sizeof(monitor)};
    GetMonitorInfoW(primary, &monitor);
    const SIZE size = outer_size(options, options.inner_width, options.inner_height, dpi_x);
    SIZE min_size{0, 0};
    if (options.min_width > 0 || options.min_height > 0)
        min_size = outer_size(options, options.min_width, options.min_height, dpi_x);
    const auto rect = [](const RECT& r) { return PlacementRect{r.left, r.top, r.right, r.bottom}; };
    const PlacementRect placed =
        initial_window_rect(rect(monitor.rcMonitor), rect(monitor.rcWork), size.cx, size.cy, min_size.cx, min_size.cy);

    HWND hwnd =
        CreateWindowExW(window_ex_style(options), WINDOW_CLASS, options.title.c_str(), window_style(), placed.left,
                        placed.top, placed.width(), placed.height(), nullptr, nullptr, instance, nullptr);
    if (!hwnd) return "the main window could not be created";
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ctx));
    if (options.drag_and_drop) DragAcceptFiles(hwnd, TRUE);

    ctx.dc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR format{sizeof(format), 1};
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.iLayerType = PFD_MAIN_PLANE;
    const int chosen = ChoosePixelFormat(ctx.dc, &format);
    if (chosen == 0 || !SetPixelFormat(ctx.dc, chosen, &format)) return "no OpenGL pixel format is available";
    ctx.gl = OwnedGlContext{wglCreateContext(ctx.dc)};
    if (!ctx.gl || !wglMakeCurrent(ctx.dc, ctx.gl.get())) return "OpenGL could not be started";
    using SwapInterval = BOOL(WINAPI*)(int);
    if (auto swap_interval =
            reinterpret_cast<SwapInterval>(reinterpret_cast<void*>(wglGetProcAddress("wglSwapIntervalEXT"))))
        swap_interval(1);
    ctx.hwnd.store(hwnd);
    return {};
}

// Waits for the next message or the next due repaint; returns when a frame should run.
void wait_for_work(ShellContext& ctx) {
    // Frames are still owed, so the loop must not sleep.
    if (ctx.frames_wanted > 0) return;
    DWORD timeout = INFINITE;
    if (const int64_t at = ctx.repaint_at_ns.load()) {
        const int64_t remaining_ns = at - steady_ns();
        // Rounded up to whole milliseconds, so 1.2 ms waits 2. Rounding down would end the wait
        // before the repaint is due and make the loop spin. An overdue time waits 0.
        timeout = remaining_ns <= 0 ? 0 : static_cast<DWORD>((remaining_ns + 999'999) / 1'000'000);
    }
    // MWMO_INPUTAVAILABLE makes the wait return for input that is already in the queue, even if an
    // earlier call has seen it.
    MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

}  // namespace

std::string run_shell(const ShellOptions& options, const CreateApp& create_app) {
    auto ctx = std::make_unique<ShellContext>();  // lives to the end of the process: other threads hold it
    ctx->options = &options;
    if (!options.app_id.empty()) SetCurrentProcessExplicitAppUserModelID(options.app_id.c_str());
    if (std::string error = create_window(*ctx); !error.empty()) return error;
    HWND hwnd = ctx->hwnd.load();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // kept by the shell itself, see save_state
    load_state(*ctx);
    if (!ImGui_ImplWin32_Init(hwnd) || !ImGui_ImplOpenGL3_Init(nullptr)) return "the user interface could not start";

    std::unique_ptr<ShellApp> app = create_app(*ctx);
    ctx->app = app.get();
    ctx->frames_wanted = 1;

    for (;;) {
        wait_for_work(*ctx);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Nothing in the program posts WM_QUIT to the main thread; treat it like a close for good.
                close_for_good(*ctx);
            }
            // A wake-up only makes the loop look at the repaint time again; a frame for it would let a
            // frame that asks for a later repaint wake itself at once, for ever.
            if (msg.message == WM_SHELL_WAKE && msg.hwnd == hwnd) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // The system's own timer (WM_SYSTIMER, caret blinking; several a second under Wine) changes nothing
            // the frame shows: a frame for each would keep an untouched window drawing.
            if (msg.message == WM_SYSTIMER_MESSAGE) continue;
            ctx->frames_wanted = std::max(ctx->frames_wanted, FRAMES_PER_INPUT);
            // A key press is handled in a frame of its own, with the modifiers of its moment: a Ctrl+C typed
            // faster than a frame would otherwise meet Ctrl already released and count as a plain C.
            if (msg.hwnd == hwnd && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) break;
        }
        int64_t at = ctx->repaint_at_ns.load();
        if (at != 0 && at <= steady_ns() && ctx->repaint_at_ns.compare_exchange_strong(at, 0))
            ctx->frames_wanted = std::max(ctx->frames_wanted, 1);
        if (ctx->frames_wanted > 0) {
            --ctx->frames_wanted;
            run_frame(*ctx);
        }
    }
}
