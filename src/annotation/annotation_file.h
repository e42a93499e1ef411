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

// None when the text breaks any rule. Each item read gets a fresh id, rising in file order.
std::optional<std::vector<Item>> parse_item_list(std::string_view bytes);

// parse_item_list with no items in place of a failure.
std::vector<Item> decode_item_list(std::string_view bytes);

// None when the file cannot be read or parsed (a missing file included).
std::optional<std::vector<Item>> read_item_list_file(const std::filesystem::path& file);

// The items of the history entry id; no items on any failure, a missing file included.
std::vector<Item> load_item_list(const std::filesystem::path& dir, std::string_view id);
std::vector<Item> load_item_list(std::string_view id);
