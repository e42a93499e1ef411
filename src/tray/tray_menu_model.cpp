#include "tray/tray_menu_model.h"

#include "settings/hotkey_names.h"
#include "base/ui_lang.h"

namespace {

TrayMenuItem item(TrayMenuId id, std::string_view text) { return {.id = id, .text = std::string(text)}; }

TrayMenuItem item_with_shortcut(TrayMenuId id, std::string_view label, const Hotkey& hotkey) {
    return {.id = id, .text = std::string(label) + '\t' + hotkey_display_name(hotkey)};
}

bool is_menu_event(uint16_t event) { return event == ICON_EVENT_RBUTTONUP || event == ICON_EVENT_CONTEXTMENU; }

}  // namespace

std::vector<TrayMenuItem> tray_menu_items(const Settings& settings, const TrayMenuState& state) {
    std::vector<TrayMenuItem> items;
    TrayMenuItem screenshot = item_with_shortcut(TrayMenuId::Screenshot, "Screenshot", settings.hotkey_capture);
    screenshot.is_default = true;
    items.push_back(std::move(screenshot));
    items.push_back(item_with_shortcut(TrayMenuId::Scrolling, tr("Scrolling-Screenshot", "Scrolling screenshot"),
                                       settings.hotkey_scroll));
    items.push_back(item_with_shortcut(
        TrayMenuId::Video,
        state.recording ? tr("Videoaufnahme beenden", "Stop video recording") : tr("Video aufnehmen", "Record video"),
        settings.hotkey_video));
    items.push_back(item(TrayMenuId::OpenEditor, tr("Editor öffnen", "Open editor")));
    items.push_back({});
    items.push_back(item(TrayMenuId::HistoryFolder, tr("Verlaufsordner öffnen", "Open history folder")));
    items.push_back(item(TrayMenuId::VideoFolder, tr("Videoordner öffnen", "Open video folder")));
    TrayMenuItem autostart = item(TrayMenuId::Autostart, tr("Mit Windows starten", "Start with Windows"));
    autostart.checked = state.autostart;
    items.push_back(std::move(autostart));
    items.push_back(item(TrayMenuId::Settings, tr("Einstellungen …", "Settings …")));
    items.push_back({});
    items.push_back(item(TrayMenuId::Quit, tr("Beenden", "Quit")));
    return items;
}

TrayMenuAction tray_menu_action(uint32_t chosen) {
    auto post = [](TrayCommand command) { return TrayMenuAction{TrayMenuActionKind::PostCommand, command}; };
    switch (static_cast<TrayMenuId>(chosen)) {
        case TrayMenuId::Screenshot: return post(TrayCommand::Screenshot);
        case TrayMenuId::Scrolling: return post(TrayCommand::Scrolling);
        case TrayMenuId::Video: return post(TrayCommand::ToggleVideo);
        case TrayMenuId::OpenEditor: return {TrayMenuActionKind::ShowEditor};
        case TrayMenuId::HistoryFolder: return {TrayMenuActionKind::OpenHistoryFolder};
        case TrayMenuId::VideoFolder: return {TrayMenuActionKind::OpenVideoFolder};
        case TrayMenuId::Autostart: return {TrayMenuActionKind::ToggleAutostart};
        case TrayMenuId::Settings: return post(TrayCommand::OpenSettings);
        case TrayMenuId::Quit: return post(TrayCommand::Quit);
    }
    return {};
}

TrayIconAction tray_icon_action(TrayClickState& state, uint16_t event) {
    // Only a button-up has a partner; a keyboard request's WM_CONTEXTMENU never does, so it leaves nothing
    // pending that could swallow the next click.
    const bool partner = event == ICON_EVENT_CONTEXTMENU && state.context_menu_pending;
    state.context_menu_pending = event == ICON_EVENT_RBUTTONUP;
    if (!is_menu_event(event)) {
        switch (event) {
            case ICON_EVENT_LBUTTONUP:
            case ICON_EVENT_SELECT:
            case ICON_EVENT_KEYSELECT: return TrayIconAction::ShowEditor;
            case ICON_EVENT_BALLOONCLICK: return TrayIconAction::RevealLastVideo;
            default: return TrayIconAction::Nothing;
        }
    }
    if (partner || state.menu_open) return TrayIconAction::Nothing;
    return TrayIconAction::ShowMenu;
}
