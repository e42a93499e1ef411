/*
 * Drives start_capture and quit on the fixture's App and checks what they leave behind: the App's
 * own flags, the viewport commands taken from the context, and what the fake system recorded in
 * sys. Both calls have to end typing and store the document before they touch the window. The two
 * capture tests differ in window_visible, which decides between hiding first with a delayed post
 * and posting at once.
 */
#include <gtest/gtest.h>

#include "app/window.h"
#include "app_fixture.h"

namespace {

// The comma operator runs the folder setup during static initialization, so it is done before a
// test body can read or write settings.
const bool FOLDERS_READY = (use_temporary_app_folders(), true);

using std::chrono::milliseconds;

}  // namespace

TEST_F(AppTest, CaptureFromTheVisibleEditorHidesFirstAndPostsLater) {
    open_image();
    app->editing = 4;
    app->document->dirty = true;
    start_capture(*app, ctx, TrayCommand::Screenshot);
    EXPECT_FALSE(app->editing);
    EXPECT_FALSE(app->document->dirty) << "persisted before the capture";
    EXPECT_TRUE(app->restore_after_capture);
    EXPECT_FALSE(app->window_visible);
    const auto commands = take_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, ViewportCommandKind::Visible);
    EXPECT_FALSE(commands[0].flag);
    ASSERT_EQ(sys.tray_posts.size(), 1u);
    EXPECT_EQ(sys.tray_posts[0].first, TrayCommand::Screenshot);
    EXPECT_EQ(sys.tray_posts[0].second, milliseconds(280));
}

TEST_F(AppTest, CaptureWithTheWindowHiddenPostsAtOnce) {
    app->window_visible = false;
    start_capture(*app, ctx, TrayCommand::ToggleVideo);
    EXPECT_TRUE(take_commands().empty());
    // The window was hidden before the capture began, so there is nothing to bring back
    // afterwards.
    EXPECT_FALSE(app->restore_after_capture);
    ASSERT_EQ(sys.tray_posts.size(), 1u);
    EXPECT_EQ(sys.tray_posts[0].first, TrayCommand::ToggleVideo);
    EXPECT_EQ(sys.tray_posts[0].second, milliseconds(0));
}

TEST_F(AppTest, QuitPersistsWaitsStopsTheRecordingAndCloses) {
    open_image();
    app->editing = 9;
    app->document->dirty = true;
    app->settings.color = 2;
    std::vector<milliseconds> recording_waits;
    ctx.host.stop_recording_and_wait = [&](milliseconds budget) {
        recording_waits.push_back(budget);
        return true;
    };
    quit(*app, ctx);
    EXPECT_FALSE(app->editing) << "typed text ends before persisting";
    EXPECT_FALSE(app->document->dirty);
    ASSERT_EQ(recording_waits.size(), 1u);
    // A range rather than an exact value, since time that passes inside quit before this call may
    // come off the budget.
    EXPECT_LE(recording_waits[0], milliseconds(2500));
    EXPECT_GT(recording_waits[0], milliseconds(2000));
    EXPECT_EQ(get_settings().color, 2u);
    EXPECT_EQ(sys.tray_icon_removals, 1);
    EXPECT_TRUE(app->quitting);
    const auto commands = take_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].kind, ViewportCommandKind::Close);
    EXPECT_EQ(sys.exits, std::vector<milliseconds>{milliseconds(800)});

    quit(*app, ctx);
    EXPECT_EQ(sys.tray_icon_removals, 1) << "a second Quit adds nothing";
}
