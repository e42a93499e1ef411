// The window driver: what App::ui lays out every frame, the panels and the modal layers above them.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/colors.h"
#include "app/document_rules.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "app/shortcuts.h"
#include "app/window.h"
#include "app/ui/bottom_bar.h"
#include "app/ui/dialogs.h"
#include "app/ui/history_strip.h"
#include "app/ui/panels.h"
#include "app/ui/top_panel.h"
#include "app/ui/welcome.h"
#include "base/ui_lang.h"
#include "hook/hook_mode.h"

namespace {

constexpr float STRIP_HEIGHT = 118;
constexpr float BAR_MIN_HEIGHT = 20;
constexpr ImU32 DIM_FILL = IM_COL32(0, 0, 0, 100);

struct Margins {
    float x, y;  // left = right, top = bottom in every panel of the window
};

// One panel of the window: a child region with its fill and inner margin. Returns the height its content needed,
// which the next frame uses for panels sized from their content.
float panel(const char* id, ImVec2 pos, ImVec2 size, Margins margins, ImU32 fill,
            const std::function<void()>& content) {
    ImGui::SetCursorPos(pos);
    ImGui::PushStyleColor(ImGuiCol_ChildBg, fill);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margins.x, margins.y));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 0.0f);
    float needed = 0;
    if (ImGui::BeginChild(id, ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_AlwaysUseWindowPadding)) {
        content();
        needed = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + margins.y;
    }
    ImGui::EndChild();
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor();
    return needed;
}

// The thin line along the lower edge of the current panel, over its margin, that sets it off from what lies below.
void separator_along_bottom() {
    const ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 min(window->Pos.x, window->Pos.y + window->Size.y - 1.0f);
    const ImVec2 max(window->Pos.x + window->Size.x, window->Pos.y + window->Size.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(window->Pos, max, false);
    draw->AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_Separator));
    draw->PopClipRect();
}

// The height a content-sized panel needed in the last frame, kept in the main window's widget memory.
float remembered_height(const char* key) {
    return std::max(ImGui::GetStateStorage()->GetFloat(ImGui::GetID(key), 0.0f), BAR_MIN_HEIGHT);
}
void remember_height(const char* key, float height) { ImGui::GetStateStorage()->SetFloat(ImGui::GetID(key), height); }

void panels(App& app, AppContext& ctx) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, STRIP_FILL);
    ImGui::Begin("##main", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    const float width = viewport->Size.x, height = viewport->Size.y;
    const float top = remembered_height("top-height");
    const float bottom = remembered_height("bottom-height");

    remember_height("top-height", panel("##top", ImVec2(0, 0), ImVec2(width, top), {10, 7}, BAR_FILL, [&] {
                        top_panel_content(app, ctx);
                        separator_along_bottom();
                    }));
    remember_height("bottom-height", panel("##bottom", ImVec2(0, height - bottom), ImVec2(width, bottom), {10, 3},
                                           BAR_FILL, [&] { bottom_panel_ui(app, ctx); }));
    // After the bottom bar, whose toggle may just have flipped it: the strip and the centre follow in this frame.
    const float strip = app.settings.hide_recent ? 0.0f : STRIP_HEIGHT;
    if (!app.settings.hide_recent)
        (void)panel("##strip", ImVec2(0, height - bottom - strip), ImVec2(width, strip), {10, 8}, STRIP_FILL,
                    [&] { history_strip_ui(app, ctx); });
    const bool image_open = app.document && app.document->image;
    (void)panel("##central", ImVec2(0, top), ImVec2(width, height - top - bottom - strip), {0, 0},
                image_open ? CANVAS_FILL : STRIP_FILL, [&] { central_panel_ui(app, ctx); });
    ImGui::End();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(3);
}

// A modal layer: the window dimmed, the dialog centred above it. Re-stacked every frame so later layers lie above
// earlier ones whatever was clicked; the backdrop is a window of its own, so nothing behind it is hovered.
void modal_layer(int index, bool on_top, AppContext& ctx, const std::function<void(bool&)>& content, bool& close) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const std::string dim_id = "##dim-" + std::to_string(index);
    const std::string dialog_id = "##dialog-" + std::to_string(index);
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, DIM_FILL);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::Begin(dim_id.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    ImGui::End();
    ImGui::PopStyleVar(2);
    ImGui::PopStyleColor();

    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x / 2, viewport->Pos.y + viewport->Size.y / 2),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 18));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 10));
    ImGui::Begin(dialog_id.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoNav);
    ImGuiWindow* dialog = ImGui::GetCurrentWindow();
    ImGui::BringWindowToDisplayFront(dialog);
    // An auto-sized dialog takes the size its content had in the frame before: one more frame at once whenever
    // that changed, so it never waits for the pointer to move to reach its size.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const ImGuiID width_key = dialog->ID + 1, height_key = dialog->ID + 2;
    if (storage->GetFloat(width_key) != dialog->SizeFull.x || storage->GetFloat(height_key) != dialog->SizeFull.y) {
        storage->SetFloat(width_key, dialog->SizeFull.x);
        storage->SetFloat(height_key, dialog->SizeFull.y);
        ctx.repaint();
    }
    // Only the top dialog takes keys; the ones below it see none.
    std::vector<uint32_t> hidden_keys;
    if (!on_top) std::swap(hidden_keys, ctx.input.key_presses);
    content(close);
    if (!on_top) std::swap(hidden_keys, ctx.input.key_presses);
    ImGui::End();
    ImGui::PopStyleVar(2);
}

// Settings lowest, then the error, About on top: an error that arrives while the settings page is open is seen
// above it and takes the keys until it is closed.
void dialogs(App& app, AppContext& ctx) {
    const bool error_on_top = !app.about_open;
    const bool settings_on_top = error_on_top && !app.error_message;
    if (app.settings_open) {
        bool close = false;
        modal_layer(
            2, settings_on_top, ctx, [&](bool& c) { settings_modal_content(app, ctx, c); }, close);
        if (close) {
            if (app.recording_hotkey) {
                if (ctx.host.set_hook_mode) ctx.host.set_hook_mode(static_cast<uint8_t>(HookMode::Idle));
                app.recording_hotkey.reset();
            }
            app.settings_open = false;
            app.hotkey_notice.clear();
        }
    }
    if (app.error_message) {
        const std::string message = *app.error_message;
        bool close = false;
        modal_layer(
            0, error_on_top, ctx, [&](bool& c) { error_modal_content(app, ctx, message, c); }, close);
        if (close) app.error_message.reset();
    }
    if (app.about_open) {
        bool close = false;
        modal_layer(
            1, true, ctx, [&](bool& c) { about_modal_content(app, ctx, c); }, close);
        if (close) app.about_open = false;
    }
}

}  // namespace

void App::ui(AppContext& ctx) {
    if (std::exchange(window_fit_request, false)) {
        if (const std::optional<WindowFit> fit = window_fit(ctx.input)) {
            ctx.command(ViewportCommand{ViewportCommandKind::InnerSize, fit->width, fit->height});
            ctx.command(ViewportCommand{ViewportCommandKind::OuterPosition, fit->x, fit->y});
        }
    }
    const std::vector<std::filesystem::path>& dropped = ctx.input.dropped_files;
    const auto last = std::find_if(dropped.rbegin(), dropped.rend(), [](const auto& p) { return !p.empty(); });
    if (last != dropped.rend()) {
        const std::filesystem::path path = *last;
        open_image_file(*this, ctx, path);
    }
    panels(*this, ctx);
    dialogs(*this, ctx);
    keyboard_shortcuts(*this, ctx);
    // A size drawn in its nearest stand-in this frame is baked before the next one: have that frame now.
    if (ui_fonts_need_rebuild(PIXELS_PER_POINT)) ctx.repaint();
}

namespace {

std::string unexpected_error_text(const char* what) {
    std::string text(
        tr("Ein unerwarteter Fehler hat die Aktion abgebrochen.", "An unexpected error stopped the action."));
    if (what && *what) text += std::string("\n\n") + what;
    return text;
}

// Whatever a command threw ended it halfway: the pointer interaction it belonged to goes too, so the next frame
// does not carry on with half of it.
void end_broken_action(App& app, std::optional<std::string> error) {
    app.drag = DragState{};
    app.option_drag_item.reset();
    if (error) {
        app.error_message = std::move(*error);
    } else {
        app.status = out_of_memory_text();
    }
}

// False when the step threw.
template <class F>
bool guarded(App& app, F&& step) {
    try {
        step();
        return true;
    } catch (const std::bad_alloc&) {
        end_broken_action(app, std::nullopt);
    } catch (const std::exception& error) {
        end_broken_action(app, unexpected_error_text(error.what()));
    } catch (...) {
        end_broken_action(app, unexpected_error_text(nullptr));
    }
    return false;
}

}  // namespace

void run_logic_guarded(App& app, AppContext& ctx) {
    (void)guarded(app, [&] { app.logic(ctx); });
}

void run_ui_guarded(App& app, AppContext& ctx) {
    // A frame cut off inside some window: close what it left open so ImGui can end the frame.
    if (!guarded(app, [&] { app.ui(ctx); })) ImGui::ErrorCheckEndFrameRecover(nullptr);
}
