#pragma once
// What happens to a finished screenshot: announced to the GUI, copied, stored in the history, autosaved and, for
// Save, written where the user chooses. The sequence is portable; every effect comes in through WorkerServices,
// which the Windows build binds to the clipboard, the history folder, the image files and the save dialog
// (capture_worker_thread.h) and tests bind to fakes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "events/events.h"
#include "history/history_id.h"
#include "images/rgba_bitmap.h"
#include "settings/result.h"
#include "settings/settings.h"

// The values equal the overlay's results Edit, Copy and Save.
enum class CaptureAction : uint8_t {
    Edit = 0,    // the GUI opens the image in the editor; copied too when copy_after_capture is on
    Copy = 1,    // copied to the clipboard; the editor stays as it is
    SaveAs = 2,  // the save dialog, then the image in the chosen file
};

// Handed from the capture run to the worker, which takes it over. The image is at least 1 x 1.
struct CapturedImage {
    RgbaBitmap image;
    CaptureAction action = CaptureAction::Edit;
};

// The effects of one worker run. Every one is required.
struct WorkerServices {
    std::function<HistoryId()> new_id;
    std::function<void(Event)> send_event;
    // Errors are ready for the error dialog.
    std::function<Result<>(const RgbaBitmap&)> copy_to_clipboard;
    // Image and thumbnail, then pruning to max_entries by the history's rule (none: no pruning); errors without a
    // prefix.
    std::function<Result<>(const HistoryId&, const RgbaBitmap&, std::optional<uint64_t> max_entries)> save_history;
    // Where autosaves go when autosave_dir is not set: "Screenshots" in this folder.
    std::function<std::filesystem::path()> picture_dir;
    // Saves into folder under a free name "stem.extension" (see autosave_image).
    std::function<Result<>(const RgbaBitmap&, const std::filesystem::path& folder, std::string_view stem,
                           std::string_view extension)>
        autosave;
    // Modal; none when the user cancels. name without extension, start_folder as the setting last_dir.
    std::function<std::optional<std::filesystem::path>(std::string_view name,
                                                       const std::optional<std::filesystem::path>& start_folder)>
        save_dialog;
    std::function<Result<>(const RgbaBitmap&, const std::filesystem::path&)> save_file;
};

// The whole sequence for one capture, in this order: a new id; Event::Captured (before any file is written, so
// the GUI shows it from memory at once); the clipboard for Copy, and for Edit with copy_after_capture; the history
// entry; the autosave when autosave is on; the save dialog for SaveAs. Each step runs whatever the earlier ones
// gave. Outcomes go out as Event::Status or Event::Error in the UI language of the moment; an exception from a
// service ends the sequence as an Event::Error. settings is the snapshot taken when the worker started; whether
// the history may be pruned to its history_max is asked once at the start too.
void run_capture_worker(CapturedImage captured, const Settings& settings, const WorkerServices& services);

// The autosave folder: autosave_dir when it is set and not empty, else "Screenshots" in picture_dir.
std::filesystem::path autosave_folder(const Settings& settings, const std::filesystem::path& picture_dir);

// "jpg" for Jpg, else "png".
std::string_view autosave_extension(ImageFormat format);

// Creates folder and its parents (a failure shows up as the save's error), claims a free name with unique_path
// and saves the image there; a claimed name whose save failed is removed again.
Result<> autosave_image(const RgbaBitmap& image, const std::filesystem::path& folder, std::string_view stem,
                        std::string_view extension);
