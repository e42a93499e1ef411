#pragma once
// The open history entry reaches the disk through one background writer thread, so that no frame waits for a PNG
// encoder or a thumbnail. The GUI thread snapshots what a write needs (the shared image, a copy of the items, the
// paths) and queues it; the writer does the file work in queue order and hands finished thumbnails back, which
// the GUI thread turns into textures. The writer never touches the App.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "annotation/item.h"
#include "app/app_context.h"
#include "history/history_id.h"
#include "images/rgba_bitmap.h"

struct App;

// Everything one write of an entry needs, taken on the GUI thread.
struct EntryJob {
    HistoryId id;
    std::filesystem::path dir;  // the history folder when the job was made
    SharedBitmap png;           // the base image to write as the entry's PNG; none when it did not change
    SharedBitmap image;         // the base image the thumbnail is made of
    std::vector<Item> items;
    std::function<void(std::chrono::nanoseconds)> repaint;  // wakes the GUI when the job is done; any thread
};

// What the writer reports of one job.
struct EntryWritten {
    HistoryId id;
    SharedBitmap png;                     // the image the job was to write as the PNG, or none
    bool png_ok = false;                  // it is on disk
    std::optional<RgbaBitmap> thumbnail;  // with the items drawn in; none when it could not be made
};

// One job's file work, in the entry's order: PNG (when it carries one), annotation file (replaced through a
// temporary name) or its removal when there are no items, thumbnail file. Every failure is silent.
EntryWritten write_entry(const EntryJob& job);

// The writer and its queue. Only the fields under "GUI thread" may be used without the lock.
struct EntryWriter {
    // work does one job on the writer thread; tests put a stand-in there.
    explicit EntryWriter(std::function<EntryWritten(const EntryJob&)> work = write_entry);
    ~EntryWriter();  // writes what is queued, then ends the thread
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    // Queues a job. A job of the same entry that has not started yet is replaced in its place in the queue (the
    // newest state wins), but keeps the image it was to write unless the new job brings a newer one.
    void submit(EntryJob job);
    // Waits until the queue is empty and no job runs; false when the timeout passed first.
    bool wait_idle(std::chrono::milliseconds timeout);
    // Drops the entry's queued jobs and waits (bounded) for one of it that is being written.
    void forget(const HistoryId& id, std::chrono::milliseconds timeout);
    std::vector<EntryWritten> take_written();

    // GUI thread: the image handed to the writer for each entry and not yet reported, so that an edit made while
    // that image is still being encoded does not queue it once more.
    std::vector<std::pair<HistoryId, SharedBitmap>> png_in_flight;

private:
    void run();

    std::function<EntryWritten(const EntryJob&)> work_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a job arrived, or stop
    std::condition_variable idle_;  // the queue ran empty
    std::deque<EntryJob> queue_;
    std::optional<HistoryId> running_;
    std::vector<EntryWritten> written_;
    bool stop_ = false;
    std::thread thread_;
};

void save_current_item(App& app, AppContext& ctx);
// Waits, at most for timeout, until the background writer has written everything handed to it.
bool wait_for_entry_writes(App& app, std::chrono::milliseconds timeout);
// Turns thumbnails the writer finished into textures (GUI thread, every frame).
void collect_written_thumbnails(App& app, AppContext& ctx);
