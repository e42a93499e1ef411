/*
 * Runs tables of named cases through the two decisions that end a capture: which pixels of the
 * grab become the image, and which action follows from the overlay's result. The grab is built in
 * memory with a computable value for every pixel, so no screen is needed and the expected images
 * come from the same formulas. Selections are in screen coordinates, while the expected crops
 * count from the grab's own corner.
 */
#include "capture_run/capture_finish.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace {

// A case stands for itself by its name in test output.
template <class Case>
requires requires(const Case& c) { c.name; }
// The constraint limits this to types with a name member, which both case structs have. It must
// share their namespace for GoogleTest to find it.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A 4 x 3 grab at (-100, 50) whose pixel (x, y) is blue 10x + y, green 100 + y, red 200 + x, fourth byte 0 (as
// GDI leaves it), so every pixel and its channel order can be told apart.
ScreenGrab test_grab() {
    // The negative left makes a crop that forgets to subtract the grab's origin fail. Pixel (2,
    // 1), for example, is stored as 21, 101, 202, 0.
    ScreenGrab grab;
    grab.left = -100;
    grab.top = 50;
    grab.width = 4;
    grab.height = 3;
    for (int y = 0; y < grab.height; ++y)
        for (int x = 0; x < grab.width; ++x)
            grab.pixels.insert(grab.pixels.end(), {uint8_t(10 * x + y), uint8_t(100 + y), uint8_t(200 + x), 0});
    return grab;
}

// The RGBA image of the grab's pixels x0 <= x < x1, y0 <= y < y1.
RgbaBitmap expected_crop(int x0, int y0, int x1, int y1) {
    // Coordinates here are relative to the grab, and x1 and y1 must not be below x0 and y0, since
    // the differences become unsigned. Pixel (2, 1) comes out as 202, 101, 21, 255.
    RgbaBitmap image{uint32_t(x1 - x0), uint32_t(y1 - y0), {}};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            image.pixels.insert(image.pixels.end(), {uint8_t(200 + x), uint8_t(100 + y), uint8_t(10 * x + y), 255});
    return image;
}

// A selection that shares no pixel with the grab gives this single pixel with alpha 0, so the
// result still has a size of at least 1 x 1.
const RgbaBitmap TRANSPARENT_DOT{1, 1, {0, 0, 0, 0}};

// The selection's right and bottom are exclusive: -97 as the right edge takes column -98 as the
// last.
struct CropCase {
    const char* name;
    ScreenRect selection;  // screen coordinates; the grab covers x -100 … -97, y 50 … 52
    RgbaBitmap expected;
};

class Cropping : public testing::TestWithParam<CropCase> {};

TEST_P(Cropping, ClampsIntoTheGrabAndConverts) {
    const CropCase& c = GetParam();
    const RgbaBitmap image = crop_grab_to_rgba(test_grab(), c.selection);
    EXPECT_EQ(image.width, c.expected.width);
    EXPECT_EQ(image.height, c.expected.height);
    EXPECT_EQ(image.pixels, c.expected.pixels);
}

// PartlyLeftAndAbove shows the clamping: left -105 becomes column 0, top 40 becomes row 0, right
// -98 + 100 = 2 and bottom 52 - 50 = 2. With ExtremeCoordinates, INT32_MAX + 100 would overflow 32
// bits, so clamping has to come before the origin is subtracted, or the arithmetic must be wider.
// WhollyAbove ends at 50, the grab's first row, and so takes nothing. The case names become test
// names, which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Selections, Cropping,
    testing::Values(CropCase{"Inside", {-99, 51, -97, 53}, expected_crop(1, 1, 3, 3)},
                    CropCase{"WholeGrab", {-100, 50, -96, 53}, expected_crop(0, 0, 4, 3)},
                    CropCase{"OnePixel", {-97, 52, -96, 53}, expected_crop(3, 2, 4, 3)},
                    CropCase{"PartlyLeftAndAbove", {-105, 40, -98, 52}, expected_crop(0, 0, 2, 2)},
                    CropCase{"PartlyRightAndBelow", {-98, 51, 300, 900}, expected_crop(2, 1, 4, 3)},
                    CropCase{
                        "ExtremeCoordinates", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, expected_crop(0, 0, 4, 3)},
                    CropCase{"WhollyRight", {0, 50, 10, 53}, TRANSPARENT_DOT},
                    CropCase{"WhollyAbove", {-100, 0, -96, 50}, TRANSPARENT_DOT},
                    CropCase{"Empty", {-99, 51, -99, 52}, TRANSPARENT_DOT},
                    CropCase{"Inverted", {-97, 52, -99, 51}, TRANSPARENT_DOT}),
    [](const testing::TestParamInfo<CropCase>& test) { return std::string(test.param.name); });

TEST(Cropping, BlueBecomesTheThirdByteAndAlphaIsOpaque) {
    // No position or size is set, so the selection relies on a default grab being one pixel at (0,
    // 0).
    ScreenGrab grab;
    grab.pixels = {255, 128, 0, 7};  // blue 255, green 128, red 0, a stray fourth byte
    const RgbaBitmap image = crop_grab_to_rgba(grab, {0, 0, 1, 1});
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{0, 128, 255, 255}));
}

// An empty action means that the capture ends without a screenshot being edited, copied or saved.
struct ActionCase {
    const char* name;
    CaptureMode mode;
    OverlayResult result;
    bool has_selection;
    std::optional<CaptureAction> action;
};

class ScreenshotAction : public testing::TestWithParam<ActionCase> {};

TEST_P(ScreenshotAction, FollowsTheOverlaysResult) {
    const ActionCase& c = GetParam();
    EXPECT_EQ(screenshot_action(c.mode, c.result, c.has_selection), c.action);
}

constexpr auto SHOT = CaptureMode::Screenshot;
// Copy comes three times: it yields an action in screenshot mode with a selection, and none once
// the selection is missing or the mode is scrolling. This shows that the result alone does not
// decide.
INSTANTIATE_TEST_SUITE_P(Endings, ScreenshotAction,
                         testing::Values(ActionCase{"Edit", SHOT, OverlayResult::Edit, true, CaptureAction::Edit},
                                         ActionCase{"Copy", SHOT, OverlayResult::Copy, true, CaptureAction::Copy},
                                         ActionCase{"Save", SHOT, OverlayResult::Save, true, CaptureAction::SaveAs},
                                         ActionCase{"Cancel", SHOT, OverlayResult::Cancel, true, std::nullopt},
                                         ActionCase{"StillOpen", SHOT, OverlayResult::Open, true, std::nullopt},
                                         ActionCase{"CopyWithoutSelection", SHOT, OverlayResult::Copy, false,
                                                    std::nullopt},
                                         ActionCase{"ScrollingModeMakesNoScreenshot", CaptureMode::Scrolling,
                                                    OverlayResult::Copy, true, std::nullopt},
                                         ActionCase{"VideoModeMakesNoScreenshot", CaptureMode::Video,
                                                    OverlayResult::StartRecording, true, std::nullopt}),
                         [](const testing::TestParamInfo<ActionCase>& test) { return std::string(test.param.name); });

}  // namespace
