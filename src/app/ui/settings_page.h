#pragma once
// The settings page: shortcuts recorded through the keyboard hook, capture and video options, autostart and the
// Print Screen switch (registry values written at once), history size and Done.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/app.h"

inline constexpr float SETTINGS_PAGE_WIDTH_PT = 520;
inline constexpr uint32_t COUNTDOWN_MIN = 0, COUNTDOWN_MAX = VIDEO_COUNTDOWN_MAX_S;
inline constexpr uint64_t HISTORY_MAX_MIN = 5, HISTORY_MAX_MAX = 500;

struct HotkeySlot {
    std::string_view german;
    std::string_view english;
    Hotkey Settings::*key;
};
extern const HotkeySlot HOTKEY_SLOTS[3];

// A slot's Change button shows only while that slot is not recording, and is enabled only while none is.
bool change_button_shown(const std::optional<uint8_t>& recording, uint8_t slot);
bool change_button_enabled(const std::optional<uint8_t>& recording);
// The key box: the prompt while the slot records, else the hotkey's name.
std::string key_box_text(const App& app, uint8_t slot);
// Arms the recording of a slot: the App remembers it and the hook records the next chord.
void arm_hotkey_recording(App& app, AppContext& ctx, uint8_t slot);
// Escape and Done close the page; Escape not while a chord is awaited (Escape then cancels the recording).
bool settings_page_closes(const std::optional<uint8_t>& recording, bool done_clicked, bool escape_pressed);

// The switches kept in the registry: written at once, and the App keeps the new state only when the write worked.
void toggle_print_screen_snipping(App& app, AppContext& ctx, bool on);
void toggle_autostart(App& app, AppContext& ctx, bool on);

// The folders shown on the folder buttons, and where their pickers start.
std::filesystem::path autosave_folder_shown(const Settings& settings, const std::filesystem::path& picture_dir);
std::filesystem::path video_folder_shown(const Settings& settings, const std::filesystem::path& default_video_dir);
std::filesystem::path video_picker_start(const std::filesystem::path& shown);
// A chosen autosave folder also switches autosaving on; a cancelled picker changes nothing.
void apply_autosave_choice(Settings& settings, const std::optional<std::filesystem::path>& chosen);
void apply_video_choice(Settings& settings, const std::optional<std::filesystem::path>& chosen);

// A number field shows the stored value pulled into its limits; the setting changes only by an edit of the user,
// so merely opening the page never prunes the history or rewrites the countdown.
template <class T>
T shown_in_limits(T stored, T lo, T hi) {
    return stored < lo ? lo : stored > hi ? hi : stored;
}

void settings_page_ui(App& app, AppContext& ctx, bool& close);
