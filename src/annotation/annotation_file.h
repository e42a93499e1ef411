#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/item.h"

// The annotation file of a history entry: its items as one compact JSON array, one line, no ids. Reading is strict
// and all-or-nothing: a file that breaks any rule reads as no items.

// The file's bytes. Numbers are written finite (a NaN as 0.0, an infinity as the largest float of its sign) and
// text that is not UTF-8 with U+FFFD in place of its broken bytes, so the reader always takes back what was written.
std::string encode_item_list(const std::vector<Item>& items);

// The largest annotation file read (the size is checked before a byte is read): a pen stroke of a million points
// makes a file of about 16 MB.
inline constexpr uint64_t MAX_ANNOTATION_FILE_BYTES = uint64_t{64} << 20;
// The most JSON tokens one file may make (64 bytes each): three times those of that stroke, so that a file of tiny
// values cannot take gigabytes before it is refused.
inline constexpr size_t MAX_ANNOTATION_TOKENS = size_t{12} << 20;

// None when the text breaks any rule. Unknown keys are skipped whatever they hold, however deep. Each item read
// gets a fresh id, rising in file order.
std::optional<std::vector<Item>> parse_item_list(std::string_view bytes);

// parse_item_list with no items in place of a failure.
std::vector<Item> decode_item_list(std::string_view bytes);

// None when the file cannot be read or parsed (a missing file included).
std::optional<std::vector<Item>> read_item_list_file(const std::filesystem::path& file);

// The items of an entry's annotation file, and whether a file was there that could not be read (too large, not a
// regular file, not readable, broken): the caller keeps such a file before anything replaces it.
struct EntryItems {
    std::vector<Item> items;
    bool unreadable = false;
};
EntryItems read_entry_items(const std::filesystem::path& dir, std::string_view id);

// Keeps the entry's unreadable annotation file byte for byte at history_bad_json_path (replacing an older one), or,
// when it cannot even be read, moves it there. False when it is kept neither way: then nothing may overwrite it.
bool keep_unreadable_items(const std::filesystem::path& dir, std::string_view id);

// The items of the history entry id; no items on any failure, a missing file included.
std::vector<Item> load_item_list(const std::filesystem::path& dir, std::string_view id);
std::vector<Item> load_item_list(std::string_view id);
