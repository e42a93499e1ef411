#pragma once
// The editor's keyboard shortcuts: the chords of a frame turned into copy, cut and paste requests and the key
// presses left for the shortcut tables.
#include <cstdint>
#include <vector>

#include "app/app_context.h"
#include "winsys/shell.h"

struct App;

// Every frame, after the panels: the key presses and chords no panel or dialog took, as editor commands.
void keyboard_shortcuts(App& app, AppContext& ctx);

struct ShortcutChords {
    std::vector<uint32_t> keys;  // virtual keys of the frame's key presses, repeats included
    std::vector<EditCommand> edit_commands;
    bool ctrl = false;
    bool shift = false;
    bool clipboard_has_content = false;
};

struct ShortcutRequests {
    bool copy = false;
    bool paste = false;
    bool cut = false;
    std::vector<uint32_t> keys;  // the presses that became no request, in order
};

// Copy: Ctrl+C, Ctrl+Insert, the Copy key. Paste, only while the clipboard holds text or an image: Ctrl+V,
// Shift+Insert, the Paste key. Cut: Ctrl+X, Shift+Delete, the Cut key. A chord that becomes a request is no key
// press; Ctrl+Shift+C and Ctrl+Shift+V stay key presses.
ShortcutRequests shortcut_requests(const ShortcutChords& chords);

namespace vk {
inline constexpr uint32_t BACKSPACE = 0x08, RETURN = 0x0D, ESCAPE = 0x1B, SPACE = 0x20;
inline constexpr uint32_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, INSERT = 0x2D, DELETE_KEY = 0x2E;
inline constexpr uint32_t NUMPAD_0 = 0x60, NUMPAD_1 = 0x61, ADD = 0x6B, SUBTRACT = 0x6D;
inline constexpr uint32_t OEM_PLUS = 0xBB, OEM_MINUS = 0xBD;
}  // namespace vk
