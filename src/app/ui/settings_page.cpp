/*
 * Holds the rules of the settings page apart from its drawing. The shared state is
 * recording_hotkey: arming a slot sets it, and the key box, the Change buttons and the closing
 * rule read it. The registry toggles change the App only after the host call has succeeded, and
 * the folder functions replace an unset folder by a default without storing it.
 */
#include "app/ui/settings_page.h"

#include <algorithm>
#include <system_error>

#include "hook/hook_mode.h"
#include "settings/hotkey_names.h"
#include "settings/ui_lang.h"

// The index is the slot number kept in recording_hotkey, so table order and slot numbers must
// agree.
const HotkeySlot HOTKEY_SLOTS[3] = {
    {"Screenshot", "Screenshot", &Settings::hotkey_capture},
    {"Scrolling-Screenshot", "Scrolling screenshot", &Settings::hotkey_scroll},
    {"Video", "Video", &Settings::hotkey_video},
};

// An empty optional differs from every slot, so all buttons show when nothing records. With slot 1
// recording, 0 and 2 still show, but disabled.
bool change_button_shown(const std::optional<uint8_t>& recording, uint8_t slot) { return recording != slot; }

bool change_button_enabled(const std::optional<uint8_t>& recording) { return !recording.has_value(); }

std::string key_box_text(const App& app, uint8_t slot) {
    if (app.recording_hotkey == slot)
        return std::string(tr("Taste drücken \u2026 (Esc: abbrechen)", "Press a key \u2026 (Esc: cancel)"));
    if (slot >= 3) return {};
    return hotkey_display_name(app.settings.*HOTKEY_SLOTS[slot].key);
}

void arm_hotkey_recording(App& app, AppContext& ctx, uint8_t slot) {
    app.recording_hotkey = slot;
    app.hotkey_notice.clear();
    if (ctx.host.set_hook_mode) ctx.host.set_hook_mode(static_cast<uint8_t>(HookMode::RecordHotkey));
}

bool settings_page_closes(const std::optional<uint8_t>& recording, bool done_clicked, bool escape_pressed) {
    return done_clicked || (escape_pressed && !recording);
}

void toggle_print_screen_snipping(App& app, AppContext& ctx, bool on) {
    // On failure both fields stay, and the checkbox, refilled from print_key_snipping each frame,
    // falls back to its old state.
    if (!ctx.host.set_print_screen_snipping || !ctx.host.set_print_screen_snipping(on)) return;
    app.print_key_snipping = on;
    // The two cannot both have Print Screen: whoever Windows does not give it to, we take.
    app.settings.take_print_key = !on;
}

void toggle_autostart(App& app, AppContext& ctx, bool on) {
    if (ctx.host.set_autostart && ctx.host.set_autostart(on)) app.autostart = on;
}

std::filesystem::path autosave_folder_shown(const Settings& settings, const std::filesystem::path& picture_dir) {
    return settings.autosave_dir ? *settings.autosave_dir : picture_dir / "Screenshots";
}

std::filesystem::path video_folder_shown(const Settings& settings, const std::filesystem::path& default_video_dir) {
    return settings.video_dir ? *settings.video_dir : default_video_dir;
}

std::filesystem::path video_picker_start(const std::filesystem::path& shown) {
    std::error_code error;
    // With the error_code a failed query does not throw; the folder then counts as missing.
    if (std::filesystem::is_directory(shown, error)) return shown;
    // The default video folder need not exist yet; its parent (Videos) usually does.
    if (shown.has_parent_path() && shown.parent_path() != shown) return shown.parent_path();
    // Reached by a root, whose parent is itself, and by an empty path or bare name, which has no
    // parent.
    return shown;
}

void apply_autosave_choice(Settings& settings, const std::optional<std::filesystem::path>& chosen) {
    if (!chosen) return;
    settings.autosave_dir = *chosen;
    settings.autosave = true;
}

void apply_video_choice(Settings& settings, const std::optional<std::filesystem::path>& chosen) {
    if (chosen) settings.video_dir = *chosen;
}
