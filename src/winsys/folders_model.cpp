/*
 * Chooses folders from candidates handed in, which keeps the order of preference apart from the
 * system calls that obtain them. The default folders are only composed as paths; folder_to_open
 * alone queries the disk.
 */
#include "winsys/folders_model.h"

#include <system_error>

namespace {

// An empty path counts as missing; appending "Videos" to it would give a path relative to the
// current directory.
bool is_given(const std::optional<std::filesystem::path>& path) { return path && !path->empty(); }

}  // namespace

std::filesystem::path picture_dir_from(const std::optional<std::filesystem::path>& known_folder,
                                       const std::optional<std::filesystem::path>& user_profile,
                                       const std::filesystem::path& temp_folder) {
    if (is_given(known_folder)) return *known_folder;
    if (is_given(user_profile)) return *user_profile / "Pictures";
    return temp_folder;
}

std::filesystem::path video_dir_from(const std::optional<std::filesystem::path>& known_folder,
                                     const std::optional<std::filesystem::path>& user_profile,
                                     const std::filesystem::path& temp_folder) {
    if (is_given(known_folder)) return *known_folder / "Lumiwren";
    // With no known folder, the profile C:\Users\a gives C:\Users\a\Videos\Lumiwren.
    if (is_given(user_profile)) return *user_profile / "Videos" / "Lumiwren";
    return temp_folder;
}

std::filesystem::path folder_to_open(const std::filesystem::path& folder, const std::filesystem::path& fallback) {
    // Selects the is_directory overload that reports failure here instead of throwing.
    std::error_code error;
    // is_directory follows links, as the shell would; a failed status query is "not a folder".
    if (folder.is_absolute() && std::filesystem::is_directory(folder, error)) return folder;
    // Returned unchecked, even if it does not exist.
    return fallback;
}
