#include "capture/capture_worker_thread.h"

#include <objbase.h>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "history/history.h"
#include "images/image_files.h"
#include "settings/ui_lang.h"
#include "winsys/clipboard.h"
#include "winsys/com_apartment.h"
#include "winsys/folders.h"
#include "winsys/save_dialog.h"

namespace {

void report_failure() noexcept {
    try {
        send_event(event::Error{std::string(
            tr("Der Screenshot konnte nicht verarbeitet werden.", "The screenshot could not be processed."))});
    } catch (...) {
        // Not even the report could be queued (out of memory): nothing is left to tell anyone.
    }
}

// Workers that have not finished yet; Quit waits for them.
std::mutex RUNNING_LOCK;
std::condition_variable RUNNING_DONE;
int RUNNING_WORKERS = 0;

struct RunningWorker {
    RunningWorker() {
        const std::lock_guard lock(RUNNING_LOCK);
        ++RUNNING_WORKERS;
    }
    ~RunningWorker() {
        {
            const std::lock_guard lock(RUNNING_LOCK);
            --RUNNING_WORKERS;
        }
        RUNNING_DONE.notify_all();
    }
    RunningWorker(const RunningWorker&) = delete;
    RunningWorker& operator=(const RunningWorker&) = delete;
};

}  // namespace

bool wait_for_capture_workers(std::chrono::milliseconds timeout) {
    std::unique_lock lock(RUNNING_LOCK);
    return RUNNING_DONE.wait_for(lock, timeout, [] { return RUNNING_WORKERS == 0; });
}

WorkerServices system_worker_services() {
    return {
        .new_id = [] { return new_history_id(); },
        .send_event = send_event,
        .copy_to_clipboard = copy_image_to_clipboard,
        .save_history = [](const HistoryId& id, const RgbaBitmap& image,
                           std::optional<uint64_t> max_entries) { return save_history_entry(id, image, max_entries); },
        .picture_dir = default_picture_dir,
        .autosave = autosave_image,
        .save_dialog = save_dialog,
        .save_file = save_image_file,
    };
}

void capture_done_worker(CapturedImage captured) {
    try {
        const ComApartment com;
        run_capture_worker(std::move(captured), get_settings(), system_worker_services());
    } catch (...) {
        report_failure();
    }
}

void spawn_capture_worker(CapturedImage captured) {
    // Shared, so the capture is still here when the thread cannot be made: std::thread would have consumed it.
    auto pending = std::make_shared<CapturedImage>(std::move(captured));
    // Counted from before the thread starts, so a Quit right after the capture still waits for it.
    auto running = std::make_shared<RunningWorker>();
    try {
        std::thread([pending, running] { capture_done_worker(std::move(*pending)); }).detach();
    } catch (const std::system_error&) {
        capture_done_worker(std::move(*pending));
    }
}
