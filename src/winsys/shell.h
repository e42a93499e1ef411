#pragma once
// The native application shell: one main window with an OpenGL context and Dear ImGui, a message-driven
// frame loop, viewport commands and repaint requests from any thread.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ShellIcon {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom
};

struct ShellOptions {
    std::wstring title;
    std::wstring app_id;
    float inner_width = 800, inner_height = 600;  // logical units
    float min_width = 0, min_height = 0;
    bool drag_and_drop = false;
    std::optional<ShellIcon> icon;
    std::filesystem::path state_file;  // the toolkit's widget memory; empty: not kept
};

enum class ViewportCommandKind : uint8_t { Visible, Minimized, Focus, InnerSize, OuterPosition, Close, CancelClose };

struct ViewportCommand {
    ViewportCommandKind kind;
    float x = 0, y = 0;  // points, for InnerSize and OuterPosition
    bool flag = false;   // for Visible and Minimized
};

// The keyboard's own Copy, Cut and Paste keys (WM_APPCOMMAND), which arrive as no key press.
enum class EditCommand : uint8_t { Copy, Cut, Paste };

// What the shell knows in the current frame. Sizes and positions in points.
struct FrameInput {
    bool close_requested = false;
    // Virtual-key codes of the frame's key-down messages in order, auto-repeats included (ImGui 1.86 repeats at
    // its own rate and drops repeats of a key it already saw down).
    std::vector<uint32_t> key_presses;
    std::vector<EditCommand> edit_commands;
    std::vector<std::filesystem::path> dropped_files;
    double time_s = 0;  // the input clock, seconds since the shell started
    float pixels_per_point = 1;
    std::optional<std::pair<float, float>> monitor_size;
    float monitor_x = 0, monitor_y = 0;  // the monitor's top-left corner on the virtual screen
    float inner_x = 0, inner_y = 0, inner_width = 0, inner_height = 0;
};

struct ShellContext;

const FrameInput& shell_input(const ShellContext& ctx);
// Applied after the current frame, in the order sent.
void shell_command(ShellContext& ctx, ViewportCommand command);
// Any thread: a frame runs as soon as possible, or after the delay (the earliest pending request wins).
void shell_request_repaint(ShellContext& ctx, std::chrono::nanoseconds delay = {});
// The main window as a native handle (HWND), for showing it through the window system directly.
void* shell_window(const ShellContext& ctx);
// GUI thread: a texture of straight-alpha RGBA pixels (linear filtering, clamped edges) as ImGui's texture id
// (an ImTextureID, void* in ImGui 1.86); premultiply converts the pixels first. Null when it cannot be made.
void* shell_upload_texture(ShellContext& ctx, uint32_t width, uint32_t height, const uint8_t* rgba, bool premultiply);
void shell_release_texture(ShellContext& ctx, void* texture);

// The application object: the one interface the program implements for a framework.
struct ShellApp {
    virtual ~ShellApp() = default;
    virtual void logic(ShellContext& ctx) = 0;
    virtual void ui(ShellContext& ctx) = 0;
    virtual void on_exit() {}
    // Before each frame starts, with the frame's input in place: true when the application built ImGui's font
    // atlas again (a new DPI, a new size), so the shell makes the font texture anew.
    virtual bool before_frame(ShellContext&) { return false; }
};

using CreateApp = std::function<std::unique_ptr<ShellApp>(ShellContext& ctx)>;

// Runs the main window's loop on the calling thread. When the window closes for good the shell calls the exit
// hook, saves its state and ends the process with exit code 0; it returns only when it fails, with the reason.
std::string run_shell(const ShellOptions& options, const CreateApp& create_app);
