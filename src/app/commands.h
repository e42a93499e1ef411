#pragma once
// The editor's commands: one table that the main menu, the toolbar, the keyboard shortcuts, the welcome page and
// the top bar share, one function that runs a command and one that says whether it is enabled. Below the table
// stand the commands over the open document that the rows run: pasting and opening, cropping and baking in,
// copying, deleting and saving as.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "app/app_context.h"
#include "app/editor_types.h"

struct App;

enum class Command : uint8_t {
    Screenshot,
    Scrolling,
    Video,
    OpenImage,
    PasteAsItem,
    PasteAsNew,
    BakeAll,
    Copy,
    SaveAs,
    HistoryFolder,
    VideoFolder,
    Settings,
    About,
    Background,
    Quit,
    Undo,
    Redo,
    DeleteSelected,
    BakeSelected,
};

// A key with its modifiers, as the keyboard shortcuts read it; key 0: the command has no chord.
struct Chord {
    uint32_t key = 0;  // virtual key
    bool ctrl = false;
    bool shift = false;
};

struct CommandRow {
    Command id;
    const char* de;  // the name the main menu shows
    const char* en;
    Chord chord;
    bool (*enabled)(const App&);
};

// Every command once, in the order of Command.
std::span<const CommandRow> command_rows();
const CommandRow& command_row(Command id);
bool command_enabled(const App& app, Command id);
// What a command does, whoever asks for it. A disabled command is not refused here: the roads dim what is disabled,
// and a command that finds nothing to act on does nothing.
void run_command(App& app, AppContext& ctx, Command id);

// The folder the video-folder command opens: the App's own video_dir, else the default.
std::filesystem::path video_folder(const Settings& settings, const std::filesystem::path& default_video_dir);
// Creates the folder with its parents (failures ignored) and asks the shell to open it. A folder that is not an
// absolute path of a folder after that (it came from settings.json) is never handed to the shell: the trusted
// fallback opens instead.
void open_folder(AppContext& ctx, const std::filesystem::path& folder, const std::filesystem::path& fallback);
// Refreshes the registry states the settings page shows, then opens it.
void open_settings_page(App& app, AppContext& ctx);

// paste_open.cpp
void paste_image_as_item(App& app, AppContext& ctx);
void paste_as_new_screenshot(App& app, AppContext& ctx);
void open_image_dialog(App& app, AppContext& ctx);
// crop_bake.cpp
void crop_to_selection(App& app, AppContext& ctx);
void grow_canvas_to_images(App& app, AppContext& ctx);
void bake_items(App& app, AppContext& ctx, std::optional<uint64_t> only_id);
// edit_commands.cpp
void copy_to_clipboard(App& app, AppContext& ctx);
void delete_item(App& app, AppContext& ctx, uint64_t id);
// save_as.cpp
void save_image_as(App& app, AppContext& ctx);
