#pragma once
#include <filesystem>
#include <optional>
#include <string_view>

// The native save dialog, modal on the calling thread (any thread, a worker included) until the user closes it.
// name: the proposed name without extension (UTF-8), shown with ".png". start_folder: none opens the Pictures
// folder, an empty path leaves the choice to the dialog. None when the user cancels or the dialog cannot be
// shown; a chosen name without an extension gets the extension of the file type chosen in the dialog.
std::optional<std::filesystem::path> save_dialog(std::string_view name,
                                                 const std::optional<std::filesystem::path>& start_folder);

// Whether this thread can create the dialog object at all; shows nothing.
bool can_create_save_dialog();
