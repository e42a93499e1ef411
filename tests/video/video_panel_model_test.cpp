/*
 * Checks the recording panel and area frame as plain data: sizes, colours, texts, hit tests and
 * window placement, with no window opened. Layout both returns a scene and writes the button
 * rectangles into the model it is given, and a click is then tested against those rectangles, so a
 * test that clicks has to lay out first. The scene is a snapshot, so a model changed by hovering
 * or by a new phase has to be laid out again. Expected texts depend on the current UI language,
 * which LangScope sets for the length of a block.
 */
#include "video/video_panel_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ui_lang.h"
#include "support/lang_scope.h"

namespace {

constexpr uint8_t GERMAN = 0, ENGLISH = 1;

// The countdown of 3 stays in the model whatever phase is set afterwards, so seconds_left is 3
// until a test changes it.
VideoPanelModel panel(VideoPhase phase, float scale = 1.0f) {
    VideoPanelModel model = make_video_panel_model(3, scale);
    model.phase = phase;
    return model;
}

// A countdown of 0 skips the countdown phase entirely instead of showing a zero.
TEST(VideoPanelModel, StartsInTheCountdownOrRecordingWithoutOne) {
    EXPECT_EQ(make_video_panel_model(3, 1.0f).phase, VideoPhase::Countdown);
    EXPECT_EQ(make_video_panel_model(3, 1.0f).seconds_left, 3u);
    EXPECT_EQ(make_video_panel_model(0, 1.0f).phase, VideoPhase::Recording);
}

// The row is built leftwards: the discard button is 34 wide and ends 8 before the edge (380 - 8 =
// 372, 372 - 34 = 338), then comes a gap of 6 and the 96 wide stop button (332 - 96 = 236). The
// status text gets what is left between the dot and the stop button.
TEST(VideoPanelLayout, ButtonsFromTheRightEdge) {
    LangScope lang{ENGLISH};
    VideoPanelModel model = panel(VideoPhase::Recording);
    const VideoPanelScene scene = layout_video_panel(model, 380, 52);
    EXPECT_EQ(model.discard_rect, (ScreenRect{338, 9, 372, 43}));
    EXPECT_EQ(model.stop_rect, (ScreenRect{236, 9, 332, 43}));
    EXPECT_EQ(scene.dot.rect, (ScreenRect{14, 20, 26, 32}));
    EXPECT_EQ(scene.dot.fill, VIDEO_RED);
    EXPECT_EQ(scene.status.rect, (ScreenRect{36, 0, 230, 52}));
    // Both optionals are dereferenced below, so the test has to end here if either is empty.
    ASSERT_TRUE(scene.stop && scene.stop->label);
    EXPECT_EQ(scene.stop->label->text, "Stop");
    EXPECT_EQ(scene.stop->label->rect, (ScreenRect{270, 9, 332, 43}));
    EXPECT_EQ(scene.stop->glyph.rect, (ScreenRect{248, 9, 266, 43}));
}

// Each size is truncated by itself before the positions are added up. The right margin 8 * 1.25 is
// exactly 10, so the button ends at 465 and starts at 465 - 42 = 423. Its top is (65 - 42) / 2 =
// 11.5 -> 11.
TEST(VideoPanelLayout, ScaledSizesAreTruncated) {
    VideoPanelModel model = panel(VideoPhase::Countdown, 1.25f);
    const VideoPanelScene scene = layout_video_panel(model, 475, 65);
    // 14 * 1.25 = 17.5 -> 17, 6 * 1.25 = 7.5 -> 7, 34 * 1.25 = 42.5 -> 42.
    EXPECT_EQ(model.discard_rect, (ScreenRect{423, 11, 465, 53}));
    EXPECT_EQ(scene.background.corner, 20);
    EXPECT_EQ(scene.dot.fill, VIDEO_TEAL);
}

// The rectangle survives although the button is not in the scene, so a hit test cannot rely on the
// rectangle alone and has to consider the phase too.
TEST(VideoPanelLayout, NoButtonsWhileSavingButTheirPlacesAreKept) {
    VideoPanelModel model = panel(VideoPhase::Saving);
    const VideoPanelScene scene = layout_video_panel(model, 380, 52);
    EXPECT_FALSE(scene.stop);
    EXPECT_FALSE(scene.discard);
    EXPECT_EQ(model.discard_rect, (ScreenRect{338, 9, 372, 43}));
}

TEST(VideoPanelLayout, HoveredButtonsChangeColour) {
    VideoPanelModel model = panel(VideoPhase::Recording);
    // The result tells whether the hovered button changed: entering Stop is a change, staying on
    // it is not.
    EXPECT_TRUE(video_panel_hover(model, VideoPanelButton::Stop));
    EXPECT_FALSE(video_panel_hover(model, VideoPanelButton::Stop));
    VideoPanelScene scene = layout_video_panel(model, 380, 52);
    EXPECT_EQ(scene.stop->box.fill, (Rgb{183, 28, 28}));
    EXPECT_EQ(scene.discard->box.fill, (Rgb{255, 255, 255}));
    EXPECT_TRUE(video_panel_hover(model, VideoPanelButton::Discard));
    scene = layout_video_panel(model, 380, 52);
    // Moving to the other button also takes the highlight off the first one.
    EXPECT_EQ(scene.stop->box.fill, VIDEO_RED);
    EXPECT_EQ(scene.discard->box.fill, (Rgb{251, 233, 233}));
    EXPECT_EQ(scene.discard->glyph.color, (Rgb{198, 40, 40}));
}

// One release of the mouse at x, y. Discarding also ends the recording, so a case with discards
// set has stops set as well.
struct ClickCase {
    const char* name;
    VideoPhase phase;
    int32_t x, y;
    bool stops, discards;
};

class VideoPanelClick : public testing::TestWithParam<ClickCase> {};

TEST_P(VideoPanelClick, WhatAReleaseDoes) {
    const ClickCase& c = GetParam();
    // The rectangles are empty of meaning until the layout has filled them in, so it runs before
    // the click.
    VideoPanelModel model = panel(c.phase);
    (void)layout_video_panel(model, 380, 52);
    EXPECT_EQ(video_panel_click(model, c.x, c.y), c.stops);
    EXPECT_EQ(model.discard, c.discards);
}

// Left and top edges belong to a button, right and bottom edges do not. Stop covers x 236 to 331,
// so 236 hits and 332 misses; (371, 42) is the last pixel of the discard button.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPanelClick,
    testing::Values(ClickCase{"StopDuringRecording", VideoPhase::Recording, 236, 9, true, false},
                    ClickCase{"StopRightEdgeIsOutside", VideoPhase::Recording, 332, 20, false, false},
                    ClickCase{"DiscardDuringRecording", VideoPhase::Recording, 371, 42, true, true},
                    ClickCase{"DiscardDuringCountdown", VideoPhase::Countdown, 350, 20, true, true},
                    ClickCase{"StatusText", VideoPhase::Recording, 100, 26, false, false},
                    // While saving no button is drawn, and what is not drawn does nothing.
                    ClickCase{"HiddenDiscardWhileSaving", VideoPhase::Saving, 350, 20, false, false},
                    ClickCase{"HiddenStopWhileSaving", VideoPhase::Saving, 250, 20, false, false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(VideoStatusText, ByPhaseInBothLanguages) {
    VideoPanelModel model = panel(VideoPhase::Countdown);
    model.seconds_left = 2;
    // 4,503,999 ms is 75 minutes and 3.999 seconds. Minutes run past 59 without an hour field, and
    // the started second is cut off, not rounded up to 04.
    model.elapsed_ms = (75 * 60 + 3) * 1000 + 999;
    struct Case {
        VideoPhase phase;
        uint8_t lang;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{
             {VideoPhase::Countdown, ENGLISH, "Recording starts in 2 \u2026"},
             {VideoPhase::Countdown, GERMAN, "Aufnahme startet in 2 \u2026"},
             {VideoPhase::Recording, ENGLISH, "Recording  75:03"},
             {VideoPhase::Recording, GERMAN, "Aufnahme  75:03"},
             {VideoPhase::Saving, ENGLISH, "Saving video \u2026"},
             {VideoPhase::Saving, GERMAN, "Video wird gespeichert \u2026"},
         }) {
        LangScope lang{c.lang};
        model.phase = c.phase;
        EXPECT_EQ(video_status_text(model), c.text);
    }
    LangScope lang{ENGLISH};
    model.phase = VideoPhase::Recording;
    model.elapsed_ms = 9'999;
    EXPECT_EQ(video_status_text(model), "Recording  00:09");
}

TEST(VideoFrameScene, BorderColourAndCountdownBubble) {
    VideoPanelModel model = panel(VideoPhase::Countdown);
    model.seconds_left = 3;
    VideoFrameScene scene = video_frame_scene(&model, 106, 70);
    EXPECT_EQ(scene.border, 3);
    EXPECT_EQ(scene.colour, VIDEO_TEAL);
    ASSERT_TRUE(scene.bubble);
    // d = 70 - 4 * 3 = 58 around the centre (53, 35); the number at 58 * 0.55 = 31.9 -> 31 pixels.
    EXPECT_EQ(scene.bubble->rect, (ScreenRect{24, 6, 82, 64}));
    EXPECT_EQ(scene.bubble->text, "3");
    EXPECT_EQ(scene.bubble->font.height_px, 31);
    EXPECT_EQ(scene.bubble->font.weight, 700);

    // Twice the scale doubles the border and the bubble's upper limit. The height would allow far
    // more than 240 pixels, so the limit decides: 506 - 120 = 386 and 406 - 120 = 286.
    model.scale = 2.0f;
    scene = video_frame_scene(&model, 1012, 812);
    EXPECT_EQ(scene.border, 6);
    EXPECT_EQ(scene.bubble->rect, (ScreenRect{386, 286, 626, 526}));  // at most 120 * 2

    model.phase = VideoPhase::Recording;
    scene = video_frame_scene(&model, 1012, 812);
    EXPECT_EQ(scene.colour, VIDEO_RED);
    EXPECT_FALSE(scene.bubble);

    // Without a model the frame falls back to scale 1 and the recording colour.
    const VideoFrameScene orphan = video_frame_scene(nullptr, 100, 100);
    EXPECT_EQ(orphan.border, 3);
    EXPECT_EQ(orphan.colour, VIDEO_RED);
    EXPECT_FALSE(orphan.bubble);
}

struct PlacementCase {
    const char* name;
    ScreenRect rect;
    std::vector<MonitorRect> monitors;
    ScreenRect panel;
};

class VideoPanelPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(VideoPanelPlacement, OnTheMonitorOfTheAreasCentre) {
    const PlacementCase& c = GetParam();
    // The last argument is the virtual screen, spanning both monitors; it is used when the
    // monitors give no answer.
    const VideoWindowsLayout layout = video_windows_layout(c.rect, 1.0f, c.monitors, {-1920, 0, 1920, 1080});
    EXPECT_EQ(layout.panel, c.panel);
    // The frame lies 3 pixels outside the recorded area on every side, so its border does not
    // cover the area itself.
    EXPECT_EQ(layout.frame, (ScreenRect{c.rect.left - 3, c.rect.top - 3, c.rect.right + 3, c.rect.bottom + 3}));
    EXPECT_EQ(layout.panel_corner, 16);
}

// The second monitor lies left of the first and therefore has negative x coordinates.
const std::vector<MonitorRect> TWO_MONITORS{{0, 0, 1920, 1080}, {-1920, 0, 0, 1080}};

// The panel is 380 x 52 and keeps 12 pixels from the area and the monitor's edges. BelowCentred:
// centre 800 - 190 = 610, top 300 + 12 = 312. AboveWhenNoRoomBelow: 1060 + 12 + 52 passes 1080, so
// the top becomes 1000 - 12 - 52 = 936. With no room on either side it sits inside at 1080 - 12 -
// 52 = 1016. A monitor narrower than the panel drops the side margin, and the panel starts at its
// left edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, VideoPanelPlacement,
    testing::Values(
        PlacementCase{"BelowCentred", {600, 100, 1000, 300}, TWO_MONITORS, {610, 312, 990, 364}},
        PlacementCase{"ClampedToTheLeftMargin", {100, 100, 300, 200}, TWO_MONITORS, {12, 212, 392, 264}},
        PlacementCase{"ClampedToTheRightMargin", {1800, 100, 1900, 200}, TWO_MONITORS, {1528, 212, 1908, 264}},
        PlacementCase{"AboveWhenNoRoomBelow", {600, 1000, 1000, 1060}, TWO_MONITORS, {610, 936, 990, 988}},
        PlacementCase{"InsideWhenNoRoomAtAll", {0, 0, 1920, 1080}, TWO_MONITORS, {770, 1016, 1150, 1068}},
        PlacementCase{"OnTheSecondMonitor", {-1000, 100, -600, 300}, TWO_MONITORS, {-990, 312, -610, 364}},
        PlacementCase{"NarrowMonitorFromItsLeftEdge", {0, 0, 200, 100}, {{0, 0, 300, 1000}}, {0, 112, 380, 164}},
        PlacementCase{
            "VirtualScreenWhenNoMonitorHoldsTheCentre", {2000, 100, 2400, 300}, TWO_MONITORS, {1528, 312, 1908, 364}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
