#include "settings/file_write.h"

#include "settings/ui_lang.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Names of the temporary files this process is writing right now: the leftover sweep of one writer must not take
// the file another thread is about to rename. Names alone, not paths, so that two spellings of one folder cannot
// hide a file from the check; the random part makes them unique in practice. Never destroyed: detached workers
// may still write while the process ends.
struct InFlight {
    std::mutex lock;
    std::multiset<fs::path> paths;
};

InFlight& in_flight() {
    static InFlight* const IN_FLIGHT = new InFlight;
    return *IN_FLIGHT;
}

class InFlightGuard {
public:
    explicit InFlightGuard(const fs::path& path) : path_(path.filename()) {
        std::lock_guard guard(in_flight().lock);
        in_flight().paths.insert(path_);
    }
    InFlightGuard(const InFlightGuard&) = delete;
    InFlightGuard& operator=(const InFlightGuard&) = delete;
    ~InFlightGuard() {
        std::lock_guard guard(in_flight().lock);
        in_flight().paths.erase(in_flight().paths.find(path_));
    }

private:
    fs::path path_;
};

bool is_in_flight(const fs::path& name) {
    std::lock_guard guard(in_flight().lock);
    return in_flight().paths.contains(name);
}

// "~lw" + 8 lower-case hex digits + ".tmp", the names replace_file gives its temporary files.
bool is_own_temporary_name(const fs::path::string_type& name) {
    if (name.size() != 15 || name[0] != '~' || name[1] != 'l' || name[2] != 'w') return false;
    for (size_t i = 3; i < 11; ++i) {
        const auto c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return name[11] == '.' && name[12] == 't' && name[13] == 'm' && name[14] == 'p';
}

bool is_one_of(const fs::path::string_type& name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view wanted) {
        return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                          [](auto a, char b) { return a == static_cast<unsigned char>(b); });
    });
}

}  // namespace

const FileSystemSteps& system_file_steps() {
    static constexpr FileSystemSteps STEPS{write_file_flushed, move_replacing, is_held_without_delete_sharing,
                                           overwrite_in_place};
    return STEPS;
}

FileWriteError replace_file_through(const fs::path& target, const fs::path& temporary, std::span<const uint8_t> bytes,
                                    Temporary kind, const FileSystemSteps& steps) {
    const InFlightGuard guard(temporary);
    const bool is_new = kind == Temporary::New;
    if (std::error_code error = steps.write_file_flushed(temporary, bytes, is_new)) {
        std::error_code ignored;
        if (is_new && error != std::errc::file_exists) fs::remove(temporary, ignored);
        return {FileWriteError::Stage::Create, error};
    }
    std::error_code error = steps.move_replacing(temporary, target);
    if (!error) return {};
    // A plain create-or-truncate gets past such a holder; without a rename the old bytes are not kept whole on a
    // crash, which is the price of saving at all.
    const bool held = steps.is_held_without_delete_sharing(error);
    if (held) error = steps.overwrite_in_place(target, bytes);
    std::error_code ignored;
    if (is_new || !error) fs::remove(temporary, ignored);  // after an in-place write it has done its part
    if (error) return {FileWriteError::Stage::Write, error};
    return {};
}

void remove_leftover_temporary_files(const fs::path& folder, std::initializer_list<std::string_view> also) {
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path name = entry->path().filename();
        if (!is_own_temporary_name(name.native()) && !is_one_of(name.native(), also)) continue;
        std::error_code ignored;
        if (!entry->is_regular_file(ignored) || is_in_flight(name)) continue;
        fs::remove(entry->path(), ignored);
    }
}

std::string file_error_text(const std::error_code& error) {
    switch (file_fault(error)) {
        case FileFault::NotFound:
            return std::string(
                tr("Die Datei oder der Ordner wurde nicht gefunden.", "The file or folder was not found."));
        case FileFault::AccessDenied: return std::string(tr("Zugriff verweigert.", "Access is denied."));
        case FileFault::InUse:
            return std::string(
                tr("Die Datei wird von einem anderen Programm verwendet.", "The file is in use by another program."));
        case FileFault::DiskFull:
            return std::string(
                tr("Auf dem Datenträger ist nicht genug Platz.", "There is not enough space on the disk."));
        case FileFault::Other: break;
    }
    return system_file_error_text(error);
}
