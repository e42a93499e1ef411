#include "winsys/folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>

#include "settings/settings.h"
#include "base/system.h"
#include "winsys/folders_model.h"
#include "winsys/owned.h"

namespace {

void free_co_text(wchar_t* text) { CoTaskMemFree(text); }
using OwnedCoText = Owned<wchar_t*, free_co_text>;

// Failure becomes an empty optional, which makes the model functions move on to the profile
// folder.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    wchar_t* text = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &text);
    // The text is ours to free even when the call fails.
    const OwnedCoText owned{text};
    if (FAILED(result) || !text) return std::nullopt;
    // The path copies the text before owned frees it.
    return std::filesystem::path(text);
}

}  // namespace

std::filesystem::path default_picture_dir() {
    return picture_dir_from(known_folder(FOLDERID_Pictures), env_path("USERPROFILE"), temp_folder());
}

std::filesystem::path default_video_dir() {
    return video_dir_from(known_folder(FOLDERID_Videos), env_path("USERPROFILE"), temp_folder());
}

std::filesystem::path resolve_video_dir() {
    // A set value wins without any shell lookup.
    if (auto dir = get_settings().video_dir) return *dir;
    return default_video_dir();
}
