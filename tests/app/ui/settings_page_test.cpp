/*
 * Checks the settings page, first through its plain functions and then as a dialog driven by
 * pointer and keys. The function tests cover arming a hotkey, switches that write to the registry,
 * folders and number limits. The dialog tests open the page with an event, find a widget by
 * hovering until ImGui reports its id, and then work it frame by frame. They compare the app's
 * settings with the stored ones and count the history entries, because a value applied too early
 * would delete some.
 */
#include "app/ui/settings_page.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <random>

#include "events/events.h"
#include "history/history.h"

#include "../app_fixture.h"
#include "support/lang_scope.h"

namespace {

TEST(SettingsPage, ChangeButtonsWhileASlotIsArmed) {
    struct Case {
        std::optional<uint8_t> recording;
        std::array<bool, 3> shown;
        bool enabled;
    };
    // While a slot is armed its own button disappears, and the other two stay visible but cannot
    // be pressed, so only one slot records at a time.
    const Case cases[] = {
        {std::nullopt, {true, true, true}, true},
        {0, {false, true, true}, false},
        {1, {true, false, true}, false},
        {2, {true, true, false}, false},
    };
    for (const Case& c : cases) {
        for (uint8_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(change_button_shown(c.recording, slot), c.shown[slot]) << int(slot);
        EXPECT_EQ(change_button_enabled(c.recording), c.enabled);
    }
}

TEST(SettingsPage, EscapeClosesOnlyWhileNothingIsArmed) {
    struct Case {
        std::optional<uint8_t> recording;
        bool done, escape, closes;
    };
    // Done closes the page even with a slot armed. Escape alone does not, because it then cancels
    // the recording.
    const Case cases[] = {
        {std::nullopt, false, false, false},
        {std::nullopt, true, false, true},
        {std::nullopt, false, true, true},
        {1, false, true, false},
        {1, true, false, true},
        {0, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_page_closes(c.recording, c.done, c.escape), c.closes)
            << c.recording.has_value() << c.done << c.escape;
}

TEST(SettingsPage, ChangeArmsTheSlotAndTheHooksRecordingMode) {
    LangScope english(1);
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
    EXPECT_EQ(key_box_text(app, 1), "Shift+Print Screen");
    arm_hotkey_recording(app, ctx, 1);
    EXPECT_EQ(app.recording_hotkey, uint8_t{1});
    // Arming sends mode 3 to the keyboard hook exactly once.
    EXPECT_EQ(sys.hook_modes, std::vector<uint8_t>{3});
    EXPECT_EQ(key_box_text(app, 1), "Press a key \u2026 (Esc: cancel)");
    // Only the armed slot shows the prompt; the others keep their key names.
    EXPECT_EQ(key_box_text(app, 2), "Alt+Print Screen");
    LangScope german(0);
    EXPECT_EQ(key_box_text(app, 1), "Taste drücken \u2026 (Esc: abbrechen)");
    EXPECT_EQ(key_box_text(app, 0), "Druck");
}

TEST(SettingsPage, RegistrySwitchesKeepTheNewStateOnlyWhenTheWriteWorked) {
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    struct Case {
        const char* name;
        bool write_ok;
        bool on;
        bool snipping_after, take_print_after, autostart_after;
    };
    // Taking the Print Screen key and the Windows snipping switch are opposites: turning the row
    // on writes snipping off. After a failed write all three values stay as they were before the
    // click.
    const Case cases[] = {
        {"on, written", true, true, true, false, true},
        {"off, written", true, false, false, true, false},
        {"on, failed", false, true, false, true, false},
        {"off, failed", false, false, true, false, true},
    };
    for (const Case& c : cases) {
        App app;
        // Everything starts in the state opposite to the one asked for, so a kept and a changed
        // value can be told apart.
        app.print_key_snipping = !c.on;
        app.settings.take_print_key = c.on;
        app.autostart = !c.on;
        std::vector<bool> writes;
        // The fake records the value asked for before it reports the result, so a failed write is
        // counted too.
        ctx.host.set_print_screen_snipping = [&](bool v) {
            writes.push_back(v);
            return c.write_ok;
        };
        ctx.host.set_autostart = [&](bool v) {
            writes.push_back(v);
            return c.write_ok;
        };
        toggle_print_screen_snipping(app, ctx, c.on);
        toggle_autostart(app, ctx, c.on);
        EXPECT_EQ(writes, (std::vector<bool>{c.on, c.on})) << c.name;
        EXPECT_EQ(app.print_key_snipping, c.snipping_after) << c.name;
        EXPECT_EQ(app.settings.take_print_key, c.take_print_after) << c.name;
        EXPECT_EQ(app.autostart, c.autostart_after) << c.name;
    }
}

TEST(SettingsPage, FolderButtonsShowTheSettingOrTheDefault) {
    Settings settings;
    // With no folder set, autosave goes to a Screenshots folder below the pictures, while the
    // video default is used as it is.
    EXPECT_EQ(autosave_folder_shown(settings, "/p/Pictures"), std::filesystem::path("/p/Pictures/Screenshots"));
    EXPECT_EQ(video_folder_shown(settings, "/p/Videos/Lumiwren"), std::filesystem::path("/p/Videos/Lumiwren"));
    settings.autosave_dir = "";
    settings.video_dir = "/v";
    EXPECT_EQ(autosave_folder_shown(settings, "/p/Pictures"), std::filesystem::path(""));
    EXPECT_EQ(video_folder_shown(settings, "/p/Videos/Lumiwren"), std::filesystem::path("/v"));
}

TEST(SettingsPage, VideoPickerStartsInTheFolderOrItsParent) {
    std::random_device random;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lumiwren-settings-test-" + std::to_string(random()));
    std::filesystem::create_directories(root / "Videos");
    EXPECT_EQ(video_picker_start(root / "Videos"), root / "Videos");
    // The Lumiwren folder does not exist yet, so the picker starts one level up.
    EXPECT_EQ(video_picker_start(root / "Videos" / "Lumiwren"), root / "Videos");
    // A bare name has no parent to fall back on and is returned unchanged.
    EXPECT_EQ(video_picker_start("missing"), std::filesystem::path("missing"));
    std::filesystem::remove_all(root);
}

TEST(SettingsPage, ChosenFoldersAndCancelledPickers) {
    Settings settings;
    // No path means that the picker was cancelled, and nothing may change.
    apply_autosave_choice(settings, std::nullopt);
    apply_video_choice(settings, std::nullopt);
    EXPECT_FALSE(settings.autosave);
    EXPECT_FALSE(settings.autosave_dir);
    EXPECT_FALSE(settings.video_dir);
    apply_autosave_choice(settings, std::filesystem::path("/shots"));
    apply_video_choice(settings, std::filesystem::path("/films"));
    // Choosing a folder also switches autosave on; a video folder has no such switch.
    EXPECT_TRUE(settings.autosave);
    EXPECT_EQ(settings.autosave_dir, std::filesystem::path("/shots"));
    EXPECT_EQ(settings.video_dir, std::filesystem::path("/films"));
}

TEST(SettingsPage, NumberFieldsShowStoredValuesInTheirLimits) {
    // Only the shown number is limited, to 5 to 500 for the history and at most 10 for the
    // countdown; the stored one is passed by value.
    EXPECT_EQ(shown_in_limits<uint64_t>(1000, HISTORY_MAX_MIN, HISTORY_MAX_MAX), 500u);
    EXPECT_EQ(shown_in_limits<uint64_t>(0, HISTORY_MAX_MIN, HISTORY_MAX_MAX), 5u);
    EXPECT_EQ(shown_in_limits<uint64_t>(60, HISTORY_MAX_MIN, HISTORY_MAX_MAX), 60u);
    EXPECT_EQ(shown_in_limits<uint32_t>(30, COUNTDOWN_MIN, COUNTDOWN_MAX), 10u);
}

TEST(SettingsPage, SlotLabelsInBothLanguages) {
    for (const HotkeySlot& slot : HOTKEY_SLOTS) {
        EXPECT_FALSE(slot.german.empty());
        EXPECT_FALSE(slot.english.empty());
    }
    EXPECT_EQ(HOTKEY_SLOTS[1].german, "Scrolling-Screenshot");
}

}  // namespace

// The settings dialog driven by the pointer, a frame per move.
class SettingsDialogTest : public AppTest {
protected:
    // Moves the pointer to the position ImGui takes as no mouse, so that it hovers nothing in
    // later frames.
    void TearDown() override { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }
    // Without a value for the button its last state stays, so moves after a press are a drag until
    // a call passes false.
    void mouse(ImVec2 point, std::optional<bool> down = std::nullopt) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = point;
        if (down) io.MouseDown[0] = *down;
        frame();
    }
};

// The settings page over a history of twelve entries, driven by pointer and typed characters.
class HistorySizeField : public SettingsDialogTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (int i = 0; i < 12; ++i) {
            // Counting from 10 keeps the ids equally long: they end in 010 to 021 and sort in the
            // order they were saved.
            const std::string id = "20250101-000000-0" + std::to_string(10 + i);
            ASSERT_TRUE(save_history_entry(id, *solid_image(8, 8), std::nullopt).ok());
        }
        // The entries were written to disk directly, so the app's own list has to be read again
        // before the page opens.
        app->history_ids = list_history_ids();
        send_event(event::OpenSettings{});
        frame();
        frame();  // an auto-sized dialog has its size from its second frame on
        dialog = ImGui::FindWindowByName("##dialog-2");
        ASSERT_NE(dialog, nullptr);
        // ImGui seeds a widget's id with that of its window, so the same hash gives the id without
        // drawing the field here.
        field = ImHashStr("##history-max", 0, dialog->ID);
        ASSERT_TRUE(find_field());
    }
    // The field lies in the page's last rows: search them by hovering.
    bool find_field() {
        const float bottom = dialog->Pos.y + dialog->Size.y;
        // Sweeps upwards from 40 to 160 above the dialog's bottom edge, one frame per point, and
        // leaves the pointer on the field when it is found.
        for (float y = bottom - 40; y > bottom - 160; y -= 4) {
            for (float x = dialog->Pos.x + 20; x < dialog->Pos.x + dialog->Size.x; x += 12) {
                mouse(ImVec2(x, y));
                if (GImGui->HoveredId == field) {
                    at = ImVec2(x, y);
                    return true;
                }
            }
        }
        return false;
    }
    // Counts what is on disk, not the app's list, so a pruned entry shows at once.
    size_t entries() const { return list_history_ids().size(); }

    const ImGuiWindow* dialog = nullptr;
    ImGuiID field = 0;
    ImVec2 at;
};

// Typing 100 over 60 passes through 1 (clamped to 5) and 10: none of them may prune the history.
TEST_F(HistorySizeField, ASingleClickGivesTheCaretAndTypingAppliesOnlyTheFinalValue) {
    mouse(at);
    mouse(at, true);
    mouse(at, false);
    frame();
    // The click has to leave the field active, or the characters typed next would go nowhere.
    ASSERT_EQ(GImGui->ActiveId, field);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "one click puts the caret in the field";
    for (const char* digit : {"1", "0", "0"}) {
        ImGui::GetIO().AddInputCharactersUTF8(digit);
        frame();
        frame();
        // With 1 or 10 applied, the limit would be below the twelve entries and some would be gone
        // for good.
        EXPECT_EQ(entries(), 12u) << "after typing " << digit;
    }
    EXPECT_EQ(get_settings().history_max, 60u) << "nothing applied while typing";
    // A click elsewhere on the page ends the edit.
    const ImVec2 elsewhere(dialog->Pos.x + 30, dialog->Pos.y + 25);
    mouse(elsewhere);
    mouse(elsewhere, true);
    mouse(elsewhere, false);
    frame();
    EXPECT_EQ(app->settings.history_max, 100u);
    EXPECT_EQ(get_settings().history_max, 100u);
    EXPECT_EQ(entries(), 12u);
    EXPECT_EQ(app->history_ids.size(), 12u);
}

// Dragged all the way down and back up, only the value at the release counts.
TEST_F(HistorySizeField, ADragAppliesOnlyTheValueAtTheRelease) {
    mouse(at);
    mouse(at, true);
    // The button stays down through the whole loop, as these moves pass no button state.
    for (float dx = -10; dx >= -300; dx -= 10) mouse(ImVec2(at.x + dx, at.y));
    EXPECT_EQ(entries(), 12u) << "the drag went down to 5";
    for (float dx = -290; dx <= 100; dx += 10) mouse(ImVec2(at.x + dx, at.y));
    mouse(ImVec2(at.x + 100, at.y), false);
    frame();
    // The exact number depends on the drag speed; what counts is that the final value no longer
    // cuts into the twelve entries.
    EXPECT_GE(app->settings.history_max, 12u);
    EXPECT_EQ(get_settings().history_max, app->settings.history_max);
    EXPECT_EQ(entries(), 12u);
}

// The page closed while the value is still being typed: what was typed is the user's last word.
TEST_F(HistorySizeField, ClosingThePageAppliesTheTypedValue) {
    mouse(at);
    mouse(at, true);
    mouse(at, false);
    // The 8 replaces the 60 because the click selected the field's text. The edit is still open
    // when Escape comes.
    ImGui::GetIO().AddInputCharactersUTF8("8");
    frame();
    ctx.input.key_presses = {0x1B};  // Escape
    frame();
    ASSERT_FALSE(app->settings_open);
    frame();
    EXPECT_EQ(get_settings().history_max, 8u);
    // Here the limit does prune: 8 is below twelve, so four entries go.
    EXPECT_EQ(entries(), 8u);
}

// A shortcut being recorded when a capture (from the tray menu) takes the keyboard hook and ends.
class ArmedShortcut : public SettingsDialogTest {
protected:
    // Opens the page and finds the Change button of slot 0, but does not press it; each test arms
    // the slot itself.
    void SetUp() override {
        AppTest::SetUp();
        send_event(event::OpenSettings{});
        frame();
        frame();
        dialog = ImGui::FindWindowByName("##dialog-2");
        ASSERT_NE(dialog, nullptr);
        const ImGuiID change = ImHashStr("change-0", 0, dialog->ID);
        // Both loops also stop on the found point, so the pointer still rests on the button when
        // the tests press it.
        for (float y = dialog->Pos.y + 40; y < dialog->Pos.y + 140 && !found; y += 4)
            for (float x = dialog->Pos.x + 200; x < dialog->Pos.x + dialog->Size.x && !found; x += 8) {
                mouse(ImVec2(x, y));
                if (GImGui->HoveredId == change) found = ImVec2(x, y);
            }
        ASSERT_TRUE(found);
    }

    const ImGuiWindow* dialog = nullptr;
    std::optional<ImVec2> found;
};

TEST_F(ArmedShortcut, ACaptureInBetweenEndsTheRecordingAndEscapeClosesThePage) {
    mouse(*found, true);
    mouse(*found, false);
    // Confirms that the slot is armed; otherwise the later check for an ended recording would pass
    // for nothing.
    ASSERT_EQ(app->recording_hotkey, uint8_t{0});
    // The capture run sets the hook to the overlay and back to idle, then reports its end.
    send_event(event::CaptureEnded{});
    frame();
    EXPECT_FALSE(app->recording_hotkey) << "no key will ever be recorded for the row";
    ctx.input.key_presses = {0x1B};
    frame();
    // Emptied by hand, so that the same Escape is not seen again by another frame.
    ctx.input.key_presses.clear();
    EXPECT_FALSE(app->settings_open) << "Escape closes the page again";
    // The ended recording left the shortcut at its default.
    EXPECT_EQ(app->settings.hotkey_capture, Settings{}.hotkey_capture);
}

// Closing the window only hides it: the prompt is gone, so a key typed in another program must not be recorded.
TEST_F(ArmedShortcut, HidingTheWindowEndsTheRecordingAndGivesTheHookBack) {
    mouse(*found, true);
    mouse(*found, false);
    ASSERT_EQ(app->recording_hotkey, uint8_t{0});
    ASSERT_EQ(sys.hook_modes, std::vector<uint8_t>{3});
    // A request to close the window, not the page: the app goes on running with the window hidden.
    ctx.input.close_requested = true;
    frame();
    EXPECT_FALSE(app->window_visible);
    EXPECT_FALSE(app->recording_hotkey);
    // The hook gets mode 3 when the slot is armed and mode 0 when the window hides, with nothing
    // in between or after.
    EXPECT_EQ(sys.hook_modes, (std::vector<uint8_t>{3, 0}));
}
