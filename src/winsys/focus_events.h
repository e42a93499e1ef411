#pragma once
// The main window's focus messages between two frames, for Dear ImGui 1.86: its focus event keeps only the latest
// call, so a window that loses the focus and gets it back within one frame (every modal file dialog runs inside a
// frame) would keep the keys and modifiers that were down when it left; their releases went to the dialog.
#include <imgui.h>

#include <utility>

struct FocusEvents {
    bool lost = false;  // since the last frame

    void on_focus_message(bool gained) {
        if (!gained) lost = true;
    }
    // Before ImGui's frame starts: after a loss, however brief, ImGui forgets every held key and modifier.
    void feed(ImGuiIO& io) {
        if (std::exchange(lost, false)) io.AddFocusEvent(false);
    }
};
