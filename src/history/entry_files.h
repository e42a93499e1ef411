#pragma once
// The files of one history entry (image, annotation file, thumbnail) change together. Each new file is first
// written beside its target under a staged name (target + ".new"); then a small record, id + ".pending", naming
// the files that change is put in place in one rename; only then are the staged files renamed over their targets
// and the record removed. The record is the moment the new state counts: a crash before it leaves the old
// entry (its staged files are dropped at recovery), a crash after it leaves what recovery completes. Staged names
// end in neither ".png" nor ".json", so no listing takes them for an entry or an annotation file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/result.h"

// The new state of an entry's files.
struct EntryFiles {
    std::optional<std::vector<uint8_t>> png;        // the image's new bytes; none keeps the image as it is
    std::optional<std::string> json;                // the annotation file's new bytes; none removes the file
    std::optional<std::vector<uint8_t>> thumbnail;  // the thumbnail's new bytes; none keeps it as it is
};

// Replaces the entry's files as one. On failure (the system's text, no prefix) the entry is wholly as before, or,
// when the failure came after the record, wholly new once recovery runs.
Result<> write_entry_files(const std::filesystem::path& dir, std::string_view id, const EntryFiles& files);

// Completes the entry's pending change or rolls back a change that never reached its record. Cheap when there
// is none. Every failure is silent; what could not be completed is tried again next time.
void recover_entry_files(const std::filesystem::path& dir, std::string_view id);

// recover_entry_files for every entry of the folder with a record or a staged file.
void recover_all_entry_files(const std::filesystem::path& dir);

// The names beside an entry that are part of it while a change is under way, for deleting an entry whole.
std::vector<std::filesystem::path> entry_change_paths(const std::filesystem::path& dir, std::string_view id);
