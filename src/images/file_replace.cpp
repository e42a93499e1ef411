#include "images/file_replace.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "images/file_open.h"

namespace {

// A random start per process and a counter within it: two processes writing into one folder rarely meet, and when
// they do the exclusive creation sends the later one to the next name.
uint32_t next_temporary_number() {
    static std::atomic<uint32_t> NEXT{std::random_device{}()};
    return NEXT.fetch_add(0x9e3779b9u, std::memory_order_relaxed);
}

std::filesystem::path temporary_name(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "~lw%08x.tmp", static_cast<unsigned>(number));
    return name;
}

}  // namespace

std::string file_error_text(const std::error_code& error) { return error.message(); }

FileReplaceError replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    const std::filesystem::path folder = target.parent_path();
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    std::error_code error;
    for (int attempt = 0; attempt < 32 && !file; ++attempt) {
        temporary = folder / temporary_name(next_temporary_number());
        file = open_new_file(temporary, error);
        if (!file && error != std::errc::file_exists) break;
    }
    if (!file) return {FileReplaceError::Stage::Create, file_error_text(error)};

    const auto fail = [&](std::error_code cause) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return FileReplaceError{FileReplaceError::Stage::Write, file_error_text(cause)};
    };
    // The whole image is already in memory; the buffer only bounds the size of each write the system sees.
    std::setvbuf(file, nullptr, _IOFBF, 8192);
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    const std::error_code write_error(errno, std::generic_category());
    // fclose flushes: its failure means the file is incomplete, so it counts like a failed write.
    const bool closed = std::fclose(file) == 0;
    if (written != bytes.size()) return fail(write_error);
    if (!closed) return fail(std::error_code(errno, std::generic_category()));

    // Replaces an existing target in one step, on Windows too (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
    std::filesystem::rename(temporary, target, error);
    if (error) return fail(error);
    return {};
}
