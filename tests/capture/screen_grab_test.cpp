/*
 * Checks screen capture against real windows and real GDI objects, so it needs a desktop it can
 * draw on. The grab tests paint a window in four colours, let it reach the screen, then read the
 * pixels back and compare them as blue, green, red. The surface tests follow raw GDI handles past
 * the life of their owner to see that they were released. Surfaces given back for reuse live in
 * state shared by the whole process, so the test that uses them also empties it.
 */
#include "capture/screen_grab.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_window.h"

namespace {

struct Bgr {
    uint8_t b, g, r;
    friend bool operator==(const Bgr&, const Bgr&) = default;
};

Bgr bgr_of(COLORREF colour) { return {GetBValue(colour), GetGValue(colour), GetRValue(colour)}; }

// Rows are tightly packed, 4 bytes a pixel, top row first. The index is not checked, so callers
// first assert the grab's size. Widening to size_t before multiplying keeps the offset out of
// 32-bit signed arithmetic.
Bgr pixel_at(const ScreenGrab& grab, int32_t x, int32_t y) {
    const size_t at = (size_t(y) * size_t(grab.width) + size_t(x)) * 4;
    return {grab.pixels[at], grab.pixels[at + 1], grab.pixels[at + 2]};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Bgr.
// The int casts make the channels print as numbers instead of characters.
void PrintTo(const Bgr& c, std::ostream* os) {
    *os << "BGR(" << int(c.b) << ", " << int(c.g) << ", " << int(c.r) << ")";
}

TEST(ScreenGrab, GrabsAPaintedWindowPixelForPixel) {
    const RECT rect{120, 90, 120 + 160, 90 + 100};
    TestWindow window(rect);
    ASSERT_TRUE(window.get());
    // The grab reads the screen, not the window, so the window has to be painted and shown before
    // it is taken.
    UpdateWindow(window.get());
    pump_messages_for(400);

    const ScreenGrab grab = grab_screen_rect({rect.left, rect.top, rect.right, rect.bottom});
    ASSERT_EQ(grab.width, 160);
    ASSERT_EQ(grab.height, 100);
    EXPECT_EQ(grab.left, 120);
    EXPECT_EQ(grab.top, 90);
    ASSERT_EQ(grab.pixels.size(), size_t{160} * 100 * 4);

    const QuadrantColours quadrants;
    int wrong = 0;
    for (int32_t y = 0; y < grab.height; ++y)
        for (int32_t x = 0; x < grab.width; ++x) {
            // Quadrants count left to right, then top to bottom: pixel (80, 49) gives 0 + 1 = 1,
            // pixel (79, 50) gives 2 + 0 = 2.
            const int quadrant = (y < 50 ? 0 : 2) + (x < 80 ? 0 : 1);
            // The count goes up on mismatches alone, because && skips it for a matching pixel. The
            // first five are printed and the rest merely counted, so a wholly wrong grab doesn't
            // flood the output.
            if (pixel_at(grab, x, y) != bgr_of(quadrants.colours[quadrant]) && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << testing::PrintToString(pixel_at(grab, x, y));
        }
    EXPECT_EQ(wrong, 0);
}

TEST(ScreenGrab, PartOfAWindowAtAnOffset) {
    const RECT rect{300, 200, 300 + 80, 200 + 60};
    TestWindow window(rect);
    UpdateWindow(window.get());
    pump_messages_for(400);

    // Straddles the window's middle: one column and row of each quadrant.
    const ScreenGrab grab = grab_screen_rect({339, 229, 341, 231});
    // The window's middle is at x = 300 + 40 = 340 and y = 200 + 30 = 230, so columns 339 and 340
    // and rows 229 and 230 fall on both sides of it.
    ASSERT_EQ(grab.width, 2);
    ASSERT_EQ(grab.height, 2);
    const QuadrantColours quadrants;
    EXPECT_EQ(pixel_at(grab, 0, 0), bgr_of(quadrants.colours[0]));
    EXPECT_EQ(pixel_at(grab, 1, 0), bgr_of(quadrants.colours[1]));
    EXPECT_EQ(pixel_at(grab, 0, 1), bgr_of(quadrants.colours[2]));
    EXPECT_EQ(pixel_at(grab, 1, 1), bgr_of(quadrants.colours[3]));
}

TEST(ScreenGrab, EmptyRectangleGrabsOnePixel) {
    // The width is 40 - 40 = 0 and the height 10 - 30 = -20. Both are raised to 1 while the left
    // and top stay as given.
    const ScreenGrab grab = grab_screen_rect({40, 30, 40, 10});
    EXPECT_EQ(grab.left, 40);
    EXPECT_EQ(grab.top, 30);
    EXPECT_EQ(grab.width, 1);
    EXPECT_EQ(grab.height, 1);
    EXPECT_EQ(grab.pixels.size(), 4u);
}

TEST(MemDc, StartsWithTheGivenPixelsAndZeroElsewhere) {
    // Ten bytes end in the middle of the third pixel, so the fill has to work by bytes and leave
    // the other 38 at zero.
    const std::vector<uint8_t> start{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const MemDc surface = create_dib_dc(4, 3, start);
    ASSERT_TRUE(surface.bitmap());
    ASSERT_TRUE(surface.bits());
    EXPECT_EQ(surface.byte_count(), 48u);
    const std::vector<uint8_t> bytes(surface.bits(), surface.bits() + 48);
    std::vector<uint8_t> expected(48, 0);
    std::copy(start.begin(), start.end(), expected.begin());
    EXPECT_EQ(bytes, expected);

    // GDI draws into the same memory, top row first.
    RECT top_left{0, 0, 1, 1};
    HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
    FillRect(surface.dc(), &top_left, brush);
    DeleteObject(brush);
    // GDI may batch its drawing, so the batch is flushed before the memory is read directly.
    GdiFlush();
    // These bytes held 1 and 3 before the fill; blue 7 now comes first and red 9 third.
    EXPECT_EQ(surface.bits()[0], 7);
    EXPECT_EQ(surface.bits()[2], 9);
}

TEST(MemDc, WithoutPixelsAllZero) {
    const MemDc surface = create_dib_dc(5, 2);
    ASSERT_TRUE(surface.bits());
    for (uint64_t i = 0; i < surface.byte_count(); ++i) ASSERT_EQ(surface.bits()[i], 0) << i;
}

TEST(MemDc, MovedOwnerReleasesOnce) {
    MemDc first = create_dib_dc(8, 8);
    HDC dc = first.dc();
    MemDc second = std::move(first);
    EXPECT_EQ(second.dc(), dc);
    // A moved-from surface must hold no handles, or its destructor would release what the new
    // owner still uses.
    EXPECT_FALSE(first.dc());
    EXPECT_FALSE(first.bits());
    HBITMAP old_bitmap = second.bitmap();
    first = create_dib_dc(2, 2);
    second = std::move(first);  // releases the 8 x 8 surface
    EXPECT_EQ(second.width(), 2);
    // GetObjectType returns 0 for a handle that no longer names a GDI object.
    EXPECT_EQ(GetObjectType(old_bitmap), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST(MemDc, BlitScreenFillsTheSurface) {
    const RECT rect{500, 300, 500 + 40, 300 + 40};
    TestWindow window(rect);
    UpdateWindow(window.get());
    pump_messages_for(400);
    const MemDc surface = create_dib_dc(10, 10);
    // The quadrant starts at (520, 320), and the 10 x 10 surface reads x 530 to 539 and y 330 to
    // 339, ending exactly at the window's edge.
    ASSERT_TRUE(blit_screen(surface, 530, 330));  // inside the bottom-right quadrant
    const Bgr expected = bgr_of(QuadrantColours{}.colours[3]);
    EXPECT_EQ((Bgr{surface.bits()[0], surface.bits()[1], surface.bits()[2]}), expected);
    // The last pixel starts at 400 - 4 = 396; with the first pixel it shows that the copy spans
    // the surface from corner to corner.
    const size_t last = size_t(surface.byte_count()) - 4;
    EXPECT_EQ((Bgr{surface.bits()[last], surface.bits()[last + 1], surface.bits()[last + 2]}), expected);
}

// A section still selected into its context cannot be deleted: a wrong release order leaks both.
TEST(MemDc, ReleasesSectionAndContext) {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    {
        MemDc surface = create_dib_dc(64, 64);
        MemDc moved = std::move(surface);
        dc = moved.dc();
        bitmap = moved.bitmap();
        // Showing that both handles are live here gives the zeros after the block their meaning:
        // released, not invalid from the start.
        ASSERT_EQ(GetObjectType(dc), static_cast<DWORD>(OBJ_MEMDC));
        ASSERT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    }
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(GetObjectType(dc), 0u);
}

// A capture's surfaces are kept for the next one of the same screen size; after a change of size none of the old
// ones is handed out again (its pixels would not fit) and each new one starts at zero.
TEST(KeptSurface, ReusedForTheSameSizeOnly) {
    MemDc first = take_kept_surface(16, 8);
    ASSERT_TRUE(first.bits());
    // A new surface starts at zero, so a non-zero mark tells a reused one apart.
    first.bits()[0] = 42;
    const HBITMAP first_bitmap = first.bitmap();
    keep_surface(std::move(first));

    MemDc again = take_kept_surface(16, 8);
    EXPECT_EQ(again.bitmap(), first_bitmap) << "the kept surface of that size";
    EXPECT_EQ(again.bits()[0], 42) << "as it was left";
    MemDc second = take_kept_surface(16, 8);
    EXPECT_NE(second.bitmap(), first_bitmap) << "one kept surface is handed out once";
    keep_surface(std::move(again));

    // Both sizes hold 128 pixels, so a match by byte count would wrongly hand out the kept
    // surface; width and height must each agree.
    MemDc resized = take_kept_surface(8, 16);
    EXPECT_NE(resized.bitmap(), first_bitmap);
    EXPECT_EQ(resized.bits()[0], 0);
    keep_surface(std::move(resized));  // another size: the 16 x 8 one goes
    EXPECT_EQ(GetObjectType(first_bitmap), 0u) << "released once the size changed";
    MemDc after = take_kept_surface(16, 8);
    EXPECT_EQ(after.bits()[0], 0);
    (void)take_kept_surface(8, 16);  // leaves nothing kept for the tests after this one
}

TEST(ScreenGrab, VirtualScreenCoversThePrimaryMonitor) {
    const ScreenRect screen = virtual_screen_rect();
    // The primary monitor's top-left corner is (0, 0), and monitors to its left or above it have
    // negative coordinates.
    EXPECT_LE(screen.left, 0);
    EXPECT_LE(screen.top, 0);
    EXPECT_GE(screen.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(screen.bottom, GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
