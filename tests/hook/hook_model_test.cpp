/*
 * Checks how decide_hook_key turns a key event, the hook's mode and its remembered keys into a
 * HookDecision, without installing a real hook. The table test gives every row fresh HookKeys,
 * while the sequence tests go through Hook, which carries the keys, the mode and a model of the
 * system's key state from one event to the next. The tests at the end cover set_hook_mode and the
 * stored and registered hotkeys. Some of these work on process-wide variables, so what one test
 * leaves there is visible to the next.
 */
#include "hook/hook_model.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "hook/hook_mode.h"
#include "hook/hotkeys.h"

namespace {

// Windows virtual-key codes. The modifiers use the left and right codes, such as 162 for left
// Ctrl, because a low-level keyboard hook gets those and not the generic VK_CONTROL.
constexpr uint32_t PRINT = 0x2C;
constexpr uint32_t ESC = 27;
constexpr uint32_t ENTER = 13;
constexpr uint32_t PAGE_DOWN = 34;
constexpr uint32_t KEY_A = 'A';
constexpr uint32_t KEY_K = 'K';
constexpr uint32_t LEFT_CTRL = 162;
constexpr uint32_t RIGHT_ALT = 165;
constexpr uint32_t LEFT_WIN = 91;

// Plain bytes and not HookMode values, because HookInputs holds the mode as a byte; that also lets
// the table try 7, which no mode uses.
constexpr uint8_t IDLE = 0, OVERLAY = 1, SCROLLING = 2, RECORD = 3;

// The position decides the command: the first hotkey posts Screenshot, the second Scrolling, the
// third ToggleVideo.
const HotkeySet DEFAULT_HOTKEYS{Hotkey{.vk = PRINT}, Hotkey{.vk = PRINT, .shift = true},
                                Hotkey{.vk = PRINT, .alt = true}};

// The flags are the modifiers held at the moment of the event, not a part of the key. A Ctrl
// key-down is therefore written with ctrl set and its key-up without it.
Hotkey chord(uint32_t vk, bool ctrl = false, bool shift = false, bool alt = false, bool win = false) {
    return {.vk = vk, .ctrl = ctrl, .shift = shift, .alt = alt, .win = win};
}
KeyEvent down(Hotkey h) { return {.chord = h, .down = true}; }
KeyEvent up(Hotkey h) { return {.chord = h, .down = false}; }

// HookDecisions are compared whole, so expecting PASS also proves that no command, dummy key,
// overlay key or recording was asked for.
const HookDecision PASS{};
const HookDecision SWALLOW{.swallow = true};
HookDecision post(TrayCommand command, bool dummy = false) {
    return {.swallow = true, .send_dummy_key = dummy, .command = command};
}
// The bits are 1 for Ctrl, 2 for Shift and 4 for Alt, so Ctrl+Shift gives 3. Win has no bit:
// Alt+Win gives 4.
HookDecision forwarded(uint32_t vk, uint32_t bits) { return {.swallow = true, .overlay_key = OverlayKey{vk, bits}}; }
// A cancelled recording is a RecordedChord holding nullopt, which differs from a decision that has
// no RecordedChord at all.
HookDecision recorded(std::optional<Hotkey> h) { return {.swallow = true, .recorded = RecordedChord{h}}; }

struct SingleEventCase {
    std::string name;
    uint8_t mode;
    KeyEvent key;
    HookDecision expected;
    bool hotkeys_set = true;
    bool tray = true;
};

// One event from a fresh hook: what each mode does with it.
TEST(HookDecisions, SingleEventPerMode) {
    // A lone key-up posts the command here only because the fresh hook saw no key-down before it;
    // the sequence tests below show how an earlier key-down of the same key takes that away.
    const std::vector<SingleEventCase> cases{
        {"idle print posts screenshot", IDLE, down(chord(PRINT)), post(TrayCommand::Screenshot)},
        {"idle shift+print posts scrolling", IDLE, down(chord(PRINT, false, true)), post(TrayCommand::Scrolling)},
        {"idle alt+print injects dummy, posts video", IDLE, down(chord(PRINT, false, false, true)),
         post(TrayCommand::ToggleVideo, true)},
        {"idle ctrl+print matches nothing", IDLE, down(chord(PRINT, true)), PASS},
        {"idle win+print matches nothing", IDLE, down(chord(PRINT, false, false, false, true)), PASS},
        {"idle other key", IDLE, down(chord(KEY_A)), PASS},
        {"idle key-up without key-down posts", IDLE, up(chord(PRINT)), post(TrayCommand::Screenshot)},
        {"idle unknown mode byte acts as idle", 7, down(chord(PRINT)), post(TrayCommand::Screenshot)},
        {"idle hotkeys unset", IDLE, down(chord(PRINT)), PASS, false},
        {"idle hotkeys unset, key-up", IDLE, up(chord(PRINT)), PASS, false},
        {"idle no tray window: key-down passes", IDLE, down(chord(PRINT)), PASS, true, false},
        {"idle no tray window: key-up passes", IDLE, up(chord(PRINT)), PASS, true, false},
        {"idle left ctrl passes", IDLE, down(chord(LEFT_CTRL, true)), PASS},
        {"overlay letter with ctrl+shift", OVERLAY, down(chord(KEY_A, true, true)), forwarded(KEY_A, 3)},
        {"overlay alt reported, win not", OVERLAY, down(chord(KEY_A, false, false, true, true)), forwarded(KEY_A, 4)},
        {"overlay print is forwarded, not matched", OVERLAY, down(chord(PRINT)), forwarded(PRINT, 0)},
        {"overlay key-up swallowed silently", OVERLAY, up(chord(KEY_A)), SWALLOW},
        {"overlay left ctrl passes", OVERLAY, down(chord(LEFT_CTRL, true)), PASS},
        {"overlay right alt passes", OVERLAY, down(chord(RIGHT_ALT, false, false, true)), PASS},
        {"overlay left win passes", OVERLAY, down(chord(LEFT_WIN)), PASS},
        {"overlay ignores our dummy key", OVERLAY, down(chord(DUMMY_VK, false, false, true)), PASS},
        {"scrolling esc", SCROLLING, down(chord(ESC)), forwarded(ESC, 0)},
        {"scrolling enter", SCROLLING, down(chord(ENTER, true)), forwarded(ENTER, 1)},
        {"scrolling esc key-up", SCROLLING, up(chord(ESC)), SWALLOW},
        {"scrolling page down reaches the program", SCROLLING, down(chord(PAGE_DOWN)), PASS},
        {"scrolling print not matched", SCROLLING, down(chord(PRINT)), PASS},
        {"record ctrl+k", RECORD, down(chord(KEY_K, true)), recorded(chord(KEY_K, true))},
        {"record plain esc cancels", RECORD, down(chord(ESC)), recorded(std::nullopt)},
        {"record win+esc still cancels", RECORD, down(chord(ESC, false, false, false, true)), recorded(std::nullopt)},
        {"record shift+esc", RECORD, down(chord(ESC, false, true)), recorded(chord(ESC, false, true))},
        {"record ctrl alone waits", RECORD, down(chord(LEFT_CTRL, true)), PASS},
        {"record key-up swallowed", RECORD, up(chord(KEY_K)), SWALLOW},
    };
    for (const SingleEventCase& c : cases) {
        // Fresh for each row: a latch or a remembered key-down left by one row would change what
        // the next one gets.
        HookKeys keys;
        const HookInputs inputs{.mode = c.mode,
                                .hotkeys = c.hotkeys_set ? std::optional(DEFAULT_HOTKEYS) : std::nullopt,
                                .has_tray_window = c.tray};
        EXPECT_EQ(decide_hook_key(inputs, c.key, keys), c.expected) << c.name;
    }
}

// Feeds events through one hook state, the way the keyboard thread does, and keeps the system's key state.
struct Hook {
    // The memory between events. decide_hook_key takes it by reference and updates it, so the
    // tests can look at the latch after an event.
    HookKeys keys;
    HookInputs inputs{.mode = IDLE, .hotkeys = DEFAULT_HOTKEYS, .has_tray_window = true};
    std::bitset<256> down_keys;  // what the system holds down

    // The order matters: the latched key's state is read before this event is entered in
    // down_keys. On the key-up of a held Print Screen the decision still sees the key as down, and
    // only the event after it sees it as up.
    HookDecision operator()(const KeyEvent& key) {
        inputs.latch_key_down = down_keys.test(keys.latch_vk);
        const HookDecision decision = decide_hook_key(inputs, key, keys);
        inputs.review_latch = false;  // the hook takes the review with its next event
        // Entered whatever the decision was, so a swallowed key-down also counts as held.
        down_keys.set(key.chord.vk, key.down);
        return decision;
    }
    void set_mode(uint8_t mode) {
        if (mode == IDLE) inputs.review_latch = true;  // set_hook_mode(Idle) sets HOTKEY_LATCH_REVIEW
        inputs.mode = mode;
    }
    void release_unseen(uint32_t vk) { down_keys.reset(vk); }  // a key-up that never reached the hook
};

// The first key-down posts and sets the latch, the auto-repeats find it set and are only
// swallowed, and the key-up is swallowed too and clears it.
TEST(HookDecisions, HeldHotkeyPostsOncePerPress) {
    Hook hook;
    EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot));
    EXPECT_EQ(hook(down(chord(PRINT))), SWALLOW);
    EXPECT_EQ(hook(down(chord(PRINT))), SWALLOW);
    EXPECT_EQ(hook(up(chord(PRINT))), SWALLOW);
    EXPECT_FALSE(hook.keys.latch);
}

// The latch holds back the command on a repeat but not the dummy key, which goes with both
// key-downs. The key-up asks for neither.
TEST(HookDecisions, AltChordInjectsDummyOnEveryKeyDown) {
    Hook hook;
    const Hotkey alt_print = chord(PRINT, false, false, true);
    EXPECT_EQ(hook(down(chord(RIGHT_ALT, false, false, true))), PASS);
    EXPECT_EQ(hook(down(alt_print)), post(TrayCommand::ToggleVideo, true));
    // The outer parentheses are needed: the comma inside the braces would otherwise split the
    // macro's arguments.
    EXPECT_EQ(hook(down(alt_print)), (HookDecision{.swallow = true, .send_dummy_key = true}));
    EXPECT_EQ(hook(up(alt_print)), SWALLOW);
    EXPECT_EQ(hook(up(chord(RIGHT_ALT))), PASS);
}

// The overlay opens between a press and its release; the release lands in whatever mode the run is in by then.
TEST(HookDecisions, TwoPressesInARowEachStartARun) {
    for (const uint8_t release_mode : {IDLE, OVERLAY, SCROLLING, RECORD}) {
        Hook hook;
        for (int press = 0; press < 2; ++press) {
            EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot))
                << "press " << press << ", released in mode " << int(release_mode);
            hook.set_mode(release_mode);
            // The decision is ignored because it depends on the mode: an overlay swallows this
            // key-up, for example. What has to hold in all four modes is that the latch is gone
            // afterwards, or the second press would pass for a repeat.
            hook(up(chord(PRINT)));
            EXPECT_FALSE(hook.keys.latch) << "released in mode " << int(release_mode);
            hook.set_mode(IDLE);
        }
    }
}

// The key-up is lost, so the latch is still set when the overlay ends. Going back to idle raises
// review_latch, and the next event finds latch_key_down false, which drops the latch. Without that
// review the new press would be swallowed as a repeat of the old one.
TEST(HookDecisions, ReturnToIdleClearsALatchWhoseKeyUpWasLost) {
    Hook hook;
    EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot));
    hook.set_mode(OVERLAY);
    hook.release_unseen(PRINT);
    hook.set_mode(IDLE);
    EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot));
}

// Print Screen held while the overlay ends: its repeats go on arriving, and none may start the next capture.
TEST(HookDecisions, KeyHeldAcrossTheReturnToIdleStaysLatchedUntilItsRelease) {
    // The review lasts for one event only, so both orders are tried: Print Screen's own repeat may
    // use it up, or a Ctrl press may. Either way Print Screen is still marked as down and the
    // latch has to survive.
    for (const bool modifier_first : {false, true}) {
        Hook hook;
        EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot));
        hook.set_mode(OVERLAY);
        // While the overlay is open the repeat is forwarded as an ordinary key, although the latch
        // from the idle press is still set.
        EXPECT_EQ(hook(down(chord(PRINT))), forwarded(PRINT, 0));
        hook.set_mode(IDLE);
        // The first event after the return may be another key's.
        if (modifier_first) {
            EXPECT_EQ(hook(down(chord(LEFT_CTRL, true))), PASS);
            EXPECT_EQ(hook(up(chord(LEFT_CTRL))), PASS);
        }
        EXPECT_EQ(hook(down(chord(PRINT))), SWALLOW) << modifier_first;
        EXPECT_EQ(hook(down(chord(PRINT))), SWALLOW) << modifier_first;
        EXPECT_EQ(hook(up(chord(PRINT))), SWALLOW) << modifier_first;
        EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot)) << "the next press, " << modifier_first;
    }
}

TEST(HookDecisions, ChordWithModifierReleasedFirstStartsNothing) {
    // Neither chord is a hotkey, so its key-down passes, yet the hook has to remember it. A key-up
    // with no known key-down would post Screenshot, as the table's lone key-up does.
    for (const Hotkey& modifier_chord : {chord(PRINT, true), chord(PRINT, false, false, false, true)}) {
        Hook hook;
        EXPECT_EQ(hook(down(modifier_chord)), PASS);
        // The modifier goes up first; Print Screen's key-up now looks like the plain screenshot hotkey.
        EXPECT_EQ(hook(up(chord(PRINT))), PASS);
        EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Screenshot)) << "the next real press still works";
    }
}

// The release is recognised by the key and not by the whole chord: Shift+Print Screen set the
// latch, and a plain Print Screen key-up clears it.
TEST(HookDecisions, KeyUpOfAChordReleasesTheLatchEvenUnmatched) {
    Hook hook;
    EXPECT_EQ(hook(down(chord(PRINT, false, true))), post(TrayCommand::Scrolling));
    // Shift released before Print Screen: the key-up matches nothing but ends the press.
    EXPECT_EQ(hook(up(chord(PRINT))), SWALLOW);
    EXPECT_FALSE(hook.keys.latch);
    EXPECT_EQ(hook(down(chord(PRINT, false, true))), post(TrayCommand::Scrolling));
}

// The counterpart of the table's lone key-up: here the hook did see the key-down, in overlay mode,
// so the key-up in idle mode must not count as a press of its own.
TEST(HookDecisions, KeyDownSeenByACaptureWindowGivesNoCommandOnItsKeyUp) {
    Hook hook;
    hook.set_mode(OVERLAY);
    EXPECT_EQ(hook(down(chord(PRINT))), forwarded(PRINT, 0));
    hook.set_mode(IDLE);  // the run ended while Print Screen was down
    EXPECT_EQ(hook(up(chord(PRINT))), PASS);
}

TEST(HookDecisions, FirstPositionWinsForTheSameHotkey) {
    Hook hook;
    // Print Screen stands at the second and third positions, so both Scrolling and ToggleVideo
    // would fit; the search has to stop at the second.
    hook.inputs.hotkeys = HotkeySet{chord(KEY_K, true), chord(PRINT), chord(PRINT)};
    EXPECT_EQ(hook(down(chord(PRINT))), post(TrayCommand::Scrolling));
}

// The recording swallowed K's key-down, so the program in front must not get a key-up for it, even
// though the mode is idle again by then. That debt is settled once: a second key-up passes. Ctrl
// passed on its way down and so passes on its way up.
TEST(HookDecisions, RecordingSwallowsTheChordsKeyUpOnceBackInIdle) {
    Hook hook;
    hook.set_mode(RECORD);
    EXPECT_EQ(hook(down(chord(LEFT_CTRL, true))), PASS);
    EXPECT_EQ(hook(down(chord(KEY_K, true))), recorded(chord(KEY_K, true)));
    hook.set_mode(IDLE);  // what the hook procedure does after a recording
    EXPECT_EQ(hook(up(chord(KEY_K))), SWALLOW);
    EXPECT_EQ(hook(up(chord(KEY_K))), PASS) << "only the one key-up";
    EXPECT_EQ(hook(up(chord(LEFT_CTRL))), PASS);
}

// Print Screen is itself a hotkey, so its key-up arrives in idle mode where a lone key-up would
// take a screenshot; having been recorded, it must be swallowed without a command.
TEST(HookDecisions, RecordingAHotkeysKeyDoesNotStartItsCommand) {
    Hook hook;
    hook.set_mode(RECORD);
    EXPECT_EQ(hook(down(chord(PRINT))), recorded(chord(PRINT)));
    hook.set_mode(IDLE);
    EXPECT_EQ(hook(up(chord(PRINT))), SWALLOW);
}

TEST(HookMode, ReturnToIdleAsksTheHookToReviewTheLatch) {
    // A latch is set beforehand to show that set_hook_mode leaves it alone and only raises the
    // review flag, and does so for Idle but not for Overlay.
    HOTKEY_LATCH = true;
    HOTKEY_LATCH_REVIEW = false;
    set_hook_mode(HookMode::Overlay);
    EXPECT_FALSE(HOTKEY_LATCH_REVIEW);
    set_hook_mode(HookMode::Idle);
    EXPECT_TRUE(HOTKEY_LATCH_REVIEW);
    EXPECT_TRUE(HOTKEY_LATCH) << "only the hook, which knows the key, clears it";
    EXPECT_EQ(HOOK_MODE, 0);
    // These variables outlive the test, so both flags are put back for whatever runs next in this
    // process.
    HOTKEY_LATCH = false;
    HOTKEY_LATCH_REVIEW = false;
}

TEST(Hotkeys, RegistrationModifiers) {
    // 0x4000 is MOD_NOREPEAT and is there even without modifiers. Alt adds 1, Ctrl 2, Shift 4 and
    // Win 8, so all four together give 0x400F.
    EXPECT_EQ(registered_hotkey_modifiers(chord(PRINT)), 0x4000u);
    EXPECT_EQ(registered_hotkey_modifiers(chord(PRINT, true, true, true, true)), 0x400Fu);
    EXPECT_EQ(registered_hotkey_modifiers(chord(PRINT, false, true)), 0x4004u);
}

TEST(Hotkeys, RegistrationIsRetriedUntilAllSucceedAndRedoneOnChange) {
    // A registration is current only if there is one, its three entries succeeded and its hotkeys
    // equal the wanted ones. Each check below breaks one of these conditions.
    const HotkeyRegistration done{.hotkeys = DEFAULT_HOTKEYS, .registered = {true, true, true}};
    EXPECT_FALSE(is_registration_current(std::nullopt, DEFAULT_HOTKEYS));
    EXPECT_TRUE(is_registration_current(done, DEFAULT_HOTKEYS));
    HotkeyRegistration failed = done;
    failed.registered[1] = false;
    EXPECT_FALSE(is_registration_current(failed, DEFAULT_HOTKEYS));
    HotkeySet changed = DEFAULT_HOTKEYS;
    changed[2].ctrl = true;
    EXPECT_FALSE(is_registration_current(done, changed));
}

TEST(Hotkeys, UnsetUntilFirstSet) {
    // Holds only while nothing in this process has called set_hotkeys yet; a test that stores
    // hotkeys must not run before this one.
    EXPECT_FALSE(copy_hotkeys());
    set_hotkeys(DEFAULT_HOTKEYS[0], DEFAULT_HOTKEYS[1], DEFAULT_HOTKEYS[2]);
    EXPECT_EQ(copy_hotkeys(), DEFAULT_HOTKEYS);
}

}  // namespace
