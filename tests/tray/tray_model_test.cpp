/*
 * Checks the decision side of the tray by comparing returned values with expected ones: the menu
 * items, the action behind a menu id, the reaction to icon events, the tooltip and balloon texts,
 * the cutting of text for fixed-size fields, and the step a command leads to. The text tests first
 * set the global UI_LANG, which decides the language of the strings built afterwards, so they run
 * on a fixture that puts it back. The right-click test instead feeds sequences of events through
 * one TrayClickState, because the answer to an event depends on those before it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings.h"
#include "base/ui_lang.h"
#include "tray/tray_menu_model.h"
#include "tray/tray_model.h"

namespace {

// GoogleTest builds a new fixture for each test, so saved_lang is read before the test body
// changes UI_LANG. TearDown also runs after a failed ASSERT has left the body early, so the
// language does not leak into later tests.
struct TrayTexts : testing::Test {
    uint8_t saved_lang = UI_LANG.load();
    void TearDown() override { UI_LANG = saved_lang; }
};

constexpr uint8_t GERMAN = 0;
constexpr uint8_t ENGLISH = 1;

TrayMenuItem entry(TrayMenuId id, std::string text) { return {.id = id, .text = std::move(text)}; }

}  // namespace

TEST_F(TrayTexts, MenuInEnglishWithDefaultShortcuts) {
    UI_LANG = ENGLISH;
    // The comparison goes by position: the two default-built items at indexes 4 and 9 divide the
    // groups and count towards the 11 entries.
    std::vector<TrayMenuItem> expected = {
        entry(TrayMenuId::Screenshot, "Screenshot\tPrint Screen"),
        entry(TrayMenuId::Scrolling, "Scrolling screenshot\tShift+Print Screen"),
        entry(TrayMenuId::Video, "Record video\tAlt+Print Screen"),
        entry(TrayMenuId::OpenEditor, "Open editor"),
        {},
        entry(TrayMenuId::HistoryFolder, "Open history folder"),
        entry(TrayMenuId::VideoFolder, "Open video folder"),
        entry(TrayMenuId::Autostart, "Start with Windows"),
        entry(TrayMenuId::Settings, "Settings \u2026"),
        {},
        entry(TrayMenuId::Quit, "Quit"),
    };
    // The entry helper leaves is_default and checked at their defaults, so the one item that
    // differs is marked here.
    expected[0].is_default = true;
    EXPECT_EQ(tray_menu_items(Settings{}, {}), expected);
}

TEST_F(TrayTexts, MenuInGermanWhileRecordingWithAutostart) {
    UI_LANG = GERMAN;
    Settings settings;
    settings.hotkey_video = {.vk = 'V', .ctrl = true, .shift = true};
    const std::vector<TrayMenuItem> items = tray_menu_items(settings, {.recording = true, .autostart = true});
    // This must be an ASSERT: the lines below index up to items[10], which would read past the end
    // of a shorter vector.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0].text, "Screenshot\tDruck");
    EXPECT_EQ(items[1].text, "Scrolling-Screenshot\tUmschalt+Druck");
    EXPECT_EQ(items[2].text, "Videoaufnahme beenden\tStrg+Umschalt+V");
    EXPECT_EQ(items[3].text, "Editor öffnen");
    // Comparing the whole item covers the check mark as well as the text. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(items[7], (TrayMenuItem{.id = TrayMenuId::Autostart, .text = "Mit Windows starten", .checked = true}));
    EXPECT_EQ(items[8].text, "Einstellungen \u2026");
    EXPECT_EQ(items[10].text, "Beenden");
}

TEST(TrayMenuAction, EachIdAsksForItsAction) {
    using enum TrayMenuActionKind;
    // The ids are written as plain numbers, so renumbering them breaks the test. 0 and 10 lie just
    // outside the range 1 to 9 and must lead to nothing.
    const struct {
        uint32_t id;
        TrayMenuAction action;
    } cases[] = {
        {0, {Nothing}},
        {1, {PostCommand, TrayCommand::Screenshot}},
        {2, {PostCommand, TrayCommand::Scrolling}},
        {3, {ShowEditor}},
        {4, {ToggleAutostart}},
        {5, {PostCommand, TrayCommand::OpenSettings}},
        {6, {PostCommand, TrayCommand::Quit}},
        {7, {OpenHistoryFolder}},
        {8, {PostCommand, TrayCommand::ToggleVideo}},
        {9, {OpenVideoFolder}},
        {10, {Nothing}},
    };
    for (const auto& c : cases) EXPECT_EQ(tray_menu_action(c.id), c.action) << "id " << c.id;
}

// Each case is what the shell sends, in order; menu_open marks the events that arrive while the menu is shown.
TEST(TrayIconClicks, MenuOpensOncePerRightClick) {
    struct Arrival {
        uint16_t event;
        bool menu_open = false;
    };
    constexpr uint16_t DOWN = ICON_EVENT_RBUTTONDOWN, UP = ICON_EVENT_RBUTTONUP, MENU = ICON_EVENT_CONTEXTMENU,
                       MOVE = ICON_EVENT_MOUSEMOVE;
    // A menu event right after a button-up belongs to that click and opens nothing more, but it
    // uses the pairing up: UP, MENU, MENU gives 2 menus, the second from the keyboard. A mouse
    // move in between also ends the pairing, so UP, MOVE, MENU gives 2.
    const struct {
        const char* name;
        std::vector<Arrival> arrivals;
        int menus;
    } cases[] = {
        {"version 4, pair dispatched after the menu", {{DOWN}, {UP}, {MENU}}, 1},
        {"version 4, pair dispatched inside the menu", {{DOWN}, {UP}, {MENU, true}}, 1},
        {"old version, button only", {{DOWN}, {UP}}, 1},
        {"keyboard, menu event only", {{MENU}}, 1},
        {"keyboard, then a click of the old version", {{MENU}, {UP}}, 2},
        {"keyboard, then a version 4 click without moves", {{MENU}, {UP}, {MENU}}, 2},
        {"keyboard, then a version 4 click dispatched inside the menu", {{MENU}, {DOWN}, {UP}, {MENU, true}}, 2},
        {"a click, then the keyboard at once", {{UP}, {MENU}, {MENU}}, 2},
        {"old version click, then the keyboard", {{DOWN}, {UP}, {MOVE}, {MENU}}, 2},
        {"keyboard while the menu is open, then a click", {{MENU}, {MENU, true}, {UP}}, 2},
        {"two clicks, old version", {{UP}, {MOVE}, {UP}}, 2},
        {"two clicks, version 4", {{UP}, {MENU}, {MOVE}, {UP}, {MENU}}, 2},
        {"two clicks, version 4, without moves", {{UP}, {MENU}, {UP}, {MENU}}, 2},
        {"keyboard, then a click", {{MENU}, {MOVE}, {DOWN}, {UP}, {MENU}}, 2},
        {"keyboard twice", {{MENU}, {MOVE}, {MENU}}, 2},
        {"a click while the menu is open", {{UP, true}, {MENU, true}}, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh state. The case "old version, button only" ends with UP; carried
        // over, that would swallow the single MENU of the next case and give 0 menus instead of 1.
        TrayClickState state;
        int menus = 0;
        for (const Arrival& arrival : c.arrivals) {
            // The caller reports whether the menu is shown, so the flag has to be set before the
            // event is handed over.
            state.menu_open = arrival.menu_open;
            if (tray_icon_action(state, arrival.event) == TrayIconAction::ShowMenu) ++menus;
        }
        EXPECT_EQ(menus, c.menus) << c.name;
    }
}

TEST(TrayIconClicks, LeftClickShowsEditorAndBalloonClickRevealsVideo) {
    TrayClickState state;
    EXPECT_EQ(tray_icon_action(state, ICON_EVENT_LBUTTONUP), TrayIconAction::ShowEditor);
    EXPECT_EQ(tray_icon_action(state, ICON_EVENT_SELECT), TrayIconAction::ShowEditor);
    EXPECT_EQ(tray_icon_action(state, ICON_EVENT_KEYSELECT), TrayIconAction::ShowEditor);
    EXPECT_EQ(tray_icon_action(state, ICON_EVENT_BALLOONCLICK), TrayIconAction::RevealLastVideo);
    EXPECT_EQ(tray_icon_action(state, ICON_EVENT_MOUSEMOVE), TrayIconAction::Nothing);
}

TEST_F(TrayTexts, TooltipNamesTheShortcutsInTheUiLanguage) {
    UI_LANG = ENGLISH;
    // The labels are the same in both languages; only the key names follow UI_LANG.
    EXPECT_EQ(tray_tooltip_text(Settings{}),
              "Lumiwren\nScreenshot: Print Screen\nScrolling: Shift+Print Screen\nVideo: Alt+Print Screen");
    UI_LANG = GERMAN;
    EXPECT_EQ(tray_tooltip_text(Settings{}),
              "Lumiwren\nScreenshot: Druck\nScrolling: Umschalt+Druck\nVideo: Alt+Druck");
}

TEST_F(TrayTexts, RunningBalloonLeavesOutTheVideoShortcut) {
    UI_LANG = ENGLISH;
    BalloonText balloon = running_balloon_text(Settings{});
    EXPECT_EQ(balloon.title, "Lumiwren is running in the background");
    EXPECT_EQ(balloon.text, "Screenshot: Print Screen\nScrolling screenshot: Shift+Print Screen");
    UI_LANG = GERMAN;
    // The text is built during the call, so the balloon has to be requested again after the
    // language changes.
    balloon = running_balloon_text(Settings{});
    EXPECT_EQ(balloon.title, "Lumiwren läuft im Hintergrund");
    EXPECT_EQ(balloon.text, "Screenshot: Druck\nScrolling-Screenshot: Umschalt+Druck");
}

TEST(WideField, KeepsTheFirstUnitsBeforeTheTerminatingZero) {
    // One unit is kept for the terminating zero, so a field of 4 holds 3 units. Units are UTF-16,
    // not UTF-8 bytes: "läu" fits although ä takes two bytes in the source string. U+1F600 takes
    // two units, so a field of 3 keeps 'a' and the first half, 0xD83D. A size of 0 is a case of
    // its own, as 0 - 1 wraps around in size_t.
    const struct {
        const char* name;
        std::string text;
        size_t units;
        std::u16string expected;
    } cases[] = {
        {"fits", "Lumiwren", 128, u"Lumiwren"},
        {"exactly n - 1", "abc", 4, u"abc"},
        {"cut", "abcd", 4, u"abc"},
        {"tooltip cut after unit 127", std::string(200, 'x'), TOOLTIP_UNITS, std::u16string(127, u'x')},
        {"non-ASCII counts UTF-16 units", "läuft", 4, u"läu"},
        {"cut between surrogate halves", "a\U0001F600b", 3, std::u16string{u'a', char16_t(0xD83D)}},
        {"empty", "", 128, u""},
        {"no room at all", "abc", 1, u""},
        {"no field", "abc", 0, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(wide_field_text(c.text, c.units), c.expected) << c.name;
}

TEST(TrayCommandStep, ToggleVideoStopsARecordingElseStartsOne) {
    using enum TrayStepKind;
    // Recording changes the step for ToggleVideo only; a screenshot still runs its capture while a
    // recording is going on.
    const struct {
        TrayCommand command;
        bool recording;
        TrayStep step;
    } cases[] = {
        {TrayCommand::Screenshot, false, {RunCapture, CaptureMode::Screenshot}},
        {TrayCommand::Screenshot, true, {RunCapture, CaptureMode::Screenshot}},
        {TrayCommand::Scrolling, false, {RunCapture, CaptureMode::Scrolling}},
        {TrayCommand::ToggleVideo, false, {RunCapture, CaptureMode::Video}},
        {TrayCommand::ToggleVideo, true, {StopRecording}},
        {TrayCommand::ShowEditor, false, {ShowEditor}},
        {TrayCommand::Quit, true, {Quit}},
        {TrayCommand::OpenSettings, false, {OpenSettings}},
        {TrayCommand::ShowRunningBalloon, false, {ShowBalloon}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tray_command_step(c.command, c.recording), c.step)
            << "command " << int(c.command) << ", recording " << c.recording;
}
