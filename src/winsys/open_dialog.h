#pragma once
// The native dialogs that choose an existing file or a folder. Modal on the calling thread for owner (an HWND, or
// null) until the user closes them; they pump messages meanwhile. None when the user cancels or the dialog
// cannot be shown.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// title and filter_name are UTF-8; extensions without dots ("png"). start: the folder to open in, when it exists.
std::optional<std::filesystem::path> open_file_dialog(void* owner, std::string_view title, std::string_view filter_name,
                                                      const std::vector<std::string>& extensions,
                                                      const std::optional<std::filesystem::path>& start);

std::optional<std::filesystem::path> pick_folder_dialog(void* owner, const std::optional<std::filesystem::path>& start);

// "*.png;*.jpg" for {"png", "jpg"}; "*.*" for none.
std::string open_filter_pattern(const std::vector<std::string>& extensions);
