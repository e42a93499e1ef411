#include "app/persist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../render/font_folder.h"
#include "annotation/annotation_file.h"
#include "events/events.h"
#include "events/exit_hold.h"
#include "app_fixture.h"
#include "history/entry_files.h"
#include "history/history.h"
#include "history/thumbnail.h"
#include "images/png.h"
#include "model_fixture.h"
#include "app/canvas_view.h"
#include "settings/ui_lang.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const HistoryId ID = "20250314-093005-042";
constexpr Color GREY{90, 90, 90, 255};
constexpr Color RED{255, 0, 0, 255};

// A file that cannot be opened gives an empty string. Binary mode keeps Windows from translating
// line ends, which would spoil a comparison of bytes.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void put_bytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that is missing or is no valid PNG gives an empty bitmap, so a check of its size or
// pixels fails without a crash.
RgbaBitmap read_png_file(const fs::path& path) {
    const std::string bytes = file_bytes(path);
    auto image = read_png(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return image ? *image : RgbaBitmap{};
}

std::array<uint8_t, 4> pixel(const RgbaBitmap& image, uint32_t x, uint32_t y) {
    // Rows follow each other without padding, four bytes to a pixel. Widening y first keeps the
    // product from overflowing 32 bits. There is no range check, so x and y must lie inside the
    // image.
    const size_t at = (size_t(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// A history entry on disk in a private LOCALAPPDATA, and an App with it open.
class PersistTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the App goes before the fake system and the
    // folder it uses. Keep app below local, sys and ctx.
    TempFolder local;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    SharedBitmap image = solid_bitmap(200, 100, GREY);
    fs::path dir;

    void SetUp() override {
        // Must come before history_dir(), which builds its path from this variable; otherwise the
        // test would work in the real user folder.
        set_env("LOCALAPPDATA", local.path);
        dir = history_dir();
        ASSERT_TRUE(save_history_entry(ID, *image, 50).ok());
        put_document(app, image, ID);
    }
    Document& doc() { return *app.document; }
    // A save does nothing unless dirty is set, so each save in these tests needs a call to this
    // first, even when no item changed.
    void edit() {
        doc().dirty = true;
        doc().last_edit = ctx.now();
    }
    // What the frames after a save see once the writer is done.
    void settle() {
        ASSERT_TRUE(wait_for_entry_writes(app, 10s));
        collect_written_thumbnails(app, ctx);
    }
};

TEST_F(PersistTest, AnArrowReachesTheAnnotationFileAndTheThumbnailButNotTheImage) {
    // Both files are read before the edit, so the test can tell a file left alone from one written
    // anew.
    const std::string png_before = file_bytes(history_png_path(ID));
    const std::string thumb_before = file_bytes(thumb_path(ID));
    doc().items.push_back(test_item(Arrow{{10, 10}, {150, 80}}, RED, 8));
    edit();
    save_current_item(app, ctx);
    // The flag falls when the job is handed over, before the files are known to be written.
    EXPECT_FALSE(doc().dirty);
    settle();

    const auto items = read_item_list_file(history_json_path(ID));
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ((*items)[0].kind, doc().items[0].kind);
    EXPECT_EQ(file_bytes(history_png_path(ID)), png_before);
    EXPECT_NE(file_bytes(thumb_path(ID)), thumb_before);
    ASSERT_TRUE(app.thumbnails.contains(ID));
    EXPECT_TRUE(app.thumbnails[ID].has_value());
    EXPECT_EQ(sys.uploaded_names.back(), "thumb-" + ID);
    EXPECT_FALSE(sys.repaints.empty());
    // Written through a temporary name that was renamed over the file: none is left behind.
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_FALSE(entry.path().filename().string().starts_with("~lw")) << entry.path();
}

TEST_F(PersistTest, NoItemsRemoveTheAnnotationFileAndTheThumbnailShowsThePlainImage) {
    // A first save with an item is needed so that there is an annotation file to remove.
    doc().items.push_back(test_item(Cover{{0, 0, 200, 100}}, RED));
    edit();
    save_current_item(app, ctx);
    settle();
    ASSERT_TRUE(fs::exists(history_json_path(ID)));
    doc().items.clear();
    edit();
    save_current_item(app, ctx);
    settle();
    EXPECT_FALSE(fs::exists(history_json_path(ID)));
    // The thumbnail must be redrawn as well, or it would still show the red cover.
    EXPECT_EQ(read_png_file(thumb_path(ID)).pixels, make_thumbnail(*image).pixels);
}

// The image file is the costly part of an entry, so a job carries it only while image_changed is
// set.
TEST_F(PersistTest, AChangedImageIsWrittenOnceAndItsFlagGoesOnlyAfterThat) {
    const SharedBitmap cropped = solid_bitmap(60, 40, RED);
    doc().image = cropped;
    doc().image_changed = true;
    edit();
    save_current_item(app, ctx);
    settle();
    EXPECT_FALSE(doc().image_changed);
    EXPECT_EQ(read_png_file(history_png_path(ID)).width, 60u);

    // A later edit of the items alone leaves the image file alone.
    put_bytes(history_png_path(ID), "marker");
    doc().items.push_back(test_item(Cover{{0, 0, 5, 5}}));
    edit();
    save_current_item(app, ctx);
    settle();
    EXPECT_EQ(file_bytes(history_png_path(ID)), "marker");
}

// Between the write and the collecting of its result, image_changed is still set although the file
// is up to date.
TEST_F(PersistTest, AnImageStillBeingWrittenIsNotQueuedAgainByTheNextEdit) {
    doc().image = solid_bitmap(60, 40, RED);
    doc().image_changed = true;
    edit();
    save_current_item(app, ctx);
    // Before the result is collected the flag is still set; the next save must not carry the image again.
    ASSERT_TRUE(wait_for_entry_writes(app, 10s));
    EXPECT_TRUE(doc().image_changed);
    put_bytes(history_png_path(ID), "marker");
    edit();
    save_current_item(app, ctx);
    settle();
    EXPECT_EQ(file_bytes(history_png_path(ID)), "marker");
    EXPECT_FALSE(doc().image_changed);
}

TEST_F(PersistTest, NothingHappensWithoutADirtyDocument) {
    const auto stamp = fs::last_write_time(thumb_path(ID));
    save_current_item(app, ctx);  // not dirty
    app.document.reset();
    save_current_item(app, ctx);
    // The writer is made for the first job that needs it, so it is still null after two calls that
    // had nothing to save.
    EXPECT_EQ(app.writer, nullptr);
    EXPECT_TRUE(sys.uploaded_names.empty());
    EXPECT_EQ(fs::last_write_time(thumb_path(ID)), stamp);
    EXPECT_FALSE(fs::exists(history_json_path(ID)));
}

// Without a history id there is no entry to write to. image_changed stays set, since no file has
// received the new image.
TEST_F(PersistTest, ADocumentFromAFileIsOnlyMarkedClean) {
    put_document(app, image, std::nullopt, {test_item(Cover{{0, 0, 5, 5}})});
    doc().image_changed = true;
    edit();
    save_current_item(app, ctx);
    EXPECT_FALSE(doc().dirty);
    EXPECT_TRUE(doc().image_changed);
    EXPECT_TRUE(wait_for_entry_writes(app, 1s));
    EXPECT_TRUE(sys.uploaded_names.empty());
    EXPECT_FALSE(fs::exists(history_json_path(ID)));
}

// A file where the history folder should be: every write fails, as on a read-only folder (and for root too). The
// entry stays unsaved: dirty again for the next autosave, the failure in the status line in the UI language, and
// the thumbnail texture still shows the newest state.
TEST_F(PersistTest, AFailedWriteKeepsTheEntryDirtySaysSoAndIsWrittenByTheNextAutosave) {
    struct Case {
        uint8_t lang;
        const char* status;
    };
    const Case cases[] = {
        {1, "The changes could not be saved to the history; trying again:"},
        {0, "Die Änderungen konnten nicht im Verlauf gespeichert werden, neuer Versuch folgt:"},
    };
    for (const Case& c : cases) {
        UI_LANG.store(c.lang);
        fs::remove_all(dir);
        fs::create_directories(dir);
        ASSERT_TRUE(save_history_entry(ID, *image, 50).ok());
        put_document(app, image, ID);
        app.status.clear();
        app.thumbnails.insert_or_assign(ID, ctx.upload_texture("thumb-" + ID, *image));
        const uintptr_t old_texture = reinterpret_cast<uintptr_t>(app.thumbnails[ID]->get());
        fs::remove_all(dir);
        put_bytes(dir, "not a folder");

        doc().image = solid_bitmap(60, 40, RED);
        doc().image_changed = true;
        doc().items.push_back(test_item(Cover{{0, 0, 5, 5}}));
        edit();
        save_current_item(app, ctx);
        settle();
        EXPECT_TRUE(doc().dirty) << "not on disk: the next autosave writes it";
        EXPECT_TRUE(doc().image_changed);
        EXPECT_EQ(app.error_message, std::nullopt);
        EXPECT_TRUE(app.status.starts_with(c.status)) << app.status;
        EXPECT_FALSE(sys.live_textures.contains(old_texture));
        ASSERT_TRUE(app.thumbnails[ID].has_value());
        EXPECT_NE(reinterpret_cast<uintptr_t>(app.thumbnails[ID]->get()), old_texture);

        // Once the folder is back, the next autosave writes image and items after all, and the line goes.
        fs::remove(dir);
        fs::create_directories(dir);
        save_current_item(app, ctx);
        settle();
        EXPECT_FALSE(doc().dirty);
        EXPECT_FALSE(doc().image_changed);
        EXPECT_EQ(read_png_file(history_png_path(ID)).width, 60u);
        EXPECT_TRUE(read_item_list_file(history_json_path(ID)).has_value());
        EXPECT_TRUE(app.status.empty()) << app.status;
    }
    UI_LANG.store(1);
}

// An entry no longer open whose write failed is written again a quiet second later, with the state it had.
TEST_F(PersistTest, AFailedWriteOfAnEntryNoLongerOpenIsRetried) {
    fs::remove_all(dir);
    put_bytes(dir, "not a folder");
    doc().items.push_back(test_item(Cover{{0, 0, 5, 5}}, RED));
    edit();
    save_current_item(app, ctx);
    put_document(app, image, std::nullopt);  // another picture is open now
    settle();
    ASSERT_EQ(app.writer->retries.size(), 1u);
    fs::remove(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(save_history_entry(ID, *image, 50).ok());
    retry_failed_entry_writes(app, ctx);  // within the quiet second: not yet
    EXPECT_EQ(app.writer->retries.size(), 1u);
    ctx.input.time_s += 1.5;
    retry_failed_entry_writes(app, ctx);
    settle();
    EXPECT_TRUE(app.writer->retries.empty());
    const auto items = read_item_list_file(history_json_path(ID));
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 1u);
}

TEST_F(PersistTest, AnUnreadableAnnotationFileIsKeptAsItWasAndSurvivesTheNextEdit) {
    // One colour component out of range: the whole file reads as no items.
    const std::string broken = R"([{"kind":{"Cover":{"rect":[0,0,9,9]}},"color":[0,0,0,255],"width":1},)"
                               R"({"kind":{"Cover":{"rect":[5,5,9,9]}},"color":[256,0,0,255],"width":1}])";
    const std::pair<uint8_t, const char*> languages[] = {
        {1, "The annotations of this screenshot could not be read."},
        {0, "Die Anmerkungen dieses Screenshots konnten nicht gelesen werden."},
    };
    for (const auto& [lang, status] : languages) {
        SCOPED_TRACE(status);
        const uint8_t saved_lang = UI_LANG.exchange(lang);
        put_bytes(history_json_path(ID), broken);
        app.document.reset();
        app.status.clear();
        open_history_item(app, ctx, ID);
        ASSERT_TRUE(app.document);
        EXPECT_EQ(app.status, status);
        EXPECT_EQ(file_bytes(history_bad_json_path(dir, ID)), broken);

        doc().items.push_back(test_item(Cover{{20, 20, 40, 40}}, RED));
        edit();
        save_current_item(app, ctx);
        settle();
        EXPECT_EQ(read_item_list_file(history_json_path(ID)).value_or(std::vector<Item>{}).size(), 1u);
        EXPECT_EQ(file_bytes(history_bad_json_path(dir, ID)), broken);
        UI_LANG = saved_lang;
    }
}

TEST(WriteEntry, ATallImageGetsItsTopAsThumbnailWithItemsAtThumbnailScale) {
    TempFolder dir;
    EntryJob job;
    job.id = ID;
    job.dir = dir.path;
    job.image = solid_bitmap(1000, 4000, GREY);
    job.items.push_back(test_item(Cover{{0, 0, 500, 500}}, RED));
    const EntryWritten written = write_entry(job);
    ASSERT_TRUE(written.thumbnail.has_value());
    const RgbaBitmap& thumb = *written.thumbnail;
    EXPECT_EQ(thumb.width, 200u);
    EXPECT_EQ(thumb.height, 180u);
    EXPECT_EQ(pixel(thumb, 50, 50), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(thumb, 150, 50), (std::array<uint8_t, 4>{90, 90, 90, 255}));
    EXPECT_EQ(read_png_file(thumb_path(dir.path, ID)).pixels, thumb.pixels);
    // The job carried no new image, but the entry had none on disk: it is written whole.
    EXPECT_EQ(read_png_file(history_png_path(dir.path, ID)).height, 4000u);
}

// A writer whose work the test holds back: the first job waits until released, every job is recorded.
struct HeldWriter {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> started;
    std::once_flag first;
    std::mutex mutex;
    std::vector<EntryJob> done;
    std::function<EntryWritten(const EntryJob&)> work() {
        return [this](const EntryJob& job) {
            // A promise can be set only once, and a second set_value would throw, so only the
            // first job reports that it has started.
            std::call_once(first, [this] { started.set_value(); });
            released.wait();
            if (job.id == "throws") throw std::runtime_error("disk on fire");
            // Jobs are recorded on the writer's thread. Tests read the list after wait_idle or
            // after the writer has ended, when nothing is added any more.
            std::lock_guard lock(mutex);
            done.push_back(job);
            return EntryWritten{job.id, job.png, true, RgbaBitmap{1, 1, {0, 0, 0, 255}}};
        };
    }
};

EntryJob job_of(HistoryId id, SharedBitmap png, size_t item_count) {
    EntryJob job;
    job.id = std::move(id);
    job.png = std::move(png);
    // The items are blank; their number alone tells one version of an entry from another.
    job.items.assign(item_count, Item{});
    return job;
}

// While the first a runs, b and a newer a are queued, and the last a takes the place of the queued
// one. The work done is therefore a with 1 item, b, then a with 3 items.
TEST(EntryWriter, KeepsTheOrderLetsTheNewestStateWinAndKeepsAReplacedImage) {
    HeldWriter held;
    EntryWriter writer(held.work());
    const SharedBitmap png = solid_bitmap(1, 1, RED);
    std::future<void> started = held.started.get_future();
    writer.submit(job_of("a", nullptr, 1));  // runs, and waits for the release
    // Makes sure the first a has left the queue. If it were still waiting, the later jobs for a
    // would replace it and only two would run.
    started.wait();
    writer.submit(job_of("b", nullptr, 1));
    writer.submit(job_of("a", png, 2));
    writer.submit(job_of("a", nullptr, 3));  // replaces the queued a, which carried the image
    EXPECT_FALSE(writer.wait_idle(20ms));
    held.release.set_value();
    ASSERT_TRUE(writer.wait_idle(10s));
    ASSERT_EQ(held.done.size(), 3u);
    EXPECT_EQ(held.done[0].id, "a");
    EXPECT_EQ(held.done[1].id, "b");
    EXPECT_EQ(held.done[2].id, "a");
    EXPECT_EQ(held.done[2].items.size(), 3u);
    // The last job carried no image. It must take over the one from the job it replaced, or that
    // image would never reach the disk.
    EXPECT_EQ(held.done[2].png, png);
    // There is one result for each job that ran, so a appears twice. Taking the results empties
    // the list.
    EXPECT_EQ(writer.take_written().size(), 3u);
    EXPECT_TRUE(writer.take_written().empty());
}

// An exception that escaped from the writer's thread would end the process, so it has to be caught
// there. The failed job must also count as finished, or wait_idle would time out.
TEST(EntryWriter, AFailingJobDoesNotStopTheOnesAfterIt) {
    HeldWriter held;
    held.release.set_value();
    EntryWriter writer(held.work());
    writer.submit(job_of("throws", nullptr, 0));
    writer.submit(job_of("b", nullptr, 0));
    ASSERT_TRUE(writer.wait_idle(10s));
    ASSERT_EQ(held.done.size(), 1u);
    EXPECT_EQ(held.done[0].id, "b");
}

TEST(EntryWriter, ForgettingAnEntryDropsItsQueuedJobsAndResults) {
    HeldWriter held;
    EntryWriter writer(held.work());
    std::future<void> started = held.started.get_future();
    writer.submit(job_of("a", nullptr, 1));
    started.wait();
    writer.submit(job_of("b", nullptr, 1));
    writer.submit(job_of("c", nullptr, 1));
    // The first job is still held at this point, so b is surely waiting in the queue and is
    // dropped before it can run.
    writer.forget("b", 10ms);
    held.release.set_value();
    ASSERT_TRUE(writer.wait_idle(10s));
    // By now a has run, so this removes its finished result, and only c is left.
    writer.forget("a", 1s);
    const std::vector<EntryWritten> written = writer.take_written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].id, "c");
}

TEST(EntryWriter, ItsEndWritesWhatIsStillQueued) {
    HeldWriter held;
    {
        EntryWriter writer(held.work());
        writer.submit(job_of("a", nullptr, 1));
        writer.submit(job_of("b", nullptr, 1));
        // The release has to come before the closing brace. The writer's destructor finishes the
        // queue, and with the first job still held it would wait forever.
        held.release.set_value();
    }
    EXPECT_EQ(held.done.size(), 2u);
}

// The whole App over two stored entries, with a writer slower than any disk should be, and a box drawn through
// real pointer input.
class SlowWriterTest : public AppTest {
protected:
    const HistoryId older = "20250101-000000-000";
    const HistoryId newer = "20250102-000000-000";

    void use_writer_taking(std::chrono::milliseconds delay) {
        app->writer = std::make_shared<EntryWriter>([delay](const EntryJob& job) {
            std::this_thread::sleep_for(delay);
            return write_entry(job);
        });
    }
    void open_older_and_draw_a_box() {
        for (const HistoryId& id : {older, newer}) ASSERT_TRUE(save_history_entry(id, *solid_image(400, 300), 60).ok());
        app->history_ids = list_history_ids();
        open_history_item(*app, ctx, older);
        app->tool = Tool::Rect;
        frame();
        frame();
        ImGuiIO& io = ImGui::GetIO();
        for (const auto& [p, down] : std::initializer_list<std::pair<Point, bool>>{{{100, 100}, false},
                                                                                   {{100, 100}, true},
                                                                                   {{150, 150}, true},
                                                                                   {{200, 180}, true},
                                                                                   {{200, 180}, false}}) {
            io.MousePos = view_transform(*app).to_screen(p);
            io.MouseDown[0] = down;
            frame();
        }
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        ASSERT_EQ(app->document->items.size(), 1u);
    }
};

// Reopened while its write is still under way, the entry shows the box and keeps it.
TEST_F(SlowWriterTest, AReopenedEntryShowsItsNewestState) {
    use_writer_taking(400ms);
    open_older_and_draw_a_box();
    ctx.input.time_s += 2;
    frame();  // the autosave hands the box to the writer
    open_history_item(*app, ctx, newer);
    open_history_item(*app, ctx, older);
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->items.size(), 1u);
}

// Quit from the tray with a write slower than the old 2.5 s budget: the entry is complete when the process may
// end, and no watchdog was held back longer than that.
TEST_F(SlowWriterTest, QuitWaitsUntilTheOpenEntryIsOnDisk) {
    use_writer_taking(3000ms);
    open_older_and_draw_a_box();
    send_event(event::Quit{});
    frame();
    EXPECT_TRUE(app->quitting);
    const auto items = read_item_list_file(history_json_path(older));
    ASSERT_TRUE(items.has_value()) << "the annotation file was cut off";
    EXPECT_EQ(items->size(), 1u);
    EXPECT_EQ(EXIT_HOLDS.load(), 0);
    EXPECT_EQ(sys.exits.size(), 1u);
}

// While a write is queued or running the writer holds the end of the process, so a watchdog waits for it.
TEST(ExitHolds, TheWriterHoldsTheExitWhileItWorks) {
    HeldWriter held;
    EntryWriter writer(held.work());
    std::future<void> started = held.started.get_future();
    writer.submit(job_of("a", nullptr, 1));
    started.wait();
    EXPECT_EQ(EXIT_HOLDS.load(), 1);
    auto watchdog = std::async(std::launch::async, [] { sleep_then_wait_for_exit_holds(10ms); });
    EXPECT_EQ(watchdog.wait_for(100ms), std::future_status::timeout) << "the watchdog did not wait";
    held.release.set_value();
    EXPECT_EQ(watchdog.wait_for(5s), std::future_status::ready);
    ASSERT_TRUE(writer.wait_idle(1s));
    EXPECT_EQ(EXIT_HOLDS.load(), 0);
}

}  // namespace

namespace {

// The states a crop, a bake and its undo take an entry through, each recognisable from any one of its files.
struct EntryState {
    SharedBitmap image;
    std::vector<Item> items;
};

std::vector<EntryState> crop_bake_states() {
    const Item cover = test_item(Cover{{40, 10, 60, 30}}, RED);
    const Item corner = test_item(Cover{{150, 60, 190, 90}}, RED);
    return {
        {solid_bitmap(200, 100, GREY), {cover, corner}},  // as captured and annotated
        {solid_bitmap(100, 50, GREY), {cover}},           // cropped: the corner item is gone
        {solid_bitmap(100, 50, RED), {}},                 // baked: the items are pixels now
    };
}

// Which state the entry's files are in, or a text saying how they disagree.
std::string state_on_disk(const fs::path& dir, const std::vector<EntryState>& states) {
    const RgbaBitmap image = read_png_file(history_png_path(dir, ID));
    const RgbaBitmap thumb = read_png_file(thumb_path(dir, ID));
    const std::optional<std::vector<Item>> items = read_item_list_file(history_json_path(dir, ID));
    for (size_t i = 0; i < states.size(); ++i) {
        const EntryState& s = states[i];
        if (image.width != s.image->width || image.pixels.empty() || pixel(image, 0, 0) != pixel(*s.image, 0, 0))
            continue;
        const size_t item_count = items ? items->size() : 0;
        if (item_count != s.items.size() || fs::exists(history_json_path(dir, ID)) == s.items.empty())
            return "image of state " + std::to_string(i) + " with " + std::to_string(item_count) + " items";
        if (thumb.width != image.width || pixel(thumb, 0, 0) != pixel(image, 0, 0))
            return "image of state " + std::to_string(i) + " with another thumbnail";
        return "state " + std::to_string(i);
    }
    return "an image of no state";
}

EntryJob crop_bake_job(const fs::path& dir, const EntryState& state) {
    EntryJob job;
    job.id = ID;
    job.dir = dir;
    job.png = job.image = state.image;
    job.items = state.items;
    return job;
}

// Crop, bake, undo of the bake, undo of the crop: every step replaces the image and the items together.
constexpr size_t CROP_BAKE_CYCLE[] = {1, 2, 1, 0};

#ifndef _WIN32
TEST(WriteEntry, AKillAtAnyMomentLeavesTheEntryWholeOldOrNew) {
    TempFolder dir;
    const std::vector<EntryState> states = crop_bake_states();
    const auto job_for = [&](size_t i) { return crop_bake_job(dir.path, states[i]); };
    (void)write_entry(job_for(0));
    std::mt19937 random(12345);
    std::set<std::string> seen;
    for (int round = 0; round < 120; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                for (const size_t i : CROP_BAKE_CYCLE) (void)write_entry(job_for(i));
        }
        usleep(useconds_t(std::uniform_int_distribution<int>(0, 15000)(random)));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        recover_all_entry_files(dir.path);
        const std::string state = state_on_disk(dir.path, states);
        ASSERT_TRUE(state.starts_with("state ")) << "after kill " << round << ": " << state;
        seen.insert(state);
        for (const fs::path& path : entry_change_paths(dir.path, ID)) EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_GE(seen.size(), 2u) << "the kills never came while the entry changed";
}

// A disk that fills up in the middle of the image: the write fails with the system's text and the entry stays
// wholly as it was, nothing left beside it; once there is room the same job writes it whole. The child process
// plays the full disk with a file size limit.
TEST(WriteEntry, ADiskThatFillsUpMidwayLeavesTheEntryOldAndSaysWhy) {
    TempFolder dir;
    const std::vector<EntryState> states = crop_bake_states();
    (void)write_entry(crop_bake_job(dir.path, states[0]));
    const std::string old_png = file_bytes(history_png_path(dir.path, ID));
    const std::string old_json = file_bytes(history_json_path(dir.path, ID));
    RgbaBitmap noise{256, 256, std::vector<uint8_t>(256 * 256 * 4)};
    std::mt19937 random(7);
    for (uint8_t& byte : noise.pixels) byte = uint8_t(random());
    EntryJob job = crop_bake_job(dir.path, {std::make_shared<const RgbaBitmap>(noise), states[1].items});

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit then fails with EFBIG, as one on a full disk does
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64 * 1024;  // the noise's PNG is about 256 KB
        setrlimit(RLIMIT_FSIZE, &limit);
        const EntryWritten written = write_entry(job);
        _exit(!written.error.empty() && !written.png_ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
    recover_all_entry_files(dir.path);
    EXPECT_EQ(file_bytes(history_png_path(dir.path, ID)), old_png);
    EXPECT_EQ(file_bytes(history_json_path(dir.path, ID)), old_json);
    EXPECT_EQ(state_on_disk(dir.path, states), "state 0");
    for (const fs::path& path : entry_change_paths(dir.path, ID)) EXPECT_FALSE(fs::exists(path)) << path;

    const EntryWritten written = write_entry(job);
    EXPECT_TRUE(written.error.empty()) << written.error;
    EXPECT_EQ(read_png_file(history_png_path(dir.path, ID)).pixels, noise.pixels);
}
#else
// The writer's loop of the test below, in a process of its own that the test ends with TerminateProcess: the
// Windows way of a kill, through the Windows renames.
TEST(WriteEntry, KillLoopWriter) {
    const std::optional<fs::path> dir = env_path("LW_KILL_LOOP_DIR");
    if (!dir) GTEST_SKIP() << "only as the child of AKillAtAnyMomentLeavesTheEntryWholeOldOrNew";
    const std::vector<EntryState> states = crop_bake_states();
    for (;;)
        for (const size_t i : CROP_BAKE_CYCLE) (void)write_entry(crop_bake_job(*dir, states[i]));
}

TEST(WriteEntry, AKillAtAnyMomentLeavesTheEntryWholeOldOrNew) {
    TempFolder dir;
    const std::vector<EntryState> states = crop_bake_states();
    (void)write_entry(crop_bake_job(dir.path, states[0]));
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    set_env("LW_KILL_LOOP_DIR", dir.path);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=WriteEntry.KillLoopWriter";
    std::mt19937 random(12345);
    std::set<std::string> seen;
    for (int round = 0; round < 40; ++round) {
        STARTUPINFOW startup{sizeof startup};
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &child));
        // Long enough for the child to start (Wine takes its time) and to be somewhere in its loop.
        Sleep(DWORD(std::uniform_int_distribution<int>(300, 700)(random)));
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        recover_all_entry_files(dir.path);
        const std::string state = state_on_disk(dir.path, states);
        ASSERT_TRUE(state.starts_with("state ")) << "after kill " << round << ": " << state;
        seen.insert(state);
        for (const fs::path& path : entry_change_paths(dir.path, ID)) EXPECT_FALSE(fs::exists(path)) << path;
    }
    set_env("LW_KILL_LOOP_DIR", "");
    EXPECT_GE(seen.size(), 2u) << "the kills never came while the entry changed";
}
#endif
}  // namespace
