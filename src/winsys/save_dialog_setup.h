#pragma once
// The two halves of save_dialog around showing it, for a test that shows and answers the native dialog itself.
// Windows only.
#include <windows.h>
#include <shobjidl.h>

#include <filesystem>
#include <optional>
#include <string_view>

// File types, title, proposed name, default extension and start folder, as save_dialog sets them.
void configure_save_dialog(IFileSaveDialog& dialog, std::string_view name,
                           const std::optional<std::filesystem::path>& start_folder);
// The chosen path as saved: a name without an extension takes the one of the file type the dialog reports.
std::filesystem::path saved_path(IFileSaveDialog& dialog, std::filesystem::path chosen);
