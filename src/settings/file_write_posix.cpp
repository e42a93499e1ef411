#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "settings/file_write.h"

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Through writes of at most 8,192 bytes, then fsync: rename alone orders nothing, and after a power cut the new
// name could point at a file whose data never reached the disk.
std::error_code write_and_sync(int fd, std::span<const uint8_t> bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, 8192));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return written < 0 ? last_error() : std::make_error_code(std::errc::io_error);
        at += static_cast<size_t>(written);
    }
    if (::fsync(fd) != 0) return last_error();
    return {};
}

std::error_code write_and_close(int fd, std::span<const uint8_t> bytes) {
    std::error_code error = write_and_sync(fd, bytes);
    if (::close(fd) != 0 && !error) error = last_error();
    return error;
}

}  // namespace

std::error_code write_file_flushed(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                   bool only_if_new) {
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (only_if_new ? O_EXCL : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return last_error();
    return write_and_close(fd, bytes);
}

std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
    return {};
}

// An open file never stops a rename here; a folder that refuses new names (EACCES) with a target that may still be
// written does, so that case takes the in-place way as a Windows holder does.
bool is_held_without_delete_sharing(const std::error_code& error) {
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

std::error_code overwrite_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return last_error();
    return write_and_close(fd, bytes);
}

std::error_code create_folders(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error;
}

FileFault file_fault(const std::error_code& error) {
    const std::error_condition condition = error.default_error_condition();
    if (condition == std::errc::no_such_file_or_directory || condition == std::errc::not_a_directory)
        return FileFault::NotFound;
    if (condition == std::errc::permission_denied || condition == std::errc::operation_not_permitted)
        return FileFault::AccessDenied;
    if (condition == std::errc::device_or_resource_busy || condition == std::errc::text_file_busy)
        return FileFault::InUse;
    if (condition == std::errc::no_space_on_device) return FileFault::DiskFull;
    return FileFault::Other;
}

std::string system_file_error_text(const std::error_code& error) { return error.message(); }
