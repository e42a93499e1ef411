#include "app/app.h"

#include <gtest/gtest.h>

#include "app_fixture.h"

TEST(AppFrames, HiddenStartHidesOnTheFirstFrameOnly) {
    ImGuiHeadless imgui;
    FakeSystem sys;
    AppContext ctx = fake_context(sys);
    auto app = App::create(ctx, true, {});
    run_frame(*app, ctx);
    EXPECT_FALSE(app->window_visible);
    ASSERT_EQ(ctx.commands.size(), 1u);
    EXPECT_EQ(ctx.commands[0].kind, ViewportCommandKind::Visible);
    EXPECT_FALSE(ctx.commands[0].flag);
    ctx.commands.clear();
    run_frame(*app, ctx);
    EXPECT_TRUE(ctx.commands.empty());
}
