#pragma once
// The application object: the whole state of the main window, one record that the shell calls every frame on the
// main thread. The editor's functions over it stand in their topic's header (documents.h, commands.h, window.h,
// persist.h, undo.h, fonts.h). Everything here is portable: the window, the clipboard, the dialogs and the system
// come through AppContext (app_context.h).
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "annotation/item.h"
#include "annotation/undo.h"
#include "app/app_context.h"
#include "app/editor_types.h"
#include "events/events.h"
#include "history/history_id.h"
#include "images/rgba_bitmap.h"
#include "settings/settings.h"
#include "tray/tray_command.h"

// One texture of the base image and its place in image pixels.
struct ImageTile {
    OwnedTexture texture;
    FRect rect;
};

// A rendered preview of a Blur, Text, Callout or Image item, valid while its fingerprint holds.
struct PreviewEntry {
    uint64_t fingerprint = 0;
    OwnedTexture texture;
    FRect rect;  // image pixels at the time it was built; for an Image the stored picture's own (0, 0, w, h)
    Box made_for;  // a blur's own rectangle when it was built, so that a stale picture follows the item
};

// What the canvas remembers of the items between frames (canvas_previews.h).
struct CanvasCache;

// The image open in the editor.
struct Document {
    std::string title;
    std::vector<ImageTile> tiles;
    std::vector<Item> items;  // drawing order, newest last
    std::optional<HistoryId> history_id;
    std::optional<std::filesystem::path> source_path;
    SharedBitmap image;
    std::unordered_map<uint64_t, PreviewEntry> previews;
    std::shared_ptr<CanvasCache> canvas_cache;  // made by the canvas; goes with the document
    double last_edit = 0;  // input clock, seconds
    CanvasMargins canvas_margins;
    bool dirty = false;
    bool image_changed = false;
    bool title_is_date = false;  // a history entry's date, written again in each language
};

// Where a background writer of the open entry's files stands; defined in persist.h.
struct EntryWriter;

struct App {
    // Selection, editing and pointer work.
    std::optional<uint64_t> selected;
    std::optional<uint64_t> editing;
    std::optional<uint64_t> option_drag_item;  // the options bar's one undo step per held-button drag
    bool focus_text_edit = false;
    DragState drag;
    uint32_t canvas_widget_id = 0;  // ImGui's id of the canvas widget: the shortcuts run while it holds the button
    // The arrow key whose auto-repeat last grew the canvas: its further growth steps share that undo step.
    std::optional<uint32_t> growing_key;
    Tool tool = Tool::Arrow;
    std::optional<FRect> crop_frame;

    // Lists, undo and caches.
    std::vector<HistoryId> history_ids;
    std::unordered_map<HistoryId, std::optional<OwnedTexture>> thumbnails;  // none: loading failed
    std::vector<UndoState> undo_stack;
    std::vector<UndoState> redo_stack;
    std::map<std::pair<uint8_t, uint8_t>, float> bar_widths;  // (layout step, Tool) -> points
    std::optional<OwnedTexture> logo;

    // The open image and the view.
    std::optional<Document> document;
    float zoom = 1.0f;
    std::array<float, 2> pan{0.0f, 0.0f};
    FRect canvas_rect;
    bool fit_request = true;
    bool space_held = false;

    // Messages.
    std::string status;
    std::optional<std::string> error_message;

    // Settings and dialogs.
    Settings settings;
    std::optional<uint8_t> recording_hotkey;  // slot: 0 screenshot, 1 scrolling, 2 video
    std::string hotkey_notice;                // why the last recorded chord was refused; shown on the settings page
    // The history size being typed or dragged; it becomes history_max (and prunes) only when the edit ends.
    std::optional<uint64_t> history_max_draft;
    bool settings_open = false;
    bool about_open = false;
    bool autostart = false;
    bool print_key_snipping = false;
    bool wide_options = true;

    // The window and the start.
    bool window_visible = true;
    bool hide_pending = true;
    bool start_hidden = false;
    bool fit_window_on_show = false;
    bool window_fit_request = false;
    bool restore_after_capture = false;
    bool quitting = false;

    // The background writer of the open entry's files (persist.cpp); shared with its thread.
    std::shared_ptr<EntryWriter> writer;

    // Builds the App once, before the first frame: fonts and style, the lists, what to open.
    static std::unique_ptr<App> create(AppContext& ctx, bool start_hidden, std::vector<std::filesystem::path> files);
    void logic(AppContext& ctx);  // every frame, before ui
    void ui(AppContext& ctx);     // every frame
    void on_exit();               // once, when the shell's loop ends
};

// Turns one event of the background side (a capture result, a tray command, a recorded hotkey) into the App's
// state; App::logic runs it for each event of the frame.
void handle_event(App& app, AppContext& ctx, Event& event);
// Tells the history's pruning which entry the editor has open, so that no pruning removes it.
void note_entry_open_in_editor(const App& app);
