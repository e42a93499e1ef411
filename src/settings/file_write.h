#pragma once
// Whole-file writes for every file the program keeps (settings.json, window.ini, history images, saved images):
// the bytes go to a temporary file in the target's folder, reach the disk, and only then replace the target in one
// step, so a crash or a power cut leaves the old file or the new one, never a cut-off one. The platform steps live
// in file_write_posix.cpp and, for Windows, winsys/file_write_windows.cpp; errors are the system's own codes.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

struct FileWriteError {
    enum class Stage : uint8_t {
        None,    // written
        Create,  // the temporary file could not be made; the target is untouched
        Write,   // writing, flushing or replacing failed; the target is untouched (or, in place, as far as written)
    } stage = Stage::None;
    std::error_code error;
    bool ok() const { return stage == Stage::None; }
};

enum class Temporary : uint8_t {
    New,     // a fresh name: it must not exist yet (errc::file_exists), and it is removed on every failure
    Reused,  // a fixed name (settings.tmp): created or truncated, and left with the new bytes when the rename fails
};

// Writes bytes to temporary and renames it over target. When the system refuses the rename because another
// program holds the target open, letting others read and write it but not delete it, the bytes are written over
// the target in place instead, as a plain create-or-truncate would; the failure is reported only when that fails
// too.
struct FileSystemSteps;
const FileSystemSteps& system_file_steps();
FileWriteError replace_file_through(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                    std::span<const uint8_t> bytes, Temporary kind,
                                    const FileSystemSteps& steps = system_file_steps());

// Removes the files a crashed write left in folder: "~lw" + 8 hex digits + ".tmp", and the names in also, unless
// this process is writing one of them at the moment. Folders of those names stay; failures are ignored.
void remove_leftover_temporary_files(const std::filesystem::path& folder,
                                     std::initializer_list<std::string_view> also = {});

// Creates folder and every missing parent; no error when it exists.
std::error_code create_folders(const std::filesystem::path& folder);

// What a failed file operation met, for the causes users meet most; Other for the rest.
enum class FileFault : uint8_t { Other, NotFound, AccessDenied, InUse, DiskFull };
// Per platform: the system's code as one of the faults.
FileFault file_fault(const std::error_code& error);
// The text for a failed file operation: a common cause in the interface language (the system's own texts speak
// the system's language, which need not be the interface's), else the system's text; no prefix, no final line
// break.
std::string file_error_text(const std::error_code& error);
// Per platform: the system's own text.
std::string system_file_error_text(const std::error_code& error);

// The platform steps, each also as a function of its own. Each error is the system's code of the call that failed.
// Tests hand replace_file_through steps of their own to play a holder that the local system cannot make.
struct FileSystemSteps {
    std::error_code (*write_file_flushed)(const std::filesystem::path&, std::span<const uint8_t>, bool only_if_new);
    std::error_code (*move_replacing)(const std::filesystem::path& from, const std::filesystem::path& to);
    bool (*is_held_without_delete_sharing)(const std::error_code&);
    std::error_code (*overwrite_in_place)(const std::filesystem::path&, std::span<const uint8_t>);
};

// Creates path (only when it does not exist yet with only_if_new, else creating or truncating it), writes bytes
// through 8,192-byte writes and flushes them to the disk before closing it.
std::error_code write_file_flushed(const std::filesystem::path& path, std::span<const uint8_t> bytes, bool only_if_new);

// Renames from over to, replacing it, in one step.
std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether a failed move_replacing means the target is held open without delete sharing, which an in-place write
// may get past.
bool is_held_without_delete_sharing(const std::error_code& error);

// Writes bytes over the existing file path from its start, cuts it to their length and flushes it to the disk.
std::error_code overwrite_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes);
