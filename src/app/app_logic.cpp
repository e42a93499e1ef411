// Building the App before the first frame, and its work at the start of every frame: the events of the background
// side, the settings synchronisation and the autosave.
#include <imgui.h>

#include <filesystem>
#include <type_traits>
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/documents.h"
#include "app/fonts.h"
#include "app/persist.h"
#include "app/window.h"
#include "events/events.h"
#include "history/entry_files.h"
#include "history/history.h"
#include "history/stored_images.h"
#include "base/ui_lang.h"

namespace {

constexpr double AUTOSAVE_QUIET_S = 1.0;
// One frame a little after the quiet second, so an edit is saved even when the user does nothing more.
constexpr auto AUTOSAVE_REPAINT = std::chrono::seconds(1) + std::chrono::nanoseconds(100'000'000);

void request_repaint(void* ctx) { static_cast<AppContext*>(ctx)->repaint(); }

std::string display_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

bool same_hotkeys(const Settings& a, const Settings& b) {
    return a.hotkey_capture == b.hotkey_capture && a.hotkey_scroll == b.hotkey_scroll &&
           a.hotkey_video == b.hotkey_video;
}

void on_hotkey_recorded(App& app, const event::HotkeyRecorded& recorded) {
    if (!app.recording_hotkey) return;
    const uint8_t slot = *app.recording_hotkey;
    app.recording_hotkey.reset();
    if (!recorded.hotkey) return;
    Hotkey* slots[3] = {&app.settings.hotkey_capture, &app.settings.hotkey_scroll, &app.settings.hotkey_video};
    const size_t own = slot < 2 ? slot : 2;
    for (size_t other = 0; other < 3; ++other) {
        if (other != own && *slots[other] == *recorded.hotkey) {
            app.status = tr("Dieses Tastenkürzel ist schon vergeben.", "This shortcut is already in use.");
            // The status line lies dimmed behind the settings page, where the user is not looking.
            app.hotkey_notice = app.status;
            return;
        }
    }
    *slots[own] = *recorded.hotkey;
}

void synchronise_settings(App& app, AppContext& ctx) {
    // A history size still being typed when its page went away is the user's last word.
    if (app.history_max_draft && !app.settings_open)
        app.settings.history_max = *std::exchange(app.history_max_draft, {});
    const Settings global = get_settings();
    if (settings_eq(global, app.settings)) return;
    if (!same_hotkeys(global, app.settings) && ctx.host.set_hotkeys)
        ctx.host.set_hotkeys(app.settings.hotkey_capture, app.settings.hotkey_scroll, app.settings.hotkey_video);
    if (global.history_max != app.settings.history_max) {
        // A write still queued for an entry open before would bring back files the pruning removes.
        if (app.writer) app.writer->wait_idle();
        note_entry_open_in_editor(app);
        prune_history_by_rule(app.settings.history_max);
        app.history_ids = list_history_ids();
    }
    set_and_save_settings(settings_clone(app.settings));
}

void autosave(App& app, AppContext& ctx) {
    retry_failed_entry_writes(app, ctx);
    if (!app.document || !app.document->dirty || app.editing || !app.drag.is_idle()) return;
    if (ctx.now() - app.document->last_edit > AUTOSAVE_QUIET_S) save_current_item(app, ctx);
    else ctx.repaint(AUTOSAVE_REPAINT);
}

}  // namespace

std::unique_ptr<App> App::create(AppContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files) {
    // Other threads wake the GUI through this; the context lives to the end of the process.
    (void)set_repaint_context(RepaintContext{request_repaint, &ctx});
    PIXELS_PER_POINT = ctx.input.pixels_per_point;
    build_ui_fonts(ctx.input.pixels_per_point);
    apply_ui_style();
    // Before anything reads the history: an entry whose change a crash cut short is completed or rolled back.
    recover_all_entry_files(history_dir());

    auto app = std::make_unique<App>();
    app->settings = get_settings();
    if (ctx.host.logo_image) {
        if (std::optional<RgbaBitmap> logo = ctx.host.logo_image()) {
            if (OwnedTexture texture = ctx.upload_texture("logo", *logo)) app->logo = std::move(texture);
        }
    }
    app->history_ids = list_history_ids();
    app->autostart = ctx.host.autostart_present && ctx.host.autostart_present();
    app->print_key_snipping = ctx.host.print_screen_snipping_enabled && ctx.host.print_screen_snipping_enabled();
    app->start_hidden = start_hidden;
    app->window_visible = !start_hidden;
    app->hide_pending = true;
    app->fit_window_on_show = start_hidden;

    std::vector<NamedPictures> already_read;
    if (!files.empty()) {
        for (const std::filesystem::path& path : files) open_image_file(*app, ctx, path);
    } else if (!app->history_ids.empty()) {
        const HistoryId newest = app->history_ids.front();
        // The pruning takes the pictures of the entry just read rather than parse its file a second time.
        if (open_history_item(*app, ctx, newest) && app->document && app->document->history_id == newest) {
            NamedPictures& named = already_read.emplace_back(NamedPictures{newest, {}});
            for (const Item& item : app->document->items)
                if (const auto* image = std::get_if<Image>(&item.kind)) named.pictures.push_back(image->src);
        }
    }
    if (ctx.host.start_detached)
        ctx.host.start_detached([already_read = std::move(already_read)] { prune_stored_images(already_read); });
    return app;
}

void handle_event(App& app, AppContext& ctx, Event& event) {
    std::visit(
        [&](auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, event::Captured>) {
                add_recent_item(app, ctx, e.id, e.image);
                if (e.open_editor) {
                    open_document(app, ctx, e.id, format_history_date(e.id), std::move(e.image), {});
                    app.restore_after_capture = false;
                    show_main_window(app, ctx);
                }
                e.image.reset();
            } else if constexpr (std::is_same_v<E, event::CaptureEnded>) {
                // A capture takes the keyboard hook from a shortcut being recorded and leaves it idle: that
                // recording is over, or its row would wait for a key that never comes and Escape would not close.
                app.recording_hotkey.reset();
                if (std::exchange(app.restore_after_capture, false)) show_main_window(app, ctx);
            } else if constexpr (std::is_same_v<E, event::ShowEditor>) {
                if (!app.document && !app.history_ids.empty()) {
                    const HistoryId newest = app.history_ids.front();
                    open_history_item(app, ctx, newest);
                }
                show_main_window(app, ctx);
            } else if constexpr (std::is_same_v<E, event::OpenSettings>) {
                app.autostart = ctx.host.autostart_present && ctx.host.autostart_present();
                app.print_key_snipping =
                    ctx.host.print_screen_snipping_enabled && ctx.host.print_screen_snipping_enabled();
                app.settings_open = true;
                show_main_window(app, ctx);
            } else if constexpr (std::is_same_v<E, event::VideoSaved>) {
                app.status = std::string(tr("Video gespeichert und in die Zwischenablage kopiert:",
                                            "Video saved and copied to the clipboard:")) +
                             " " + display_path(e.path);
                if (std::exchange(app.restore_after_capture, false)) show_main_window(app, ctx);
            } else if constexpr (std::is_same_v<E, event::Status>) {
                app.status = std::move(e.text);
            } else if constexpr (std::is_same_v<E, event::Error>) {
                app.error_message = std::move(e.text);
                show_main_window(app, ctx);
            } else if constexpr (std::is_same_v<E, event::HotkeyRecorded>) {
                on_hotkey_recorded(app, e);
            } else if constexpr (std::is_same_v<E, event::Quit>) {
                quit(app, ctx);
            }
        },
        event);
}

void App::logic(AppContext& ctx) {
    PIXELS_PER_POINT = ctx.input.pixels_per_point;
    note_entry_open_in_editor(*this);
    if (std::exchange(hide_pending, false) && start_hidden) {
        window_visible = false;
        ctx.command(ViewportCommand{ViewportCommandKind::Visible, 0, 0, false});
    }
    for (Event& event : take_events()) handle_event(*this, ctx, event);
    // Closing only hides the window: the program lives on in the tray until Quit.
    if (ctx.input.close_requested && !quitting) {
        ctx.command(ViewportCommand{ViewportCommandKind::CancelClose});
        hide_to_tray(*this, ctx);
    }
    autosave(*this, ctx);
    synchronise_settings(*this, ctx);
    collect_written_thumbnails(*this, ctx);
}

void App::on_exit() { set_and_save_settings(settings_clone(settings)); }
