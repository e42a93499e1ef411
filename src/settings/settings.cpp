#include "settings/settings.h"

#include <limits>
#include <mutex>
#include <string>
#include <system_error>

#include "base/file_read.h"
#include "base/file_write.h"
#include "settings/settings_file.h"
#include "base/system.h"

namespace {

struct SettingsGlobal {
    std::once_flag loaded;
    std::mutex lock;
    SettingsState state;
};

// Never destroyed: detached threads may still take a copy while the process ends.
SettingsGlobal& SETTINGS = *new SettingsGlobal;

// Loading writes nothing and creates no folder.
void load_settings() { SETTINGS.state = load_settings_state(settings_dir()); }

// Threads that arrive while the first one loads wait for it; the lock is not taken for that.
void ensure_settings_loaded() { std::call_once(SETTINGS.loaded, load_settings); }

template <class T>
bool same_value(const T& a, const T& b) {
    return a == b;
}

// Exact characters: path's own operator== compares element-wise, so "a//b" would equal "a/b".
bool same_value(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    return a.has_value() == b.has_value() && (!a || a->native() == b->native());
}

// The whole file; none when it cannot be read, and missing set when that is because it is not there.
std::optional<std::string> read_file(const std::filesystem::path& file, bool& missing) {
    // The user's own file, kept byte for byte even when it is large: no bound beyond what the reader refuses.
    FileRead read = read_whole_file(file, std::numeric_limits<uint64_t>::max());
    missing = read.status == FileRead::Status::Missing;
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}

std::span<const uint8_t> as_bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The user's bytes, byte for byte, as settings.json.bad. A file that cannot even be read is moved there instead;
// false when it can be kept neither way, and then nothing may overwrite it.
bool keep_as_bad(const std::filesystem::path& dir) {
    const std::filesystem::path file = dir / "settings.json";
    const std::filesystem::path bad = dir / "settings.json.bad";
    bool missing = false;
    const std::optional<std::string> bytes = read_file(file, missing);
    if (missing) return true;  // gone meanwhile: nothing left to lose
    if (bytes) return !write_file_flushed(bad, as_bytes(*bytes), false);
    return !move_replacing(file, bad);
}

SettingsState load_settings_state_from(const std::filesystem::path& file) {
    SettingsState state;
    try {
        bool missing = false;
        const std::optional<std::string> bytes = read_file(file, missing);
        if (std::optional<Settings> read = bytes ? deserialize_settings(*bytes) : std::nullopt) {
            state.value = std::move(*read);
            return state;
        }
        // Defaults stand in, but the file is the user's: keep it, and keep history_max's 60 from pruning a history
        // the user had allowed to grow larger.
        state.keep_unreadable_file = !missing;
        state.pruning_allowed = missing;
    } catch (...) {
        state.keep_unreadable_file = true;
        state.pruning_allowed = false;
    }
    return state;
}

}  // namespace

Settings get_settings() {
    ensure_settings_loaded();
    std::lock_guard guard(SETTINGS.lock);
    return SETTINGS.state.value;
}

void set_and_save_settings(Settings next) {
    ensure_settings_loaded();
    std::lock_guard guard(SETTINGS.lock);
    try {
        replace_and_save_settings(SETTINGS.state, std::move(next), settings_dir());
    } catch (...) {
        // Persistence failures are silent; the value stays what it became.
    }
}

bool history_pruning_allowed() {
    ensure_settings_loaded();
    std::lock_guard guard(SETTINGS.lock);
    return SETTINGS.state.pruning_allowed;
}

std::filesystem::path settings_dir() { return settings_dir_from(env_path("APPDATA"), temp_folder()); }

std::filesystem::path settings_dir_from(const std::optional<std::filesystem::path>& appdata,
                                        const std::filesystem::path& temp_folder) {
    return appdata.value_or(temp_folder) / "Lumiwren";
}

bool settings_eq(const Settings& a, const Settings& b) {
    bool equal = true;
    for_each_settings_field([&](std::string_view, auto member) { equal = equal && same_value(a.*member, b.*member); });
    return equal;
}

Settings settings_clone(const Settings& a) { return a; }

SettingsState load_settings_state(const std::filesystem::path& dir) {
    return load_settings_state_from(dir / "settings.json");
}

Settings load_settings_file(const std::filesystem::path& file) { return load_settings_state_from(file).value; }

bool save_settings_file(const std::filesystem::path& dir, const Settings& settings, bool keep_unreadable_file) {
    (void)create_folders(dir);  // a failure shows up in the write below
    // Both written from the main thread only, so neither can be in the middle of its write now.
    remove_leftover_temporary_files(dir, {"settings.tmp", "window.ini.tmp"});
    const std::optional<std::string> text = serialize_settings(settings);
    if (!text) return false;
    if (keep_unreadable_file && !keep_as_bad(dir)) return false;
    // Through a temporary file, so that an interrupted write never leaves a cut-off settings.json behind.
    return replace_file_through(dir / "settings.json", dir / "settings.tmp", as_bytes(*text), Temporary::Reused).ok();
}

bool replace_and_save_settings(SettingsState& state, Settings next, const std::filesystem::path& dir) {
    if (settings_eq(state.value, next)) return false;
    // Start-up's first-start save marks welcomed; every other change comes from the user's settings page.
    const bool marks_first_start = !state.value.welcomed && next.welcomed;
    state.value = std::move(next);
    if (!save_settings_file(dir, state.value, state.keep_unreadable_file)) return true;
    state.keep_unreadable_file = false;
    if (!marks_first_start) state.pruning_allowed = true;
    return true;
}

bool replace_and_save_settings(Settings& current, Settings next, const std::filesystem::path& dir) {
    SettingsState state{std::move(current)};
    const bool replaced = replace_and_save_settings(state, std::move(next), dir);
    current = std::move(state.value);
    return replaced;
}
