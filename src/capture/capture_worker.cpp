#include "capture/capture_worker.h"

#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "history/history.h"
#include "images/image_files.h"
#include "settings/system.h"
#include "settings/ui_lang.h"

namespace {

std::string text(std::string_view german, std::string_view english) { return std::string(tr(german, english)); }

std::string path_for_users(const std::filesystem::path& path) {
    // A name without UTF-8 form (an unpaired surrogate) is rare enough that its folder is shown alone.
    if (std::optional<std::string> utf8 = utf8_from_path(path)) return *utf8;
    return utf8_from_path(path.parent_path()).value_or(std::string());
}

bool copies_to_clipboard(CaptureAction action, const Settings& settings) {
    return action == CaptureAction::Copy || (action == CaptureAction::Edit && settings.copy_after_capture);
}

// Success as a line in the status bar, failure in the error dialog with the text the step gave.
void report_outcome(const WorkerServices& services, const Result<>& outcome, std::string success) {
    if (outcome.ok()) services.send_event(event::Status{std::move(success)});
    else services.send_event(event::Error{outcome.error});
}

void run_steps(CapturedImage captured, const Settings& settings, const WorkerServices& services) {
    // The snapshot's history_max: whether it may prune, and what it keeps, is the history's one rule.
    const std::optional<uint64_t> prune_to = settings.history_max;
    const HistoryId id = services.new_id();
    // One reference travels to the GUI, this one lives until the worker ends; the pixels are never copied.
    const SharedBitmap image = std::make_shared<const RgbaBitmap>(std::move(captured.image));
    const CaptureAction action = captured.action;

    services.send_event(event::Captured{id, image, action == CaptureAction::Edit});

    if (copies_to_clipboard(action, settings))
        report_outcome(services, services.copy_to_clipboard(*image),
                       text("In die Zwischenablage kopiert.", "Copied to the clipboard."));

    // A history that cannot be written is worth a line in the status bar, not a dialog: the capture itself is
    // already in the GUI and on the clipboard.
    if (Result<> stored = services.save_history(id, *image, prune_to); !stored.ok())
        services.send_event(event::Status{text("Verlauf", "History") + ": " + stored.error});

    if (settings.autosave) {
        const std::filesystem::path folder = autosave_folder(settings, services.picture_dir());
        Result<> saved =
            services.autosave(*image, folder, default_file_name(id), autosave_extension(settings.autosave_format));
        if (!saved.ok()) services.send_event(event::Error{saved.error});
    }

    if (action == CaptureAction::SaveAs) {
        // A cancelled dialog is the user's answer, not a failure: nothing to report.
        const std::optional<std::filesystem::path> chosen =
            services.save_dialog(default_file_name(id), settings.last_dir);
        if (chosen)
            report_outcome(services, services.save_file(*image, *chosen),
                           text("Gespeichert:", "Saved:") + " " + path_for_users(*chosen));
    }
}

std::string failure_text(std::string_view cause) {
    std::string message =
        text("Der Screenshot konnte nicht verarbeitet werden.", "The screenshot could not be processed.");
    if (!cause.empty()) message += "\n" + std::string(cause);
    return message;
}

}  // namespace

void run_capture_worker(CapturedImage captured, const Settings& settings, const WorkerServices& services) {
    // Library exceptions (allocation, file system) end here; the thread that runs this must not see them.
    try {
        run_steps(std::move(captured), settings, services);
    } catch (const std::exception& error) {
        services.send_event(event::Error{failure_text(error.what())});
    } catch (...) {
        services.send_event(event::Error{failure_text({})});
    }
}

std::filesystem::path autosave_folder(const Settings& settings, const std::filesystem::path& picture_dir) {
    if (settings.autosave_dir && !settings.autosave_dir->empty()) return *settings.autosave_dir;
    return picture_dir / "Screenshots";
}

std::string_view autosave_extension(ImageFormat format) { return format == ImageFormat::Jpg ? "jpg" : "png"; }

Result<> autosave_image(const RgbaBitmap& image, const std::filesystem::path& folder, std::string_view stem,
                        std::string_view extension) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path path = unique_path(folder, stem, extension);
    Result<> saved = save_image_file(image, path);
    if (!saved.ok()) {
        // unique_path claimed the name with an empty file; leave nothing behind, but never a file with content.
        std::error_code status_error;
        if (std::filesystem::is_regular_file(path, status_error) && std::filesystem::file_size(path, status_error) == 0)
            std::filesystem::remove(path, ignored);
    }
    return saved;
}
