#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/file_write.h"  // file_error_text

// Whole-file writes that never destroy what was there: the bytes go to a new temporary file in the target's folder
// ("~lw" + 8 hex digits + ".tmp"), reach the disk, and replace the target only once complete (replace_file_through:
// in place when a holder of the target refuses the rename). On any failure the temporary file is removed and the
// old file, if any, is untouched. Temporary files a crash left in that folder are removed first.

struct FileReplaceError {
    enum class Stage { None, Create, Write } stage = Stage::None;  // Create: the temporary file could not be made
    std::string text;                                              // the system's text, no prefix
    bool ok() const { return stage == Stage::None; }
};

FileReplaceError replace_file(const std::filesystem::path& target, std::span<const uint8_t> bytes);
