#include "app/persist.h"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include "annotation/annotation_file.h"
#include "app/app.h"
#include "app/document_rules.h"
#include "history/entry_files.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "images/png.h"
#include "render/render_items.h"
#include "settings/file_write.h"
#include "settings/ui_lang.h"

namespace fs = std::filesystem;

namespace {

// One stage of an entry's write; whatever it throws (a full disk is an error result, memory may run out) must not
// stop the stages after it.
template <class F>
bool attempt(F&& stage) {
    try {
        stage();
        return true;
    } catch (...) {
        return false;
    }
}

constexpr double RETRY_QUIET_S = 1.0;

std::string write_failed_text(const std::string& cause) {
    std::string text(tr("Die Änderungen konnten nicht im Verlauf gespeichert werden, neuer Versuch folgt:",
                        "The changes could not be saved to the history; trying again:"));
    if (!cause.empty()) text += " " + cause;
    return text;
}

// The entry stays unsaved until the writer says it is on disk: the open one is marked dirty again, so the
// autosave writes its newest state a quiet second later; one no longer open has only the failed job, which is
// written again unless a newer job of the entry was handed over since.
void on_write_failed(App& app, AppContext& ctx, EntryWritten& written) {
    EntryWriter& writer = *app.writer;
    writer.failure_status = write_failed_text(written.error);
    app.status = writer.failure_status;
    if (app.document && app.document->history_id == written.id) {
        app.document->dirty = true;
        app.document->last_edit = ctx.now();
        return;
    }
    const auto latest = writer.latest_seq.find(written.id);
    if (written.retry && latest != writer.latest_seq.end() && latest->second == written.seq)
        writer.retries.push_back({std::move(*written.retry), ctx.now()});
}

void apply_written(App& app, AppContext& ctx, EntryWritten& written) {
    if (app.writer) {
        auto& in_flight = app.writer->png_in_flight;
        std::erase_if(in_flight, [&](const auto& handed) {
            return written.png && handed.first == written.id && handed.second == written.png;
        });
        if (!written.error.empty()) on_write_failed(app, ctx, written);
        else if (!app.writer->failure_status.empty() && app.status == app.writer->failure_status) app.status.clear();
    }
    // The flag goes only once the very image that is open reached the disk: after a failed write the next edit
    // tries again, and an image replaced meanwhile stays marked.
    if (written.png_ok && app.document && app.document->history_id == written.id && app.document->image == written.png)
        app.document->image_changed = false;
    if (written.thumbnail)
        app.thumbnails.insert_or_assign(written.id, ctx.upload_texture("thumb-" + written.id, *written.thumbnail));
}

}  // namespace

EntryWritten write_entry(const EntryJob& job) {
    EntryWritten written{job.id, job.png, false, std::nullopt};
    const auto fail = [&](std::string cause) {
        if (written.error.empty()) written.error = cause.empty() ? std::string(out_of_memory_text()) : cause;
    };
    EntryFiles files;
    // Deleted from outside while open: without its image the entry would be gone at the next start and the
    // annotation file and thumbnail written now would be orphans, so it is written whole again.
    SharedBitmap png = job.png;
    if (!png && job.image) {
        std::error_code error;
        if (!fs::exists(history_png_path(job.dir, job.id), error) && !error) png = job.image;
    }
    if (png) {
        const bool ran = attempt([&] {
            Result<std::vector<uint8_t>> encoded = encode_png(*png);
            if (encoded.ok()) files.png = std::move(*encoded.value);
            else fail(encoded.error);
        });
        if (!ran) fail({});
        if (!files.png) return written;  // without the image the entry's other files must not change either
    }
    if (!job.items.empty()) {
        if (!attempt([&] { files.json = encode_item_list(job.items); })) fail({});
        if (!files.json) return written;
    }
    if (job.image && job.image->width > 0 && job.image->height > 0) {
        attempt([&] {
            const RgbaBitmap thumbnail = make_thumbnail(*job.image);
            // The thumbnail keeps the full width (a tall image loses its bottom), so one ratio serves both axes.
            const float scale = float(thumbnail.width) / float(job.image->width);
            written.thumbnail = render_items(thumbnail, job.items, scale);
        });
        if (written.thumbnail) attempt([&] {
            if (Result<std::vector<uint8_t>> encoded = encode_png(*written.thumbnail); encoded.ok())
                files.thumbnail = std::move(*encoded.value);
        });
    }
    // Image, annotation file and thumbnail change as one: a crash at any moment leaves the entry old or new.
    const bool ran = attempt([&] {
        Result<> replaced = write_entry_files(job.dir, job.id, files);
        written.png_ok = replaced.ok() && job.png;
        if (!replaced.ok()) fail(replaced.error);
    });
    if (!ran) fail({});
    return written;
}

EntryWriter::EntryWriter(std::function<EntryWritten(const EntryJob&)> work)
    : work_(std::move(work)), thread_([this] { run(); }) {}

EntryWriter::~EntryWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

uint64_t EntryWriter::submit(EntryJob job) {
    uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        seq = job.seq = ++next_seq_;
        if (!hold_) hold_.emplace();
        auto queued = std::find_if(queue_.begin(), queue_.end(), [&](const EntryJob& q) { return q.id == job.id; });
        if (queued == queue_.end()) {
            queue_.push_back(std::move(job));
        } else {
            // The newer state replaces the older one, but an image it was to write still has to reach the disk.
            if (!job.png) job.png = std::move(queued->png);
            *queued = std::move(job);
        }
    }
    wake_.notify_one();
    return seq;
}

bool EntryWriter::wait_idle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [&] { return queue_.empty() && !running_; });
}

void EntryWriter::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !running_; });
}

void EntryWriter::wait_entry(const HistoryId& id) {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] {
        return running_ != id &&
               std::none_of(queue_.begin(), queue_.end(), [&](const EntryJob& q) { return q.id == id; });
    });
}

void EntryWriter::forget(const HistoryId& id, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    std::erase_if(queue_, [&](const EntryJob& job) { return job.id == id; });
    idle_.wait_for(lock, timeout, [&] { return running_ != id; });
    std::erase_if(written_, [&](const EntryWritten& written) { return written.id == id; });
}

std::vector<EntryWritten> EntryWriter::take_written() {
    std::lock_guard lock(mutex_);
    return std::exchange(written_, {});
}

void EntryWriter::run() {
    for (;;) {
        std::optional<EntryJob> job;
        try {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, and everything is written
                job.emplace(std::move(queue_.front()));
                queue_.pop_front();
                running_ = job->id;
            }
            EntryWritten written = work_(*job);
            written.seq = job->seq;
            if (!written.error.empty()) written.retry = *job;
            {
                std::lock_guard lock(mutex_);
                written_.push_back(std::move(written));
            }
        } catch (...) {
            // Out of memory for a result: the files are as far as they got, and the GUI simply sees no thumbnail.
        }
        // The wake-up goes out before the writer counts as idle, so whoever waited for it finds the writer wholly
        // done, this call included.
        if (job && job->repaint) attempt([&] { job->repaint(std::chrono::nanoseconds{0}); });
        {
            std::lock_guard lock(mutex_);
            running_.reset();
            if (queue_.empty()) hold_.reset();
        }
        idle_.notify_all();
    }
}

void save_current_item(App& app, AppContext& ctx) {
    if (!app.document || !app.document->dirty) return;
    Document& doc = *app.document;
    doc.dirty = false;
    if (!doc.history_id) return;

    try {
        EntryJob job;
        job.id = *doc.history_id;
        job.dir = history_dir();
        job.image = doc.image;
        job.items = doc.items;
        job.repaint = ctx.request_repaint;
        try {
            if (!app.writer) app.writer = std::make_shared<EntryWriter>();
        } catch (...) {
            // No thread to be had: do the work here rather than lose it.
        }
        auto* in_flight = app.writer ? &app.writer->png_in_flight : nullptr;
        const bool handed = in_flight && std::any_of(in_flight->begin(), in_flight->end(), [&](const auto& h) {
                                return h.first == job.id && h.second == doc.image;
                            });
        if (doc.image_changed && !handed) job.png = doc.image;

        if (!app.writer) {
            EntryWritten written = write_entry(job);
            apply_written(app, ctx, written);
            return;
        }
        const SharedBitmap png = job.png;
        const HistoryId id = job.id;
        app.writer->latest_seq[id] = app.writer->submit(std::move(job));
        if (png) {
            std::erase_if(*in_flight, [&](const auto& h) { return h.first == *doc.history_id; });
            in_flight->emplace_back(*doc.history_id, png);
        }
    } catch (...) {
        // Out of memory for the snapshot: this save is lost like a failed write; image_changed stays for the next.
    }
}

bool wait_for_entry_writes(App& app, std::chrono::milliseconds timeout) {
    return !app.writer || app.writer->wait_idle(timeout);
}

void settle_entry_writes(App& app, AppContext& ctx, const HistoryId& id) {
    if (!app.writer) return;
    app.writer->wait_entry(id);
    collect_written_thumbnails(app, ctx);
    // A failed write of it holds a newer state than its files: one more try before they are read.
    auto& retries = app.writer->retries;
    const auto failed = std::find_if(retries.begin(), retries.end(), [&](const auto& r) { return r.job.id == id; });
    if (failed == retries.end()) return;
    EntryJob job = std::move(failed->job);
    retries.erase(failed);
    app.writer->latest_seq[id] = app.writer->submit(std::move(job));
    app.writer->wait_entry(id);
    collect_written_thumbnails(app, ctx);
}

void retry_failed_entry_writes(App& app, AppContext& ctx) {
    if (!app.writer || app.writer->retries.empty()) return;
    std::vector<EntryWriter::Retry> waiting;
    for (EntryWriter::Retry& retry : std::exchange(app.writer->retries, {})) {
        // An entry deleted or pruned meanwhile is gone for good: its annotation file and thumbnail must not return.
        std::error_code ignored;
        if (!retry.job.png && !fs::exists(history_png_path(retry.job.dir, retry.job.id), ignored)) continue;
        if (ctx.now() - retry.failed_at > RETRY_QUIET_S) {
            const HistoryId id = retry.job.id;
            app.writer->latest_seq[id] = app.writer->submit(std::move(retry.job));
        } else {
            waiting.push_back(std::move(retry));
        }
    }
    app.writer->retries = std::move(waiting);
    if (!app.writer->retries.empty()) ctx.repaint(std::chrono::milliseconds(1100));
}

void collect_written_thumbnails(App& app, AppContext& ctx) {
    if (!app.writer) return;
    std::vector<EntryWritten> results = app.writer->take_written();
    for (EntryWritten& written : results) apply_written(app, ctx, written);
    if (!results.empty()) ctx.repaint();
}
