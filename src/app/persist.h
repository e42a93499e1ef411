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
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "annotation/item.h"
#include "app/app_context.h"
#include "events/exit_hold.h"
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
    uint64_t seq = 0;                                       // given by EntryWriter::submit, counting up from 1
};

// What the writer reports of one job.
struct EntryWritten {
    HistoryId id;
    SharedBitmap png;                     // the image the job was to write as the PNG, or none
    bool png_ok = false;                  // it is on disk
    std::optional<RgbaBitmap> thumbnail;  // with the items drawn in; none when it could not be made
    // The system's text when the PNG or the annotation file (or its removal) did not reach the disk; a thumbnail
    // is made again from them, so its failure is none of this.
    std::string error;
    uint64_t seq = 0;               // the job's
    std::optional<EntryJob> retry;  // the failed job itself, for writing it again
};

// One job's file work: PNG (when it carries one, or when the entry's image is gone from the disk), annotation file
// or its removal when there are no items, and thumbnail, replaced together (history/entry_files.h). A failure
// leaves the entry's files as they were and is reported in error.
EntryWritten write_entry(const EntryJob& job);

// The writer and its queue. Only the fields under "GUI thread" may be used without the lock.
struct EntryWriter {
    // work does one job on the writer thread; tests put a stand-in there.
    explicit EntryWriter(std::function<EntryWritten(const EntryJob&)> work = write_entry);
    ~EntryWriter();  // writes what is queued, then ends the thread
    EntryWriter(const EntryWriter&) = delete;
    EntryWriter& operator=(const EntryWriter&) = delete;

    // Queues a job and returns its seq. A job of the same entry that has not started yet is replaced in its place
    // in the queue (the newest state wins), but keeps the image it was to write unless the new job brings a newer
    // one. While anything is queued or being written, the writer holds the end of the process (exit_hold.h).
    uint64_t submit(EntryJob job);
    // Waits until the queue is empty and no job runs; false when the timeout passed first.
    bool wait_idle(std::chrono::milliseconds timeout);
    void wait_idle();
    // Waits until nothing of the entry is queued or being written.
    void wait_entry(const HistoryId& id);
    // Drops the entry's queued jobs and waits (bounded) for one of it that is being written.
    void forget(const HistoryId& id, std::chrono::milliseconds timeout);
    std::vector<EntryWritten> take_written();

    // GUI thread: the image handed to the writer for each entry and not yet reported, so that an edit made while
    // that image is still being encoded does not queue it once more.
    std::vector<std::pair<HistoryId, SharedBitmap>> png_in_flight;
    // GUI thread: the seq of the newest job handed over per entry; a failed older job is not worth writing again.
    std::unordered_map<HistoryId, uint64_t> latest_seq;
    // GUI thread: failed jobs of entries that are no longer open, written again a quiet second after failing.
    struct Retry {
        EntryJob job;
        double failed_at = 0;  // input clock
    };
    std::vector<Retry> retries;
    std::string failure_status;  // the status line that reported the last failure

private:
    void run();

    std::function<EntryWritten(const EntryJob&)> work_;
    std::mutex mutex_;
    std::condition_variable wake_;  // a job arrived, or stop
    std::condition_variable idle_;  // the queue ran empty
    std::deque<EntryJob> queue_;
    std::optional<HistoryId> running_;
    std::vector<EntryWritten> written_;
    std::optional<ExitHold> hold_;  // while there is work
    uint64_t next_seq_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

void save_current_item(App& app, AppContext& ctx);
// Waits, at most for timeout, until the background writer has written everything handed to it.
bool wait_for_entry_writes(App& app, std::chrono::milliseconds timeout);
// Turns thumbnails the writer finished into textures and takes in its failures (GUI thread, every frame).
void collect_written_thumbnails(App& app, AppContext& ctx);
// Waits until the entry's queued writes are on disk (or failed and were tried once more), for every road that
// reads its files.
void settle_entry_writes(App& app, AppContext& ctx, const HistoryId& id);
// Hands failed writes of entries no longer open to the writer again, a quiet second after they failed.
void retry_failed_entry_writes(App& app, AppContext& ctx);
