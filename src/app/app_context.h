#pragma once
// What the editor needs of its window and of the system, as one record of plain functions. The Windows adapter
// (app_shell.cpp) fills it from the shell and the Windows modules; tests fill it with fakes, so the whole editor
// runs headless natively.
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/rgba_bitmap.h"
#include "base/result.h"
#include "settings/settings.h"
#include "tray/tray_command.h"
#include "winsys/shell.h"

// Textures of the GUI toolkit. Pixels are straight-alpha RGBA, width × height × 4 bytes, filtered linearly.
struct TextureApi {
    // premultiply: the texture is premultiplied on upload and drawn with premultiplied blending, so linear
    // filtering gives no dark fringes at transparent edges.
    std::function<ImTextureID(const std::string& name, uint32_t width, uint32_t height, const uint8_t* rgba,
                              bool premultiply)>
        upload;
    std::function<void(ImTextureID)> release;
    // A draw-list callback that switches to premultiplied blending for the premultiplied textures; none: not needed.
    ImDrawCallback premultiplied_blend = nullptr;
};

// One texture, released when dropped. The TextureApi must outlive every texture made through it.
class OwnedTexture {
public:
    OwnedTexture() = default;
    OwnedTexture(ImTextureID id, const TextureApi* api, uint32_t width = 0, uint32_t height = 0)
        : id_(id), api_(api), width_(width), height_(height) {}
    OwnedTexture(OwnedTexture&& other) noexcept
        : id_(other.id_), api_(other.api_), width_(other.width_), height_(other.height_) {
        other.id_ = nullptr;
    }
    OwnedTexture& operator=(OwnedTexture&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = other.id_;
            api_ = other.api_;
            width_ = other.width_;
            height_ = other.height_;
            other.id_ = nullptr;
        }
        return *this;
    }
    OwnedTexture(const OwnedTexture&) = delete;
    OwnedTexture& operator=(const OwnedTexture&) = delete;
    ~OwnedTexture() { reset(); }

    ImTextureID get() const { return id_; }
    // The uploaded image's size in pixels; 0 when the maker did not say.
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    explicit operator bool() const { return id_ != nullptr; }
    void reset() {
        if (id_ && api_ && api_->release) api_->release(id_);
        id_ = nullptr;
    }

private:
    ImTextureID id_ = nullptr;
    const TextureApi* api_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
};

// The system services of the editor. Every member is set by whoever builds the context; tests set fakes.
struct AppHost {
    // Clipboard. copy runs on the short copy thread.
    std::function<Result<>(const RgbaBitmap&)> copy_image_to_clipboard;
    std::function<std::optional<RgbaBitmap>()> read_clipboard_image;
    // Whether the clipboard holds text or an image: a paste chord is a paste request only then.
    std::function<bool()> clipboard_has_content;
    // Native dialogs. They run a nested message loop inside the frame: call them only where a frame may wait.
    std::function<std::optional<std::filesystem::path>(std::string_view proposed_name,
                                                       const std::optional<std::filesystem::path>& start)>
        save_dialog;
    // title and filter name in the UI language; the filter's extensions without dots.
    std::function<std::optional<std::filesystem::path>(std::string_view title, std::string_view filter_name,
                                                       const std::vector<std::string>& extensions,
                                                       const std::optional<std::filesystem::path>& start)>
        open_file_dialog;
    std::function<std::optional<std::filesystem::path>(const std::optional<std::filesystem::path>& start)>
        pick_folder_dialog;
    // Registry states read by the settings page.
    std::function<bool()> autostart_present;
    std::function<bool()> print_screen_snipping_enabled;
    std::function<bool(bool)> set_autostart;
    std::function<bool(bool)> set_print_screen_snipping;
    // The keyboard hook and the tray thread.
    std::function<void(const Hotkey&, const Hotkey&, const Hotkey&)> set_hotkeys;
    std::function<void(uint8_t)> set_hook_mode;  // a HookMode byte
    // Posts WM_TRAY_COMMAND to the tray window after delay; a failure is ignored.
    std::function<void(TrayCommand, std::chrono::milliseconds delay)> post_tray_command;
    std::function<void()> remove_tray_icon;
    // ShowWindow and force_foreground on the main window.
    std::function<void()> show_window_natively;
    // Ends the process with exit code 0 after the delay, whatever the main thread does meanwhile.
    std::function<void(std::chrono::milliseconds delay)> exit_process_after;
    // Explorer.
    std::function<void(const std::filesystem::path&)> shell_open;
    std::function<void(const std::filesystem::path&)> reveal_in_explorer;
    // Runs a short detached job (the clipboard copy). Tests run it at once.
    std::function<void(std::function<void()>)> start_detached;
    // Ends a running video recording through its normal stop and waits, at most for timeout, until the file is
    // saved; true when no recording runs any more. Unset: nothing records.
    std::function<bool(std::chrono::milliseconds timeout)> stop_recording_and_wait;
    // Waits, at most for timeout, for the capture results still being written to the history; true when none is.
    std::function<bool(std::chrono::milliseconds timeout)> wait_for_capture_results;
    // The embedded 256 × 256 logo, decoded; none when it cannot be.
    std::function<std::optional<RgbaBitmap>()> logo_image;
    // The Windows user-interface language id (the language menu's automatic row) and the default folders of the
    // folder rows and pickers. Unset: English, and no default folder.
    std::function<uint16_t()> user_ui_language;
    std::function<std::filesystem::path()> default_picture_dir;
    std::function<std::filesystem::path()> default_video_dir;
};

// The GUI context of one frame: what the shell reports, what the editor asks of it, and the services.
struct AppContext {
    FrameInput input;                       // filled by the driver before App::logic
    std::vector<ViewportCommand> commands;  // handed to the shell after App::ui, in order
    // Any thread: a frame after delay.
    std::function<void(std::chrono::nanoseconds delay)> request_repaint;
    TextureApi textures;
    AppHost host;
    // The pointer shape the frame wants over the canvas; none leaves it to ImGui. Set during ui.
    std::optional<ShellCursor> cursor;

    OwnedTexture upload_texture(const std::string& name, const RgbaBitmap& image, bool premultiply = false) const {
        if (!textures.upload || image.width == 0 || image.height == 0) return {};
        return OwnedTexture(textures.upload(name, image.width, image.height, image.pixels.data(), premultiply),
                            &textures, image.width, image.height);
    }
    void command(ViewportCommand c) { commands.push_back(c); }
    void repaint(std::chrono::nanoseconds delay = {}) const {
        if (request_repaint) request_repaint(delay);
    }
    double now() const { return input.time_s; }
};
