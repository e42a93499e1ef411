// The bottom bar drawn in headless frames: what it shows with and without an image, and that a narrow window
// cuts the texts instead of pushing the zoom controls away.
#include <gtest/gtest.h>

#include "../app_fixture.h"
#include "app/ui/bottom_bar.h"
#include "ui_fixture.h"

namespace {

constexpr float ROW_Y = 8 + 11;  // the panel's padding, then the middle of the 22 pt row

// Draws the real panel against a fake system. The member order matters, as ctx is built from sys
// and so has to come after it.
class BottomBarFrames : public testing::Test {
protected:
    void body() { bottom_panel_ui(app, ctx); }
    // Gives the left and right edge of a widget on the button row, or nothing if it is not found
    // there. The id is built from the path below "bottom-bar", so renaming that parent breaks the
    // lookup.
    std::optional<std::pair<float, float>> span_of(const char* id) {
        const ImGuiID widget = ui.id_of({"bottom-bar", id});
        return ui.find([this] { body(); }, widget, ROW_Y);
    }
    UiHeadless ui{400, 200};
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    App app;
};

TEST_F(BottomBarFrames, WithoutAnImageOnlyTheToggle) {
    EXPECT_TRUE(span_of("strip-toggle"));
    EXPECT_FALSE(span_of("zoom-in"));
}

TEST_F(BottomBarFrames, NarrowWindowKeepsTheZoomControlsAtTheRightEdge) {
    app.document = test_document({}, 1920, 1080);
    app.document->title = "A very long screenshot title";
    app.status = std::string(300, 'x');
    const auto zoom_in = span_of("zoom-in");
    ASSERT_TRUE(zoom_in);
    // With a 400 wide window and 8 of padding the right edge may reach 392, and the button must
    // begin beyond 362, which pins it to the right end.
    EXPECT_GT(zoom_in->first, 400 - 8 - 30);
    EXPECT_LE(zoom_in->second, 400 - 8);
    const auto toggle = span_of("strip-toggle");
    ASSERT_TRUE(toggle);
    EXPECT_GT(toggle->first, 100) << "the status text gave way";
}

TEST_F(BottomBarFrames, ZoomButtonsAndToggleAct) {
    ui.set_width(900);
    app.document = test_document({}, 800, 600);
    app.zoom = 1.0f;
    // Each span is looked up anew just before its click, because the previous click may have
    // changed the texts and shifted the widgets. The click goes to the middle of the span.
    const auto zoom_in = span_of("zoom-in");
    ASSERT_TRUE(zoom_in);
    ui.click([this] { body(); }, ImVec2((zoom_in->first + zoom_in->second) / 2, ROW_Y));
    EXPECT_FLOAT_EQ(app.zoom, 1.25f);
    EXPECT_FALSE(app.fit_request);
    const auto actual = span_of("zoom-actual");
    ASSERT_TRUE(actual);
    ui.click([this] { body(); }, ImVec2((actual->first + actual->second) / 2, ROW_Y));
    EXPECT_FLOAT_EQ(app.zoom, 1.0f);
    const auto fit = span_of("fit");
    ASSERT_TRUE(fit);
    ui.click([this] { body(); }, ImVec2((fit->first + fit->second) / 2, ROW_Y));
    EXPECT_TRUE(app.fit_request);
    const auto toggle = span_of("strip-toggle");
    ASSERT_TRUE(toggle);
    ui.click([this] { body(); }, ImVec2((toggle->first + toggle->second) / 2, ROW_Y));
    EXPECT_TRUE(app.settings.hide_recent);
}

}  // namespace
