// The strip's actions on a real history folder: open, copy, save as, show in folder and delete, with the open
// document and its pictures.
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/documents.h"
#include "app/ui/history_strip.h"
#include "app/undo.h"
#include "history/history.h"
#include "images/stored_images.h"

namespace {

namespace fs = std::filesystem;

// Runs the strip's actions directly against files in the history folder. Each test seeds entries,
// opens one, performs the actions and then compares the disk with the state in App.
class StripActions : public AppTest {
protected:
    // Entries oldest first on disk; history_ids lists them newest first.
    void seed(std::initializer_list<const char*> ids) {
        // ASSERT_TRUE returns from seed alone, so after a failed save history_ids keeps its former
        // value and the test body goes on.
        for (const char* id : ids) ASSERT_TRUE(save_history_entry(id, *solid_image(64, 36), 60).ok());
        app->history_ids = list_history_ids();
    }
    void run(HistoryStripActions actions) { run_strip_actions(*app, ctx, actions); }
    bool on_disk(const HistoryId& id) const { return fs::exists(history_png_path(id)); }
};

// The ids have equal length and differ only in the day digit, so their text order is also their
// age order: OLD, MID, NEW.
constexpr const char* OLD = "20250301-100000-000";
constexpr const char* MID = "20250302-100000-000";
constexpr const char* NEW = "20250303-100000-000";

TEST_F(StripActions, DeletingTheOpenEntryOpensTheNewestRemaining) {
    seed({OLD, MID, NEW});
    open_history_item(*app, ctx, MID);
    ASSERT_TRUE(app->document);
    app->document->items.push_back(new_item(Rect{{1, 1, 9, 9}, false}, Color{255, 0, 0, 255}, 4));
    app->document->dirty = true;
    app->selected = app->document->items.back().id;
    // Gives the undo stack something to lose. Without it the check for an empty stack at the end
    // would pass even if nothing had been cleared.
    push_undo(*app);

    run(HistoryStripActions{.remove = MID});
    EXPECT_FALSE(on_disk(MID));
    EXPECT_FALSE(fs::exists(history_json_path(MID))) << "the unsaved edit was not written back";
    EXPECT_EQ(app->history_ids, (std::vector<HistoryId>{NEW, OLD}));
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->history_id, HistoryId(NEW));
    EXPECT_FALSE(app->selected);
    EXPECT_TRUE(app->undo_stack.empty());
}

TEST_F(StripActions, DeletingTheLastEntryLeavesTheWelcomePageWithNothingToUndo) {
    seed({OLD});
    open_history_item(*app, ctx, OLD);
    ASSERT_TRUE(app->document);
    app->document->items.push_back(new_item(Text{{5, 5}, "hi", 20, true}, Color{0, 0, 0, 255}, 2));
    // Selection, text editing and the crop frame all get a value first, so the checks below prove
    // a reset and not just a default.
    app->selected = app->editing = app->document->items.back().id;
    app->crop_frame = FRect{0, 0, 10, 10};
    push_undo(*app);
    // Reuses the snapshot from push_undo, which therefore has to run first: back() on an empty
    // stack is undefined.
    app->redo_stack.push_back(app->undo_stack.back());

    run(HistoryStripActions{.remove = OLD});
    EXPECT_FALSE(on_disk(OLD));
    EXPECT_TRUE(app->history_ids.empty());
    EXPECT_FALSE(app->document);
    EXPECT_FALSE(app->selected);
    EXPECT_FALSE(app->editing);
    EXPECT_FALSE(app->crop_frame);
    EXPECT_TRUE(app->drag.is_idle());
    EXPECT_TRUE(app->undo_stack.empty());
    EXPECT_TRUE(app->redo_stack.empty());
    EXPECT_FALSE(app->thumbnails.contains(OLD));
}

// The picture is used only by an item that is not yet saved. Deleting a different entry must
// therefore write the open document as well as keep the picture's file.
TEST_F(StripActions, DeletingAnotherEntryPersistsTheOpenOneAndKeepsItsPastedPicture) {
    seed({OLD, NEW});
    open_history_item(*app, ctx, NEW);
    ASSERT_TRUE(app->document);
    const std::string src = store_image(solid_image(8, 8, {1, 2, 3, 255}));
    app->document->items.push_back(new_item(Image{{0, 0, 8, 8}, src, {0, 0, 8, 8}}, Color{}, 0));
    app->document->dirty = true;

    run(HistoryStripActions{.remove = OLD});
    EXPECT_FALSE(on_disk(OLD));
    EXPECT_TRUE(fs::exists(*stored_image_path(src)));
    EXPECT_TRUE(fs::exists(history_json_path(NEW))) << "written before the pictures were pruned";
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->history_id, HistoryId(NEW));
    EXPECT_FALSE(app->document->dirty);
}

TEST_F(StripActions, CopyAndSaveOfAnEntryThatCannotLoadActOnNothing) {
    seed({OLD, NEW});
    open_history_item(*app, ctx, NEW);
    // The image goes after seed has read the list, so history_ids still names OLD while loading it
    // fails.
    fs::remove(history_png_path(OLD));
    sys.save_answer = use_temporary_app_folders() / "saved.png";

    run(HistoryStripActions{.copy = OLD, .save_as = OLD});
    EXPECT_TRUE(sys.copied.empty());
    EXPECT_TRUE(sys.save_proposals.empty());
    EXPECT_EQ(app->status, "The screenshot could not be loaded.");
    EXPECT_EQ(app->document->history_id, HistoryId(NEW));
}

// Copy works through the open document, so OLD replaces NEW there. Show in folder goes by the id
// it is given and reveals NEW although OLD is open by then.
TEST_F(StripActions, CopyOfAnotherEntryOpensItFirstAndShowInFolderRevealsItsImage) {
    seed({OLD, NEW});
    open_history_item(*app, ctx, NEW);
    std::vector<fs::path> revealed;
    // Collects the paths instead of opening a window. The lambda holds revealed by reference, so
    // it is valid only while this test body runs.
    ctx.host.reveal_in_explorer = [&](const fs::path& path) { revealed.push_back(path); };

    run(HistoryStripActions{.copy = OLD, .show_in_folder = NEW});
    EXPECT_EQ(app->document->history_id, HistoryId(OLD));
    ASSERT_EQ(sys.copied.size(), 1u);
    EXPECT_EQ(sys.copied[0].width, 64u);
    EXPECT_EQ(revealed, std::vector<fs::path>{history_png_path(NEW)});
}

}  // namespace

namespace {

TEST_F(StripActions, DeleteFromTheContextMenuInWholeFrames) {
    seed({OLD, MID, NEW});
    ImGuiIO& io = ImGui::GetIO();
    // Holds the pointer at one point for count frames with one button down. A button of -1 matches
    // neither index and so releases both; 1 presses the right button alone. ImGui sees a press or
    // release as a change between two frames.
    const auto frames = [&](ImVec2 at, int button, int count) {
        for (int i = 0; i < count; ++i) {
            io.MousePos = at;
            for (int b = 0; b < 2; ++b) io.MouseDown[b] = b == button;
            frame();
        }
    };
    // -FLT_MAX is ImGui's position for no mouse. These frames create the windows, whose positions
    // are read next.
    frames(ImVec2(-FLT_MAX, -FLT_MAX), -1, 3);
    // The strip's cells: 10 from the left, 8 below the panel's top, which lies 118 above the bottom bar.
    const ImGuiWindow* bar = nullptr;
    // ImGui builds a child window's name from its parent's name and an id, so a part of the name
    // is searched for.
    for (ImGuiWindow* window : GImGui->Windows)
        if (std::string_view(window->Name).find("##bottom") != std::string_view::npos) bar = window;
    ASSERT_NE(bar, nullptr);
    // MID is second in the newest-first list: x = 10 + 160 + 75 = 245 passes the NEW cell and
    // lands inside the next. y is 118 - 8 - 40 = 70 above the bar.
    const ImVec2 cell(10 + 160 + 75, bar->Pos.y - 118 + 8 + 40);
    frames(cell, -1, 2);
    frames(cell, 1, 1);
    // Releases the right button and gives the popup frames to appear and take its final size,
    // which the next click is computed from.
    frames(cell, -1, 3);
    const ImGuiWindow* menu = nullptr;
    for (ImGuiWindow* window : GImGui->Windows)
        if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active) menu = window;
    ASSERT_NE(menu, nullptr) << "no context menu";
    // Aims at the last menu row, measured from the bottom edge. With a menu at y 100, height 90
    // and padding 8, the point is 100 + 90 - 8 - 6 = 176.
    const ImVec2 remove(menu->Pos.x + 40, menu->Pos.y + menu->Size.y - menu->WindowPadding.y - 6);
    frames(remove, -1, 2);
    frames(remove, 0, 2);
    frames(remove, -1, 2);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    EXPECT_FALSE(on_disk(MID));
    EXPECT_EQ(app->history_ids, (std::vector<HistoryId>{NEW, OLD}));
}

}  // namespace
