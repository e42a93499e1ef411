/*
 * Checks with two real top-level windows that force_foreground restores a minimised window and
 * makes it the foreground one, whichever of the two was in front before.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "winsys/desktop.h"
#include "winsys/owned.h"

namespace {

using OwnedWindow = Owned<HWND, DestroyWindow>;

// The returned owner calls DestroyWindow at the end of its scope, on the creating thread, as
// Windows requires.
OwnedWindow visible_window(const wchar_t* title) {
    return OwnedWindow{CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200,
                                       nullptr, nullptr, GetModuleHandleW(nullptr), nullptr)};
}

}  // namespace

TEST(ForceForeground, RestoresAMinimisedWindowAndActivatesIt) {
    const OwnedWindow window = visible_window(L"target");
    const OwnedWindow other = visible_window(L"other");
    ASSERT_TRUE(window && other);
    const HWND cases[] = {other.get(), window.get()};  // minimised behind another window, and while foreground
    for (HWND before : cases) {
        SetForegroundWindow(before);
        ShowWindow(window.get(), SW_MINIMIZE);
        force_foreground(window.get());
        EXPECT_FALSE(IsIconic(window.get()));
        EXPECT_EQ(GetForegroundWindow(), window.get());
    }
}
