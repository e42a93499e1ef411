#include "history/entry_files.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <set>
#include <span>
#include <system_error>

#include "history/history.h"
#include "images/file_open.h"
#include "images/file_replace.h"
#include "settings/file_write.h"
#include "settings/system.h"

namespace fs = std::filesystem;

namespace {

enum class Part : uint8_t { Png, Json, Thumbnail };
constexpr std::array<std::string_view, 3> PART_NAMES{"png", "json", "thumbnail"};
// In a record: the annotation file goes (the entry has no items any more).
constexpr std::string_view JSON_REMOVED = "json-removed";
// A record is a few short lines; anything longer is not one of ours.
constexpr uintmax_t MAX_RECORD_BYTES = 256;

// The writer thread and a reader that recovers an entry must not meet halfway through one entry's change: recovery
// would drop the staged files of a change that is about to write its record. Never destroyed: a detached worker
// may still write while the process ends.
std::mutex& change_lock() {
    static std::mutex* const LOCK = new std::mutex;
    return *LOCK;
}

fs::path target_path(const fs::path& dir, std::string_view id, Part part) {
    switch (part) {
        case Part::Png: return history_png_path(dir, id);
        case Part::Json: return history_json_path(dir, id);
        case Part::Thumbnail: return thumb_path(dir, id);
    }
    return {};
}

fs::path staged_path(const fs::path& dir, std::string_view id, Part part) {
    fs::path path = target_path(dir, id, part);
    path += ".new";
    return path;
}

fs::path record_path(const fs::path& dir, std::string_view id) {
    return dir / path_from_utf8(std::string(id) + ".pending");
}

std::span<const uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void drop_staged(const fs::path& dir, std::string_view id) {
    for (size_t i = 0; i < PART_NAMES.size(); ++i) {
        std::error_code ignored;
        fs::remove(staged_path(dir, id, Part(i)), ignored);
    }
}

// A record read back: which staged files are to replace their targets, and whether the annotation file goes.
struct Record {
    std::set<Part> parts;
    bool json_removed = false;
};

std::optional<Record> read_record(const fs::path& path) {
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (error || size > MAX_RECORD_BYTES || !fs::is_regular_file(path, error)) return std::nullopt;
    std::string text(size, '\0');
    std::FILE* file = open_file_for_reading(path, error);
    if (!file) return std::nullopt;
    const size_t read = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (read != text.size()) return std::nullopt;
    Record record;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;  // cut short: not written by us
        const std::string_view line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        if (line == JSON_REMOVED) {
            record.json_removed = true;
            continue;
        }
        bool known = false;
        for (size_t i = 0; i < PART_NAMES.size(); ++i) {
            if (line != PART_NAMES[i]) continue;
            record.parts.insert(Part(i));
            known = true;
        }
        if (!known) return std::nullopt;
    }
    return record;
}

// Moves the staged files named by the record over their targets; a staged file already gone was moved before a
// crash. Stops at the first move that fails, so that the record stays for the next attempt.
std::error_code complete(const fs::path& dir, std::string_view id, const Record& record) {
    for (const Part part : record.parts) {
        const fs::path staged = staged_path(dir, id, part);
        std::error_code error;
        if (!fs::exists(staged, error)) continue;
        if ((error = move_replacing(staged, target_path(dir, id, part)))) return error;
    }
    if (record.json_removed) {
        std::error_code error;
        fs::remove(history_json_path(dir, id), error);
        if (error) return error;
    }
    std::error_code ignored;
    fs::remove(record_path(dir, id), ignored);
    drop_staged(dir, id);  // a staged file the record does not name never counted
    return {};
}

void recover_locked(const fs::path& dir, std::string_view id) {
    const fs::path record = record_path(dir, id);
    std::error_code error;
    if (fs::exists(record, error)) {
        if (std::optional<Record> pending = read_record(record)) {
            (void)complete(dir, id, *pending);
            return;
        }
        // Not a record this program wrote (its own are put in place whole): the change never counted.
        fs::remove(record, error);
    }
    drop_staged(dir, id);
}

}  // namespace

Result<> write_entry_files(const fs::path& dir, std::string_view id, const EntryFiles& files) {
    std::lock_guard guard(change_lock());
    recover_locked(dir, id);

    Record record;
    std::string record_text;
    const auto stage = [&](Part part, std::span<const uint8_t> bytes) -> std::error_code {
        if (std::error_code error = write_file_flushed(staged_path(dir, id, part), bytes, false)) return error;
        record.parts.insert(part);
        record_text.append(PART_NAMES[size_t(part)]).append("\n");
        return {};
    };
    std::error_code error;
    if (files.png) error = stage(Part::Png, *files.png);
    if (!error && files.json) error = stage(Part::Json, bytes_of(*files.json));
    if (!error && files.thumbnail) error = stage(Part::Thumbnail, *files.thumbnail);
    if (error) {
        drop_staged(dir, id);
        return Result<>::failure(file_error_text(error));
    }
    if (!files.json) {
        record.json_removed = true;
        record_text.append(JSON_REMOVED).append("\n");
    }

    if (FileReplaceError put = replace_file(record_path(dir, id), bytes_of(record_text)); !put.ok()) {
        drop_staged(dir, id);
        return Result<>::failure(put.text);
    }
    // From here on the new state stands; a move that fails now is completed by the next recovery.
    if (std::error_code moved = complete(dir, id, record)) return Result<>::failure(file_error_text(moved));
    return Result<>::success();
}

void recover_entry_files(const fs::path& dir, std::string_view id) {
    // Almost always there is nothing to do; only then is it worth waiting for a write of the entry.
    std::error_code error;
    const bool pending = fs::exists(record_path(dir, id), error) ||
                         fs::exists(staged_path(dir, id, Part::Png), error) ||
                         fs::exists(staged_path(dir, id, Part::Json), error) ||
                         fs::exists(staged_path(dir, id, Part::Thumbnail), error);
    if (!pending) return;
    std::lock_guard guard(change_lock());
    recover_locked(dir, id);
}

void recover_all_entry_files(const fs::path& dir) {
    std::set<std::string> ids;
    try {
        std::error_code error;
        fs::directory_iterator entry(dir, error);
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            const std::optional<std::string> name = utf8_from_path(entry->path().filename());
            if (!name) continue;
            for (const std::string_view suffix : {".pending", ".png.new", ".json.new", ".thumb.png.new"}) {
                if (name->size() > suffix.size() && name->ends_with(suffix)) {
                    std::string id = name->substr(0, name->size() - suffix.size());
                    // "x.thumb.png.new" also ends in ".png.new"; the thumbnail's id is the shorter one.
                    if (suffix == ".png.new" && id.ends_with(".thumb")) continue;
                    ids.insert(std::move(id));
                    break;
                }
            }
        }
    } catch (const std::exception&) {
        return;
    }
    for (const std::string& id : ids) recover_entry_files(dir, id);
}

std::vector<fs::path> entry_change_paths(const fs::path& dir, std::string_view id) {
    return {record_path(dir, id), staged_path(dir, id, Part::Png), staged_path(dir, id, Part::Json),
            staged_path(dir, id, Part::Thumbnail)};
}
