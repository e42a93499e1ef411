#pragma once
// The virtual-key codes the editor reads from a frame's key presses, named once for the shortcuts, the canvas and
// the dialogs. The values are the system's; this header stays portable.
#include <cstdint>

namespace vk {
inline constexpr uint32_t BACKSPACE = 0x08, RETURN = 0x0D, ESCAPE = 0x1B, SPACE = 0x20;
inline constexpr uint32_t LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, INSERT = 0x2D, DELETE_KEY = 0x2E;
inline constexpr uint32_t NUMPAD_0 = 0x60, NUMPAD_1 = 0x61, ADD = 0x6B, SUBTRACT = 0x6D;
inline constexpr uint32_t OEM_PLUS = 0xBB, OEM_MINUS = 0xBD;
}  // namespace vk
