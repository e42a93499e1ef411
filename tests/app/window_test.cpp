/*
 * Drives the main window's logic and UI together on headless ImGui frames. Input enters by two
 * ways: key presses, dropped files and the window size go into ctx.input, while mouse, modifier
 * and typed text go into ImGui's own IO. Results are read from the App, from the calls the fake
 * system recorded and from ImGui's internal window list, which is why the internal header is
 * included. Since ImGui reacts from frame to frame, many tests depend on how many frames run
 * between an input and its check.
 */
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/fonts.h"
#include "app/ui/main_menu.h"
#include "app/ui/welcome.h"
#include "app/ui/panels.h"
#include "app/window.h"
#include "app_fixture.h"
#include "images/png.h"

namespace {

// Initialised before main starts any test, so the temporary folders are in place by then. The
// comma expression makes the call and yields true, as a namespace-scope variable needs a value to
// hold.
const bool FOLDERS_READY = (use_temporary_app_folders(), true);

constexpr uint32_t ESCAPE = 0x1B, RETURN = 0x0D;

// A monitor of nullopt means its size is unknown. mx and my are the monitor's top left corner on
// the desktop and can be negative.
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
    // Takes effect if AppTest asks from SetUp or later, since a virtual call from a base
    // constructor would not reach this override.
    bool start_hidden() const override { return true; }
};

}  // namespace

TEST(WindowFit, EnlargesASmallWindowAndCentresItOnItsMonitor) {
    struct Case {
        const char* name;
        FrameInput input;
        std::optional<WindowFit> fit;
    };
    // A window below the minimum in one direction is resized in both. The target is 90 % of the
    // monitor's width and 85 % of its height, at most 1180 × 760: 1280 × 720 gives 1152 × 612,
    // while 2560 × 1440 meets the limit. The rest is halved for the position, (1280 - 1152) / 2 =
    // 64, and the monitor's corner is added: 1920 + 64 = 1984 and -100 + 54 = -46.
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
        // Both are without a value here, as the ASSERT above made sure.
        if (!fit) continue;
        EXPECT_FLOAT_EQ(fit->width, c.fit->width);
        EXPECT_FLOAT_EQ(fit->height, c.fit->height);
        EXPECT_FLOAT_EQ(fit->x, c.fit->x);
        EXPECT_FLOAT_EQ(fit->y, c.fit->y);
    }
}

TEST_F(HiddenStart, OnlyTheFirstShowFitsTheWindow) {
    frame();
    // Drops what the first frame sent, so the count below starts with the show.
    take_commands();
    ctx.input.inner_width = 720;
    ctx.input.inner_height = 460;
    show_main_window(*app, ctx);
    EXPECT_TRUE(app->window_fit_request);
    frame();
    const auto commands = take_commands();
    // Showing sends three commands: visible, not minimised, focus. The request it leaves behind is
    // served by the next frame, which adds the size and then the position.
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[3].kind, ViewportCommandKind::InnerSize);
    EXPECT_FLOAT_EQ(commands[3].x, 1180);
    EXPECT_EQ(commands[4].kind, ViewportCommandKind::OuterPosition);
    EXPECT_FALSE(app->window_fit_request);
    // The fit was used up by the first show. A second one must not undo a size the user has chosen
    // since.
    show_main_window(*app, ctx);
    EXPECT_FALSE(app->window_fit_request);
}

TEST_F(AppTest, ShowMainWindowShowsUnminimisesFocusesAndRepaints) {
    // The start was a visible one, and the window was hidden later. This is the case in which no
    // fit may be requested.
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
    // The system is asked to show the window directly as well, besides the queued commands.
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
    // Looking at the final document would not be enough, since the earlier files could have been
    // opened and replaced. Their names must not appear among the uploads at all.
    EXPECT_EQ(std::count_if(sys.uploaded_names.begin(), sys.uploaded_names.end(),
                            [](const std::string& n) { return n.starts_with("one.png") || n.starts_with("two.png"); }),
              0);
}

TEST_F(AppTest, TheKeyThatClosesADialogBelongsToIt) {
    open_image();
    app->selected = 5;
    app->error_message = "broken";
    // Escape has a meaning for the dialog and for the canvas behind it, so this shows whether one
    // key press is used twice.
    ctx.input.key_presses = {ESCAPE};
    frame();
    EXPECT_FALSE(app->error_message);
    EXPECT_EQ(app->selected, std::optional<uint64_t>(5)) << "Escape closed the dialog and did not also deselect";

    app->error_message = "broken";
    app->tool = Tool::Crop;
    // Two keys in one frame: the dialog takes Return and closes, and what remains of the list goes
    // on to the shortcuts.
    ctx.input.key_presses = {RETURN, ESCAPE};
    frame();
    EXPECT_FALSE(app->error_message);
    EXPECT_FALSE(app->crop_frame) << "the second key, Escape, reached the shortcuts behind the dialog";
}

TEST_F(AppTest, OnlyTheTopDialogTakesKeys) {
    app->error_message = "below";
    app->about_open = true;
    // About lies above the error dialog. A key the top dialog has no use for is dropped, not
    // handed down to the next one.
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
    // Row 1 is the scrolling screenshot, whose chord is compared before and after.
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
    // The middle of Done: from the dialog's lower right corner, inwards by the padding and then by
    // half the button, 20 + 45 across and 18 + 15 up.
    io.MousePos = ImVec2(dialog->Pos.x + dialog->Size.x - 20 - 45, dialog->Pos.y + dialog->Size.y - 18 - 15);
    // Hover, press and release each get a frame of their own, because ImGui sees a click as a
    // change of the button's state between frames.
    frame();
    io.MouseDown[0] = true;
    frame();
    io.MouseDown[0] = false;
    frame();
    // ImGui's value for no mouse. Without it the pointer would stay where Done was and hover
    // whatever is drawn there later.
    io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    EXPECT_FALSE(app->settings_open);
    EXPECT_FALSE(app->recording_hotkey);
    // Exactly one call with mode 0: closing the page ends the recording in the keyboard hook too,
    // and does so once.
    EXPECT_EQ(sys.hook_modes, std::vector<uint8_t>{0});
    EXPECT_EQ(app->settings.hotkey_scroll, before);
}

TEST_F(AppTest, AClickOnTheBackdropLeavesTheDialogOpen) {
    app->about_open = true;
    ImGuiIO& io = ImGui::GetIO();
    // Near the window's corner, outside the centred dialog.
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

// The whole window on headless frames, driven with the mouse and the keys as a user would.
class WindowFrames : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Set after the base SetUp. No widget may be hovered before a test places the mouse.
        ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
    }
    void TearDown() override { ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX); }

    // Takes effect with the next frame, so callers run settle or a mouse step before they measure.
    void resize(float width, float height = 760) {
        ctx.input.inner_width = width;
        ctx.input.inner_height = height;
    }
    // Enough frames for the bar to learn its step and a popup to reach its size.
    void settle() {
        for (int i = 0; i < 8; ++i) frame();
    }
    // Runs one whole frame per call, so the number of calls is the number of frames the UI gets to
    // react.
    void mouse(ImVec2 at, bool down = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = at;
        io.MouseDown[0] = down;
        frame();
    }
    // Hover, press, release, and one more frame in which the effect of the click can be seen.
    void click(ImVec2 at) {
        mouse(at);
        mouse(at, true);
        mouse(at);
        mouse(at);
    }
    // Stops half way, so that a drag arrives as several moves with the button held. The last frame
    // lets the finished item settle.
    void drag(ImVec2 from, ImVec2 to) {
        mouse(from);
        mouse(from, true);
        mouse(ImVec2((from.x + to.x) / 2, (from.y + to.y) / 2), true);
        mouse(to, true);
        mouse(to);
        mouse(to);
    }
    // Takes a Windows virtual-key code. For letters and digits this is the ASCII code of the
    // capital letter or the digit, so 'C' and '0' can be passed as they are.
    void key(uint32_t vk) {
        ctx.input.key_presses = {vk};
        frame();
    }

    // A child panel of the main window by its name ("##top", "##central", ...).
    static ImGuiWindow* panel(const char* name) {
        // ImGui names a child window "parent/name_id", so the slash and the underscore keep the
        // search from matching part of a longer name. The result can be a window that is no longer
        // drawn; check Active where that matters.
        const std::string part = std::string("/") + name + "_";
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string_view(window->Name).find(part) != std::string_view::npos) return window;
        return nullptr;
    }
    // Repeats ImGui's own hashing: each part is hashed with the id before it as the seed, starting
    // from the window's id. The path must therefore list the pushed ids in the order the UI code
    // pushes them.
    static ImGuiID id_in(const ImGuiWindow* window, std::initializer_list<const char*> path) {
        ImGuiID id = window->ID;
        for (const char* part : path) id = ImHashStr(part, 0, id);
        return id;
    }
    // The horizontal span of a widget along y, found by hovering it; none when it cannot be hovered.
    std::optional<std::pair<float, float>> hover_span(ImGuiID id, float y) {
        // From the right: the widgets looked for here sit in the bar's right half, and the search ends past them.
        std::optional<std::pair<float, float>> span;
        // Moves in steps of 2 px with a frame for each, so both ends are up to 2 px inside the
        // real edges. second keeps the first hit from the right, and first follows to the left
        // until the widget ends. The mouse stays at the last place tried.
        for (float x = ctx.input.inner_width - 1; x > 0; x -= 2) {
            mouse(ImVec2(x, y));
            if (GImGui->HoveredId != id) {
                if (span) break;
                continue;
            }
            if (!span) span = std::pair{x, x};
            span->first = x;
        }
        return span;
    }
    static const ImGuiWindow* open_popup() {
        // The list also keeps popups that were closed, hence Active. A popup whose size is still
        // being measured is hidden and does not count as seen.
        for (const ImGuiWindow* window : GImGui->Windows)
            if ((window->Flags & ImGuiWindowFlags_Popup) && window->Active && !window->Hidden) return window;
        return nullptr;
    }
    ImGuiID colour_and_size() const { return id_in(panel("##top"), {"top-panel", "bar", "colour-and-size"}); }
};

constexpr float BAR_Y = 7 + 15;  // the top bar's centre line: the panel's margin and half a row

}  // namespace

TEST_F(WindowFrames, TheColourAndSizeDropDownOpensInsideTheWindow) {
    struct ToolCase {
        char letter;
        bool select_an_item;
    };
    // Every tool with options; an item selected after drawing it; the selection tool with a selected text.
    const ToolCase tools[] = {{'M', false}, {'P', false}, {'C', false}, {'T', false}, {'H', false},
                              {'A', false}, {'R', false}, {'E', false}, {'D', false}, {'B', false},
                              {'A', true},  {'R', true},  {'T', true}};
    // Guards against a run in which the options were in the bar each time and the popup was never
    // tested.
    int popups_seen = 0;
    for (float width : {720.0f, 760.0f, 900.0f}) {
        for (const ToolCase& c : tools) {
            SCOPED_TRACE(testing::Message() << width << " " << c.letter << (c.select_an_item ? " selected" : ""));
            resize(width);
            // The widths learnt for the last case would otherwise still decide what fits into the
            // bar.
            app->bar_widths.clear();
            open_image(1600, 1000);
            settle();
            key(static_cast<uint32_t>(c.letter));
            if (c.select_an_item) {
                const ImGuiWindow* canvas = panel("##central");
                ASSERT_NE(canvas, nullptr);
                const ImVec2 centre(canvas->Pos.x + canvas->Size.x / 2, canvas->Pos.y + canvas->Size.y / 2);
                // A text is made by a click and typing, the other items by dragging out their
                // shape.
                if (c.letter == 'T') {
                    click(centre);
                    // Typed text goes through ImGui's character queue, unlike key(), which uses
                    // the frame's list of key presses.
                    ImGui::GetIO().AddInputCharactersUTF8("Note");
                    frame();
                    key(0x1B);  // typing ends, the text stays selected
                } else {
                    drag(centre, ImVec2(centre.x + 120, centre.y + 60));
                }
                ASSERT_TRUE(app->selected);
            }
            settle();
            const auto span = hover_span(colour_and_size(), BAR_Y);
            // At the narrowest width every tool's options are behind the button, and the button is in reach.
            if (width == 720.0f) {
                EXPECT_TRUE(span);
            }
            if (!span) continue;  // the options are in the bar itself at this width
            // Every frame in which the popup is seen, from the first one on, has it inside the window.
            const ImVec2 at((span->first + span->second) / 2, BAR_Y);
            // Presses here and lets go in the first pass of the loop, so the popup is watched from
            // the first frame it can appear in.
            mouse(at, true);
            int seen = 0;
            for (int i = 0; i < 4; ++i) {
                mouse(at);
                const ImGuiWindow* popup = open_popup();
                if (!popup) continue;
                ++seen;
                EXPECT_GE(popup->Pos.x, 0);
                EXPECT_LE(popup->Pos.x + popup->Size.x, width);
                EXPECT_GE(popup->Pos.y, BAR_Y) << "below the bar";
                EXPECT_LE(popup->Pos.y + popup->Size.y, ctx.input.inner_height);
            }
            // Of the four frames, at most one may pass without a visible popup.
            EXPECT_GE(seen, 3);
            popups_seen += seen > 0;
            // Clears up for the next case: Escape and a click in the page leave no popup or typing
            // open, and then the document and the selection are dropped.
            key(0x1B);
            mouse(ImVec2(width / 2, 400));
            mouse(ImVec2(width / 2, 400), true);
            mouse(ImVec2(width / 2, 400));
            app->document.reset();
            app->selected.reset();
            settle();
        }
    }
    // The table has 13 cases, and at 720 each of them must have shown its popup.
    EXPECT_GE(popups_seen, 13) << "at 720 every tool has its options behind the button";
}

TEST_F(WindowFrames, FitShowsAScrolledTallImageFromItsTopAndTheWheelStillScrolls) {
    // Much taller than the canvas, so fitting leaves a part below the edge that can be scrolled
    // to.
    open_image(400, 3000);
    settle();
    const ImGuiWindow* canvas = panel("##central");
    const ImGuiWindow* bottom = panel("##bottom");
    ASSERT_TRUE(canvas && bottom);
    const ImVec2 over_canvas(canvas->Pos.x + canvas->Size.x / 2, canvas->Pos.y + canvas->Size.y / 2);
    const auto scroll_down = [&] {
        // Negative values scroll down. The wheel is set back to 0 before the next frame, so that
        // each call is one turn.
        ImGui::GetIO().MouseWheel = -5;
        mouse(over_canvas);
        ImGui::GetIO().MouseWheel = 0;
        mouse(over_canvas);
    };
    const float bar_y = bottom->Pos.y + bottom->Size.y / 2;
    const auto fit_span = hover_span(id_in(bottom, {"bottom-bar", "fit"}), bar_y);
    ASSERT_TRUE(fit_span);
    const ImVec2 fit_button((fit_span->first + fit_span->second) / 2, bar_y);
    // The same command by two ways, the button and Ctrl+0. Both must reset the scroll position.
    const std::function<void()> fits[] = {
        [&] { click(fit_button); },
        [&] {
            // Held just for the frame that handles the key, or the wheel turns that follow would
            // come with Ctrl down.
            ImGui::GetIO().KeyCtrl = true;
            key('0');
            ImGui::GetIO().KeyCtrl = false;
        },
    };
    for (const auto& fit : fits) {
        scroll_down();
        ASSERT_GT(app->pan[1], 0) << "a fitted tall image scrolls with the wheel";
        fit();
        frame();
        // Fitting is a state that lasts, so it still holds a frame later, while the scroll
        // position has gone back to 0.
        EXPECT_TRUE(app->fit_request);
        EXPECT_EQ(app->pan[1], 0) << "Fit shows the top again";
        scroll_down();
        EXPECT_GT(app->pan[1], 0) << "and the wheel still scrolls afterwards";
        // Leaves the image at its top for the other way of fitting.
        fit();
    }
}

TEST_F(WindowFrames, TheStripToggleTakesEffectInTheFrameOfTheClick) {
    for (const bool hidden_before : {false, true}) {
        SCOPED_TRACE(hidden_before ? "showing the strip" : "hiding the strip");
        // The second pass builds on the first, which hid the strip. If that click failed, this
        // stops the test.
        ASSERT_EQ(app->settings.hide_recent, hidden_before);
        settle();
        const ImGuiWindow* bottom = panel("##bottom");
        ASSERT_NE(bottom, nullptr);
        const float bar_y = bottom->Pos.y + bottom->Size.y / 2;
        const auto span = hover_span(id_in(bottom, {"bottom-bar", "strip-toggle"}), bar_y);
        ASSERT_TRUE(span);
        const ImVec2 at((span->first + span->second) / 2, bar_y);
        // Written out in place of click(), whose fourth frame would let a layout that is one frame
        // late catch up unnoticed.
        mouse(at);
        mouse(at, true);
        mouse(at);  // the click
        EXPECT_NE(app->settings.hide_recent, hidden_before);
        // The centre ends where the strip begins, or on the bottom bar when there is none, in this very frame.
        const ImGuiWindow* centre = panel("##central");
        const ImGuiWindow* strip = panel("##strip");
        const float centre_end = centre->Pos.y + centre->Size.y;
        if (app->settings.hide_recent) {
            EXPECT_FLOAT_EQ(centre_end, bottom->Pos.y);
            // After the click the strip's window is still in ImGui's list, so being inactive
            // counts as gone.
            EXPECT_FALSE(strip && strip->Active);
        } else {
            ASSERT_TRUE(strip && strip->Active);
            EXPECT_FLOAT_EQ(centre_end, strip->Pos.y);
            EXPECT_FLOAT_EQ(strip->Pos.y + strip->Size.y, bottom->Pos.y);
        }
    }
}

TEST_F(WindowFrames, ALineSetsTheTopPanelOffFromThePageBelow) {
    settle();
    const ImGuiWindow* top = panel("##top");
    ASSERT_NE(top, nullptr);
    const float edge = top->Pos.y + top->Size.y;
    const ImU32 line = ImGui::GetColorU32(ImGuiCol_Separator);
    bool found = false;
    const ImDrawList* draw = top->DrawList;
    // A filled rectangle is two triangles over four vertices: look for one 1 pt high along the lower edge.
    for (int v = 0; v + 3 < draw->VtxBuffer.Size && !found; ++v) {
        const ImDrawVert* q = &draw->VtxBuffer[v];
        if (q[0].col != line || q[2].col != line) continue;
        // ImGui writes a rectangle's corners clockwise from the top left, so q[0] and q[2] are
        // opposite corners. The line must span the panel's full width and fill its last pixel row.
        found = q[0].pos.x <= top->Pos.x && q[2].pos.x >= top->Pos.x + top->Size.x && q[0].pos.y == edge - 1 &&
                q[2].pos.y == edge;
    }
    EXPECT_TRUE(found);
}

TEST_F(WindowFrames, TheWelcomeButtonsStayInsideANarrowPage) {
    for (const uint8_t lang : {uint8_t{0}, uint8_t{1}}) {
        UI_LANG = lang;
        for (const float width : {760.0f, 720.0f}) {
            SCOPED_TRACE(testing::Message() << width << (lang ? " en" : " de"));
            resize(width);
            settle();
            const ImGuiWindow* page = panel("##central");
            ASSERT_NE(page, nullptr);
            for (int i = 0; i < 4; ++i) {
                // The temporary string lives until the end of this statement, so the pointer is
                // valid while id_in hashes it.
                const ImGuiID id = id_in(page, {("welcome-" + std::to_string(i)).c_str()});
                // Down the column where the layout puts the button, then along its row.
                const size_t per_row = welcome_buttons_per_row(page->Size.x);
                // Buttons repeat every 212, 200 of width and 12 of gap, and 100 more is a button's
                // middle. On a page 720 wide there are two per row with an indent of 154, so
                // button 3 is looked for at 154 + 212 + 100 = 466.
                const float x = welcome_row_indent(page->Size.x, per_row) + float(i % per_row) * 212 + 100;
                std::optional<float> y;
                for (float at = page->Pos.y; at < page->Pos.y + page->Size.y && !y; at += 3) {
                    mouse(ImVec2(x, at));
                    if (GImGui->HoveredId == id) y = at;
                }
                ASSERT_TRUE(y) << "button " << i << " is not where the page put it";
                // A little below the first hit, clear of the button's upper edge.
                const auto span = hover_span(id, *y + 4);
                ASSERT_TRUE(span);
                EXPECT_GE(span->first, page->Pos.x + 1) << i;
                EXPECT_LE(span->second, page->Pos.x + page->Size.x - 1) << i;
                // The buttons are 200 wide. The 10 allow for the 2 px steps of the search, but a
                // button cut off by the page would fall short.
                EXPECT_GE(span->second - span->first, 190) << i;
            }
        }
    }
    // Back to English, the language other tests here expect in their texts.
    UI_LANG = 1;
}

TEST_F(WindowFrames, TheSettingsPageHasItsFinalSizeFromItsFirstFrame) {
    for (const uint8_t lang : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(lang ? "en" : "de");
        UI_LANG = lang;
        settle();
        // Opens the page by the event and not by the flag, so that whatever the app prepares on
        // opening is part of the test.
        send_event(event::OpenSettings{});
        std::optional<ImRect> first;
        for (int i = 0; i < 3 && !first; ++i) {
            frame();
            const ImGuiWindow* dialog = ImGui::FindWindowByName("##dialog-2");
            // A copy, because the window itself goes on changing with the later frames.
            if (dialog && dialog->Active && !dialog->Hidden) first = dialog->Rect();
        }
        ASSERT_TRUE(first) << "shown within the frames one input brings";
        // Every font the page uses was baked already: no atlas rebuild that would change its measure later.
        EXPECT_FALSE(ui_fonts_need_rebuild(1.0f));
        // Two mouse moves bring two more frames, in which a page measured too early would move or
        // grow.
        mouse(ImVec2(100, 100));
        mouse(ImVec2(140, 120));
        const ImGuiWindow* dialog = ImGui::FindWindowByName("##dialog-2");
        EXPECT_EQ(dialog->Pos.x, first->Min.x);
        EXPECT_EQ(dialog->Pos.y, first->Min.y);
        EXPECT_EQ(dialog->Size.x, first->GetWidth());
        EXPECT_EQ(dialog->Size.y, first->GetHeight());
        // Closes the page, so that the second language has a first frame of its own to check.
        ctx.input.key_presses = {0x1B};
        frame();
        ASSERT_FALSE(app->settings_open);
    }
    UI_LANG = 1;
}

TEST_F(WindowFrames, AShortcutInUseIsToldOnTheSettingsPage) {
    send_event(event::OpenSettings{});
    settle();
    const ImGuiWindow* dialog = ImGui::FindWindowByName("##dialog-2");
    ASSERT_NE(dialog, nullptr);
    // The message is shown inside the page, so its coming and going can be read from the height.
    const float height_before = dialog->Size.y;
    // The Change button of the scrolling row, found down the column right of the key boxes.
    const ImGuiID change = id_in(dialog, {"change-1"});
    std::optional<ImVec2> at;
    // Tries points 2 px apart down and 10 px apart across: a button is wide but low. The search
    // ends at the first hit.
    for (float y = dialog->Pos.y; y < dialog->Pos.y + dialog->Size.y && !at; y += 2) {
        for (float x = dialog->Pos.x + 400; x < dialog->Pos.x + dialog->Size.x && !at; x += 10) {
            mouse(ImVec2(x, y));
            if (GImGui->HoveredId == change) at = ImVec2(x, y);
        }
    }
    ASSERT_TRUE(at);
    click(*at);
    ASSERT_EQ(app->recording_hotkey, std::optional<uint8_t>(1));
    // The hook answers with the screenshot's own chord.
    send_event(event::HotkeyRecorded{app->settings.hotkey_capture});
    settle();
    EXPECT_EQ(app->hotkey_notice, "This shortcut is already in use.");
    // ImGui keeps a window's object while the window stays open, so the pointer from before still
    // gives the current size.
    EXPECT_GT(dialog->Size.y, height_before + 10) << "the page itself shows the message";
    // Trying again takes the message away.
    click(*at);
    settle();
    EXPECT_TRUE(app->hotkey_notice.empty());
    EXPECT_FLOAT_EQ(dialog->Size.y, height_before);
}

TEST_F(WindowFrames, ADocumentsStatusGoesWithIt) {
    const std::filesystem::path dir = use_temporary_app_folders() / "local";
    std::filesystem::create_directories(dir);
    const std::filesystem::path first = dir / "first.png", second = dir / "second.png";
    ASSERT_TRUE(write_png(first, *solid_image(400, 300)).ok());
    ASSERT_TRUE(write_png(second, *solid_image(40, 30)).ok());
    ctx.input.dropped_files = {first};
    settle();
    key('C');
    const ImGuiWindow* canvas = panel("##central");
    const ImVec2 centre(canvas->Pos.x + canvas->Size.x / 2, canvas->Pos.y + canvas->Size.y / 2);
    // Needs the crop tool chosen by the key above; Return below then applies the frame drawn here.
    drag(ImVec2(centre.x - 300, centre.y - 80), ImVec2(centre.x + 60, centre.y + 40));  // from beside the image
    key(0x0D);
    ASSERT_TRUE(app->status.starts_with("Cropped to")) << app->status;
    // Replaces the document. The status still speaks of the first image and must go with it.
    ctx.input.dropped_files = {second};
    frame();
    EXPECT_EQ(app->document->title, "second.png");
    EXPECT_EQ(app->status, "") << "the crop was of the other image";
}

TEST_F(WindowFrames, AboutKeepsItsWidthInBothLanguages) {
    for (const uint8_t lang : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(lang ? "en" : "de");
        UI_LANG = lang;
        // The widths were learnt with the other language's texts.
        app->bar_widths.clear();
        settle();
        // Menu, then its About row, found up from the menu's bottom (passing Language would open its submenu).
        const auto menu = hover_span(id_in(panel("##top"), {"top-panel", "bar", "menu"}), BAR_Y);
        ASSERT_TRUE(menu);
        click(ImVec2((menu->first + menu->second) / 2, BAR_Y));
        const ImGuiWindow* popup = open_popup();
        ASSERT_NE(popup, nullptr);
        // A menu row's id carries the number of its action, so the row is found whatever its text
        // or its place in the menu.
        const std::string row = "##menu-" + std::to_string(static_cast<int>(MenuAction::About));
        const ImGuiID about = id_in(popup, {row.c_str()});
        std::optional<ImVec2> at;
        for (float y = popup->Pos.y + popup->Size.y - 2; y > popup->Pos.y && !at; y -= 2) {
            mouse(ImVec2(popup->Pos.x + 40, y));
            // The search comes from below and meets the row's lower edge first; 4 px further up
            // lies well inside the row.
            if (GImGui->HoveredId == about) at = ImVec2(popup->Pos.x + 40, y - 4);
        }
        ASSERT_TRUE(at);
        click(*at);
        ASSERT_TRUE(app->about_open);
        settle();
        const ImGuiWindow* dialog = ImGui::FindWindowByName("##dialog-1");
        ASSERT_NE(dialog, nullptr);
        // 360 for the text and a padding of 20 on each side, the same for both languages although
        // their texts differ in length.
        EXPECT_FLOAT_EQ(dialog->Size.x, 360 + 2 * 20) << "the text wraps inside the fixed width";
        ctx.input.key_presses = {0x1B};
        frame();
        ASSERT_FALSE(app->about_open);
    }
    UI_LANG = 1;
}

namespace {

// A frame as the Windows shell runs it, with its guard around logic and ui.
void guarded_frame(App& app, AppContext& ctx) {
    // ImGui reads the display size in NewFrame, so it must be set before. The logic runs ahead of
    // the UI, which draws the state the logic has left.
    ImGui::GetIO().DisplaySize = ImVec2(ctx.input.inner_width, ctx.input.inner_height);
    ImGui::NewFrame();
    run_logic_guarded(app, ctx);
    run_ui_guarded(app, ctx);
    ImGui::Render();
    // A key belongs to one frame. Left in the list, Ctrl+S or Enter would act again in the next
    // one.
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
    // Two cases end in the dialog, also for a value that is no std::exception. Running out of
    // memory is reported in the status line instead.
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
        // Refers to c of this pass, so it must not be called once the pass is over. Each pass puts
        // its own in place.
        ctx.host.save_dialog =
            [&](std::string_view, const std::optional<std::filesystem::path>&) -> std::optional<std::filesystem::path> {
            c.fault();
            // Not reached, since each fault throws; it is there for the return type.
            return std::nullopt;
        };
        ImGuiIO& io = ImGui::GetIO();
        io.KeyCtrl = true;
        ctx.input.key_presses = {'S'};
        // The exception is thrown in the middle of this frame. The guards must stop it and leave
        // ImGui in a state in which Render still works.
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
        // A failed save must not cost the user the document.
        EXPECT_TRUE(app->document);
    }
}
