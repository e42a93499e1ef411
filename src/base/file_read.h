#pragma once
// Whole-file reads of files that come from the disk as they are: a folder may hold anything under a name the
// program expects (a device, a pipe, a file of gigabytes), and a reader must neither block nor read without end.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

struct FileRead {
    enum class Status : uint8_t {
        Read,        // bytes hold the whole file
        Missing,     // nothing of that name
        NotRegular,  // a folder, a device, a pipe: never opened
        TooLarge,    // larger than the limit, told by its size before a byte was read
        Failed,      // it could not be opened or read (error says why where the system told)
    } status = Status::Failed;
    std::string bytes;
    std::error_code error;
    bool ok() const { return status == Status::Read; }
};

// Reads path whole when it is a regular file of at most max_bytes. A name Windows gives a device (CON, NUL, COM1,
// LPT1, … with any extension) is never opened, on any system: opening one there opens the device.
FileRead read_whole_file(const std::filesystem::path& path, uint64_t max_bytes);
// The bytes when read_whole_file read them; none for every other outcome, for callers that treat all alike.
std::optional<std::string> whole_file_bytes(const std::filesystem::path& path, uint64_t max_bytes);

// Whether a file name is one that Windows takes for a device: CON, PRN, AUX, NUL, COM0-9 or LPT0-9, in any case,
// alone or before a dot, trailing blanks ignored.
bool is_device_name(std::string_view file_name);
