/*
 * Opens files through POSIX calls and hands them back as stdio streams, with errno carried into
 * the caller's error code on failure and that code cleared on success.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "images/file_open.h"

std::FILE* open_new_file(const std::filesystem::path& path, std::error_code& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        error.assign(errno, std::generic_category());
        ::close(fd);
        // O_EXCL means this call made the file, so removing it discards nobody's data; the
        // separate code keeps fdopen's error.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return nullptr;
    }
    error.clear();
    return file;
}

std::FILE* open_file_for_reading(const std::filesystem::path& path, std::error_code& error) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");  // e: close on exec
    if (!file) error.assign(errno, std::generic_category());
    else error.clear();
    return file;
}
