#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The few platform services of the portable modules; the build picks system_posix.cpp or system_windows.cpp.

// An environment variable as a path; none when it is not set (an empty value is set).
std::optional<std::filesystem::path> env_path(const char* name);

// The system's temporary folder; its existence is not checked.
std::filesystem::path temp_folder();

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;  // month and day count from 1
};
LocalTime local_time_now();

// The processors this process may run on (its affinity, not the machine's count), at least 1: what a pool of worker
// threads should be sized by.
unsigned usable_processors();

// A path as UTF-8; none when it has no UTF-8 form (an unpaired surrogate on Windows, bytes that are not UTF-8
// elsewhere).
std::optional<std::string> utf8_from_path(const std::filesystem::path& path);
// A path for messages and lists: UTF-8, with U+FFFD where the name has no UTF-8 form.
std::string utf8_from_path_lossy(const std::filesystem::path& path);

// A path from UTF-8 text, e.g. a JSON string.
std::filesystem::path path_from_utf8(std::string_view utf8);
