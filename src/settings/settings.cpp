#include "settings/settings.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>

#include "settings/settings_file.h"
#include "settings/system.h"

namespace {

struct SettingsGlobal {
    std::once_flag loaded;
    std::mutex lock;
    Settings value;
};

// Never destroyed: detached threads may still take a copy while the process ends.
SettingsGlobal& SETTINGS = *new SettingsGlobal;

// Loading writes nothing and creates no folder.
void load_settings() { SETTINGS.value = load_settings_file(settings_dir() / "settings.json"); }

// Threads that arrive while the first one loads wait for it; the lock is not taken for that.
void ensure_settings_loaded() { std::call_once(SETTINGS.loaded, load_settings); }

template <class T> bool same_value(const T& a, const T& b) { return a == b; }

// Exact characters: path's own operator== compares element-wise, so "a//b" would equal "a/b".
bool same_value(const std::optional<std::filesystem::path>& a, const std::optional<std::filesystem::path>& b) {
    return a.has_value() == b.has_value() && (!a || a->native() == b->native());
}

bool write_file(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

Settings get_settings() {
    ensure_settings_loaded();
    std::lock_guard guard(SETTINGS.lock);
    return SETTINGS.value;
}

void set_and_save_settings(Settings next) {
    ensure_settings_loaded();
    std::lock_guard guard(SETTINGS.lock);
    try {
        replace_and_save_settings(SETTINGS.value, std::move(next), settings_dir());
    } catch (...) {
        // Persistence failures are silent; the value stays what it became.
    }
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

Settings load_settings_file(const std::filesystem::path& file) {
    try {
        std::ifstream in(file, std::ios::binary);
        if (!in) return {};
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) return {};
        return deserialize_settings(bytes).value_or(Settings{});
    } catch (...) {
        return {};
    }
}

void save_settings_file(const std::filesystem::path& dir, const Settings& settings) {
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);  // a failure shows up in the write below
    const std::optional<std::string> text = serialize_settings(settings);
    if (!text) return;
    // Through a temporary file, so that an interrupted write never leaves a cut-off settings.json behind.
    const std::filesystem::path temporary = dir / "settings.tmp";
    if (!write_file(temporary, *text)) return;
    std::filesystem::rename(temporary, dir / "settings.json", ignored);  // replaces settings.json, also on Windows
}

bool replace_and_save_settings(Settings& current, Settings next, const std::filesystem::path& dir) {
    if (settings_eq(current, next)) return false;
    current = std::move(next);
    save_settings_file(dir, current);
    return true;
}
