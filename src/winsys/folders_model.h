#pragma once
#include <filesystem>
#include <optional>

// The folder decisions behind folders.h, with the environment passed in. A known folder that could not be read
// is none; an empty one counts as none. An empty USERPROFILE counts as unset: a relative "Pictures" would be
// resolved against whatever the current folder is.

// The known Pictures folder, else USERPROFILE\Pictures, else the temporary folder.
std::filesystem::path picture_dir_from(const std::optional<std::filesystem::path>& known_folder,
                                       const std::optional<std::filesystem::path>& user_profile,
                                       const std::filesystem::path& temp_folder);

// The known Videos folder with "Lumiwren", else USERPROFILE\Videos\Lumiwren, else the temporary folder itself.
std::filesystem::path video_dir_from(const std::optional<std::filesystem::path>& known_folder,
                                     const std::optional<std::filesystem::path>& user_profile,
                                     const std::filesystem::path& temp_folder);

// What a folder path from settings.json may open: the path itself only when it is absolute and names an existing
// folder, else the fallback. Outside input must never pick a program, a document or a URL for the shell to run.
std::filesystem::path folder_to_open(const std::filesystem::path& folder, const std::filesystem::path& fallback);
