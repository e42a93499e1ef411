#include "base/file_read.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "base/system.h"

namespace fs = std::filesystem;

bool is_device_name(std::string_view name) {
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    constexpr std::array<std::string_view, 4> PLAIN{"CON", "PRN", "AUX", "NUL"};
    if (std::find(PLAIN.begin(), PLAIN.end(), upper) != PLAIN.end()) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '0' &&
           upper[3] <= '9';
}

FileRead read_whole_file(const fs::path& path, uint64_t max_bytes) {
    FileRead read;
    try {
        if (const std::optional<std::string> name = utf8_from_path(path.filename()); !name || is_device_name(*name)) {
            read.status = FileRead::Status::NotRegular;
            return read;
        }
        const fs::file_status status = fs::status(path, read.error);
        if (!fs::exists(status)) {
            read.status = read.error && read.error != std::errc::no_such_file_or_directory ? FileRead::Status::Failed
                                                                                           : FileRead::Status::Missing;
            return read;
        }
        if (!fs::is_regular_file(status)) {
            read.status = FileRead::Status::NotRegular;
            return read;
        }
        const uintmax_t size = fs::file_size(path, read.error);
        if (read.error) return read;
        if (size > max_bytes) {
            read.status = FileRead::Status::TooLarge;
            return read;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) return read;
        read.bytes.resize(size);
        in.read(read.bytes.data(), std::streamsize(size));
        read.bytes.resize(size_t(in.gcount()));
        // A file that grew since its size was taken is read no further than the limit.
        if (read.bytes.size() == size && size < max_bytes) {
            char more[4096];
            while (in.read(more, sizeof more) || in.gcount() > 0) {
                if (read.bytes.size() + size_t(in.gcount()) > max_bytes) {
                    read.status = FileRead::Status::TooLarge;
                    read.bytes.clear();
                    return read;
                }
                read.bytes.append(more, size_t(in.gcount()));
            }
        }
        if (in.bad()) return read;
        read.status = FileRead::Status::Read;
    } catch (const std::exception&) {  // bad_alloc for a file within the limit but beyond the memory
        read.bytes.clear();
        read.status = FileRead::Status::Failed;
    }
    return read;
}

std::optional<std::string> whole_file_bytes(const fs::path& path, uint64_t max_bytes) {
    FileRead read = read_whole_file(path, max_bytes);
    if (!read.ok()) return std::nullopt;
    return std::move(read.bytes);
}
