#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/ui/panels.h"
#include "app/window.h"
#include "app_fixture.h"
#include "images/png.h"

namespace {

const bool FOLDERS_READY = (use_temporary_app_folders(), true);

constexpr uint32_t ESCAPE = 0x1B, RETURN = 0x0D;

FrameInput frame_input(float inner_w, float inner_h, std::optional<std::pair<float, float>> monitor, float mx = 0,
                       float my = 0) {
    FrameInput input;
    input.inner_width = inner_w;
    input.inner_height = inner_h;
    input.monitor_size = monitor;
    input.monitor_x = mx;
    input.monitor_y = my;
    return input;
}

class HiddenStart : public AppTest {
    bool start_hidden() const override { return true; }
};

}  // namespace

TEST(WindowFit, EnlargesASmallWindowAndCentresItOnItsMonitor) {
    struct Case {
        const char* name;
        FrameInput input;
        std::optional<WindowFit> fit;
    };
    const Case cases[] = {
        {"large enough", frame_input(900, 560, std::pair{1280.0f, 720.0f}), std::nullopt},
        {"small on 1280 × 720", frame_input(720, 460, std::pair{1280.0f, 720.0f}), WindowFit{1152, 612, 64, 54}},
        {"only too low", frame_input(1000, 500, std::pair{1280.0f, 720.0f}), WindowFit{1152, 612, 64, 54}},
        {"small on 2560 × 1440", frame_input(720, 460, std::pair{2560.0f, 1440.0f}), WindowFit{1180, 760, 690, 340}},
        {"second monitor", frame_input(720, 460, std::pair{1280.0f, 720.0f}, 1920, -100),
         WindowFit{1152, 612, 1984, -46}},
        {"monitor unknown", frame_input(720, 460, std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WindowFit> fit = window_fit(c.input);
        ASSERT_EQ(fit.has_value(), c.fit.has_value());
        if (!fit) continue;
        EXPECT_FLOAT_EQ(fit->width, c.fit->width);
        EXPECT_FLOAT_EQ(fit->height, c.fit->height);
        EXPECT_FLOAT_EQ(fit->x, c.fit->x);
        EXPECT_FLOAT_EQ(fit->y, c.fit->y);
    }
}

TEST_F(HiddenStart, OnlyTheFirstShowFitsTheWindow) {
    frame();
    take_commands();
    ctx.input.inner_width = 720;
    ctx.input.inner_height = 460;
    show_main_window(*app, ctx);
    EXPECT_TRUE(app->window_fit_request);
    frame();
    const auto commands = take_commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[3].kind, ViewportCommandKind::InnerSize);
    EXPECT_FLOAT_EQ(commands[3].x, 1180);
    EXPECT_EQ(commands[4].kind, ViewportCommandKind::OuterPosition);
    EXPECT_FALSE(app->window_fit_request);
    show_main_window(*app, ctx);
    EXPECT_FALSE(app->window_fit_request);
}

TEST_F(AppTest, ShowMainWindowShowsUnminimisesFocusesAndRepaints) {
    app->window_visible = false;
    sys.repaints.clear();
    show_main_window(*app, ctx);
    const auto commands = take_commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, ViewportCommandKind::Visible);
    EXPECT_TRUE(commands[0].flag);
    EXPECT_EQ(commands[1].kind, ViewportCommandKind::Minimized);
    EXPECT_FALSE(commands[1].flag);
    EXPECT_EQ(commands[2].kind, ViewportCommandKind::Focus);
    EXPECT_TRUE(app->window_visible);
    EXPECT_EQ(sys.native_shows, 1);
    EXPECT_FALSE(sys.repaints.empty());
    EXPECT_FALSE(app->window_fit_request) << "not after a visible start";
}

TEST_F(AppTest, ADropOpensOnlyItsLastFile) {
    const std::filesystem::path dir = use_temporary_app_folders() / "local";
    std::filesystem::create_directories(dir);
    std::vector<std::filesystem::path> files;
    for (const char* name : {"one.png", "two.png", "three.png"}) {
        files.push_back(dir / name);
        ASSERT_TRUE(write_png(files.back(), *solid_image(4, 4)).ok());
    }
    ctx.input.dropped_files = files;
    frame();
    ASSERT_TRUE(app->document);
    EXPECT_EQ(app->document->title, "three.png");
    EXPECT_EQ(std::count_if(sys.uploaded_names.begin(), sys.uploaded_names.end(),
                            [](const std::string& n) { return n.starts_with("one.png") || n.starts_with("two.png"); }),
              0);
}

TEST_F(AppTest, TheKeyThatClosesADialogBelongsToIt) {
    open_image();
    app->selected = 5;
    app->error_message = "broken";
    ctx.input.key_presses = {ESCAPE};
    frame();
    EXPECT_FALSE(app->error_message);
    EXPECT_EQ(app->selected, std::optional<uint64_t>(5)) << "Escape closed the dialog and did not also deselect";

    app->error_message = "broken";
    app->tool = Tool::Crop;
    ctx.input.key_presses = {RETURN, ESCAPE};
    frame();
    EXPECT_FALSE(app->error_message);
    EXPECT_FALSE(app->crop_frame) << "the second key, Escape, reached the shortcuts behind the dialog";
}

TEST_F(AppTest, OnlyTheTopDialogTakesKeys) {
    app->error_message = "below";
    app->about_open = true;
    ctx.input.key_presses = {RETURN};
    frame();
    EXPECT_TRUE(app->about_open) << "Enter is no key of the About dialog";
    EXPECT_TRUE(app->error_message) << "and the error dialog below it does not see it";
    ctx.input.key_presses = {ESCAPE};
    frame();
    EXPECT_FALSE(app->about_open);
    EXPECT_TRUE(app->error_message) << "the error dialog lies below and waits";
    ctx.input.key_presses = {RETURN};
    frame();
    EXPECT_FALSE(app->error_message);
}

TEST_F(AppTest, ClosingSettingsEndsAHotkeyRecording) {
    app->settings_open = true;
    app->recording_hotkey = 1;
    const Hotkey before = app->settings.hotkey_scroll;
    ctx.input.key_presses = {ESCAPE};
    frame();
    EXPECT_TRUE(app->settings_open) << "Escape belongs to the recording";
    frame();  // an auto-sized dialog has its size from its second frame on
    // Done: 90 × 30 at the right end of the page's last row, inside the dialog's padding of 20 × 18.
    const ImGuiWindow* dialog = ImGui::FindWindowByName("##dialog-2");
    ASSERT_NE(dialog, nullptr);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(dialog->Pos.x + dialog->Size.x - 20 - 45, dialog->Pos.y + dialog->Size.y - 18 - 15);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    EXPECT_FALSE(app->settings_open);
    EXPECT_FALSE(app->recording_hotkey);
    EXPECT_EQ(sys.hook_modes, std::vector<uint8_t>{0});
    EXPECT_EQ(app->settings.hotkey_scroll, before);
}

TEST_F(AppTest, AClickOnTheBackdropLeavesTheDialogOpen) {
    app->about_open = true;
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(5, 5);
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    EXPECT_TRUE(app->about_open);
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
}

namespace {

// A frame as the Windows shell runs it, with its guard around logic and ui.
void guarded_frame(App& app, AppContext& ctx) {
    ImGui::GetIO().DisplaySize = ImVec2(ctx.input.inner_width, ctx.input.inner_height);
    ImGui::NewFrame();
    run_logic_guarded(app, ctx);
    run_ui_guarded(app, ctx);
    ImGui::Render();
    ctx.input.key_presses.clear();
}

}  // namespace

// Whatever a command throws (here the save dialog, as a path without UTF-8 form would) ends that command with the
// error dialog, and the program goes on with the next frame.
TEST_F(AppTest, AnExceptionEndsTheActionWithTheErrorDialogAndTheProgramGoesOn) {
    struct Case {
        const char* name;
        std::function<void()> fault;
        bool dialog;
    };
    const Case cases[] = {
        {"a library's error", [] { throw std::runtime_error("invalid surrogate"); }, true},
        {"anything else", [] { throw 42; }, true},
        {"no memory", [] { throw std::bad_alloc(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_image();
        app->error_message.reset();
        app->status.clear();
        ctx.host.save_dialog =
            [&](std::string_view, const std::optional<std::filesystem::path>&) -> std::optional<std::filesystem::path> {
            c.fault();
            return std::nullopt;
        };
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        ctx.input.key_presses = {'S'};
        guarded_frame(*app, ctx);
        io.KeyCtrl = false;
        EXPECT_EQ(app->error_message.has_value(), c.dialog);
        if (c.dialog) {
            EXPECT_TRUE(app->error_message->starts_with("An unexpected error stopped the action."));
        } else {
            EXPECT_FALSE(app->status.empty());
        }
        // The next frames run whole: the dialog shows and closes with Enter.
        guarded_frame(*app, ctx);
        ctx.input.key_presses = {0x0D};
        guarded_frame(*app, ctx);
        EXPECT_FALSE(app->error_message);
        EXPECT_TRUE(app->document);
    }
}
