#include "history/stored_images.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <chrono>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "annotation/annotation_file.h"
#include "base/file_read.h"
#include "history/history.h"
#include "images/png.h"
#include "base/system.h"

namespace fs = std::filesystem;

namespace {

struct ImageStore {
    std::mutex lock;
    std::unordered_map<std::string, SharedBitmap> images;
};

// Created on first use and never destroyed: the pruning thread at start is detached and may still run while the
// process ends.
ImageStore& image_store() {
    static ImageStore* const IMAGE_STORE = new ImageStore;
    return *IMAGE_STORE;
}

void insert_stored(const std::string& id, SharedBitmap image) {
    ImageStore& store = image_store();
    std::lock_guard guard(store.lock);
    store.images.insert_or_assign(id, std::move(image));
}

SharedBitmap find_stored(std::string_view id) {
    ImageStore& store = image_store();
    std::lock_guard guard(store.lock);
    const auto found = store.images.find(std::string(id));
    return found == store.images.end() ? nullptr : found->second;
}

uint64_t unix_time_ns_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return ns < 0 ? 0 : static_cast<uint64_t>(ns);
}

std::span<const uint8_t> bytes_of(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

template <class Native>
bool native_ends_with(const Native& name, const Native& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string stored_image_id(uint64_t unix_time_ns, uint64_t seq) {
    char text[32];
    char* end = std::to_chars(text, text + 16, unix_time_ns, 16).ptr;
    end = std::to_chars(end, end + 16, seq, 16).ptr;
    return std::string(text, end);
}

bool is_stored_image_id(std::string_view id) {
    return !id.empty() && id.size() <= 32 &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::optional<fs::path> stored_image_path(const fs::path& dir, std::string_view id) {
    if (!is_stored_image_id(id)) return std::nullopt;
    return dir / ("img-" + std::string(id) + ".png");
}

std::optional<fs::path> stored_image_path(std::string_view id) { return stored_image_path(history_dir(), id); }

std::string store_image(const fs::path& dir, SharedBitmap image) {
    assert(image && "store_image needs a picture");
    const std::string id = stored_image_id(unix_time_ns_now(), STORED_IMAGE_SEQ.fetch_add(1));
    insert_stored(id, image);
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    // A failed write only means the picture is missing after the next start; the cache holds it until then.
    (void)write_png(*stored_image_path(dir, id), *image);
    return id;
}

std::string store_image(SharedBitmap image) { return store_image(history_dir(), std::move(image)); }

SharedBitmap load_stored_image(const fs::path& dir, std::string_view id) {
    const std::optional<fs::path> path = stored_image_path(dir, id);
    if (!path) return nullptr;
    if (SharedBitmap cached = find_stored(id)) return cached;
    std::optional<RgbaBitmap> decoded;
    try {
        if (const std::optional<std::string> bytes = whole_file_bytes(*path, MAX_PNG_FILE_BYTES)) decoded = read_png(bytes_of(*bytes));
    } catch (const std::exception&) {  // bad_alloc for a file too large to hold
        return nullptr;
    }
    if (!decoded) return nullptr;
    // Two loads of one id may overlap; the later insertion wins and both bitmaps are correct.
    auto image = std::make_shared<const RgbaBitmap>(std::move(*decoded));
    insert_stored(std::string(id), image);
    return image;
}

SharedBitmap load_stored_image(std::string_view id) { return load_stored_image(history_dir(), id); }

bool is_image_stored(std::string_view id) { return find_stored(id) != nullptr; }

void prune_stored_images(const fs::path& dir, const std::vector<NamedPictures>& already_read) {
    struct Candidate {
        fs::path path;
        std::string id;
    };
    std::vector<Candidate> candidates;
    std::set<std::string> named;
    try {
        std::error_code error;
        fs::directory_iterator entry(dir, error);
        const fs::path::string_type json_suffix = fs::path(".json").native();
        for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
            const fs::path& path = entry->path();
            const std::optional<std::string> name = utf8_from_path(path.filename());
            if (name && name->size() > 7 && name->starts_with("img-") && name->ends_with(".png")) {
                candidates.push_back({path, name->substr(4, name->size() - 8)});
            } else if (native_ends_with(path.filename().native(), json_suffix)) {
                const auto known = std::find_if(already_read.begin(), already_read.end(), [&](const NamedPictures& n) {
                    return name && *name == n.entry_id + ".json";
                });
                if (known != already_read.end()) {
                    named.insert(known->pictures.begin(), known->pictures.end());
                    continue;
                }
                const std::optional<std::vector<Item>> items = read_item_list_file(path);
                if (!items) return;
                for (const Item& item : *items) {
                    if (const auto* image = std::get_if<Image>(&item.kind); image && is_stored_image_id(image->src))
                        named.insert(image->src);
                }
            }
        }
        if (error) return;  // a folder not listed to the end may hide the file that names a picture
    } catch (const std::exception&) {
        return;
    }
    for (const Candidate& candidate : candidates) {
        // Asked now rather than before the listing: a picture registered meanwhile is in the cache before its file
        // was written, so any file the listing saw is either old or protected here.
        if (named.contains(candidate.id) || is_image_stored(candidate.id)) continue;
        std::error_code ignored;
        fs::remove(candidate.path, ignored);
    }
}

void prune_stored_images(const std::vector<NamedPictures>& already_read) {
    prune_stored_images(history_dir(), already_read);
}
