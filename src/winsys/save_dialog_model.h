#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The save dialog's settings as data; save_dialog.cpp hands them to the native dialog.

struct SaveFilter {
    std::string_view name;
    std::array<std::string_view, 2> extensions;  // without dot; an empty second entry is unused
};

inline constexpr std::array<SaveFilter, 4> SAVE_FILTERS{{
    {"PNG", {"png", ""}},
    {"JPEG", {"jpg", "jpeg"}},
    {"BMP", {"bmp", ""}},
    {"WebP", {"webp", ""}},
}};

// The dialog's pattern text for a filter: "*.jpg;*.jpeg".
std::string filter_pattern(const SaveFilter& filter);

// In the current UI language.
std::string_view save_dialog_title();

// The file name the dialog proposes: the caller's name with ".png".
std::string proposed_file_name(std::string_view name);

// The given start folder, else the Pictures folder. An empty result leaves the start folder to the dialog.
std::filesystem::path dialog_start_folder(const std::optional<std::filesystem::path>& given,
                                          const std::filesystem::path& pictures);

// A chosen name without an extension gets the first extension of the file type chosen in the dialog (an index
// into SAVE_FILTERS; "png" for one out of range); a name with one keeps it, which then decides the format. A name
// whose only dot is its first character (".png") has none; "Bericht 2.0" has "0".
std::filesystem::path with_default_extension(std::filesystem::path chosen, size_t filter_index);
