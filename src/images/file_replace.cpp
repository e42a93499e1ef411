#include "images/file_replace.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <system_error>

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

FileReplaceError replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    const std::filesystem::path folder = target.parent_path();
    remove_leftover_temporary_files(folder);
    FileWriteError written;
    for (int attempt = 0; attempt < 32; ++attempt) {
        written = replace_file_through(target, folder / temporary_name(next_temporary_number()), bytes, Temporary::New);
        if (written.stage != FileWriteError::Stage::Create || written.error != std::errc::file_exists) break;
    }
    if (written.ok()) return {};
    const auto stage = written.stage == FileWriteError::Stage::Create ? FileReplaceError::Stage::Create
                                                                      : FileReplaceError::Stage::Write;
    return {stage, file_error_text(written.error)};
}
