/*
 * Runs the App without a real window, frame by frame: a test sends events or changes input,
 * settings or App fields, runs a frame, and compares the App's state, the viewport commands and
 * what the fake system recorded. Events take effect when the next frame runs, so checks come after
 * frame(). Commands are taken out between steps to keep those of an earlier frame from satisfying
 * a later check. Tests that need history write real entries into temporary folders, which are set
 * up before the tests start.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include "app/documents.h"
#include "app/window.h"
#include "app_fixture.h"

TEST(AppFrames, HiddenStartHidesOnTheFirstFrameOnly) {
    ImGuiHeadless imgui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    auto app = App::create(ctx, true, {});
    run_frame(*app, ctx);
    EXPECT_FALSE(app->window_visible);
    // ASSERT stops the test here, because the next lines would otherwise index an empty vector.
    ASSERT_EQ(ctx.commands.size(), 1u);
    EXPECT_EQ(ctx.commands[0].kind, ViewportCommandKind::Visible);
    EXPECT_FALSE(ctx.commands[0].flag);
    // Emptied so that the last check sees only what the second frame adds.
    ctx.commands.clear();
    run_frame(*app, ctx);
    EXPECT_TRUE(ctx.commands.empty());
}

// ---- The App's per-frame logic ---------------------------------------------------------------------------------

#include <fstream>

#include "history/history.h"
#include "images/png.h"

namespace {

// Before any test reads a setting or a font.
const bool FOLDERS_READY = (use_temporary_app_folders(), true);

// The flag is compared for Visible alone, where true means show and false means hide. For another
// kind, such as Close or CancelClose, a command matches whatever its flag is, so callers leave the
// argument out.
bool has_command(const std::vector<ViewportCommand>& commands, ViewportCommandKind kind, bool flag = false) {
    for (const ViewportCommand& c : commands)
        if (c.kind == kind && (kind != ViewportCommandKind::Visible || c.flag == flag)) return true;
    return false;
}

// A history entry on disk, as the post-capture worker writes it.
HistoryId stored_entry(const std::string& id, uint32_t size = 8) {
    // EXPECT and not ASSERT, since gtest's ASSERT macros need a function returning void. A failed
    // save is reported, and the test runs on with the id.
    EXPECT_TRUE(save_history_entry(id, *solid_image(size, size), 100).ok());
    return id;
}

}  // namespace

// The last field of Captured says whether the picture is meant for the editor. With false, the
// entry gets its place in the list and a thumbnail while the window and the document stay as they
// were. The test writes no entry to disk, so both must come from the event itself.
TEST_F(AppTest, CapturedWithoutEditorOnlyListsTheEntry) {
    send_event(event::Captured{"20250314-093005-042", solid_image(64, 48), false});
    frame();
    EXPECT_EQ(app->history_ids, std::vector<HistoryId>{"20250314-093005-042"});
    EXPECT_TRUE(app->thumbnails.contains("20250314-093005-042"));
    EXPECT_FALSE(app->document);
    EXPECT_FALSE(has_command(take_commands(), ViewportCommandKind::Visible, true));
}

// Opening the capture already shows the window and uses up restore_after_capture. The CaptureEnded
// that follows must therefore find nothing left to restore.
TEST_F(AppTest, CapturedForTheEditorOpensAndShowsAndTheCaptureEndChangesNothingMore) {
    app->window_visible = false;
    app->restore_after_capture = true;
    send_event(event::Captured{"20250314-093005-042", solid_image(64, 48), true});
    frame();
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->history_id, HistoryId("20250314-093005-042"));
    EXPECT_EQ(app->document->title, format_history_date("20250314-093005-042"));
    EXPECT_TRUE(app->window_visible);
    EXPECT_FALSE(app->restore_after_capture);
    EXPECT_TRUE(has_command(take_commands(), ViewportCommandKind::Visible, true));
    EXPECT_EQ(sys.native_shows, 1);

    // Sent with the window visible and restore_after_capture already false. A second show would
    // appear as another Visible command or as native_shows going from 1 to 2.
    send_event(event::CaptureEnded{});
    frame();
    EXPECT_FALSE(has_command(take_commands(), ViewportCommandKind::Visible, true));
    EXPECT_EQ(sys.native_shows, 1);
}

// restore_after_capture remembers that the window was hidden for the capture. Both closing events
// must obey it: with the flag set they show the window, without it a window that was hidden before
// stays hidden.
TEST_F(AppTest, CaptureEndAndVideoShowTheWindowOnlyWhenHiddenForTheCapture) {
    struct Case {
        const char* name;
        Event event;
        bool restore;
        bool shown;
    };
    const Case cases[] = {
        {"capture end, restore", event::CaptureEnded{}, true, true},
        {"capture end, no restore", event::CaptureEnded{}, false, false},
        {"video, restore", event::VideoSaved{"C:/v.mp4"}, true, true},
        {"video, no restore", event::VideoSaved{"C:/v.mp4"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One App serves all four cases, so the visibility, the flag and the pending commands are
        // set anew; a shown window from the first case would otherwise spoil the second.
        app->window_visible = false;
        app->restore_after_capture = c.restore;
        take_commands();
        send_event(c.event);
        frame();
        EXPECT_EQ(has_command(take_commands(), ViewportCommandKind::Visible, true), c.shown);
        EXPECT_EQ(app->window_visible, c.shown);
        // The flag is down after either outcome, so a later capture cannot inherit it.
        EXPECT_FALSE(app->restore_after_capture);
    }
}

TEST_F(AppTest, VideoSavedStatusInBothLanguages) {
    send_event(event::VideoSaved{"C:/Videos/Video 2025-03-14 093005.mp4"});
    frame();
    EXPECT_EQ(app->status, "Video saved and copied to the clipboard: C:/Videos/Video 2025-03-14 093005.mp4");
    // Language 0 is German; the first message is expected in English without a switch. The event
    // is sent again after the switch because the status holds finished text.
    UI_LANG.store(0);
    send_event(event::VideoSaved{"C:/v.mp4"});
    frame();
    EXPECT_EQ(app->status, "Video gespeichert und in die Zwischenablage kopiert: C:/v.mp4");
}

// Goes through three states in turn: no history, history without a document, and an open document.
// The newest entry may be loaded only in the second one.
TEST_F(AppTest, ShowEditorOpensTheNewestEntryOnlyWithoutADocument) {
    send_event(event::ShowEditor{});
    frame();
    EXPECT_FALSE(app->document) << "empty history: only shown";
    EXPECT_TRUE(has_command(take_commands(), ViewportCommandKind::Visible, true));

    stored_entry("20250101-000000-000");
    // The entries are written to disk without the App's knowledge, so the list is set by hand,
    // newest first. The front element is the one that ShowEditor opens.
    app->history_ids = {stored_entry("20250102-000000-000"), "20250101-000000-000"};
    send_event(event::ShowEditor{});
    frame();
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->history_id, HistoryId("20250102-000000-000"));

    // History still has two entries here, so if ShowEditor opened the newest one regardless, the
    // title would change from "image".
    open_image();
    send_event(event::ShowEditor{});
    frame();
    EXPECT_EQ(app->document->title, "image") << "an open document stays";
}

TEST_F(AppTest, OpenSettingsReadsTheRegistryAnewEachTime) {
    // Counted from here, so that reads made while the fixture was set up do not matter.
    const int reads = sys.registry_reads;
    sys.autostart = true;
    sys.snipping = false;
    send_event(event::OpenSettings{});
    frame();
    EXPECT_TRUE(app->settings_open);
    EXPECT_TRUE(app->autostart);
    EXPECT_FALSE(app->print_key_snipping);
    EXPECT_TRUE(has_command(take_commands(), ViewportCommandKind::Visible, true));
    // Changed while the settings are already open: the second event must still fetch the value
    // again instead of trusting the one shown.
    sys.autostart = false;
    send_event(event::OpenSettings{});
    frame();
    EXPECT_FALSE(app->autostart);
    // Two openings add four reads, two per opening, which fits the two values checked above:
    // autostart and the Print key setting.
    EXPECT_EQ(sys.registry_reads, reads + 4);
}

// All three events are handled within one frame, in the order they were sent. There is one place
// for an error, so "second" overwrites "first", while the status has its own field and survives
// beside it.
TEST_F(AppTest, ErrorsShowTheWindowAndALaterOneReplacesTheMessage) {
    app->window_visible = false;
    send_event(event::Error{"first"});
    send_event(event::Error{"second"});
    send_event(event::Status{"status"});
    frame();
    EXPECT_EQ(app->error_message, std::optional<std::string>("second"));
    EXPECT_EQ(app->status, "status");
    EXPECT_TRUE(app->window_visible);
}

TEST_F(AppTest, RecordedHotkeysFollowTheClashRules) {
    // 0x78 is the Windows virtual key code of F9, a chord that none of the default shortcuts in
    // this test uses.
    const Hotkey f9{.vk = 0x78};
    const Hotkey shift_print{.vk = PRINT_SCREEN_VK, .shift = true};  // the scrolling default
    const Hotkey print{.vk = PRINT_SCREEN_VK};                       // the screenshot default
    struct Case {
        const char* name;
        std::optional<uint8_t> slot;
        std::optional<Hotkey> recorded;
        uint8_t lang;
        Hotkey capture, scroll, video;
        std::string status;
    };
    const Settings defaults;
    // Slot 0 is the capture shortcut, 1 the scrolling one, and 2 or more the video one. Each row
    // gives the slot being recorded, the chord that arrived, and the three shortcuts and the
    // status expected afterwards. A chord held by another slot is refused with a message; the
    // slot's own chord is accepted silently.
    const Case cases[] = {
        {"no recording: ignored", std::nullopt, f9, 1, print, shift_print, defaults.hotkey_video, ""},
        {"cancelled: nothing stored", 0, std::nullopt, 1, print, shift_print, defaults.hotkey_video, ""},
        {"new chord stored", 0, f9, 1, f9, shift_print, defaults.hotkey_video, ""},
        {"own chord again: no message", 1, shift_print, 1, print, shift_print, defaults.hotkey_video, ""},
        {"another slot's chord, English", 0, shift_print, 1, print, shift_print, defaults.hotkey_video,
         "This shortcut is already in use."},
        {"another slot's chord, German", 2, print, 0, print, shift_print, defaults.hotkey_video,
         "Dieses Tastenkürzel ist schon vergeben."},
        {"slot beyond 2 is the video slot", 7, f9, 1, print, shift_print, f9, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because a case may store a chord. The F9 stored in the capture slot by the third
        // case would otherwise clash with the F9 that the last case records for video.
        app->settings = Settings{};
        app->status.clear();
        app->recording_hotkey = c.slot;
        UI_LANG.store(c.lang);
        send_event(event::HotkeyRecorded{c.recorded});
        frame();
        EXPECT_EQ(app->settings.hotkey_capture, c.capture);
        EXPECT_EQ(app->settings.hotkey_scroll, c.scroll);
        EXPECT_EQ(app->settings.hotkey_video, c.video);
        EXPECT_EQ(app->status, c.status);
        // Recording is over after every outcome, also after a cancelled or refused chord;
        // otherwise the next recorded chord would go to the old slot.
        EXPECT_FALSE(app->recording_hotkey);
    }
    EXPECT_TRUE(sys.hook_modes.empty()) << "the hook returns to idle by itself";
}

TEST_F(AppTest, QuitEventQuits) {
    send_event(event::Quit{});
    frame();
    EXPECT_TRUE(app->quitting);
    EXPECT_TRUE(has_command(take_commands(), ViewportCommandKind::Close));
    // Quitting asks for the close and also makes exactly one exit request, with 800 ms.
    EXPECT_EQ(sys.exits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(800)});
}

// Closing the window is not quitting: the close is cancelled, the window is hidden and the App
// lives on. Since no frame may come for a while, the open text edit ends and the document is saved
// right away instead of waiting for the autosave.
TEST_F(AppTest, CloseHidesEndsTextEditingAndPersistsAndNothingMore) {
    open_image();
    app->document->dirty = true;
    app->editing = 7;
    ctx.input.close_requested = true;
    frame();
    // Taken once and kept, because the three checks below look at the same list.
    const auto commands = take_commands();
    EXPECT_TRUE(has_command(commands, ViewportCommandKind::CancelClose));
    EXPECT_TRUE(has_command(commands, ViewportCommandKind::Visible, false));
    EXPECT_FALSE(has_command(commands, ViewportCommandKind::Close));
    EXPECT_FALSE(app->window_visible);
    EXPECT_FALSE(app->editing);
    EXPECT_FALSE(app->document->dirty) << "persisted";
    EXPECT_FALSE(app->quitting);
    EXPECT_TRUE(sys.exits.empty());
}

// The counterpart to the test above: once quit() has run, a cancelled close would keep the App
// from ending.
TEST_F(AppTest, CloseAfterQuitIsLetThrough) {
    quit(*app, ctx);
    // Drops what quit() itself issued, leaving only the commands of the frame under test.
    take_commands();
    ctx.input.close_requested = true;
    frame();
    EXPECT_FALSE(has_command(take_commands(), ViewportCommandKind::CancelClose));
}

TEST_F(AppTest, AutosaveWaitsForAQuietSecond) {
    open_image();
    const double edit = 100.0;
    mark_dirty(*app, ctx);
    // Set after mark_dirty, so the steps count from exactly 100.0 whatever time mark_dirty noted.
    app->document->last_edit = edit;
    struct Step {
        double at;
        bool saved;
        bool repaint_requested;
    };
    // The wait must be more than one second: at exactly 1.0 the document is still dirty, at 1.0001
    // it is saved. While it waits, each frame asks for a repaint in 1.1 s, just past the limit, so
    // that the save happens even if no input causes another frame.
    const Step steps[] = {{edit + 0.5, false, true}, {edit + 1.0, false, true}, {edit + 1.0001, true, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at - edit);
        sys.repaints.clear();
        ctx.input.time_s = step.at;
        frame();
        EXPECT_EQ(!app->document->dirty, step.saved);
        // Searched for instead of comparing the whole list, so other repaint requests of the frame
        // do not disturb the check.
        const bool requested = std::find(sys.repaints.begin(), sys.repaints.end(),
                                         std::chrono::nanoseconds(1'100'000'000)) != sys.repaints.end();
        EXPECT_EQ(requested, step.repaint_requested);
    }
}

TEST_F(AppTest, NoAutosaveWhileTypingOrDragging) {
    open_image();
    mark_dirty(*app, ctx);
    // Fifty seconds without an edit, far beyond the autosave's wait, so only the typing or the
    // drag can be holding the save back.
    app->document->last_edit = 0;
    ctx.input.time_s = 50;
    app->editing = 3;
    frame();
    EXPECT_TRUE(app->document->dirty) << "typing";
    // Typing ends before the drag begins, so that each one is shown to block the save by itself.
    app->editing.reset();
    app->drag.state = DragState::Panning{};
    frame();
    EXPECT_TRUE(app->document->dirty) << "dragging";
    app->drag = DragState{};
    frame();
    EXPECT_FALSE(app->document->dirty) << "the first frame after";
}

// A frame brings the App's settings in step with the shared ones and with settings.json. Setting
// the hotkeys in the system is a separate step that a colour change must not cause.
TEST_F(AppTest, SettingsSynchronisationReArmsHotkeysOnlyOnAHotkeyChange) {
    app->settings.color = 3;
    frame();
    EXPECT_TRUE(sys.hotkeys_set.empty());
    EXPECT_EQ(get_settings().color, 3u);
    // use_temporary_app_folders() also returns the root of the temporary folders, below which the
    // App's data folder lies.
    std::ifstream file(use_temporary_app_folders() / "appdata" / "Lumiwren" / "settings.json");
    EXPECT_TRUE(file.good()) << "settings.json written";

    app->settings.hotkey_video = Hotkey{.vk = 0x79, .ctrl = true};
    frame();
    ASSERT_EQ(sys.hotkeys_set.size(), 1u);
    // The hotkeys are handed over together; index 2 is the video shortcut, the same numbering as
    // the recording slots.
    EXPECT_EQ(sys.hotkeys_set[0][2], (Hotkey{.vk = 0x79, .ctrl = true}));
    frame();
    EXPECT_EQ(sys.hotkeys_set.size(), 1u) << "in step: nothing more";
}

TEST_F(AppTest, LoweringHistoryMaxPrunesAndListsAgain) {
    for (const char* id : {"20250101-000000-000", "20250102-000000-000", "20250103-000000-000"}) stored_entry(id);
    // Read back from disk, since the entries were stored without the App knowing.
    app->history_ids = list_history_ids();
    ASSERT_EQ(app->history_ids.size(), 3u);
    app->settings.history_max = 2;
    frame();
    // With a limit of 2, the oldest of the three goes, and the list is refreshed within the same
    // frame, newest first.
    EXPECT_EQ(app->history_ids, (std::vector<HistoryId>{"20250103-000000-000", "20250102-000000-000"}));
    EXPECT_TRUE(sys.hotkeys_set.empty());
}

// Pruning never takes the open entry: its next autosave would leave files that nothing lists or removes again.
TEST_F(AppTest, PruningSparesTheOpenEntry) {
    for (const char* id : {"20250101-000000-000", "20250102-000000-000", "20250103-000000-000"}) stored_entry(id);
    app->history_ids = list_history_ids();
    // The oldest entry is opened on purpose: it is the first that pruning would take.
    open_history_item(*app, ctx, "20250101-000000-000");
    ASSERT_TRUE(app->document);
    // Five is above the three stored entries, so this frame removes nothing, and the later step to
    // 1 is surely a lowering.
    app->settings.history_max = 5;
    frame();
    app->settings.history_max = 1;  // as if the field's edit just ended
    frame();
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->history_id, HistoryId("20250101-000000-000"));
    EXPECT_TRUE(std::filesystem::exists(history_png_path("20250101-000000-000")));
    // Two entries remain although the limit is 1: the newest fills the limit and the open one is
    // kept on top of it. Only the middle entry is removed, so the list may be longer than
    // history_max.
    EXPECT_EQ(app->history_ids, (std::vector<HistoryId>{"20250103-000000-000", "20250101-000000-000"}));
}

// Files given at the start take precedence over the history. Without them the newest stored entry
// becomes the document.
TEST_F(AppTest, StartOpensTheNewestEntryOrTheFilesGiven) {
    stored_entry("20250101-000000-000");
    stored_entry("20250102-000000-000");
    auto with_history = App::create(ctx, false, {});
    ASSERT_TRUE(with_history->document);
    EXPECT_EQ(with_history->document->history_id, HistoryId("20250102-000000-000"));

    const std::filesystem::path png = use_temporary_app_folders() / "local" / "given.png";
    ASSERT_TRUE(write_png(png, *solid_image(5, 4)).ok());
    const std::filesystem::path broken = use_temporary_app_folders() / "local" / "broken.png";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the App tries to read it.
    std::ofstream(broken) << "not an image";
    // One readable and one unreadable file: the first must open, and the failure of the second is
    // reported by name without undoing that.
    auto with_files = App::create(ctx, false, {png, broken});
    ASSERT_TRUE(with_files->document);
    EXPECT_EQ(with_files->document->title, "given.png");
    EXPECT_FALSE(with_files->document->history_id) << "the newest entry is not opened";
    ASSERT_TRUE(with_files->error_message);
    EXPECT_NE(with_files->error_message->find("broken.png"), std::string::npos);
}
