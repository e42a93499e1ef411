/*
 * Follows key presses from the chord to their effect on the app. The first test calls
 * shortcut_requests alone, which turns a chord into copy, cut or paste requests and passes the
 * other keys on. The fixture tests feed presses through whole frames and read the outcome from the
 * app state and the fake system. The last tests cover the undo stack: how steps from a held key
 * are merged and how old steps are dropped to stay within a byte budget.
 */
#include "app/shortcuts.h"

#include <gtest/gtest.h>

#include "app/undo.h"
#include "app_fixture.h"
#include "winsys/focus_events.h"

namespace {

// The comma expression runs the call during static initialisation, so the temporary folders are
// set before any test body starts.
const bool FOLDERS_READY = (use_temporary_app_folders(), true);

using Keys = std::vector<uint32_t>;

}  // namespace

TEST(ShortcutRequests, ChordsBecomeRequestsOrStayKeys) {
    struct Case {
        const char* name;
        ShortcutChords chords;
        ShortcutRequests expected;
    };
    // Paste depends on the clipboard: with no content Ctrl+V leaves V in the keys, while the Paste
    // key leaves nothing, as it arrives as an edit command and not as a key. Matched keys are
    // taken out and the rest keep order and repeats, so Z, C, Z with Ctrl gives a copy plus Z, Z.
    const Case cases[] = {
        {"Ctrl+C", {.keys = {'C'}, .ctrl = true}, {.copy = true}},
        {"Ctrl+Insert", {.keys = {vk::INSERT}, .ctrl = true}, {.copy = true}},
        {"Copy key", {.edit_commands = {EditCommand::Copy}}, {.copy = true}},
        {"Ctrl+Shift+C stays a key", {.keys = {'C'}, .ctrl = true, .shift = true}, {.keys = {'C'}}},
        {"Ctrl+V with content", {.keys = {'V'}, .ctrl = true, .clipboard_has_content = true}, {.paste = true}},
        {"Ctrl+V on an empty clipboard", {.keys = {'V'}, .ctrl = true}, {.keys = {'V'}}},
        {"Shift+Insert", {.keys = {vk::INSERT}, .shift = true, .clipboard_has_content = true}, {.paste = true}},
        {"Paste key", {.edit_commands = {EditCommand::Paste}, .clipboard_has_content = true}, {.paste = true}},
        {"Paste key, empty clipboard", {.edit_commands = {EditCommand::Paste}}, {}},
        {"Ctrl+Shift+V stays a key",
         {.keys = {'V'}, .ctrl = true, .shift = true, .clipboard_has_content = true},
         {.keys = {'V'}}},
        {"Ctrl+X", {.keys = {'X'}, .ctrl = true}, {.cut = true}},
        {"Shift+Delete is no delete", {.keys = {vk::DELETE_KEY}, .shift = true}, {.cut = true}},
        {"Cut key", {.edit_commands = {EditCommand::Cut}}, {.cut = true}},
        {"plain C, Delete, Insert",
         {.keys = {'C', vk::DELETE_KEY, vk::INSERT}, .clipboard_has_content = true},
         {.keys = {'C', vk::DELETE_KEY, vk::INSERT}}},
        {"repeats keep their order", {.keys = {'Z', 'C', 'Z'}, .ctrl = true}, {.copy = true, .keys = {'Z', 'Z'}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShortcutRequests r = shortcut_requests(c.chords);
        EXPECT_EQ(r.copy, c.expected.copy);
        EXPECT_EQ(r.paste, c.expected.paste);
        EXPECT_EQ(r.cut, c.expected.cut);
        EXPECT_EQ(r.keys, c.expected.keys);
    }
}

class Shortcuts : public AppTest {
protected:
    // The item goes straight into the document without an undo step, so tests can count undo steps
    // from zero.
    void SetUp() override {
        AppTest::SetUp();
        open_image(100, 80);
        Item item = new_item(Rect{Box{10, 10, 20, 20}}, Color{255, 0, 0, 255}, 2);
        item_id = item.id;
        app->document->items.push_back(item);
        take_commands();
    }
    // Runs one frame with exactly these presses, then clears the modifiers so they can't leak into
    // the next frame. A key listed twice stands for two repeats within the frame. KeysDown is left
    // alone: a test that needs a key to count as held must set it itself.
    void keys(Keys presses, bool ctrl = false, bool shift = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = ctrl;
        io.KeyShift = shift;
        ctx.input.key_presses = std::move(presses);
        frame();
        io.KeyCtrl = io.KeyShift = false;
    }
    // Valid only while the first item exists and is a Rect; std::get throws for another kind. The
    // reference points into the document, so read it again after each frame.
    const Box& box() const { return std::get<Rect>(app->document->items[0].kind).rect; }

    uint64_t item_id = 0;
};

TEST_F(Shortcuts, SuspendedWhileTypingInSettingsOrRecording) {
    struct Case {
        const char* name;
        // Each case undoes its own state, because all of them run on the same app.
        std::function<void(App&)> set, clear;
    };
    const Case cases[] = {
        {"typing", [](App& a) { a.editing = 1; }, [](App& a) { a.editing.reset(); }},
        {"settings", [](App& a) { a.settings_open = true; }, [](App& a) { a.settings_open = false; }},
        {"recording", [](App& a) { a.recording_hotkey = 0; }, [](App& a) { a.recording_hotkey.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*app);
        // A held Space and a Copy command share the frame, so both the held-key path and the
        // command path must be suspended.
        ImGui::GetIO().KeysDown[vk::SPACE] = true;
        ctx.input.edit_commands = {EditCommand::Copy};
        keys({'R'}, true);
        EXPECT_TRUE(sys.copied.empty());
        EXPECT_EQ(app->tool, Tool::Arrow);
        EXPECT_FALSE(app->space_held) << "not even Space changes";
        ImGui::GetIO().KeysDown[vk::SPACE] = false;
        c.clear(*app);
        if (app->settings_open) app->settings_open = false;
    }
}

TEST_F(Shortcuts, CtrlCCopiesOnceAndCtrlShiftCThroughTheTable) {
    keys({'C'}, true);
    EXPECT_EQ(sys.copied.size(), 1u);
    // With Shift, shortcut_requests leaves C as a key, and the copy comes from the shortcut table
    // instead. The count rising by exactly one each time shows that the two paths don't both fire.
    keys({'C'}, true, true);
    EXPECT_EQ(sys.copied.size(), 2u);
    ctx.input.edit_commands = {EditCommand::Copy};
    keys({});
    EXPECT_EQ(sys.copied.size(), 3u);
}

TEST_F(Shortcuts, CtrlKeys) {
    keys({vk::OEM_PLUS}, true);
    EXPECT_FLOAT_EQ(app->zoom, 1.25f);
    keys({vk::OEM_MINUS}, true);
    EXPECT_FLOAT_EQ(app->zoom, 1.0f);
    app->zoom = 3;
    keys({'1'}, true);
    EXPECT_FLOAT_EQ(app->zoom, 1.0f);
    // Cleared first, so that the request seen below can only come from Ctrl+0.
    app->fit_request = false;
    keys({'0'}, true);
    EXPECT_TRUE(app->fit_request);
    keys({'R', 'A'}, true);
    EXPECT_EQ(app->tool, Tool::Arrow) << "no tool letters with Ctrl";
    keys({'N'}, true);
    ASSERT_EQ(sys.tray_posts.size(), 1u);
    EXPECT_EQ(sys.tray_posts[0].first, TrayCommand::Screenshot);
}

TEST_F(Shortcuts, ToolLettersAndDelete) {
    app->selected = item_id;
    keys({'V'});
    EXPECT_EQ(app->tool, Tool::Select);
    EXPECT_EQ(app->selected, std::optional<uint64_t>(item_id)) << "V keeps the selection";
    // shortcut_requests takes Delete out of the keys when Shift is held, so the plain delete never
    // sees it.
    keys({vk::DELETE_KEY}, false, true);
    EXPECT_EQ(app->document->items.size(), 1u) << "Shift+Delete is a cut request";
    keys({vk::DELETE_KEY});
    EXPECT_TRUE(app->document->items.empty());
    // This id belongs to no item, yet choosing another tool must still clear it.
    app->selected = 1234;
    keys({'E'});
    EXPECT_EQ(app->tool, Tool::Ellipse);
    EXPECT_FALSE(app->selected);
}

// One press does only the first thing that applies: end a drag, then reset the crop frame, then
// deselect.
TEST_F(Shortcuts, EscapePrecedence) {
    // A new item being drawn is dropped; nothing to persist.
    app->drag.state = DragState::Drawing{new_item(Arrow{}, Color{}, 1)};
    keys({vk::ESCAPE});
    EXPECT_TRUE(app->drag.is_idle());
    EXPECT_FALSE(app->document->dirty);
    // A move keeps its result, which is then an edit to persist.
    ctx.input.time_s = 42;
    app->drag.state = DragState::Moving{item_id, Point{}, true};
    app->selected = item_id;
    keys({vk::ESCAPE});
    EXPECT_TRUE(app->drag.is_idle());
    EXPECT_TRUE(app->document->dirty);
    // The edit time is the time of the frame in which Escape ended the move.
    EXPECT_DOUBLE_EQ(app->document->last_edit, 42);
    EXPECT_EQ(app->selected, std::optional<uint64_t>(item_id)) << "ending the drag is all Escape does";
    // Nothing in progress, Crop tool: the frame becomes the whole image.
    app->tool = Tool::Crop;
    app->crop_frame = FRect{1, 1, 5, 5};
    keys({vk::ESCAPE});
    EXPECT_EQ(app->crop_frame, (FRect{0, 0, 100, 80}));
    // Otherwise: deselect.
    app->tool = Tool::Arrow;
    keys({vk::ESCAPE});
    EXPECT_FALSE(app->selected);
}

TEST_F(Shortcuts, ArrowsMoveTheSelectionOneUndoStepPerPress) {
    ctx.input.time_s = 7;
    app->selected = item_id;
    keys({vk::RIGHT});
    EXPECT_EQ(box(), (Box{11, 10, 21, 20}));
    EXPECT_EQ(app->undo_stack.size(), 1u);
    EXPECT_TRUE(app->document->dirty);
    EXPECT_DOUBLE_EQ(app->document->last_edit, 7);
    // An arrow moves by 1 pixel, with Shift by 10. Two repeats take y from 10 to 30 and add two
    // undo steps to the first one; the Left and Up that follow add two more, which makes five.
    keys({vk::DOWN, vk::DOWN}, false, true);  // held with Shift: two repeats in one frame
    EXPECT_EQ(box(), (Box{11, 30, 21, 40}));
    EXPECT_EQ(app->undo_stack.size(), 3u);
    keys({vk::LEFT, vk::UP});
    EXPECT_EQ(box(), (Box{10, 29, 20, 39}));

    // A selection can outlive its item. A step pushed for it would make one undo do nothing
    // visible.
    app->selected = 999;  // gone
    keys({vk::RIGHT});
    EXPECT_EQ(app->undo_stack.size(), 5u) << "no undo step for an item that is not there";
    app->selected.reset();
    keys({vk::RIGHT});
    EXPECT_EQ(app->undo_stack.size(), 5u);
}

TEST_F(Shortcuts, SpaceHeld) {
    ImGui::GetIO().KeysDown[vk::SPACE] = true;
    // No press is sent: space_held follows the key's down state, not its press events.
    keys({});
    EXPECT_TRUE(app->space_held);
    ImGui::GetIO().KeysDown[vk::SPACE] = false;
    keys({});
    EXPECT_FALSE(app->space_held);
}

TEST_F(Shortcuts, ShortcutsRestBehindTheErrorDialog) {
    app->selected = item_id;
    app->error_message = "shown";
    keys({vk::DELETE_KEY});
    EXPECT_EQ(app->document->items.size(), 1u);
    EXPECT_TRUE(app->error_message);
}

// Ctrl+S opened a dialog: the window lost the focus and got it back inside one frame, and the release of Ctrl
// went to the dialog. B must choose the Blur tool, not bake the selected item in.
TEST_F(Shortcuts, FocusLostAndRegainedWithinAFrameReleasesCtrl) {
    constexpr int CONTROL = 0x11;
    app->selected = item_id;
    ImGuiIO& io = ImGui::GetIO();
    // The down state and the modifier flag are separate, so both are set here and both have to be
    // released later.
    io.KeysDown[CONTROL] = true;  // as the window procedure leaves it after the key-down
    io.KeyCtrl = true;
    frame();
    FocusEvents focus;
    // Both messages arrive before the single feed. By then the window has the focus again, so the
    // loss must be remembered for Ctrl to be released.
    focus.on_focus_message(false);
    focus.on_focus_message(true);
    focus.feed(io);
    // Set directly instead of through keys(), which would overwrite KeyCtrl and hide whether the
    // focus loss released it.
    ctx.input.key_presses = {'B'};
    frame();
    EXPECT_FALSE(io.KeyCtrl);
    EXPECT_FALSE(io.KeysDown[CONTROL]);
    EXPECT_EQ(app->tool, Tool::Blur);
    EXPECT_EQ(app->document->items.size(), 1u) << "the item was baked in";
}

// A pasted picture pushed past the image's edge with a held Shift+Left: every growth step would keep a whole
// bitmap in the undo stack; those of one held key are one step.
TEST_F(Shortcuts, AHeldArrowThatGrowsTheCanvasIsOneUndoStep) {
    open_image(2000, 1500);
    frame();
    sys.clipboard_image = *solid_image(300, 200, {200, 0, 0, 255});
    keys({'V'}, true);
    ASSERT_TRUE(app->selected);
    const uint64_t pasted = *app->selected;
    ImGuiIO& io = ImGui::GetIO();
    // The key stays down across all frames, which marks the presses as one hold. 150 presses of 10
    // pixels push the picture 1500 pixels to the left, past the edge.
    io.KeysDown[vk::LEFT] = true;
    for (int i = 0; i < 150; ++i) keys({vk::LEFT}, false, true);
    io.KeysDown[vk::LEFT] = false;
    // A frame with the key up ends the hold.
    frame();
    ASSERT_GT(app->document->image->width, 2000u) << "the canvas grew";
    size_t grown_steps = 0;
    // Adds one for each snapshot whose bitmap differs from the one in the oldest snapshot.
    for (const UndoState& state : app->undo_stack) grown_steps += state.image != app->undo_stack.front().image;
    EXPECT_EQ(grown_steps, 0u) << "no snapshot holds a grown bitmap";
    // The limit is a single ungrown bitmap, 12,000,000 bytes, however many steps refer to it.
    EXPECT_LE(undo_bitmap_bytes(*app), size_t{2000} * 1500 * 4);
    keys({'Z'}, true);
    EXPECT_EQ(app->document->image->width, 2000u) << "one undo takes the whole growth back";
    // Pressed anew each time, the key's growth steps are steps of their own.
    app->selected = pasted;  // undo cleared the selection
    // KeysDown stays false here, so every press counts as new.
    for (int i = 0; i < 5; ++i) keys({vk::LEFT}, false, true);
    size_t grown_snapshots = 0;
    // A snapshot holds the state before its step. The first growth therefore still stores the
    // 2000-wide bitmap, and only later ones store a grown one.
    for (const UndoState& state : app->undo_stack) grown_snapshots += state.image->width > 2000u;
    EXPECT_GE(grown_snapshots, 2u);
}

// The undo and redo stacks together keep their bitmaps within the budget: oldest steps go first, the newest
// stays whatever its size.
TEST_F(Shortcuts, UndoBitmapsStayWithinTheBudgetOldestFirst) {
    // 32,000 bytes, the size of one bitmap at four bytes per pixel.
    const size_t one = size_t{100} * 80 * 4;
    struct Case {
        size_t budget;
        size_t undo_left;
    };
    for (const Case c : {Case{10 * one, 4}, Case{2 * one, 2}, Case{one / 2, 1}}) {
        open_image(100, 80);
        std::vector<SharedBitmap> images;
        for (int i = 0; i < 4; ++i) {
            // The snapshot is taken before the image is replaced. After four rounds the newest
            // step holds images[2], while images[3] is only in the document.
            push_undo(*app);
            images.push_back(solid_image(100, 80, {uint8_t(i), 0, 0, 255}));
            app->document->image = images.back();
        }
        trim_undo_to_budget(*app, c.budget);
        ASSERT_EQ(app->undo_stack.size(), c.undo_left) << c.budget;
        EXPECT_EQ(app->undo_stack.back().image, images[2]) << "the newest step stays";
        // With half a bitmap as budget, 16,000 bytes, the one step that must stay is already
        // larger, hence the maximum.
        EXPECT_LE(undo_bitmap_bytes(*app), std::max(c.budget, one));
    }
}
