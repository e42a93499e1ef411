/*
 * Checks the lists of windows and monitors and the search for a child window against the live
 * desktop. Other programs have windows there too, so listed() reduces the result to the test's own
 * windows and keeps their order. Each window test creates its windows, changes their state, pumps
 * messages so that the changes take effect, and only then asks for the list or the child.
 */
#include "capture/window_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "capture/screen_grab.h"
#include "test_window.h"

namespace {

// Our windows' entries, in list order.
std::vector<WindowRect> listed(std::initializer_list<HWND> ours) {
    std::vector<WindowRect> found;
    // Walks the system's list rather than ours, so the result keeps the stacking order and a
    // window listed twice would show up twice.
    for (const WindowRect& w : list_selectable_windows())
        if (std::find(ours.begin(), ours.end(), hwnd_from_handle(w.hwnd)) != ours.end()) found.push_back(w);
    return found;
}

// Frameless test windows are expected at exactly the rectangle they were created with.
WindowRect entry(HWND hwnd, RECT r) { return {r.left, r.top, r.right, r.bottom, handle_from_hwnd(hwnd)}; }

TEST(WindowList, ListsWindowsWithTheirRectanglesTopmostFirst) {
    const RECT below_rect{100, 100, 400, 300}, above_rect{150, 150, 450, 350};
    // The 0 replaces the default WS_EX_TOPMOST, so both are ordinary windows. They overlap between
    // (150, 150) and (400, 300).
    TestWindow below(below_rect, 0);
    TestWindow above(above_rect, 0);
    // The zeros for position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
    // stacking changes.
    SetWindowPos(above.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pump_messages_for(200);
    EXPECT_EQ(listed({below.get(), above.get()}),
              (std::vector<WindowRect>{entry(above.get(), above_rect), entry(below.get(), below_rect)}));

    // Swaps the same two windows, so a list in creation order couldn't pass both checks.
    SetWindowPos(below.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pump_messages_for(200);
    EXPECT_EQ(listed({below.get(), above.get()}),
              (std::vector<WindowRect>{entry(below.get(), below_rect), entry(above.get(), above_rect)}));
}

TEST(WindowList, LeavesOutWhatCannotBeSelected) {
    TestWindow shown({10, 10, 110, 110});
    // Hidden because the style lacks WS_VISIBLE.
    TestWindow hidden({10, 10, 110, 110}, WS_EX_TOOLWINDOW, WS_POPUP);
    TestWindow click_through({10, 10, 110, 110}, WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_LAYERED);
    // 8 wide and 30 - 10 = 20 high, just under the limit, while the 9 x 9 window below just
    // reaches it.
    TestWindow sliver({10, 10, 18, 30});
    TestWindow smallest({40, 40, 49, 49});
    TestWindow minimised({10, 10, 110, 110}, 0, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ShowWindow(minimised.get(), SW_MINIMIZE);
    pump_messages_for(300);
    // Makes sure the window really is minimised before its absence from the list is tested.
    ASSERT_TRUE(IsIconic(minimised.get()));

    std::vector<HWND> found;
    for (const WindowRect& w :
         listed({shown.get(), hidden.get(), click_through.get(), sliver.get(), smallest.get(), minimised.get()}))
        found.push_back(hwnd_from_handle(w.hwnd));
    // Stacking doesn't matter here, so both sides are sorted by handle before they are compared.
    std::sort(found.begin(), found.end());
    std::vector<HWND> expected{shown.get(), smallest.get()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

TEST(WindowList, MonitorsCoverTheVirtualScreen) {
    const std::vector<MonitorRect> monitors = list_monitors();
    ASSERT_FALSE(monitors.empty());
    const ScreenRect screen = virtual_screen_rect();
    for (const MonitorRect& m : monitors) {
        EXPECT_GE(m.left, screen.left);
        EXPECT_GE(m.top, screen.top);
        EXPECT_LE(m.right, screen.right);
        EXPECT_LE(m.bottom, screen.bottom);
    }
    // (0, 0) is the top-left corner of the primary monitor, so some monitor must contain it.
    EXPECT_TRUE(
        std::any_of(monitors.begin(), monitors.end(), [](const MonitorRect& m) { return rect_contains(m, 0, 0); }));
}

TEST(WindowList, ChildAtAPoint) {
    TestWindow parent({200, 200, 600, 500}, 0);
    // The position is relative to the parent, so the child starts at (220, 230) on the screen.
    // Declared after the parent so that it is destroyed first; destroying the parent would take
    // the child along and leave its destructor a dead handle.
    TestWindow child({20, 30, 220, 180}, 0, WS_CHILD | WS_VISIBLE, parent.get());
    ASSERT_TRUE(child.get());
    pump_messages_for(200);
    RECT child_rect;
    GetWindowRect(child.get(), &child_rect);

    const auto inside = child_window_at(handle_from_hwnd(parent.get()), child_rect.left + 5, child_rect.top + 5);
    ASSERT_TRUE(inside);
    EXPECT_EQ(hwnd_from_handle(inside->hwnd), child.get());
    EXPECT_EQ(inside->rect, (ScreenRect{child_rect.left, child_rect.top, child_rect.right, child_rect.bottom}));

    // With the child ending at (420, 380), this point is (440, 400), still inside the parent,
    // which reaches to (600, 500).
    EXPECT_FALSE(child_window_at(handle_from_hwnd(parent.get()), child_rect.right + 20, child_rect.bottom + 20))
        << "the parent's own area has no child";
    EXPECT_FALSE(child_window_at(handle_from_hwnd(child.get()), child_rect.left + 5, child_rect.top + 5))
        << "a window without children";
}

}  // namespace
