#pragma once
// The editor driven headless: an ImGui context with a font atlas and no GL, textures as counted ids, and every
// system service faked and recorded. Frames run logic, then ui, like the shell.
#include <imgui.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"

struct FakeSystem {
    // Textures: ids count up from 1; live holds the ones not released.
    uintptr_t next_texture = 1;
    std::set<uintptr_t> live_textures;
    std::vector<std::string> uploaded_names;
    // Clipboard.
    std::optional<RgbaBitmap> clipboard_image;
    std::vector<RgbaBitmap> copied;
    bool copy_fails = false;
    // Dialogs: the next answer of each.
    std::optional<std::filesystem::path> save_answer, open_answer, folder_answer;
    std::vector<std::string> save_proposals;
    std::vector<std::optional<std::filesystem::path>> dialog_starts;
    // Registry.
    bool autostart = false, snipping = true;
    int registry_reads = 0;
    // Hook and tray.
    std::vector<std::array<Hotkey, 3>> hotkeys_set;
    std::vector<uint8_t> hook_modes;
    std::vector<std::pair<TrayCommand, std::chrono::milliseconds>> tray_posts;
    int tray_icon_removals = 0;
    int native_shows = 0;
    std::vector<std::chrono::milliseconds> exits;
    std::vector<std::chrono::nanoseconds> repaints;
};

inline AppContext fake_context(FakeSystem& sys) {
    AppContext ctx;
    ctx.input.pixels_per_point = 1.0f;
    ctx.input.time_s = 10.0;
    ctx.input.monitor_size = std::pair{1920.0f, 1080.0f};
    ctx.input.inner_width = 1180;
    ctx.input.inner_height = 760;
    ctx.request_repaint = [&sys](std::chrono::nanoseconds delay) { sys.repaints.push_back(delay); };
    ctx.textures.upload = [&sys](const std::string& name, uint32_t, uint32_t, const uint8_t*, bool) {
        const uintptr_t id = sys.next_texture++;
        sys.live_textures.insert(id);
        sys.uploaded_names.push_back(name);
        return reinterpret_cast<ImTextureID>(id);
    };
    ctx.textures.release = [&sys](ImTextureID id) { sys.live_textures.erase(reinterpret_cast<uintptr_t>(id)); };
    AppHost& host = ctx.host;
    host.copy_image_to_clipboard = [&sys](const RgbaBitmap& image) -> Result<> {
        if (sys.copy_fails) return Result<>::failure("clipboard busy");
        sys.copied.push_back(image);
        return Result<>::success();
    };
    host.read_clipboard_image = [&sys] { return sys.clipboard_image; };
    host.clipboard_has_content = [&sys] { return sys.clipboard_image.has_value(); };
    host.save_dialog = [&sys](std::string_view name, const std::optional<std::filesystem::path>& start) {
        sys.save_proposals.emplace_back(name);
        sys.dialog_starts.push_back(start);
        return sys.save_answer;
    };
    host.open_file_dialog = [&sys](std::string_view, std::string_view, const std::vector<std::string>&,
                                   const std::optional<std::filesystem::path>& start) {
        sys.dialog_starts.push_back(start);
        return sys.open_answer;
    };
    host.pick_folder_dialog = [&sys](const std::optional<std::filesystem::path>& start) {
        sys.dialog_starts.push_back(start);
        return sys.folder_answer;
    };
    host.autostart_present = [&sys] {
        ++sys.registry_reads;
        return sys.autostart;
    };
    host.print_screen_snipping_enabled = [&sys] {
        ++sys.registry_reads;
        return sys.snipping;
    };
    host.set_autostart = [&sys](bool on) {
        sys.autostart = on;
        return true;
    };
    host.set_print_screen_snipping = [&sys](bool on) {
        sys.snipping = on;
        return true;
    };
    host.set_hotkeys = [&sys](const Hotkey& a, const Hotkey& b, const Hotkey& c) {
        sys.hotkeys_set.push_back({a, b, c});
    };
    host.set_hook_mode = [&sys](uint8_t mode) { sys.hook_modes.push_back(mode); };
    host.post_tray_command = [&sys](TrayCommand command, std::chrono::milliseconds delay) {
        sys.tray_posts.emplace_back(command, delay);
    };
    host.remove_tray_icon = [&sys] { ++sys.tray_icon_removals; };
    host.show_window_natively = [&sys] { ++sys.native_shows; };
    host.exit_process_after = [&sys](std::chrono::milliseconds delay) { sys.exits.push_back(delay); };
    host.shell_open = [](const std::filesystem::path&) {};
    host.reveal_in_explorer = [](const std::filesystem::path&) {};
    host.start_detached = [](std::function<void()> job) { job(); };
    return ctx;
}

// An ImGui context for one test, with the default font baked (no GL).
class ImGuiHeadless {
public:
    ImGuiHeadless() {
        context_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1180, 760);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~ImGuiHeadless() { ImGui::DestroyContext(context_); }
    ImGuiHeadless(const ImGuiHeadless&) = delete;
    ImGuiHeadless& operator=(const ImGuiHeadless&) = delete;

private:
    ImGuiContext* context_ = nullptr;
};

// One frame as the shell runs it: logic, ui, then the frame's per-frame input is consumed.
inline void run_frame(App& app, AppContext& ctx) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(ctx.input.inner_width, ctx.input.inner_height);
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ImGui::NewFrame();
    app.logic(ctx);
    app.ui(ctx);
    ImGui::Render();
    ctx.input.close_requested = false;
    ctx.input.dropped_files.clear();
    ctx.input.key_presses.clear();
    ctx.input.edit_commands.clear();
}

// ---- Added for the App's own tests ------------------------------------------------------------------------------

#include <cstdlib>
#include <random>

#include "app/documents.h"
#include "events/events.h"
#include "settings/settings.h"
#include "settings/ui_lang.h"

inline void set_test_environment(const char* name, const std::filesystem::path& value) {
#ifdef _WIN32
    _putenv_s(name, value.string().c_str());
#else
    setenv(name, value.string().c_str(), 1);
#endif
}

// APPDATA, LOCALAPPDATA and WINDIR of the test program in a fresh temporary folder, set once before anything reads
// them (the settings and the fonts are loaded once per process). The fonts folder holds DejaVu under the names
// of the interface fonts, so layout numbers are the same on every machine; copies are skipped where DejaVu is
// not installed.
inline const std::filesystem::path& use_temporary_app_folders() {
    static const std::filesystem::path root = [] {
        std::random_device random;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("lumiwren-app-test-" + std::to_string(random()));
        std::filesystem::create_directories(dir / "appdata");
        std::filesystem::create_directories(dir / "local");
        std::filesystem::create_directories(dir / "windows" / "Fonts");
        const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
        std::error_code ignored;
        std::filesystem::copy_file(dejavu / "DejaVuSans.ttf", dir / "windows" / "Fonts" / "segoeui.ttf", ignored);
        std::filesystem::copy_file(dejavu / "DejaVuSans-Bold.ttf", dir / "windows" / "Fonts" / "segoeuib.ttf", ignored);
        set_test_environment("APPDATA", dir / "appdata");
        set_test_environment("LOCALAPPDATA", dir / "local");
        set_test_environment("WINDIR", dir / "windows");
        // The repaint context is the process's first one for good; each test's context dies with the test.
        (void)set_repaint_context(RepaintContext{[](void*) {}, nullptr});
        return dir;
    }();
    return root;
}

inline SharedBitmap solid_image(uint32_t width, uint32_t height, std::array<uint8_t, 4> rgba = {10, 20, 30, 255}) {
    RgbaBitmap image{width, height, {}};
    image.pixels.reserve(size_t{width} * height * 4);
    for (size_t i = 0; i < size_t{width} * height; ++i)
        image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
    return std::make_shared<const RgbaBitmap>(std::move(image));
}

// An App made headless over fresh folders: no history, default settings, English, an empty event queue.
class AppTest : public testing::Test {
protected:
    void SetUp() override {
        use_temporary_app_folders();
        std::error_code ignored;
        std::filesystem::remove_all(use_temporary_app_folders() / "local", ignored);
        set_and_save_settings(Settings{});
        (void)take_events();
        UI_LANG.store(1);
        app = App::create(ctx, start_hidden(), {});
    }
    virtual bool start_hidden() const { return false; }

    void frame() { run_frame(*app, ctx); }
    // The frame's commands, then forgotten.
    std::vector<ViewportCommand> take_commands() { return std::exchange(ctx.commands, {}); }
    void open_image(uint32_t width = 40, uint32_t height = 30) {
        open_document(*app, ctx, std::nullopt, "image", solid_image(width, height), {});
    }

    ImGuiHeadless imgui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    std::unique_ptr<App> app;
};
