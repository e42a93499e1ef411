#include "winsys/window_placement.h"

#include <gtest/gtest.h>

// The main window's outer size at 96 and 144 DPI (1180 × 760 inside a frame), and its minimum at 96 DPI.
constexpr int W96 = 1196, H96 = 799, W144 = 1786, H144 = 1186, MIN_W = 736, MIN_H = 499;

TEST(InitialWindowRect, CentredWhereItFitsInsideTheWorkAreaWhereNot) {
    struct Case {
        const char* screen;
        PlacementRect monitor, work;
        int width, height;
        PlacementRect expected;
    };
    const Case cases[] = {
        {"full HD", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, W96, H96, {362, 140, 362 + W96, 140 + H96}},
        // Room enough above the taskbar: still centred on the monitor itself.
        {"full HD, taskbar", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, W96, H96, {362, 140, 362 + W96, 140 + H96}},
        {"portrait", {0, 0, 1080, 1920}, {0, 0, 1080, 1880}, W96, H96, {0, 560, 1080, 560 + H96}},
        {"laptop", {0, 0, 1366, 768}, {0, 0, 1366, 728}, W96, H96, {85, 0, 85 + W96, 728}},
        {"full HD at 150 %", {0, 0, 1920, 1080}, {0, 0, 1920, 1032}, W144, H144, {67, 0, 67 + W144, 1032}},
        {"taskbar on the left", {0, 0, 1024, 768}, {62, 0, 1024, 768}, W96, H96, {62, 0, 1024, 768}},
        {"taskbar at the top", {0, 0, 1366, 768}, {0, 40, 1366, 768}, W96, H96, {85, 40, 85 + W96, 768}},
        // Smaller than the minimum: the minimum, its title bar at the top left of the work area.
        {"tiny", {0, 0, 800, 480}, {0, 0, 800, 450}, W96, H96, {0, 0, 800, MIN_H}},
        {"no work area", {0, 0, 1366, 768}, {}, W96, H96, {85, 0, 85 + W96, 768}},
        {"no monitor either", {}, {}, W96, H96, {0, 0, W96, H96}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initial_window_rect(c.monitor, c.work, c.width, c.height, MIN_W, MIN_H), c.expected) << c.screen;
}
