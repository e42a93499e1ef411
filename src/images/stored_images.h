#pragma once
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "images/rgba_bitmap.h"

// Pictures pasted into a screenshot. Each is kept once as "img-" + id + ".png" in the history folder, and in
// memory in a process-wide cache (IMAGE_STORE, behind its own lock) that only grows while the process runs. An
// Image item names its picture by the id in its src. Each operation has a form over an explicit folder, used by the
// tests, and one over history_dir().

// Second part of every id; taken and incremented in one step per registration.
inline std::atomic<uint64_t> STORED_IMAGE_SEQ{0};

// The id of a registration: the time in nanoseconds since 1970 (UTC), then seq, each in lower-case hexadecimal
// without leading zeros: (1741944605042123400, 26) gives "182ca16399f1a2881a".
std::string stored_image_id(uint64_t unix_time_ns, uint64_t seq);

// Only such ids name a file: non-empty lower-case hexadecimal, at most 32 digits. An src read from an annotation
// file that is anything else (a path, upper case, empty) names no stored image.
bool is_stored_image_id(std::string_view id);

// The folder joined with "img-" + id + ".png"; none when id is not a stored-image id.
std::optional<std::filesystem::path> stored_image_path(const std::filesystem::path& dir, std::string_view id);
std::optional<std::filesystem::path> stored_image_path(std::string_view id);

// Registers the picture under a new id and writes its file (creating the folder). It is in the cache before the
// file exists, so no pruning pass can find the file unprotected. Never fails for the caller: when the file cannot
// be written the picture lives in the cache until the process ends.
std::string store_image(const std::filesystem::path& dir, SharedBitmap image);
std::string store_image(SharedBitmap image);

// The cached picture, else the decoded file, which is then cached; null when neither exists (nothing is cached,
// so a later call tries again) or id is not a stored-image id. The lock is not held while decoding.
SharedBitmap load_stored_image(const std::filesystem::path& dir, std::string_view id);
SharedBitmap load_stored_image(std::string_view id);

// Whether the cache holds id: registered or loaded in this run.
bool is_image_stored(std::string_view id);

// Removes every "img-*.png" that no annotation file in the folder names and that is not in the cache. The cache
// is asked again right before each removal, so a picture registered while the pass runs survives. When the folder
// cannot be listed to the end or any annotation file cannot be read or parsed, nothing is removed: that file might
// have named any of them.
// already_read: entries whose annotation file the caller has read whole, with the pictures it names; their files
// are not parsed again (the entry opened at start is).
struct NamedPictures {
    std::string entry_id;
    std::vector<std::string> pictures;
};
void prune_stored_images(const std::filesystem::path& dir, const std::vector<NamedPictures>& already_read = {});
void prune_stored_images(const std::vector<NamedPictures>& already_read = {});
