#include "history/history.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <type_traits>

#include "base/error_texts.h"
#include "base/file_read.h"
#include "base/file_write.h"
#include "base/utf.h"
#include "history/entry_files.h"
#include "history/thumbnail.h"
#include "images/png.h"
#include "settings/hotkey_names.h"
#include "settings/json_text.h"
#include "base/ui_lang.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

// Image paths that new_history_id handed out in this process. Never destroyed: result workers are detached and
// may still take an id while the process ends.
struct HandedOutIds {
    std::mutex lock;
    std::set<fs::path> paths;
};

HandedOutIds& handed_out_ids() {
    static HandedOutIds* const HANDED_OUT_IDS = new HandedOutIds;
    return *HANDED_OUT_IDS;
}

bool claim_id_path(const fs::path& png) {
    HandedOutIds& ids = handed_out_ids();
    std::lock_guard guard(ids.lock);
    return ids.paths.insert(png).second;
}

// Any failure of the query, not only "not found", leaves the name free.
bool is_taken_on_disk(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && fs::exists(status);
}

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::span<const uint8_t> bytes_of(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// Reads a folder entry by entry. After a step the system refuses, the folder is opened again and the names already
// handed out are passed over, so that one entry it cannot read does not hide the entries behind it; a folder
// that keeps refusing ends the listing after a few reopenings.
NextFolderEntry folder_reader(const fs::path& dir) {
    struct State {
        fs::path dir;
        fs::directory_iterator entry;
        std::set<fs::path> seen;
        int reopenings = 0;
        bool open = false;
    };
    auto state = std::make_shared<State>();
    state->dir = dir;
    return [state](std::optional<fs::path>& out) {
        State& s = *state;
        const fs::directory_iterator end;
        std::error_code error;
        if (!s.open) {
            s.entry = fs::directory_iterator(s.dir, error);
            if (error) return false;
            s.open = true;
        } else {
            s.entry.increment(error);
        }
        while (!error && s.entry != end && s.seen.contains(s.entry->path().filename())) s.entry.increment(error);
        if (error) {
            if (++s.reopenings > 8) return false;
            s.open = false;
            out.reset();  // the entry that could not be read
            return true;
        }
        if (s.entry == end) return false;
        out = s.entry->path();
        s.seen.insert(out->filename());
        return true;
    };
}

}  // namespace

fs::path history_dir_from(const std::optional<fs::path>& local_appdata, const fs::path& temp) {
    return local_appdata.value_or(temp) / "Lumiwren" / "Verlauf";
}

fs::path history_dir() { return history_dir_from(env_path("LOCALAPPDATA"), temp_folder()); }

fs::path history_png_path(const fs::path& dir, std::string_view id) {
    return dir / path_from_utf8(std::string(id) + ".png");
}
fs::path history_json_path(const fs::path& dir, std::string_view id) {
    return dir / path_from_utf8(std::string(id) + ".json");
}
fs::path thumb_path(const fs::path& dir, std::string_view id) {
    return dir / path_from_utf8(std::string(id) + ".thumb.png");
}
fs::path history_bad_json_path(const fs::path& dir, std::string_view id) {
    return dir / path_from_utf8(std::string(id) + ".json.bad");
}
fs::path history_png_path(std::string_view id) { return history_png_path(history_dir(), id); }
fs::path history_json_path(std::string_view id) { return history_json_path(history_dir(), id); }
fs::path thumb_path(std::string_view id) { return thumb_path(history_dir(), id); }

HistoryId history_id_from_time(const LocalTime& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%03d", time.year, time.month, time.day, time.hour,
                  time.minute, time.second, time.millisecond);
    return text;
}

HistoryId new_history_id(const fs::path& dir, const LocalTime& now) {
    const HistoryId base = history_id_from_time(now);
    HistoryId candidate = base;
    // The disk is asked outside the lock; the claim under it is what makes two threads differ.
    for (uint64_t counter = 1;; ++counter) {
        const fs::path png = history_png_path(dir, candidate);
        if (!is_taken_on_disk(png) && claim_id_path(png)) return candidate;
        candidate = base + std::to_string(counter);
    }
}

HistoryId new_history_id() { return new_history_id(history_dir(), local_time_now()); }

std::optional<HistoryId> is_history_png_name(std::string_view name) {
    if (name.size() < 4 || !name.ends_with(".png") || name.ends_with(".thumb.png") || name.starts_with("img-"))
        return std::nullopt;
    return HistoryId(name.substr(0, name.size() - 4));
}

bool is_history_id_form(std::string_view id) {
    const auto digits = [&](size_t from, size_t count) {
        return std::all_of(id.begin() + from, id.begin() + from + count, [](char c) { return c >= '0' && c <= '9'; });
    };
    return id.size() >= 19 && digits(0, 8) && id[8] == '-' && digits(9, 6) && id[15] == '-' &&
           digits(16, id.size() - 16);
}

std::vector<HistoryId> list_history_ids_from(const NextFolderEntry& next) {
    std::vector<HistoryId> ids;
    for (std::optional<fs::path> entry; next(entry);) {
        if (!entry) continue;  // this entry alone could not be read
        const std::string name = utf8_from_path_lossy(entry->filename());
        // On Windows "COM1.png" opens the serial port, and reading it blocks for good.
        if (is_device_name(name)) continue;
        if (std::optional<HistoryId> id = is_history_png_name(name)) ids.push_back(std::move(*id));
    }
    // std::string compares as unsigned bytes, and a longer id after a common prefix is the greater.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

std::vector<HistoryId> list_history_ids(const fs::path& dir) {
    try {
        return list_history_ids_from(folder_reader(dir));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<HistoryId> list_history_ids() { return list_history_ids(history_dir()); }

std::optional<RgbaBitmap> load_history_image(const fs::path& dir, std::string_view id) {
    try {
        // A change of the entry that a crash cut short is settled before its files are read.
        recover_entry_files(dir, id);
        std::optional<std::string> bytes = whole_file_bytes(history_png_path(dir, id), MAX_PNG_FILE_BYTES);
        if (!bytes) return std::nullopt;
        return read_png(bytes_of(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RgbaBitmap> load_history_image(std::string_view id) { return load_history_image(history_dir(), id); }

Result<> save_history_entry(const fs::path& dir, std::string_view id, const RgbaBitmap& image,
                            std::optional<uint64_t> max_entries) {
    try {
        if (std::error_code error = create_folders(dir)) return Result<>::failure(file_error_text(error));
        if (Result<> written = write_png(history_png_path(dir, id), image); !written.ok()) return written;
        // A missing thumbnail is not worth an error: the strip makes one from the image.
        (void)write_png(thumb_path(dir, id), make_thumbnail(image));
    } catch (const std::bad_alloc&) {
        return Result<>::failure(std::string(out_of_memory_text()));
    }
    if (max_entries) prune_history_by_rule(dir, *max_entries, id);
    return Result<>::success();
}

Result<> save_history_entry(std::string_view id, const RgbaBitmap& image, std::optional<uint64_t> max_entries) {
    return save_history_entry(history_dir(), id, image, max_entries);
}

void prune_history(const fs::path& dir, uint64_t max_entries, std::string_view keep_id) {
    prune_history(dir, max_entries, keep_id, {});
}

void prune_history(const fs::path& dir, uint64_t max_entries, std::string_view keep_id, std::string_view spared_id) {
    struct Entry {
        HistoryId id;
        fs::path png;  // as the listing gave it
    };
    std::vector<Entry> entries;
    bool keep_listed = false;
    try {
        const NextFolderEntry next = folder_reader(dir);
        for (std::optional<fs::path> entry; next(entry);) {
            if (!entry) continue;
            std::optional<HistoryId> id = is_history_png_name(utf8_from_path_lossy(entry->filename()));
            if (!id || !is_history_id_form(*id)) continue;
            if (!keep_id.empty() && *id == keep_id) {
                keep_listed = true;
                continue;
            }
            entries.push_back({std::move(*id), std::move(*entry)});
        }
    } catch (const std::exception&) {
        return;  // pruning is best effort; a listing that fails removes nothing
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.id > b.id; });
    const uint64_t keep = std::max<uint64_t>(max_entries, 1) - (keep_listed ? 1 : 0);
    std::error_code ignored;
    for (size_t i = keep; i < entries.size(); ++i) {
        if (!spared_id.empty() && entries[i].id == spared_id) continue;
        // A pending change goes first, so that no recovery brings back what is removed after it.
        for (const fs::path& path : entry_change_paths(dir, entries[i].id)) fs::remove(path, ignored);
        // The id is ASCII, so the names of the other two files are exact; the image goes by its listed name.
        fs::remove(entries[i].png, ignored);
        fs::remove(history_json_path(dir, entries[i].id), ignored);
        fs::remove(thumb_path(dir, entries[i].id), ignored);
        fs::remove(history_bad_json_path(dir, entries[i].id), ignored);
    }
}

namespace {

std::mutex OPEN_IN_EDITOR_LOCK;
std::optional<HistoryId> OPEN_IN_EDITOR;

}  // namespace

void set_entry_open_in_editor(std::optional<HistoryId> id) {
    std::lock_guard lock(OPEN_IN_EDITOR_LOCK);
    OPEN_IN_EDITOR = std::move(id);
}

PruneGuards current_prune_guards() {
    PruneGuards guards;
    guards.allowed = history_pruning_allowed();
    std::lock_guard lock(OPEN_IN_EDITOR_LOCK);
    guards.open_in_editor = OPEN_IN_EDITOR;
    return guards;
}

void prune_history_by_rule(const fs::path& dir, uint64_t max_entries, std::string_view just_written,
                           const PruneGuards& guards) {
    if (!guards.allowed) return;
    const std::string_view open = guards.open_in_editor ? std::string_view(*guards.open_in_editor) : std::string_view();
    prune_history(dir, max_entries, just_written, open == just_written ? std::string_view() : open);
}

void prune_history_by_rule(const fs::path& dir, uint64_t max_entries, std::string_view just_written) {
    prune_history_by_rule(dir, max_entries, just_written, current_prune_guards());
}

void prune_history_by_rule(uint64_t max_entries) { prune_history_by_rule(history_dir(), max_entries); }

void delete_history_entry(const fs::path& dir, std::string_view id) {
    std::error_code ignored;
    // A pending change goes first, so that no recovery brings back what is removed after it.
    for (const fs::path& path : entry_change_paths(dir, id)) fs::remove(path, ignored);
    fs::remove(history_png_path(dir, id), ignored);
    fs::remove(history_json_path(dir, id), ignored);
    fs::remove(thumb_path(dir, id), ignored);
    fs::remove(history_bad_json_path(dir, id), ignored);
}

void delete_history_entry(std::string_view id) { delete_history_entry(history_dir(), id); }

std::string format_history_date(std::string_view id) {
    // Byte positions are only characters when they are ASCII, which every id we make is.
    if (id.size() <= 12 || !is_ascii(id.substr(0, 13))) return std::string(id);
    const std::string_view year = id.substr(0, 4), month = id.substr(4, 2), day = id.substr(6, 2);
    const std::string_view hour = id.substr(9, 2), minute = id.substr(11, 2);
    std::string text;
    if (ui_is_english()) {
        text.append(year).append("-").append(month).append("-").append(day);
    } else {
        text.append(day).append(".").append(month).append(".").append(year);
    }
    text.append(" ").append(hour).append(":").append(minute);
    return text;
}

std::string default_file_name(std::string_view id) {
    if (id.size() < 15 || !is_ascii(id.substr(0, 15))) return "Screenshot";
    std::string name = "Screenshot ";
    name.append(id.substr(0, 4)).append("-").append(id.substr(4, 2)).append("-").append(id.substr(6, 2));
    name.append(" ").append(id.substr(9, 6));
    return name;
}
