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
// The longest countdown before a recording, in seconds. A larger value from a hand-edited file is not kept
// waiting for: the recording and the settings page both take this one.
inline constexpr uint32_t VIDEO_COUNTDOWN_MAX_S = 10;

struct Settings {
    std::optional<Lang> lang;  // none: chosen from the Windows UI language at start
    Hotkey hotkey_capture{.vk = PRINT_SCREEN_VK};
    Hotkey hotkey_scroll{.vk = PRINT_SCREEN_VK, .shift = true};
    Hotkey hotkey_video{.vk = PRINT_SCREEN_VK, .alt = true};
    uint32_t video_countdown = 3;                    // seconds; in effect at most VIDEO_COUNTDOWN_MAX_S
    std::optional<std::filesystem::path> video_dir;  // none: the default video folder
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

// A copy of the global settings, taken under its lock. The first call of this, set_and_save_settings or
// history_pruning_allowed in the process loads settings.json.
Settings get_settings();

// Replaces the global settings with next and writes settings.json, unless next equals them. The lock is held until
// the file is in place. Failures are silent, and the value stays replaced even when writing failed. A settings.json
// that was there at the start but could not be read is first kept as settings.json.bad (replacing an older one);
// when it cannot be kept, settings.json is not written.
void set_and_save_settings(Settings next);

// False while the settings in force are the defaults that stood in for an unreadable settings.json: their
// history_max is not the user's, so nothing may prune the history by it (the post-capture worker and the per-frame
// logic ask this before they prune). It turns true with the first set_and_save_settings that changes the value and
// writes settings.json, except the first start's own save, the one that marks welcomed: that change is the
// program's, not the user's. Always true when settings.json was missing or readable.
bool history_pruning_allowed();

// "Lumiwren" in the folder named by APPDATA, or in the temporary folder when APPDATA is not set. Creates nothing.
std::filesystem::path settings_dir();

// Floats compare as numbers (0.0 equals -0.0, a NaN equals nothing); paths by their exact characters.
bool settings_eq(const Settings& a, const Settings& b);

Settings settings_clone(const Settings& a);

// The steps of the global functions over an explicit folder, file or environment.

std::filesystem::path settings_dir_from(const std::optional<std::filesystem::path>& appdata,
                                        const std::filesystem::path& temp_folder);

// The global store's state beside the lock.
struct SettingsState {
    Settings value;
    // settings.json was there but could not be read: keep it as settings.json.bad before anything overwrites it.
    bool keep_unreadable_file = false;
    bool pruning_allowed = true;  // as history_pruning_allowed
};

// The defaults when dir's settings.json cannot be read or is not valid as a whole; then, if the file exists,
// keep_unreadable_file is set and pruning_allowed cleared.
SettingsState load_settings_state(const std::filesystem::path& dir);

// The value of load_settings_state for the folder of file.
Settings load_settings_file(const std::filesystem::path& file);

// Creates dir, removes the temporary files a crash left there, keeps an unreadable settings.json as
// settings.json.bad when asked, writes "settings.tmp" and renames it over "settings.json". A failing step ends the
// save silently; true when settings.json now holds settings.
bool save_settings_file(const std::filesystem::path& dir, const Settings& settings, bool keep_unreadable_file = false);

// Replaces state's value with next and saves it into dir as set_and_save_settings does; false, and nothing happens,
// when they are equal.
bool replace_and_save_settings(SettingsState& state, Settings next, const std::filesystem::path& dir);
bool replace_and_save_settings(Settings& current, Settings next, const std::filesystem::path& dir);
