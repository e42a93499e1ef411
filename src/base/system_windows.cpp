#include "base/system.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/utf.h"

// Paths are UTF-16 here; the conversions below rely on it.
static_assert(sizeof(wchar_t) == 2);

std::optional<std::filesystem::path> env_path(const char* name) {
    // The wide call: getenv would hand non-ASCII folder names over in the ANSI code page, with losses.
    const std::wstring wide_name(name, name + std::strlen(name));  // our names are ASCII
    const wchar_t* value = _wgetenv(wide_name.c_str());
    if (!value) return std::nullopt;
    return std::filesystem::path(value);
}

std::filesystem::path temp_folder() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);  // GetTempPathW, then a check
    if (!error) return folder;
    if (auto temp = env_path("TEMP")) return *temp;
    return L"C:\\Windows\\Temp";
}

LocalTime local_time_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    const __time64_t seconds = ms / 1000;
    std::tm local{};
    _localtime64_s(&local, &seconds);
    return {local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour, local.tm_min,
            local.tm_sec,         static_cast<int>(ms % 1000)};
}

// Our own strict conversion: path::u8string may throw or substitute on a name with an unpaired surrogate.
std::optional<std::string> utf8_from_path(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}

std::string utf8_from_path_lossy(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return utf8_from_utf16_lossy(std::u16string(wide.begin(), wide.end()));
}

std::filesystem::path path_from_utf8(std::string_view utf8) {
    const std::u16string wide = utf16_from_utf8(utf8);
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}
