#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "images/file_open.h"

// msvcrt's fopen knows no "x" mode, so the exclusive creation goes through _wopen and the stream is put on top of
// the descriptor.
std::FILE* open_new_file(const std::filesystem::path& path, std::error_code& error) {
    const int fd =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return nullptr;
    }
    std::FILE* file = ::_fdopen(fd, "wb");
    if (!file) {
        error.assign(errno, std::generic_category());
        ::_close(fd);
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        return nullptr;
    }
    error.clear();
    return file;
}

std::FILE* open_file_for_reading(const std::filesystem::path& path, std::error_code& error) {
    _doserrno = 0;
    std::FILE* file = ::_wfopen(path.c_str(), L"rbN");  // N: not inherited by child processes
    // The system's own code where the runtime kept one, so that the message comes from the system in its language.
    if (!file && _doserrno) error.assign(static_cast<int>(_doserrno), std::system_category());
    else if (!file) error.assign(errno, std::generic_category());
    else error.clear();
    return file;
}
