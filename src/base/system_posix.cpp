#include "base/system.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "base/utf.h"

std::optional<std::filesystem::path> env_path(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path temp_folder() {
    // Not std::filesystem::temp_directory_path: it fails when the folder is missing, and callers only append names.
    if (auto folder = env_path("TMPDIR")) return *folder;
    return "/tmp";
}

LocalTime local_time_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec,         static_cast<int>(ms % 1000)};
}

unsigned usable_processors() {
    // sched_getaffinity fails with EINVAL when the set is smaller than the kernel's, so it grows until it fits.
    for (size_t count = 1024; count <= (size_t{1} << 20); count *= 2) {
        cpu_set_t* set = CPU_ALLOC(count);
        if (!set) break;
        const size_t bytes = CPU_ALLOC_SIZE(count);
        const bool read = sched_getaffinity(0, bytes, set) == 0;
        const bool too_small = !read && errno == EINVAL;
        const int usable = read ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (usable > 0) return static_cast<unsigned>(usable);
        if (!too_small) break;
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

// File names here are bytes; the file format needs UTF-8, so other bytes have no written form.
std::optional<std::string> utf8_from_path(const std::filesystem::path& path) {
    if (!is_utf8(path.native())) return std::nullopt;
    return path.native();
}

std::string utf8_from_path_lossy(const std::filesystem::path& path) {
    if (std::optional<std::string> utf8 = utf8_from_path(path)) return *utf8;
    return utf8_from_utf16_lossy(utf16_from_utf8(path.native()));
}

std::filesystem::path path_from_utf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }
