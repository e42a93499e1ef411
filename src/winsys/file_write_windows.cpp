// The Windows steps of the portable file writes (settings/file_write.h), compiled into lw_settings: the C runtime
// would lose the system's error code (std::filesystem::rename turns every refusal into EACCES or EIO) and only
// knows English texts for it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "settings/file_write.h"
#include "settings/hotkey_names.h"  // utf8_from_utf16_lossy
#include "settings/ui_lang.h"
#include "winsys/system_error.h"

namespace {

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // The close is the last chance to hear of a failed write.
    std::error_code close() {
        const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
        return closed ? std::error_code() : last_error();
    }

private:
    HANDLE handle_;
};

// Through writes of at most 8,192 bytes.
std::error_code write_all(FileHandle& file, std::span<const uint8_t> bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 8192));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + at, chunk, &written, nullptr)) return last_error();
        if (written == 0) return {ERROR_WRITE_FAULT, std::system_category()};
        at += written;
    }
    return {};
}

// FlushFileBuffers before closing: a rename can reach the disk before the data it names, and after a power cut the
// new name would point at zeros.
std::error_code write_flush_close(FileHandle& file, std::span<const uint8_t> bytes) {
    if (const std::error_code error = write_all(file, bytes)) return error;
    if (!FlushFileBuffers(file.get())) return last_error();
    return file.close();
}

std::u16string u16(const wchar_t* text, size_t length) { return std::u16string(text, text + length); }

}  // namespace

std::error_code write_file_flushed(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                   bool only_if_new) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, only_if_new ? CREATE_NEW : CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD code = GetLastError();
        // The portable callers test for a taken name the portable way.
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return std::make_error_code(std::errc::file_exists);
        return {static_cast<int>(code), std::system_category()};
    }
    return write_flush_close(file, bytes);
}

std::error_code move_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    // WRITE_THROUGH: the call returns once the new name is on the disk.
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return last_error();
    return {};
}

// A holder without FILE_SHARE_DELETE makes the rename fail with one of these; so do a read-only target and missing
// rights, for which the in-place write then fails in turn and reports its own reason.
bool is_held_without_delete_sharing(const std::error_code& error) {
    return error.category() == std::system_category() &&
           (error.value() == ERROR_ACCESS_DENIED || error.value() == ERROR_SHARING_VIOLATION);
}

std::error_code overwrite_in_place(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // Sharing everything: the holder has the file open for reading and writing and lets others do the same.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return last_error();
    // The new content first, then the cut: a shorter file never holds a stretch of zeros.
    if (const std::error_code error = write_all(file, bytes)) return error;
    if (!SetEndOfFile(file.get())) return last_error();
    if (!FlushFileBuffers(file.get())) return last_error();
    return file.close();
}

std::error_code create_folders(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        return {ERROR_ALREADY_EXISTS, std::system_category()};
    }
    const std::filesystem::path parent = folder.parent_path();
    if (parent != folder && !parent.empty() && parent != folder.root_path())
        if (std::error_code error = create_folders(parent)) return error;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return last_error();
    return {};
}

FileFault file_fault(const std::error_code& error) {
    if (error.category() != std::system_category()) return FileFault::Other;
    switch (static_cast<DWORD>(error.value())) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH: return FileFault::NotFound;
        case ERROR_ACCESS_DENIED: return FileFault::AccessDenied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return FileFault::InUse;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return FileFault::DiskFull;
        default: return FileFault::Other;
    }
}

std::string system_file_error_text(const std::error_code& error) {
    if (error.category() == std::system_category()) return system_error_text(static_cast<DWORD>(error.value()));
    return error.message();
}

std::string system_error_text(DWORD code) {
    wchar_t* text = nullptr;
    // The interface's language first, where Windows has its texts installed; else language 0: the user's
    // language, then the system's.
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    const DWORD interface_language = MAKELANGID(ui_is_english() ? LANG_ENGLISH : LANG_GERMAN, SUBLANG_NEUTRAL);
    DWORD length =
        FormatMessageW(flags, nullptr, code, interface_language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0) {
        LocalFree(text);
        text = nullptr;
        length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    }
    std::u16string message = text ? u16(text, length) : std::u16string();
    LocalFree(text);
    while (!message.empty() && (message.back() == u'\n' || message.back() == u'\r' || message.back() == u' '))
        message.pop_back();
    if (!message.empty()) return utf8_from_utf16_lossy(message);
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(code));
    return std::string(tr("Fehler ", "Error ")) + number;
}
