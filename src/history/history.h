#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_id.h"
#include "images/rgba_bitmap.h"
#include "settings/result.h"
#include "settings/system.h"

// The history of screenshots is one folder; an entry exists exactly as long as its image id + ".png" does, next to
// its annotation file id + ".json" and its thumbnail id + ".thumb.png". Nothing here keeps state of its own except
// the ids already handed out; every failure of the file system is silent except in save_history_entry.
// Each operation has a form over an explicit folder, used by the tests, and one over history_dir().

// "Lumiwren\Verlauf" in the folder named by LOCALAPPDATA, or in the temporary folder when it is not set.
// Touches nothing on disk.
std::filesystem::path history_dir();
std::filesystem::path history_dir_from(const std::optional<std::filesystem::path>& local_appdata,
                                       const std::filesystem::path& temp_folder);

std::filesystem::path history_png_path(const std::filesystem::path& dir, std::string_view id);
std::filesystem::path history_json_path(const std::filesystem::path& dir, std::string_view id);
std::filesystem::path thumb_path(const std::filesystem::path& dir, std::string_view id);
// id + ".json.bad": an annotation file that could not be read, kept as it was; it goes with its entry.
std::filesystem::path history_bad_json_path(const std::filesystem::path& dir, std::string_view id);
std::filesystem::path history_png_path(std::string_view id);
std::filesystem::path history_json_path(std::string_view id);
std::filesystem::path thumb_path(std::string_view id);

// "20250314-093005-042": date, time and milliseconds, zero-padded.
HistoryId history_id_from_time(const LocalTime& time);

// The id of now, with a counter 1, 2, … appended while the image of that id exists (anything that answers a status
// query counts) or the id was already handed out in this process, so two threads in the same millisecond never
// share one. Creates nothing.
HistoryId new_history_id(const std::filesystem::path& dir, const LocalTime& now);
HistoryId new_history_id();

// The id a file name in the folder stands for: "notes.png" is "notes"; thumbnails, stored images ("img-…") and
// other files are none.
std::optional<HistoryId> is_history_png_name(std::string_view name);

// Whether an id has the form new_history_id gives: eight digits, '-', six digits, '-', three digits and an optional
// counter of more digits. Only entries of this form are the program's to prune.
bool is_history_id_form(std::string_view id);

// Newest first (descending byte order, so an id with a counter precedes its base id); empty when the folder cannot
// be read. An entry the system cannot read is skipped and the listing goes on.
std::vector<HistoryId> list_history_ids(const std::filesystem::path& dir);
std::vector<HistoryId> list_history_ids();

// One step of reading a folder: the next entry's path, an entry that could not be read (none), or the end (false).
// The listing reads the folder through this, so that tests can hand it a failing entry.
using NextFolderEntry = std::function<bool(std::optional<std::filesystem::path>& entry)>;
std::vector<HistoryId> list_history_ids_from(const NextFolderEntry& next);

// None when the image is missing or cannot be decoded.
std::optional<RgbaBitmap> load_history_image(const std::filesystem::path& dir, std::string_view id);
std::optional<RgbaBitmap> load_history_image(std::string_view id);

// Creates the folder, writes the image and its thumbnail (each replaced whole, never left half-written) and prunes
// to max_entries by prune_history_by_rule, never removing the entry just written; none prunes nothing. Fails,
// with the system's text and no prefix, only when the folder or the image cannot be written; then there is no
// thumbnail and nothing is pruned.
Result<> save_history_entry(const std::filesystem::path& dir, std::string_view id, const RgbaBitmap& image,
                            std::optional<uint64_t> max_entries);
Result<> save_history_entry(std::string_view id, const RgbaBitmap& image, std::optional<uint64_t> max_entries);

// Keeps the max_entries newest entries (at least one) and deletes the rest, counting only entries whose id has the
// form is_history_id_form accepts: files of other names (a user's "Screenshot_01.png") are never counted or
// removed. keep_id, when given, stays whatever its place and counts as one of the kept. Files are removed by the
// names the folder listing gave. Stored images are not touched.
void prune_history(const std::filesystem::path& dir, uint64_t max_entries, std::string_view keep_id = {});
// As above; spared_id, when given, is counted where it stands but never removed.
void prune_history(const std::filesystem::path& dir, uint64_t max_entries, std::string_view keep_id,
                   std::string_view spared_id);

// The entry open in the editor, which no pruning removes: its next autosave would bring back files that nothing
// lists or removes again. The GUI thread sets it; pruning on any thread reads it.
void set_entry_open_in_editor(std::optional<HistoryId> id);

// What the rule of history pruning asks besides the maximum.
struct PruneGuards {
    bool allowed = true;  // history_pruning_allowed of the settings store
    std::optional<HistoryId> open_in_editor;
};
PruneGuards current_prune_guards();

// The one rule by which the history shrinks, for every road that prunes (a capture, a pasted screenshot, a changed
// history_max): nothing while guards.allowed is false; else prune_history keeping just_written (counted among the
// max_entries kept) and sparing the entry open in the editor (kept where it stands; beyond the maximum it costs no
// other entry its place). The short forms take current_prune_guards().
void prune_history_by_rule(const std::filesystem::path& dir, uint64_t max_entries, std::string_view just_written,
                           const PruneGuards& guards);
void prune_history_by_rule(const std::filesystem::path& dir, uint64_t max_entries, std::string_view just_written = {});
void prune_history_by_rule(uint64_t max_entries);

// Removes the image, the annotation file, the thumbnail and what else belongs to the entry (a pending change, a
// kept unreadable annotation file); each failure is ignored.
void delete_history_entry(const std::filesystem::path& dir, std::string_view id);
void delete_history_entry(std::string_view id);

// "14.03.2025 09:30" in German, "2025-03-14 09:30" in English; ids of up to 12 bytes, and ids that are not ASCII
// where the date would be read, come back unchanged.
std::string format_history_date(std::string_view id);

// "Screenshot 2025-03-14 093005", without extension; just "Screenshot" for an id too short, or not ASCII, there.
std::string default_file_name(std::string_view id);
