#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

enum class Lang : uint8_t { De, En };
enum class ImageFormat : uint8_t { Png, Jpg };

inline constexpr uint32_t PRINT_SCREEN_VK = 44;

// A keyboard shortcut: the Windows virtual-key code of the main key and the modifiers held with it.
struct Hotkey {
    uint32_t vk = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool win = false;
    friend bool operator==(const Hotkey&, const Hotkey&) = default;
};

// The persisted settings. The declared order is the order of the keys in settings.json; each name is its key.
// No range is checked: a history_max of 0 or a palette index of 100 reaches the users as it is.
struct Settings {
    std::optional<Lang> lang;  // none: chosen from the Windows UI language at start
    Hotkey hotkey_capture{.vk = PRINT_SCREEN_VK};
    Hotkey hotkey_scroll{.vk = PRINT_SCREEN_VK, .shift = true};
    Hotkey hotkey_video{.vk = PRINT_SCREEN_VK, .alt = true};
    uint32_t video_countdown = 3;                      // seconds
    std::optional<std::filesystem::path> video_dir;    // none: the default video folder
    bool copy_after_capture = true;
    bool open_editor_after_capture = true;
    bool autosave = false;
    std::optional<std::filesystem::path> autosave_dir;  // none: "Screenshots" in Pictures
    ImageFormat autosave_format = ImageFormat::Png;
    uint64_t history_max = 60;
    bool window_snap = true;
    bool welcomed = false;
    bool take_print_key = true;
    uint64_t color = 0;     // index into PEN_COLORS
    uint64_t hl_color = 0;  // index into HIGHLIGHT_COLORS
    float width = 6.0f;
    float hl_width = 24.0f;
    float text_size = 28.0f;
    bool text_boxed = true;
    bool rounded = false;
    uint64_t cover_color = 0;  // index into COVER_COLORS
    float blur = 10.0f;
    bool hide_recent = false;
    std::optional<std::filesystem::path> last_dir;  // the folder of the last open or save dialog
};

// A copy of the global settings, taken under its lock. The first call of this or set_and_save_settings in the
// process loads settings.json.
Settings get_settings();

// Replaces the global settings with next and writes settings.json, unless next equals them. The lock is held until
// the file is in place. Failures are silent, and the value stays replaced even when writing failed.
void set_and_save_settings(Settings next);

// "Lumiwren" in the folder named by APPDATA, or in the temporary folder when APPDATA is not set. Creates nothing.
std::filesystem::path settings_dir();

// Floats compare as numbers (0.0 equals -0.0, a NaN equals nothing); paths by their exact characters.
bool settings_eq(const Settings& a, const Settings& b);

Settings settings_clone(const Settings& a);

// The steps of the global functions over an explicit folder, file or environment.

std::filesystem::path settings_dir_from(const std::optional<std::filesystem::path>& appdata,
                                        const std::filesystem::path& temp_folder);

// The defaults when the file cannot be read or is not valid as a whole.
Settings load_settings_file(const std::filesystem::path& file);

// Creates dir, writes "settings.tmp" and renames it over "settings.json". A failing step ends the save silently.
void save_settings_file(const std::filesystem::path& dir, const Settings& settings);

// Replaces current with next and saves it into dir; false, and nothing happens, when they are equal.
bool replace_and_save_settings(Settings& current, Settings next, const std::filesystem::path& dir);
