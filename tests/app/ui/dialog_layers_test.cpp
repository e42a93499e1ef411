// The dialogs inside whole frames of the App: which one takes a key, and what opening the settings page writes.
#include <gtest/gtest.h>

#include "../app_fixture.h"

namespace {

constexpr uint32_t ENTER = 0x0D, ESCAPE = 0x1B, DELETE_KEY = 0x2E;

class DialogLayers : public AppTest {
protected:
    // Adds the key to the input and runs one frame, so two calls are two separate presses in
    // successive frames.
    void press(uint32_t vk) {
        ctx.input.key_presses.push_back(vk);
        frame();
    }
};

TEST_F(DialogLayers, EnterClosesTheErrorButNotAbout) {
    app->error_message = "disk full";
    // Draws the dialog once before the key arrives, so that the press meets a dialog already on
    // screen.
    frame();
    press(ENTER);
    EXPECT_FALSE(app->error_message);

    app->about_open = true;
    frame();
    press(ENTER);
    EXPECT_TRUE(app->about_open);
    press(ESCAPE);
    EXPECT_FALSE(app->about_open);
}

// The error is raised while the settings are open and must take the first Escape alone; the second
// one then reaches the settings.
TEST_F(DialogLayers, OneEscapeClosesOnlyTheTopDialogAndAnErrorLiesAboveTheSettings) {
    app->settings_open = true;
    frame();
    app->error_message = "The image could not be saved.";
    frame();
    press(ESCAPE);
    EXPECT_FALSE(app->error_message);
    EXPECT_TRUE(app->settings_open);
    press(ESCAPE);
    EXPECT_FALSE(app->settings_open);
}

TEST_F(DialogLayers, EscapeDoesNotCloseTheSettingsWhileAChordIsAwaited) {
    app->settings_open = true;
    // While a hotkey is being recorded, Escape must not close the page. Once the test ends the
    // recording, the same key does.
    app->recording_hotkey = uint8_t{1};
    frame();
    press(ESCAPE);
    EXPECT_TRUE(app->settings_open);
    app->recording_hotkey.reset();
    press(ESCAPE);
    EXPECT_FALSE(app->settings_open);
}

TEST_F(DialogLayers, KeysBehindAboutReachNothing) {
    open_image();
    app->document->items.push_back(new_item(Rect{{1, 1, 9, 9}, false}, Color{255, 0, 0, 255}, 4));
    // Selected item and Select tool are set up so that Delete would remove the rectangle if the
    // key got through to the document.
    app->selected = app->document->items.back().id;
    app->tool = Tool::Select;
    app->about_open = true;
    frame();
    press(DELETE_KEY);
    EXPECT_EQ(app->document->items.size(), 1u);
    EXPECT_TRUE(app->about_open);
}

// A widget that clamps or rounds its value while being drawn would overwrite these numbers without
// a click. Several frames give it the chance, and both the App's copy and the stored settings are
// compared.
TEST_F(DialogLayers, OpeningTheSettingsPageChangesNoSetting) {
    Settings stored;
    stored.history_max = 1000;
    stored.video_countdown = 30;
    set_and_save_settings(stored);
    app->settings = get_settings();
    app->settings_open = true;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(app->settings.history_max, 1000u);
    EXPECT_EQ(app->settings.video_countdown, 30u);
    EXPECT_EQ(get_settings().history_max, 1000u);
}

}  // namespace
